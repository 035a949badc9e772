#pragma once

class QColor;
class QString;

// The light fills and edges that take a chip's or a card's colour: `colour` at
// `alpha`, always on the 0 to 255 scale. Painting code takes the colour, a
// style sheet built at run time its text ("rgba(r,g,b,a)").
QColor tintColour(const QColor& colour, int alpha);
QString tint(const QColor& colour, int alpha);
