// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line box that Tab reaches without selecting its text. Qt's line edit selects all of its
// text when Tab brings the focus; for a read-only box that shows a result, a screen reader then
// reads it once as text and once more as a selection that the user never made.
#pragma once

class QLineEdit;

// From now on the focus reaches `box` by Tab, Shift+Tab or a shortcut with its text unselected
// and the caret where it was; a selection the user makes stays theirs.
void LeaveUnselectedOnFocus(QLineEdit* box);
