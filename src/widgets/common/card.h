#pragma once

class QColor;
class QFrame;
class QString;
class QWidget;

// A white box with rounded corners and, when `border` is valid, a 1 px border
// of that colour. Its look is tied to `name`, so it never reaches the box's
// children.
QFrame* card(QWidget* parent, const QString& name, int radius, const QColor& border);
// A box with 12 px rounded corners filled with `fill` and edged with a 1 px
// border of `border` (style sheet colours, such as QSS_INFO_CONTAINER). Its
// look is tied to `name`, so it never reaches the box's children.
QFrame* filledBox(const QString& name, const QString& fill, const QString& border, QWidget* parent);
