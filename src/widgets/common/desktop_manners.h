#pragma once
#include "widgets/theme/app_theme.h"

#include <QColor>
#include <functional>

class QAbstractButton;
class QApplication;
class QPainter;
class QRectF;
class QScrollArea;
class QWidget;

// How every control of the program behaves as a desktop program's should,
// set once for the whole application:
// - selection controls (spin boxes, date fields, sliders) take the mouse wheel
//   only while they have focus, drop-downs never; otherwise the wheel scrolls
//   the page;
// - Enter (or Return) on a focused button presses it;
// - focus that came from the keyboard is remembered, so controls can show a
//   focus ring then and keep it hidden after a mouse click;
// - a barcode reader's keys reach no modal that opened in the middle of its
//   code, and its Enter answers none (reader_keys.h).
namespace desktop_manners {

void install(QApplication* app);

// The widget has focus and got it from the keyboard (Tab, Shift+Tab, a shortcut).
bool showsFocus(const QWidget* widget);

// The ring drawn around a focused control: 2 px, inside `box`.
void paintFocusRing(QPainter& painter, const QRectF& box, qreal radius,
                    const QColor& colour = AppTheme::focusRing);

// Enter or Return typed anywhere inside `form` (outside a multi-line editor
// and not on another button) presses `primary` when it can be pressed and
// `when` (if given) allows it.
void submitOnEnter(QWidget* form, QAbstractButton* primary, std::function<bool()> when = {});

// Escape typed anywhere inside `content` presses `button`: the safe answer of
// a question that only its buttons may close.
void escapePresses(QWidget* content, QAbstractButton* button);

// Scrolls the nearest scroll area that holds `field` until it is seen, then
// focuses it (the first field a failed validation found).
void revealAndFocus(QWidget* field);

}  // namespace desktop_manners
