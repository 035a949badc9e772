#pragma once

#include <QString>

#include "models/tone.h"

class QFrame;
class QLabel;
class QWidget;

// A note in a tone: a rounded box in the tone's pale fill and edge, an
// optional icon at the left and a text that wraps, in the tone's ink. The text
// is plain, so server and user words never turn into markup. The parts are
// given back for object names, a later text or hiding the box.
struct NoteBox {
    QFrame* box = nullptr;
    QLabel* icon = nullptr;  // null without an icon
    QLabel* text = nullptr;
};

// `icon` is a name of the icon font ("error_outline"); empty for none.
NoteBox noteBox(Tone tone, const QString& text, QWidget* parent, const QString& icon = QString());
