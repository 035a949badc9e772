#pragma once

// Starts loading the system's font configuration on a thread of its own, so
// that it overlaps the window system's start-up instead of delaying the first
// page's text. Call once, before the application object exists. Does nothing
// where fonts are not configured through fontconfig.
void startFontWarmUp();
