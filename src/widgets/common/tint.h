#pragma once

class QColor;
class QString;

// `colour` at `alpha` (0 to 255) as style-sheet text, for the light fills and
// borders that take a chip's or a card's colour.
QString tint(const QColor& colour, int alpha);
