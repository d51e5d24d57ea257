// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/DigestBox.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <algorithm>

#include "controls/AccessibleFactory.h"

namespace {

// Horizontal room that a line edit keeps between its contents and its text.
constexpr int kTextMargin = 2;

// Answers a screen reader's questions straight from the line edit: nothing is cached, so each
// reply reflects the text, caret and selection of that moment. interface_cast() is the way in to
// the text half, where offsets count from 0 and an end offset lies one past the last character.
// characterRect() and offsetAtPoint() translate between offsets and screen coordinates.
class DigestBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit DigestBoxAccessible(TDigestBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: the text interface is a second base at its own address, and a void
        // pointer carries no type to correct it later.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return Box()->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Box()->isReadOnly();
        state.editable = !Box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // The text: one run without attributes, from its start to its end.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        if (offset < 0 || offset > characterCount()) {
            *startOffset = *endOffset = -1;
            return {};
        }
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    QString text(int startOffset, int endOffset) const override {
        // An end of -1 or past the text means its end: with 32 characters, text(30, -1) gives the
        // last two.
        if (endOffset < 0 || endOffset > characterCount()) endOffset = characterCount();
        // An end before the start gives an empty string. Without the clamp, text(5, 4) would hand
        // mid() a length of -1, which means everything from 5 on.
        return Box()->text().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int characterCount() const override { return static_cast<int>(Box()->text().size()); }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // With nothing selected both offsets stay 0, where selectionStart() would give -1.
        if (selectionIndex != 0 || !Box()->hasSelectedText()) return;
        *startOffset = Box()->selectionStart();
        *endOffset = Box()->selectionEnd();
    }
    int selectionCount() const override { return Box()->hasSelectedText() ? 1 : 0; }
    // A line edit holds one selection, so adding one replaces it.
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) Box()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // QLineEdit takes a length, not an end: 4 to 10 becomes start 4, length 6.
        if (selectionIndex == 0) Box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return Box()->cursorPosition(); }
    void setCursorPosition(int position) override { Box()->setCursorPosition(position); }
    // The line edit scrolls to keep its caret in view, so the caret itself moves to the start of
    // the substring.
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        Box()->setCursorPosition(startIndex);
    }

    // Where a character shows on the screen, and the character at a place on it.
    QRect characterRect(int offset) const override {
        const QString shown = Box()->displayText();
        if (offset < 0 || offset >= shown.size()) return {};
        const QFontMetrics metrics(Box()->font());
        const QRect contents = Box()->contentsRect().marginsRemoved(Box()->textMargins());
        const int x = contents.x() + kTextMargin + metrics.horizontalAdvance(shown.left(offset));
        const int height = metrics.height();
        // Centred vertically: a 16-pixel font in 24 pixels of contents starts 4 pixels down.
        const QRect character(x, contents.y() + (contents.height() - height) / 2,
                              metrics.horizontalAdvance(shown.at(offset)), height);
        return QRect(Box()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = Box()->mapFromGlobal(point);
        // cursorPositionAt() would give a position even for a point beside the box.
        if (!Box()->rect().contains(local)) return -1;
        return Box()->cursorPositionAt(local);
    }

  private:
    // The cast holds because the constructor accepts only a TDigestBox.
    TDigestBox* Box() const { return static_cast<TDigestBox*>(widget()); }
};

}  // namespace

TDigestBox::TDigestBox(QWidget* parent) : QLineEdit(parent) {
    InstallAccessibleFactory<TDigestBox, DigestBoxAccessible>();
}
