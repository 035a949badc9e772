#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

#include "utils/completer.h"

class OverlayHost;
class QPainterPath;
class QVariantAnimation;

// When the opener of a modal receives its result.
enum class ModalResultTiming {
    WhenClosingStarts,  // at once; the exit motion goes on by itself
    AfterExitMotion,    // once the modal has left the screen
};

// What every modal (sheet, side panel, dialog) lets its caller choose.
struct ModalOptions {
    QColor barrierColor = QColor(0, 0, 0, 138);
    bool barrierDismissible = true;  // a click on the barrier closes without a value
    QString barrierLabel = QStringLiteral("Fechar");  // the barrier's accessible name
    int durationMs = 300;
    QEasingCurve curve = QEasingCurve::InOutQuad;  // played backwards when closing
    ModalResultTiming resultTiming = ModalResultTiming::WhenClosingStarts;
    bool barrierClosesAtOnce = false;  // a barrier click removes it without the exit motion
    OverlayHost* host = nullptr;       // null: the window's overlay layer
    QWidget* focus = nullptr;          // focused on opening; null: the modal itself
    QString objectName{};              // names the modal (tests find it by name)
    // It exists to take a barcode reader's codes (the add-product search):
    // a reader's keys and Enter are its own (reader_keys.h).
    bool takesCodes = false;
};

class ModalSurface;

// One modal layer over a whole overlay host: a dimming barrier that takes
// every click outside the modal's surface, and the surface holding the
// caller's content. It is awaited through result(): true, false, another
// value, or no value (an invalid QVariant) when dismissed.
class ModalRoute : public QWidget {
    Q_OBJECT
public:
    ModalRoute(QWidget* content, ModalOptions options);
    ~ModalRoute() override;

    // The route that holds `widget`, or null.
    static ModalRoute* enclosing(const QWidget* widget);

    QWidget* content() const { return m_content; }
    ModalSurface* surface() const { return m_surface; }
    QWidget* barrier() const { return m_barrier; }
    const ModalOptions& options() const { return m_options; }
    OverlayHost* host() const;

    // Shows the route on `host` (null: the options' host or the window's).
    void open(OverlayHost* host = nullptr);
    // Closes with `result` (invalid: no value), without asking the content.
    // The first close wins; later calls are ignored.
    void close(const QVariant& result = {});
    // A request to leave from the barrier or Escape: ignored when the barrier
    // is not dismissible; asks the dismiss guard when there is one, else the
    // forms inside about what was typed (leave_guard.h).
    void requestDismiss();
    // Asked before a barrier click or Escape closes the route; answers
    // whether it may close (e.g. a form with unsaved changes asks first).
    void setDismissGuard(std::function<QCoro::Task<bool>()> guard) { m_guard = std::move(guard); }
    const std::function<QCoro::Task<bool>()>& dismissGuard() const { return m_guard; }

    QCoro::Task<QVariant> result() const { return m_completer.future(); }
    bool isClosing() const { return m_closing; }
    bool isResolved() const { return m_completer.isCompleted(); }
    qreal progress() const { return m_progress; }
    // Where the surface stands once fully in, in the host target's coordinates.
    QRect restingGeometry() const { return surfaceGeometry(1.0).translated(pos()); }

    // The control the keyboard belongs to while this route is on top: the
    // one last focused inside it, else the one it opened on.
    QWidget* keyboardTarget() const;
    // Gives the keyboard back to this route (used by the host when the focus
    // strays beneath it).
    void takeKeyboard();
    // Where the focus goes once this route has closed (the host hands it on
    // when a route beneath closes first).
    QWidget* previousFocus() const { return m_previousFocus; }
    void setPreviousFocus(QWidget* widget) { m_previousFocus = widget; }
    // Notes a control inside the route that took the focus.
    void noteFocus(QWidget* widget) { m_lastFocus = widget; }
    // The reader's run of keys under way when it opened (0: none): the rest
    // of that run is not this route's (reader_keys.h).
    quint64 readerRunAtOpen() const { return m_readerRunAtOpen; }

signals:
    void opened();                         // the entrance motion has finished
    void closing(const QVariant& result);  // the exit motion starts
    void closed(const QVariant& result);   // gone from the screen

protected:
    // Where the surface stands at `progress` (0 hidden, 1 in place), in this
    // widget's coordinates.
    virtual QRect surfaceGeometry(qreal progress) const = 0;
    virtual void applyProgress(qreal progress);
    void relayout();
    // How far from the top a surface must stay: over the whole window, below
    // the title bar every page draws, so the window's own minimise, maximise
    // and close stay in sight. A page's own layer has no title bar.
    int chromeTop() const;

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ModalBarrier;
    QWidget* firstControl();
    void handOverFocus();
    void onAnimationFinished();
    void finish();
    static QCoro::Task<> runDismissGuard(QPointer<ModalRoute> self,
                                         std::function<QCoro::Task<bool>()> guard);

    ModalOptions m_options;
    QWidget* m_content;
    ModalSurface* m_surface;
    QWidget* m_barrier;
    QVariantAnimation* m_animation;
    // The host goes first when the window is torn down with routes still open.
    QPointer<OverlayHost> m_host;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_openingFocus;
    QPointer<QWidget> m_lastFocus;
    QRect m_lastResting;
    std::function<QCoro::Task<bool>()> m_guard;
    Completer<QVariant> m_completer;
    QVariant m_result;
    qreal m_progress = 0;
    quint64 m_readerRunAtOpen = 0;
    bool m_closing = false;
    bool m_finished = false;
    bool m_guardRunning = false;
};

// The box a modal draws its content in: a background with rounded corners
// and a soft shadow that the barrier paints beneath it.
class ModalSurface : public QWidget {
    Q_OBJECT
public:
    explicit ModalSurface(QWidget* parent = nullptr);

    void setBackground(const QColor& colour);
    QColor background() const { return m_background; }
    // Radii: top-left, top-right, bottom-right, bottom-left.
    void setCornerRadii(qreal topLeft, qreal topRight, qreal bottomRight, qreal bottomLeft);
    void setCornerRadius(qreal radius) { setCornerRadii(radius, radius, radius, radius); }
    void setElevation(int elevation);
    int elevation() const { return m_elevation; }
    QPainterPath shape(const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = Qt::white;
    qreal m_radii[4] = {0, 0, 0, 0};
    int m_elevation = 16;
};

// Converts a modal's result: no value stays none.
template <typename T>
std::optional<T> optionalResult(const QVariant& value) {
    if (!value.isValid()) return std::nullopt;
    if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else
        return value.value<T>();
}
