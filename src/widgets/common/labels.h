#pragma once

class QColor;
class QFrame;
class QLabel;
class QString;
class QWidget;
enum class Variant;

// A label that shows its text as given, never as markup, and where its lines
// wrap keeps each "R$" on the line of its figure (text() stays as given).
QLabel* textLabel(const QString& text, QWidget* parent);
// A label that shows its text as given (server and user text never turns into
// markup), styled by a style-sheet fragment.
QLabel* plainLabel(const QString& text, const QString& style, QWidget* parent);
// The same, with one of the text looks of the application style sheet.
QLabel* plainLabel(const QString& text, Variant variant, QWidget* parent);
// The text as a wrapping label draws it: each "R$ " before a figure joined to
// it by a no-break space, so an amount never breaks between "R$" and the
// figure. Only for drawing: texts that are read, compared or sent keep their
// plain space.
QString unbrokenAmounts(const QString& text);
// A fixed-size label holding one icon of the icon font.
QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent);
// A one-pixel rule between the rows of a card. The border and divider roles
// take their look from the application style sheet; any other colour is the
// line's own.
QFrame* divider(QWidget* parent, const QColor& colour);
