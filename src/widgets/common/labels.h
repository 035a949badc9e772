#pragma once

class QColor;
class QFrame;
class QLabel;
class QString;
class QWidget;

// A label that shows its text as given (server and user text never turns into
// markup), styled by a style-sheet fragment.
QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent);
// A fixed-size label holding one icon of the icon font.
QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent);
// A one-pixel rule between the rows of a card.
QFrame* divider(QWidget* parent, const QColor& colour);
