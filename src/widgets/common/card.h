#pragma once

class QColor;
class QFrame;
class QString;
class QWidget;

// A white box with rounded corners and, when `border` is valid, a 1 px border
// of that colour. Its look is tied to `name`, so it never reaches the box's
// children.
QFrame* card(QWidget* parent, const QString& name, int radius, const QColor& border);
