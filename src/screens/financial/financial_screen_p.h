#pragma once

// Pieces of the financial page shared by its section files; not for use
// elsewhere.

class ElidedLabel;
class QColor;
class QFrame;
class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace financial_screen_detail {

// A white dashboard card.
QFrame* card(QWidget* parent);
QLabel* heading(const QString& text, QWidget* parent);
// One line of figures or server text, cut with an ellipsis at the room it
// gets: a 1e308 amount or a long name must not push the page sideways.
ElidedLabel* oneLine(const QString& text, const QString& style, QWidget* parent);
// The green action of the page: retry, apply.
QPushButton* filledButton(const QString& text, QWidget* parent);

}  // namespace financial_screen_detail
