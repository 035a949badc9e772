#pragma once

#include "quorvel_app.h"
#include "widgets/common/motion.h"

// Screen tests draw with the program's own theme, and without animations so
// nothing waits for a slide to finish.
inline void setUpLook() {
    Motion::setAnimationsEnabled(false);
    QuorvelApp::applyTheme();
}
