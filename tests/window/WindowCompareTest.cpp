// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Compare: the verdict, Cancel, and no match after a failed file.
#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"

class WindowCompareTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void compareReportsTheVerdict_data() {
        QTest::addColumn<bool>("caps");
        QTest::addColumn<QString>("reference");  // "{}" is replaced by the shown digest
        QTest::addColumn<QString>("verdict");
        const QString matches = QStringLiteral("The file hash matches.");
        const QString differs = QStringLiteral("The file hash differs.");
        QTest::newRow("same text, CAPS on") << true << QStringLiteral("{}") << matches;
        QTest::newRow("lower-case reference, CAPS on")
            << true << QStringLiteral("{lower}") << matches;
        QTest::newRow("upper-case reference, CAPS off")
            << false << QStringLiteral("{upper}") << matches;
        // A hash copied from a web page or a checksum list often brings these along.
        QTest::newRow("a leading space") << true << QStringLiteral(" {}") << matches;
        QTest::newRow("a trailing space") << true << QStringLiteral("{} ") << matches;
        QTest::newRow("a trailing line break") << true << QStringLiteral("{}\n") << matches;
        QTest::newRow("a leading line break") << true << QStringLiteral("\n{}") << matches;
        QTest::newRow("CR LF after it") << true << QStringLiteral("{}\r\n") << matches;
        QTest::newRow("tabs and blanks around it") << true << QStringLiteral("\t {} \t") << matches;
        QTest::newRow("a blank inside differs") << true << QStringLiteral("{0} {1}") << differs;
        QTest::newRow("an empty reference differs") << true << QStringLiteral("") << differs;
        QTest::newRow("another digest differs")
            << true << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E") << differs;
    }
    void compareReportsTheVerdict() {
        QFETCH(bool, caps);
        QFETCH(QString, reference);
        QFETCH(QString, verdict);
        window->CheckBox1->setChecked(caps);
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        const QString shown = window->Edit1->text();
        reference.replace(QStringLiteral("{0}"), shown.left(16))
            .replace(QStringLiteral("{1}"), shown.mid(16))
            .replace(QStringLiteral("{lower}"), shown.toLower())
            .replace(QStringLiteral("{upper}"), shown.toUpper())
            .replace(QStringLiteral("{}"), shown);
        dialogs->inputAnswers = {reference};
        QTest::mouseClick(window->Button4, Qt::LeftButton);

        QCOMPARE(dialogs->asked.size(), size_t{2});
        const Asked& input = dialogs->asked[0];
        QCOMPARE(input.kind, QStringLiteral("InputQuery"));
        QCOMPARE(input.caption, QStringLiteral("Veritab"));
        QCOMPARE(input.text, QStringLiteral("Please paste the reference file hash."));
        QCOMPARE(input.initialValue, QString());
        const Asked& box = dialogs->asked[1];
        QCOMPARE(box.text, verdict);
        QCOMPARE(box.caption, QStringLiteral("Veritab"));
        QCOMPARE(box.icon, MB_ICONINFORMATION);
        QCOMPARE(window->Edit1->text(), shown);
    }

    void compareCancelledShowsNothingAndAsksWithAnEmptyBoxEachTime() {
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        dialogs->inputAnswers = {std::nullopt, std::nullopt};
        QTest::mouseClick(window->Button4, Qt::LeftButton);
        QTest::mouseClick(window->Button4, Qt::LeftButton);
        QCOMPARE(dialogs->asked.size(), size_t{2});
        QCOMPARE(dialogs->asked[1].initialValue, QString());
        QVERIFY(dialogs->MessageBoxes().empty());
    }

    // The real input dialog keeps 255 characters, not counting the blanks around them: a hash
    // pasted after a long run of blanks (a web page's indentation) is kept whole.
    void aHashPastedWithManyBlanksAroundIt_data() {
        QTest::addColumn<QString>("pasted");  // {} is the shown digest
        QTest::addColumn<QString>("verdict");
        const QString blanks(240, QLatin1Char(' '));
        QTest::newRow("240 blanks before it")
            << blanks + QStringLiteral("{}") << QStringLiteral("The file hash matches.");
        QTest::newRow("240 blanks after it")
            << QStringLiteral("{}") + blanks << QStringLiteral("The file hash matches.");
        QTest::newRow("a line break and blanks around it")
            << QStringLiteral("\n") + blanks + QStringLiteral("{}\n") + blanks
            << QStringLiteral("The file hash matches.");
        // Far more blanks than a line edit takes by default (32,767 characters).
        const QString mebibyte(1 << 20, QLatin1Char(' '));
        QTest::newRow("1 MiB of blanks before it")
            << mebibyte + QStringLiteral("{}") << QStringLiteral("The file hash matches.");
        QTest::newRow("1 MiB of blanks and line breaks around it")
            << mebibyte + QStringLiteral("\n{}\n") + mebibyte
            << QStringLiteral("The file hash matches.");
        QTest::newRow("1 MiB of blanks, then more than 255 characters")
            << mebibyte + QStringLiteral("{}") + blanks + QStringLiteral("x")
            << QStringLiteral("The file hash differs.");
        // Refused whole: cut to 255 characters, it would match.
        QTest::newRow("more than 255 characters besides the blanks")
            << QStringLiteral("{}") + blanks + QStringLiteral("x")
            << QStringLiteral("The file hash differs.");
    }
    void aHashPastedWithManyBlanksAroundIt() {
        QFETCH(QString, pasted);
        QFETCH(QString, verdict);
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        QTest::mouseClick(boxed.Button5, Qt::LeftButton);
        QGuiApplication::clipboard()->setText(
            pasted.replace(QStringLiteral("{}"), boxed.Edit1->text()));
        QString shownInTheBox;
        BoxWatcher dialogs([&](QDialog* dialog) {
            if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
                auto* edit = input->findChild<QLineEdit*>();
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                shownInTheBox = edit->text();
                QTest::keyClick(edit, Qt::Key_Return);
                return;
            }
            QTimer::singleShot(0, dialog, &QDialog::accept);
        });
        QTest::mouseClick(boxed.Button4, Qt::LeftButton);
        QCOMPARE(dialogs.count, 2);
        QCOMPARE(dialogs.lastText, verdict);
        QVERIFY(shownInTheBox.size() <= 255);
    }

    // Enter held down in the input box closes it; its repeats must not close the verdict that
    // takes its place before it can be read. A key's repeats go only where it was pressed.
    void aHeldEnterLeavesTheVerdictUp() {
        QtDialogs realDialogs;
        TOstrelveritab boxed(realDialogs);
        boxed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&boxed));
        QTest::mouseClick(boxed.Button5, Qt::LeftButton);
        const QString hash = boxed.Edit1->text();
        bool verdictStayed = false;
        BoxWatcher dialogs([&](QDialog* dialog) {
            QWidget* focused = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
            if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
                input->findChild<QLineEdit*>()->setText(hash);
                // Pressed, and held: its release comes after the verdict has shown.
                QTest::simulateEvent(focused, true, Qt::Key_Return, Qt::NoModifier,
                                     QStringLiteral("\r"), false);
                return;
            }
            // The held key repeats, as the keyboard sends it, and is let go.
            for (int i = 0; i < 5; ++i) {
                QTest::simulateEvent(focused, false, Qt::Key_Return, Qt::NoModifier,
                                     QStringLiteral("\r"), true);
                QTest::simulateEvent(focused, true, Qt::Key_Return, Qt::NoModifier,
                                     QStringLiteral("\r"), true);
            }
            QTest::simulateEvent(focused, false, Qt::Key_Return, Qt::NoModifier,
                                 QStringLiteral("\r"), false);
            verdictStayed = dialog->isVisible();
            QTest::keyClick(focused, Qt::Key_Return);  // read, and answered
        });
        QTest::mouseClick(boxed.Button4, Qt::LeftButton);
        QCOMPARE(dialogs.count, 2);
        QCOMPARE(dialogs.lastText, QStringLiteral("The file hash matches."));
        QVERIFY2(verdictStayed, "the held key's repeats closed the verdict");
    }

    // A failed file shows no digest of zeros, so Compare is off and nothing can "match" it.
    void compareIsOffAfterAFailedFile() {
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        dialogs->openAnswers = {QUrl::fromLocalFile(QStringLiteral("/nonexistent/file"))};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), QString());
        dialogs->inputAnswers = {QString(32, QLatin1Char('0'))};
        QTest::mouseClick(window->Button4, Qt::LeftButton);
        QCOMPARE(dialogs->asked.size(), size_t{2});  // the open dialog and the error box only
    }
};

WINDOW_SUITE_MAIN(WindowCompareTest)
#include "WindowCompareTest.moc"
