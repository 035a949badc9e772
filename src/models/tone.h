#pragma once

// How a state reads to the person at the till: nothing to note, something to
// know, done, look at it soon, wrong or lost. The core says which; the theme
// (AppTheme::toneColour and its kin) says what colour that is, so a status
// keeps one colour wherever it shows and the core names no colour.
enum class Tone {
    Neutral,  // unknown, cancelled and set aside, or merely grouped
    Info,     // something to know: a hint, a choice explained
    Success,  // paid, finished, in stock, within the limit
    Warning,  // pending, owing, running low
    Danger,   // failed, over the limit, destructive
};
