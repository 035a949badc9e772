#include "platform/font_warm_up.h"

#if QUORVEL_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>
#endif

void startFontWarmUp() {
#if QUORVEL_HAS_FONTCONFIG
    // Reading fontconfig's settings and caches is a good part of the first
    // page's cost. fontconfig publishes its configuration atomically: should
    // Qt ask before this thread is done, it loads its own and one is dropped.
    std::thread([] { FcInit(); }).detach();
#endif
}
