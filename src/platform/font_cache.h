#pragma once

// Drops the window thread's cached fonts: the font engines of every family,
// size and weight drawn so far, with their glyphs, shaping tables and
// fallback matches. Text still shown loads what it needs again when it is
// next drawn. Qt keeps up to a few megabytes of them for good, allocated a
// glyph at a time all through a session, so they end up scattered over the
// heap and keep the pages of everything freed around them from going back to
// the system. Call on the window's thread, once a session's pages are gone.
void releaseFontCaches();
