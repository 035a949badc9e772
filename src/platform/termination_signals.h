#pragma once

#include <functional>

// Runs `onTerminate` on the event loop when the process is asked to stop
// (SIGTERM, SIGINT), so the window closes the ordinary way.
void installTerminationHandler(std::function<void()> onTerminate);
