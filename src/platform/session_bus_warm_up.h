#pragma once

// Connects to the desktop's session bus on a thread of its own. The
// accessibility bridge asks the bus, and waits for it, the first time a label
// changes its text: on a desktop with no bus running, starting one came before
// the first frame. Call once, from the main thread, before the application
// object exists. Does nothing where the desktop has no session bus.
void startSessionBusWarmUp();
