#include "platform/font_cache.h"

// Qt has no public call for this: the cache is what QFontDatabase itself
// clears when the fonts on offer change.
#include <QtGui/private/qfont_p.h>

void releaseFontCaches() {
    QFontCache::instance()->clear();
}
