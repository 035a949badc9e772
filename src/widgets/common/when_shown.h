#pragma once

#include <functional>

class QScrollArea;
class QStackedWidget;
class QWidget;

// Runs `redraw` at once when `widget` is on screen, else the next time it
// shows: a list hidden behind another section or tab need not rebuild its
// rows on every change of its data (a reply landing while signing in cost
// a frame), only once when it is seen. Asked again while hidden, the last
// redraw asked is the one that runs.
void redrawWhenShown(QWidget* widget, std::function<void()> redraw);

// Puts `content` in `scroll` once `scroll` is first seen (at once when it is
// on screen): setting it polishes and lays out all of `content`, most of
// building a page that is built behind another section.
void setWidgetWhenShown(QScrollArea* scroll, QWidget* content);
// The same, or on a later turn of its own if that comes first, so that the
// click that first shows the page does not wait on it. What it polishes then
// lives as long as the page, seen or not.
void setWidgetSoon(QScrollArea* scroll, QWidget* content);

// Puts `page` at `index` of `stack` in place of the stand-in kept there until
// it was built, and frees the stand-in.
void replaceStandIn(QStackedWidget* stack, int index, QWidget* page);
