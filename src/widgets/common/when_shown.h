#pragma once

#include <functional>

class QScrollArea;
class QWidget;

// Runs `redraw` at once when `widget` is on screen, else the next time it
// shows: a list hidden behind another section or tab need not rebuild its
// rows on every change of its data (a reply landing while signing in cost
// a frame), only once when it is seen. Asked again while hidden, the last
// redraw asked is the one that runs.
void redrawWhenShown(QWidget* widget, std::function<void()> redraw);

// Puts `content` in `scroll` on a later turn of its own, or when `scroll` is
// first seen if that comes first (at once when it is on screen): setting it
// polishes and lays out all of `content`, most of building a page that is
// built behind another section.
void setWidgetWhenShown(QScrollArea* scroll, QWidget* content);
