#pragma once

// Connects to the desktop's session bus on a worker, so that the connection is
// under way while the first page is built. The accessibility bridge asks the
// bus, and waits for it, the first time a label changes its text: on a
// machine with no bus running that wait (starting one) came before the first
// frame. Call once, after the application object exists. Does nothing where
// the desktop has no session bus.
void startSessionBusWarmUp();
