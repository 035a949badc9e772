#pragma once

#include "models/tone.h"

class QLabel;
class QString;
class QWidget;

// Round marks in a tone. A style sheet rounds a corner by a fixed length, so a
// circle of any size is painted here instead.
//
// An icon of the icon font (`icon`, `iconSize` px) in the tone's strong colour
// on a disc of the tone's pale fill, `diameter` px wide: the head of a
// question, the state of a row.
QLabel* iconDisc(const QString& icon, Tone tone, int iconSize, int diameter, QWidget* parent);
// A dot in the tone's strong colour, `diameter` px wide: the key of a legend.
QWidget* toneDot(Tone tone, int diameter, QWidget* parent);
