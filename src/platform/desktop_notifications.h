#pragma once

// Whether this desktop can show the program's own alerts outside its window.
// The stock alerts ask here before they use the desktop; on this target the
// answer is no, so they stay inside the program.
namespace DesktopNotifications {

bool isSupported();

}  // namespace DesktopNotifications
