// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// About, Exit and the web link.
#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ScriptedBrowser.h"
#include "WindowFixture.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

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

    // The link opens its address in the browser at each press, by the mouse or by a screen
    // reader's press action, and turns purple; it stays underlined, and Tab passes it by. (Its
    // colours on dark desktops and without a browser: window_palette.)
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

    // The desktop's opener, xdg-open, may start and then find no browser (it exits 3): the
    // press then says so in a box, and the link does not turn purple. Its verdict comes without
    // holding the window, and it is given the address alone, as its only argument.
    void theLinkWaitsForTheOpenersVerdict_data() {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the opener finds no browser") << 3;
        QTest::newRow("the opener hands the address to a browser") << 0;
    }
    void theLinkWaitsForTheOpenersVerdict() {
        QFETCH(int, exitCode);
        QTemporaryDir bin;
        const QString said = bin.filePath(QStringLiteral("said"));
        const QString release = bin.filePath(QStringLiteral("release"));
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s\\n' \"$#\" \"$@\" > '%1'\n"
                                    "while [ ! -e '%2' ]; do sleep 0.02; done\n"
                                    "exit %3\n")
                         .arg(said, release)
                         .arg(exitCode)
                         .toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        });
        UseDesktopOpener();  // as the program's start does: earlier tests set their own
        const QColor blue = window->Label2->palette().color(QPalette::WindowText);

        QTest::mouseClick(window->Label2, Qt::LeftButton);
        // The opener runs, and the window still takes presses meanwhile.
        QTRY_VERIFY(QFile::exists(said));
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        QVERIFY(!window->Edit1->text().isEmpty());
        QVERIFY(dialogs->MessageBoxes().empty());
        QCOMPARE(window->Label2->palette().color(QPalette::WindowText), blue);
        QFile(release).open(QIODevice::WriteOnly);

        if (exitCode == 0) {
            QTRY_COMPARE(window->Label2->palette().color(QPalette::WindowText),
                         QColor(0x88, 0x00, 0x88));
            QVERIFY(dialogs->MessageBoxes().empty());
        } else {
            QTRY_COMPARE(dialogs->MessageBoxes().size(), size_t{1});
            const auto box = dialogs->MessageBoxes()[0];
            QCOMPARE(box.icon, MB_ICONERROR);
            QVERIFY2(
                box.text.contains(QLatin1Char('"') + window->Label2->text() + QLatin1Char('"')),
                qPrintable(box.text));
            QCOMPARE(window->Label2->palette().color(QPalette::WindowText), blue);
        }
        QFile arguments(said);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arguments.readAll()),
                 QStringLiteral("1\n") + window->Label2->text() + QLatin1Char('\n'));
    }

    // A box that the user closed with Enter keeps nothing off the window: a click on CAPS or
    // the link as soon as About's or Compare's box has gone reaches it (through the X server
    // where there is one). Only what can have been meant for a dialog is kept off: a late click
    // on the progress dialog's Cancel (window_progress).
    void aClickRightAfterABoxClosedWithEnterReachesTheWindow_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("clicked");
        for (const char* box : {"About", "Compare"})
            for (const char* clicked : {"CAPS", "link"})
                QTest::addRow("%s, then %s", box, clicked)
                    << QString::fromLatin1(box) << QString::fromLatin1(clicked);
    }
    void aClickRightAfterABoxClosedWithEnterReachesTheWindow() {
        QFETCH(QString, box);
        QFETCH(QString, clicked);
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        QTest::mouseClick(boxed.Button5, Qt::LeftButton);  // Compare needs a digest
        ScriptedBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        const auto unset =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
        const bool caps = boxed.CheckBox1->isChecked();
        QWidget* target = clicked == QStringLiteral("CAPS") ? static_cast<QWidget*>(boxed.CheckBox1)
                                                            : boxed.Label2;
        const QPoint at = target->mapToGlobal(QPoint(8, target->height() / 2));
        const int boxes = box == QStringLiteral("About") ? 1 : 2;  // Compare: input, verdict
        BoxWatcher watcher([&](QDialog* dialog) {
            QWidget* focused = dialog->focusWidget();
            QTest::keyClick(focused != nullptr ? focused : dialog, Qt::Key_Return);
        });
        // As soon as the last box has gone and its handler has ended.
        When gone(
            [&] {
                return watcher.count == boxes && QApplication::activeModalWidget() == nullptr &&
                       !boxed.Busy();
            },
            [&] {
                if (RealDrag::Unavailable().isEmpty())
                    QProcess::execute(
                        QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
                else
                    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(at));
            });
        QTest::mouseClick(box == QStringLiteral("About") ? boxed.Button2 : boxed.Button4,
                          Qt::LeftButton);
        if (clicked == QStringLiteral("CAPS"))
            QTRY_COMPARE(boxed.CheckBox1->isChecked(), !caps);
        else
            QTRY_COMPARE(browser.opened.size(), qsizetype{1});
        QCOMPARE(watcher.count, boxes);
    }
};

WINDOW_SUITE_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
