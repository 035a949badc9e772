#pragma once

// Connects to the desktop's session bus on a thread of its own. The
// accessibility bridge asks the bus, and waits for it, the first time a label
// changes its text: on a desktop with no bus running, starting one came before
// the first frame. Call once, from the main thread, before the application
// object exists. Does nothing where the desktop has no session bus.
void startSessionBusWarmUp();

#include <chrono>

// Waits until the lookup started above has ended, at most `limit`. Call
// before the application object goes: a lookup still under way then sets up
// Qt's D-Bus types while Qt tears them down (a crash at exit). True when it
// ended (or none was started); false when a bus that never answers still
// holds it, which is then left to the process's end.
bool finishSessionBusWarmUp(std::chrono::milliseconds limit = std::chrono::seconds(2));

// Ends the process with `exitCode` at once, its output flushed, without the
// exit handlers: after a lookup left running, Qt's own would wait for its
// D-Bus thread without end. Call once the program's own work is done.
[[noreturn]] void endProcessNow(int exitCode);
