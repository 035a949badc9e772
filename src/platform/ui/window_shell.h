#pragma once

#include <QColor>
#include <functional>

class QObject;
class QWidget;

// Stands in for the desktop window shell's hooks.
namespace window_shell {
// The status-bar style has no meaning on the desktop; kept for the start order.
void setSystemOverlayStyle(const QColor& statusBarColor);
// Runs `setUp` once after the first frame; throws when there is no desktop
// window to manage (no screen).
void whenReady(QWidget* window, std::function<void()> setUp);
// Runs `run` once, right after the window that holds `widget` has drawn its
// first frame (at once, on the next turn, when it already has). Work that the
// first screen does not need waits here rather than delay that frame.
void afterFirstFrame(QWidget* widget, std::function<void()> run);
// Runs `run` once on a later turn of the event loop, after the window has
// had its turn to draw: a zero timer, not a posted call. Posted calls that
// post the next one all run in one pass ahead of the window's repaint (a
// low-priority posted event), so a chain of them holds the window frozen
// until the chain ends. Jobs asked for together run one per turn, in the
// order asked. Nothing runs once `context` is gone. The window's thread only.
void nextTurn(QObject* context, std::function<void()> run);
}  // namespace window_shell
