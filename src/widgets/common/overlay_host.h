#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class ModalRoute;
class QWidget;
class SnackBarMessenger;

// The overlay layer of one widget (normally the whole AppWindow): modal
// routes (sheets, side panels, dialogs) stacked over everything the widget
// shows, with the snack-bar messages above them.
class OverlayHost : public QObject {
    Q_OBJECT
public:
    explicit OverlayHost(QWidget* target);
    ~OverlayHost() override;

    // The host of the window that holds `context` (the AppWindow's when there
    // is no context); a window without one gets a host on first use.
    static OverlayHost* of(const QWidget* context = nullptr);
    // The host attached to `target`, created when missing.
    static OverlayHost* forTarget(QWidget* target);

    QWidget* target() const { return m_target; }
    // Open routes, bottom to top (closing ones included until they are gone).
    QList<ModalRoute*> routes() const;
    ModalRoute* topRoute() const;
    SnackBarMessenger* messenger();

    // The part of the target that no open side panel or bottom sheet covers.
    QRect freeArea() const;

    // Closes every open route without a value (e.g. when the session ends).
    void closeAll();

    // True while a route is open or leaving, and for a double-click interval
    // after one started to close: a click then belongs to the overlay, so the
    // window's own buttons ignore it.
    bool swallowsWindowClicks() const;
    // Tests shorten the interval (the default is the desktop's double-click time).
    void setClickGuardMs(int ms) { m_clickGuardMs = ms; }

    // Used by ModalRoute.
    void attach(ModalRoute* route);
    void detach(ModalRoute* route);
    void noteClosing();
    // A route's surface was laid out again (its content grew once polished,
    // the window changed): messages keep off it.
    void noteSurfaceMoved() { emit surfacesMoved(); }
    // Puts routes, then messages, then anything the target keeps on top, in order.
    void restack();

signals:
    void routesChanged();
    void restacked();
    void targetResized();
    void surfacesMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // While a route is open the keyboard stays in it: focus that strays to
    // the page beneath (a control closing or redrawn there, a route beneath
    // giving back its focus) returns to the top route.
    void keepKeyboardInTopRoute(QWidget* now);

    QWidget* m_target;
    QList<QPointer<ModalRoute>> m_routes;
    SnackBarMessenger* m_messenger = nullptr;
    QElapsedTimer m_lastClosing;
    int m_clickGuardMs = -1;
};
