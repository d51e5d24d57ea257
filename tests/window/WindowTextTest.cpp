// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Calculate and the digest display: the text as typed, CAPS, the file name and the tooltip,
// screen readers, an error in a handler.
#include <QAccessible>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "ReferenceMD5.h"
#include "WindowFixture.h"

// Runs the window's commands as a user would, with key presses and clicks, and compares what the
// widgets, tooltips and accessible interfaces then report with reference digests. Text goes
// through Memo2 and Button5; files go through Button1, whose dialog is answered from the fixture's
// `dialogs`, so an answer must be set before the click. The results are checked straight after the
// click, so the tests count on the command having finished when it returns.
class WindowTextTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void calculateDigestsTheTextAsTyped_data() {
        QTest::addColumn<QString>("typed");  // "\n" stands for Enter, "\v" for Shift+Enter
        QTest::addColumn<QByteArray>("bytes");
        // A null string means that nothing is typed and the box keeps its initial text.
        QTest::newRow("the start-up text") << QString() << QByteArray("Insert Text here ..");
        // Empty but not null, so the box is cleared first; with QString() here the row would
        // repeat the one before it.
        QTest::newRow("an empty box") << QStringLiteral("") << QByteArray();
        // A line end is digested as CR LF, two bytes, though one key produced it.
        QTest::newRow("a, Enter, b") << QStringLiteral("a\nb") << QByteArray("a\r\nb");
        QTest::newRow("Shift+Enter also ends a line")
            << QStringLiteral("a\vb") << QByteArray("a\r\nb");
        QTest::newRow("Enter at the end") << QStringLiteral("x\n") << QByteArray("x\r\n");
        // The no-break space must reach the digest as its own two bytes, C2 A0, and not as a plain
        // space.
        QTest::newRow("non-ASCII text in UTF-8")
            << QStringLiteral("Grüße, ĳ ✓\u00a0€") << QStringLiteral("Grüße, ĳ ✓\u00a0€").toUtf8();
        QTest::newRow("a character beyond the BMP takes four bytes")
            << QStringLiteral("x\U0001F600y") << QByteArray("x\xF0\x9F\x98\x80y");
        QTest::newRow("a lone surrogate becomes U+FFFD")
            << QString(QChar(0xD800)) + QStringLiteral("z") << QByteArray("\xEF\xBF\xBDz");
        // Each group takes 2 + 3 + 4 = 9 bytes in UTF-8, so the whole text is 180000 bytes long.
        QTest::newRow("multi-byte characters across many buffers")
            << QStringLiteral("é✓\U0001F600").repeated(20000)
            << QStringLiteral("é✓\U0001F600").repeated(20000).toUtf8();
        // Index 7 becomes a space, giving the wrap a place to break. The expected bytes hold no CR
        // LF, since a break made only for display is not part of the text.
        QTest::newRow("a long line that word wrap breaks on screen")
            << QString(300, QLatin1Char('w')).replace(7, 1, QLatin1Char(' '))
            << QString(300, QLatin1Char('w')).replace(7, 1, QLatin1Char(' ')).toUtf8();
    }
    void calculateDigestsTheTextAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        if (!typed.isNull()) {
            window->Memo2->clear();
            qsizetype start = 0;
            // Runs one step past the end so that the last piece is inserted as well; the size test
            // comes first and keeps typed[i] in range. For "a\nb", i = 1 inserts "a" and presses
            // Enter, start becomes 2, and i = 3 inserts "b".
            for (qsizetype i = 0; i <= typed.size(); ++i) {
                if (i < typed.size() && typed[i] != QLatin1Char('\n') &&
                    typed[i] != QLatin1Char('\v'))
                    continue;
                window->Memo2->insertPlainText(typed.mid(start, i - start));
                if (i < typed.size())
                    QTest::keyClick(
                        window->Memo2, Qt::Key_Return,
                        typed[i] == QLatin1Char('\v') ? Qt::ShiftModifier : Qt::NoModifier);
                start = i + 1;
            }
        }
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        ExpectDigestOf(bytes);
    }

    void decimalLinesAreSignedWords() {
        // Each group of four bytes is a little-endian signed word: 01 02 03 04 is 0x04030201 =
        // 67305985, and 00 00 00 80 is 0x80000000, the smallest value. The last two words are the
        // limits on either side of the sign change.
        const MD5Digest digest{0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,
                               0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
        QCOMPARE(DigestDecimalLines(digest),
                 (QStringList{QStringLiteral("67305985"), QStringLiteral("-1"),
                              QStringLiteral("-2147483648"), QStringLiteral("2147483647")}));
    }

    void capsSwitchesTheCaseWithoutRecomputing() {
        window->CheckBox1->setChecked(false);  // with nothing shown, nothing changes
        QCOMPARE(window->Edit1->text(), QString());
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        const QString lower = ExpectedHex("Insert Text here ..").toLower();
        QCOMPARE(window->Edit1->text(), lower);
        const QString decimal = window->Memo1->toPlainText();

        // With other text in the box, a switch of case that digested again would show a different
        // digest and fail below.
        window->Memo2->setPlainText(QStringLiteral("something else"));  // not digested
        QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), lower.toUpper());
        QTest::mouseClick(window->CheckBox1, Qt::LeftButton);
        QCOMPARE(window->Edit1->text(), lower);
        QCOMPARE(window->Memo1->toPlainText(), decimal);
    }

    void repeatedPressesKeepFourLines() {
        // The lines must be replaced on each press; if they were appended, three presses would
        // leave twelve.
        for (int i = 0; i < 3; ++i) window->Button5->click();
        QCOMPARE(Memo1Lines().size(), 4);
    }

    void calculateClearsTheFileNameAndTheTooltip() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("picked.bin"), "content");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QCOMPARE(window->Label1->text(), QStringLiteral("picked.bin"));
        // The label shows only the file's name, the hint its full path.
        QCOMPARE(window->Hint(), path);

        QTest::mouseClick(window->Button5, Qt::LeftButton);
        // Empty now, not the four spaces of the start.
        QCOMPARE(window->Label1->text(), QString());
        QCOMPARE(window->Hint(), QString());
        ExpectDigestOf("Insert Text here ..");
    }

    // A screen reader reads the digest and the chosen file's name, not only what the boxes are.
    void screenReadersReadTheDigestAndTheFileName() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("report.pdf"), "pdf");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        auto accessible = [this](QWidget* control) {
            return QAccessible::queryAccessibleInterface(control);
        };
        // For the label the name is its text, so what the label is for goes into the description;
        // the boxes give their content as the value instead.
        QCOMPARE(accessible(window->Label1)->text(QAccessible::Name), QStringLiteral("report.pdf"));
        QCOMPARE(accessible(window->Label1)->text(QAccessible::Description),
                 QStringLiteral("Name of the chosen file"));
        QCOMPARE(accessible(window->Edit1)->text(QAccessible::Value), ExpectedHex("pdf"));
        QCOMPARE(accessible(window->Memo1)->text(QAccessible::Value),
                 ExpectedLines(ReferenceMD5("pdf", 3)).join(QLatin1Char('\n')));
    }

    // The window describes itself by the path as plain text; its tooltip shows the same path
    // through markup that a screen reader would otherwise read aloud.
    void screenReadersHearThePathAsPlainText() {
        QTemporaryDir dir;
        // Taken as markup, the tags would vanish and the name would break in two, so any missing
        // escape changes the text compared below.
        const QString path = WriteFile(dir, QStringLiteral("<b>a & b<br>.txt"), "tags");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QCOMPARE(accessible->text(QAccessible::Description), path);
        QCOMPARE(ShownText(window->toolTip()), path);
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        QCOMPARE(accessible->text(QAccessible::Description), QString());
    }

    void theLastFilesPathShowsAsTooltipOverEveryControl() {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, QStringLiteral("tip.txt"), "tip");
        dialogs->openAnswers = {QUrl::fromLocalFile(path)};
        QTest::mouseClick(window->Button1, Qt::LeftButton);
        window->Button4->setEnabled(false);  // a disabled control passes the request on too
        // Memo2 stands here as its viewport, the child widget that lies under the mouse in a
        // scroll area.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 window, window->Memo1, window->Memo2->viewport(), window->Edit1, window->Button4,
                 window->Button5, window->CheckBox1, window->Label2}) {
            QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
            // Sent directly, so the test depends on neither the mouse's position nor the hover
            // delay.
            QApplication::sendEvent(control, &request);
            QTRY_VERIFY2(QToolTip::isVisible(), qPrintable(control->objectName()));
            QCOMPARE(ShownText(QToolTip::text()), path);
            // The tip has to be gone before the next control is asked, or the old one would count
            // as that control's answer. Hiding can take a moment, hence the retry.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
        }
        QTest::mouseClick(window->Button5, Qt::LeftButton);  // clears the path: no tooltip any more
        QHelpEvent request(QEvent::ToolTip, QPoint(2, 2), window->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(window->Memo1, &request);  // a tip would show as it is handled
        QVERIFY(!QToolTip::isVisible());
    }

    void anExceptionInAHandlerReachesTheErrorBox() {
        // Compare stays disabled until there is a digest, and a click on a disabled button would
        // never open the input dialog.
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        dialogs->inputThrows = QStringLiteral("Handler failed");
        QTest::mouseClick(window->Button4, Qt::LeftButton);  // the input dialog fails
        // Cleared so that a later input dialog would not throw again.
        dialogs->inputThrows.clear();
        const auto boxes = dialogs->MessageBoxes();
        QCOMPARE(boxes.size(), size_t{1});
        // The box ends the exception's message with a full stop.
        QCOMPARE(boxes[0].text, QStringLiteral("Handler failed."));
        QCOMPARE(boxes[0].icon, MB_ICONERROR);
        QCOMPARE(boxes[0].caption, QStringLiteral("window_text_tests"));
        // The window still works.
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        ExpectDigestOf("Insert Text here ..");
    }
};

WINDOW_SUITE_MAIN(WindowTextTest)
#include "WindowTextTest.moc"
