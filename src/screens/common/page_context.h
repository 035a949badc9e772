#pragma once

class Navigator;
class QWidget;

// Whether a page (or a widget inside one) is still part of what the window
// shows: alive, not taken off the navigator's stack, not detached by the
// page that hosted it. A page covered by another pushed page still counts.
// Screens ask this after every await before they touch themselves.
bool isStillShown(const QWidget* widget);

// The navigator that holds `widget`, else the application's.
Navigator* navigatorOf(const QWidget* widget);
