// SPDX-FileCopyrightText: 2026 The Veritab developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/CaptionRoom.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

int WidthShowingCaption(const QCheckBox& box, int margin) {
    // Where the style puts the caption: it starts at the left of the box's contents.
    QStyleOptionButton option;
    option.initFrom(&box);
    option.text = box.text();
    option.state |= box.isChecked() ? QStyle::State_On : QStyle::State_Off;
    const QRect contents = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
    const QFontMetricsF metrics(box.font(), &box);
    // The letters' ink can reach past their advance by a little.
    const qreal caption =
        std::max(metrics.horizontalAdvance(box.text()), metrics.boundingRect(box.text()).right());
    return static_cast<int>(std::ceil(box.x() + contents.left() + caption)) + margin;
}
