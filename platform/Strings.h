// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Case mapping that changes only the ASCII letters, as everywhere in this program.
#pragma once

#include <QString>

QString AsciiUpper(QString text);
QString AsciiLower(QString text);
