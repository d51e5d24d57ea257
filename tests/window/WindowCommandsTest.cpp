// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// About, Exit and the web link.
#include <QAccessible>
#include <QDesktopServices>
#include <QTest>
#include <QTimer>

#include "ScriptedBrowser.h"
#include "WindowFixture.h"

class WindowCommandsTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void aboutShowsTheCopyrightOnTwoLines() {
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].icon, MB_ICONINFORMATION);
        const QStringList lines = boxes[0].text.split(QStringLiteral("\n\r"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral("(C) 2026")));
        QVERIFY(!lines[1].isEmpty());
    }

    void exitEndsTheLoopWithCodeZero() {
        QTimer::singleShot(0, window,
                           [this] { QTest::mouseClick(window->Button3, Qt::LeftButton); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    // The link opens its address in the browser at each press, by the mouse or by a screen
    // reader's press action, and turns purple; it stays underlined, and Tab passes it by. (Its
    // colours on dark desktops and without a browser: window_desktop.)
    void theLinkOpensTheAddressAtEachPressAndTurnsPurple_data() {
        QTest::addColumn<bool>("screenReader");
        QTest::newRow("clicked") << false;
        QTest::newRow("pressed by a screen reader") << true;
    }
    void theLinkOpensTheAddressAtEachPressAndTurnsPurple() {
        QFETCH(bool, screenReader);
        ScriptedBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        const QUrl address(window->Label2->text());
        QAccessibleInterface* link = QAccessible::queryAccessibleInterface(window->Label2);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), window->Label2->text());
        QVERIFY(link->actionInterface());
        QVERIFY(link->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        const auto press = [&] {
            if (screenReader)
                link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            else
                QTest::mouseClick(window->Label2, Qt::LeftButton);
        };
        press();
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        press();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(browser.opened, (QList<QUrl>{address, address}));
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QVERIFY(window->Label2->font().underline());
        QCOMPARE(window->Label2->focusPolicy(), Qt::NoFocus);
    }
};

WINDOW_SUITE_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
