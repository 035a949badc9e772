#pragma once

#include <QColor>
#include <functional>

class QWidget;

// Stands in for the desktop window shell's hooks.
namespace window_shell {
// The status-bar style has no meaning on the desktop; kept for the start order.
void setSystemOverlayStyle(const QColor& statusBarColor);
// Runs `setUp` once after the first frame; throws when there is no desktop
// window to manage (no screen).
void whenReady(QWidget* window, std::function<void()> setUp);
}  // namespace window_shell
