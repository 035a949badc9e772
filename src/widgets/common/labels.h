#pragma once

class QColor;
class QFrame;
class QLabel;
class QString;
class QWidget;
enum class Variant;

// A label that shows its text as given (server and user text never turns into
// markup), styled by a style-sheet fragment.
QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent);
// The same, with one of the text looks of the application style sheet.
QLabel* plainLabel(const QString& text, Variant variant, QWidget* parent);
// A fixed-size label holding one icon of the icon font.
QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent);
// A one-pixel rule between the rows of a card. The border and divider roles
// take their look from the application style sheet; any other colour is the
// line's own.
QFrame* divider(QWidget* parent, const QColor& colour);
