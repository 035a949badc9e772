/*
 * Keeps one process-wide motion switch in a function-local static, so it exists before its first
 * use. Motion::start reads it to decide whether an animation plays or jumps straight to its end.
 */
#include "widgets/common/motion.h"

#include <QAbstractAnimation>

namespace {
bool& enabledFlag() {
    static bool enabled = true;
    return enabled;
}
}  // namespace

namespace Motion {

bool animationsEnabled() {
    return enabledFlag();
}

void setAnimationsEnabled(bool enabled) {
    enabledFlag() = enabled;
}

void start(QAbstractAnimation* animation) {
    if (!animation) return;
    if (animation->state() != QAbstractAnimation::Running) animation->start();
    // Only a running animation is moved. Setting its time to the end of its direction completes
    // it, which emits finished before start returns.
    if (!enabledFlag() && animation->state() == QAbstractAnimation::Running) {
        const bool forward = animation->direction() == QAbstractAnimation::Forward;
        animation->setCurrentTime(forward ? animation->totalDuration() : 0);
    }
}

}  // namespace Motion
