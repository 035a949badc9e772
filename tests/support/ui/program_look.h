#pragma once

#include "quorvel_app.h"
#include "widgets/common/motion.h"

// Screen tests draw with the program's own theme, and without animations so
// nothing waits for a slide to finish.
inline void setUpLook() {
    Motion::setAnimationsEnabled(false);
    QuorvelApp::applyTheme();
}

#include <QComboBox>
#include <QImage>
#include <algorithm>

// Whether a drop-down shows an arrow at its right end, as drawn: the
// application's style hides the style's own arrow, so a drop-down that does
// not paint one shows none.
inline bool drawsDropDownArrow(QComboBox* box) {
    const QImage look = box->grab().toImage();
    const int middle = look.height() / 2;
    int darkest = 255;
    for (int x = std::max(0, look.width() - 40); x < look.width() - 6; ++x)
        for (int y = middle - 4; y <= middle + 4; ++y)
            darkest = std::min(darkest, qGray(look.pixel(x, y)));
    return darkest < 0x80;
}
