#include "platform/desktop_notifications.h"

namespace DesktopNotifications {

bool isSupported() {
    // No notification backend is wired up for this desktop build.
    return false;
}

}  // namespace DesktopNotifications
