#pragma once

class QAbstractAnimation;

// One switch for every animation of the kit: tests turn motion off so that
// sheets, panels and labels reach their end state at once, without waiting.
namespace Motion {

bool animationsEnabled();
void setAnimationsEnabled(bool enabled);

// Starts `animation` in its current direction. With motion off it jumps to
// its end (or start, when running backwards) at once, so `finished` is
// emitted before this returns.
void start(QAbstractAnimation* animation);

}  // namespace Motion
