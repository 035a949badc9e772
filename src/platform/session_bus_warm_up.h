#pragma once

// Connects to the desktop's session bus on a thread of its own. The
// accessibility bridge asks the bus, and waits for it, the first time a label
// changes its text: on a desktop with no bus running, starting one came before
// the first frame. Call once, from the main thread, before the application
// object exists. Does nothing where the desktop has no session bus.
void startSessionBusWarmUp();

// Waits until the lookup started above has ended. Call before the application
// object goes: a lookup still under way then sets up Qt's D-Bus types while
// Qt tears them down (a crash at exit). Does nothing when none was started.
void finishSessionBusWarmUp();
