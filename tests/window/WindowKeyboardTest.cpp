// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard: Enter on the buttons and in the text box, the focus of the decimal box.
#include <QTest>

#include "WindowFixture.h"

// Sends key presses and clicks straight to the window's controls, then reads the outcome from the
// digest boxes, the text and the dialogs recorded as asked.
class WindowKeyboardTest : public WindowFixture {
    Q_OBJECT
  private slots:
    void enterPressesTheFocusedButton() {
        window->activateWindow();
        // A widget gets the keyboard focus only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->Button5->setFocus();
        QTest::keyClick(window->Button5, Qt::Key_Return);
        ExpectDigestOf("Insert Text here ..");
        // Set before the key press, because the query is asked while keyClick runs.
        dialogs->inputAnswers = {std::nullopt};
        window->Button4->setFocus();
        // The keypad's Enter has its own key code, apart from Key_Return above.
        QTest::keyClick(window->Button4, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(dialogs->asked.size(), size_t{1});
        QCOMPARE(dialogs->asked[0].kind, QStringLiteral("InputQuery"));
    }

    void enterInTheTextBoxEndsALineAndPressesNoButton() {
        window->Memo2->setFocus();
        // Otherwise the new line could land before the text instead of after it.
        window->Memo2->moveCursor(QTextCursor::End);
        QTest::keyClick(window->Memo2, Qt::Key_Return);
        QCOMPARE(window->Memo2->toPlainText(), QStringLiteral("Insert Text here ..\n"));
        QCOMPARE(window->Edit1->text(), QString());
        QVERIFY(dialogs->asked.empty());
    }

    void aClickGivesTheDecimalBoxTheFocusSoItsNumbersCanBeCopied() {
        // Fills the box first; empty, the size comparison below would pass as 0 against 0.
        QTest::mouseClick(window->Button5, Qt::LeftButton);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(window->Memo1->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), window->Memo1);
        QTest::keyClick(window->Memo1, Qt::Key_A, Qt::ControlModifier);
        // Sizes, not strings: selectedText() separates lines with U+2029 where toPlainText() has a
        // newline, one character each.
        QCOMPARE(window->Memo1->textCursor().selectedText().size(),
                 window->Memo1->toPlainText().size());
    }
};

WINDOW_SUITE_MAIN(WindowKeyboardTest)
#include "WindowKeyboardTest.moc"
