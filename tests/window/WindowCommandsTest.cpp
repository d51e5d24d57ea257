// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// About, Exit and the web link.
#include <QDesktopServices>
#include <QTest>
#include <QTimer>

#include "ScriptedBrowser.h"
#include "WindowFixture.h"

// Presses the fixture's buttons and link and reads the effects where they land: message boxes from
// the recorded dialogs, the exit code from the event loop, opened addresses from a scripted
// browser.
class WindowCommandsTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void aboutShowsTheCopyrightOnTwoLines() {
        QTest::mouseClick(window->Button2, Qt::LeftButton);
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        QCOMPARE(boxes[0].caption, QStringLiteral("Veritab"));
        QCOMPARE(boxes[0].icon, MB_ICONINFORMATION);
        // The separator is LF then CR, so a text joined with CR LF would stay one piece and fail
        // the count below, which also guards lines[1].
        const QStringList lines = boxes[0].text.split(QStringLiteral("\n\r"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral("(C) 2026")));
        QVERIFY(!lines[1].isEmpty());
    }

    void exitEndsTheLoopWithCodeZero() {
        // Queued so that the click comes once exec() is running; an exit requested before the loop
        // starts is lost, and exec() would then not return.
        QTimer::singleShot(0, window,
                           [this] { QTest::mouseClick(window->Button3, Qt::LeftButton); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

    void theLinkOpensTheAddressOncePerClickAndTurnsPurple() {
        ScriptedBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        const QUrl address(window->Label2->text());
        QTest::mouseClick(window->Label2, Qt::LeftButton);
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QTest::mouseClick(window->Label2, Qt::LeftButton);
        // The handler points at a local object, so it is removed before that object goes out of
        // scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(browser.opened, (QList<QUrl>{address, address}));
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), QColor(0x88, 0x00, 0x88));
        QVERIFY(window->Label2->font().underline());
    }
};

WINDOW_SUITE_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
