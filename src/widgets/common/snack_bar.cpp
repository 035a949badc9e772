/*
 * Queues messages for one overlay host and shows them one at a time as a bar over the host's
 * target. A bar slides in, waits for its duration, slides out, and then the next queued message is
 * shown. A single animation drives both directions: forward from 0 to 1 to show, backward to hide.
 * When it finishes it either starts the duration timer or removes the bar. place() recomputes the
 * bar's position on every animation step and whenever any host in the window changes size, routes
 * or surfaces. It steers the bar clear of side panels, of kept-off columns and of the bottom
 * sheets that leave room above them, and it moves the bar to the top when the bottom is covered.
 */
#include "widgets/common/snack_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

#include "widgets/common/app_icons.h"
#include "widgets/common/app_window.h"
#include "widgets/common/labels.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/motion.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace {

constexpr int kMotionMs = 250;
constexpr int kFloatingMargin = 16;
constexpr int kFloatingMaxWidth = 640;

// The bar that is animated into view. A floating bar paints four layers of black at alpha 10, each
// inset a little less than the one before, so the overlaps darken into a shadow. The body is then
// painted inset by (4,2,-4,-6), which leaves that shadow visible below it. A bar that is not
// floating simply fills its whole rectangle.
class SnackBarWidget : public QWidget {
public:
    SnackBarWidget(QWidget* parent, const QColor& background, bool floating)
        : QWidget(parent), m_background(background), m_floating(floating) {
        setObjectName(QStringLiteral("snackBar"));
        // Exposes the bar's colour as a dynamic property, so anything that inspects the bar can
        // read it.
        setProperty("backgroundColour", background);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        if (m_floating) {
            for (int i = 4; i >= 1; --i) {
                p.setBrush(QColor(0, 0, 0, 10));
                p.drawRoundedRect(QRectF(rect()).adjusted(4 - i, 5 - i, i - 4, i - 4), 8, 8);
            }
            p.setBrush(m_background);
            p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -6), 8, 8);
        } else {
            p.fillRect(rect(), m_background);
        }
    }

private:
    QColor m_background;
    bool m_floating;
};

}  // namespace

// The timer is single-shot and is started only when the show motion finishes. The animation's
// valueChanged drives place(), so the bar's geometry follows each frame. The host's resize, route
// and surface signals reposition a bar that is already showing.
SnackBarMessenger::SnackBarMessenger(OverlayHost* host)
    : QObject(host),
      m_host(host),
      m_timer(new QTimer(this)),
      m_motion(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("snackBarMessenger"));
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SnackBarMessenger::hideCurrentSnackBar);
    m_motion->setStartValue(0.0);
    m_motion->setEndValue(1.0);
    m_motion->setDuration(kMotionMs);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_motion, &QVariantAnimation::valueChanged, this, &SnackBarMessenger::place);
    connect(m_motion, &QVariantAnimation::finished, this, &SnackBarMessenger::onMotionFinished);
    connect(host, &OverlayHost::targetResized, this, &SnackBarMessenger::place);
    connect(host, &OverlayHost::routesChanged, this, &SnackBarMessenger::place);
    connect(host, &OverlayHost::surfacesMoved, this, &SnackBarMessenger::place);
}

SnackBarMessenger::~SnackBarMessenger() = default;

// Returns null when the context has no host.
SnackBarMessenger* SnackBarMessenger::of(const QWidget* context) {
    OverlayHost* host = OverlayHost::of(context);
    return host ? host->messenger() : nullptr;
}

void SnackBarMessenger::showSnackBar(const QString& text, SnackBarOptions options) {
    enqueue({text, nullptr, std::move(options)});
}

// The content is hidden and given to the target as its parent while it waits in the queue, so it
// cannot show early. showNext moves it into the bar when its turn comes.
void SnackBarMessenger::showSnackBar(QWidget* content, SnackBarOptions options) {
    if (content) {
        content->hide();
        content->setParent(m_host->target());
    }
    enqueue({QString(), content, std::move(options)});
}

// The label is built now, not in showNext, so the caller gets a QPointer to it right away to pass
// to dismissSnackBar later. The pointer goes null once the bar that owns the label is deleted.
QPointer<QWidget> SnackBarMessenger::showStandingSnackBar(const QString& text,
                                                          SnackBarOptions options) {
    QLabel* label = textLabel(text, m_host->target());
    label->hide();
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setVariant(label, Variant::OnDarkText);
    QPointer<QWidget> content(label);
    enqueue({text, label, std::move(options)});
    return content;
}

// snackBarRequested fires when the message is queued, not when it appears. A message that arrives
// while another is showing waits, because showNext runs only when no bar is current.
void SnackBarMessenger::enqueue(Entry entry) {
    const QColor colour = entry.options.backgroundColour.isValid() ? entry.options.backgroundColour
                                                                   : AppTheme::inverseSurface;
    emit snackBarRequested(entry.text, colour);
    m_queue.append(std::move(entry));
    if (!m_current) showNext();
}

// Returns without doing anything when the queue is empty or a bar is still up, so calling it again
// cannot stack two bars. The extra bottom margin on floating bars matches the 6-px shadow strip
// that paintEvent leaves below the body.
void SnackBarMessenger::showNext() {
    if (m_queue.isEmpty() || m_current) return;
    Entry entry = m_queue.takeFirst();
    QWidget* target = m_host->target();
    const QColor colour = entry.options.backgroundColour.isValid() ? entry.options.backgroundColour
                                                                   : AppTheme::inverseSurface;

    auto* bar = new SnackBarWidget(target, colour, entry.options.floating);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(entry.options.floating ? 20 : 16, entry.options.floating ? 14 : 14,
                            entry.options.floating ? 12 : 8, entry.options.floating ? 18 : 14);
    row->setSpacing(12);
    if (!entry.options.icon.isEmpty()) {
        auto* icon = new QLabel(bar);
        icon->setObjectName(QStringLiteral("snackBarIcon"));
        icon->setProperty("iconName", entry.options.icon);
        icon->setPixmap(
            AppIcons::pixmap(entry.options.icon, Qt::white, 20, bar->devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    if (entry.content) {
        entry.content->setParent(bar);
        entry.content->show();
        row->addWidget(entry.content, 1);
    } else {
        QLabel* label = textLabel(entry.text, bar);
        label->setObjectName(QStringLiteral("snackBarText"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        setVariant(label, Variant::OnDarkText);
        row->addWidget(label, 1);
    }
    if (entry.options.action) {
        const SnackBarAction action = *entry.options.action;
        auto* button = new QPushButton(action.label, bar);
        button->setObjectName(QStringLiteral("snackBarAction"));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; "
                                             "border: none; padding: 6px 10px; font-size: 14px; "
                                             "font-weight: 600; }")
                                  .arg(action.textColour.name()));
        // The action is captured by value, because the queue entry is gone once the bar is built.
        // The hide starts before onPressed runs, so a message that the callback queues waits until
        // this bar has been removed.
        connect(button, &QPushButton::clicked, this, [this, action] {
            hideCurrentSnackBar();
            if (action.onPressed) action.onPressed();
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    // A plain bar has nothing to press: it has no action, and its content, if any, contains no
    // buttons. place() lets clicks pass through only such bars.
    m_currentPlain = !entry.options.action &&
                     (!entry.content || entry.content->findChildren<QAbstractButton*>().isEmpty());
    m_current = bar;
    m_currentText = entry.text;
    m_currentColour = colour;
    m_currentFloating = entry.options.floating;
    m_leaving = false;
    // A negative duration becomes 0, which hides the bar as soon as it finishes sliding in. The
    // timer starts counting only in onMotionFinished.
    m_timer->setInterval(std::max(0, entry.options.durationMs));
    bar->show();
    m_motion->setDirection(QAbstractAnimation::Forward);
    m_motion->stop();
    // The bar is placed before the animation starts, then restacked above the routes so that an
    // open sheet does not hide it.
    place();
    m_host->restack();
    emit snackBarShown(m_currentText, m_currentColour);
    Motion::start(m_motion);
}

// Entries whose column has been deleted are pruned first, and a column that is already listed is
// ignored. place() is called so that a showing bar moves away at once.
void SnackBarMessenger::keepOff(QWidget* column) {
    m_keptOff.removeAll(nullptr);
    if (!column || m_keptOff.contains(column)) return;
    m_keptOff.append(column);
    place();
}

// Each call connects the hosts it finds with UniqueConnection, so a host added to the window later
// starts to reposition the bar without any connection being doubled. Routes that are closing,
// hidden or have an empty resting geometry are skipped. Resting geometry is used rather than the
// current one, so a panel still sliding in counts at its final place. Each rectangle is mapped
// from its host's target through the window into this target's coordinates.
QList<QRect> SnackBarMessenger::openSurfaces() {
    // Every host of the window counts: a page keeps its panels on a host of
    // its own, whose buttons a message of the window's host would cover.
    QWidget* target = m_host->target();
    QWidget* window = target->window();
    QList<OverlayHost*> hosts = window->findChildren<OverlayHost*>();
    if (!hosts.contains(m_host)) hosts.append(m_host);
    QList<QRect> surfaces;
    for (OverlayHost* host : std::as_const(hosts)) {
        connect(host, &OverlayHost::routesChanged, this, &SnackBarMessenger::place,
                Qt::UniqueConnection);
        connect(host, &OverlayHost::surfacesMoved, this, &SnackBarMessenger::place,
                Qt::UniqueConnection);
        for (ModalRoute* route : host->routes()) {
            if (!route || route->isClosing() || !route->isVisible()) continue;
            const QRect resting = route->restingGeometry();
            if (resting.isEmpty()) continue;
            const QPoint topLeft =
                target->mapFrom(window, host->target()->mapTo(window, resting.topLeft()));
            surfaces.append(QRect(topLeft, resting.size()));
        }
    }
    return surfaces;
}

void SnackBarMessenger::place() {
    if (!m_current) return;
    // The message never covers the buttons of what is open, which sit at its
    // bottom: it keeps off a side panel and stands above a bottom sheet;
    // when neither leaves room at the bottom it stands at the top.
    QRect area = m_host->target()->rect();
    // Over the whole window it keeps below the title bar, as sheets do: the
    // window's own minimise, maximise and close stay in sight.
    if (qobject_cast<const AppWindow*>(m_host->target()))
        area.setTop(area.top() + std::min(window_chrome::kHeight, area.height() / 4));
    // The surfaces are fetched before the transparency decision, because any open surface makes
    // even a plain bar solid.
    const QList<QRect> surfaces = openSurfaces();
    // A message with nothing to press lets clicks through to the page: on a
    // short window it lies over the till's "Finalizar Venda" for seconds
    // after each added product. Over an open sheet or panel it stays solid,
    // or a click on it would land on the barrier and close what is open.
    m_current->setAttribute(Qt::WA_TransparentForMouseEvents, m_currentPlain && surfaces.isEmpty());
    QList<QRect> rest;
    for (const QRect& surface : surfaces) {
        // A surface counts as a side panel when it reaches the right edge, starts away from the
        // left edge, begins in the top quarter and reaches the bottom. Example: in an area
        // spanning x 0..1399, a panel at x 700..1399 brings the area's right edge to 699.
        const bool sidePanel = surface.right() >= area.right() && surface.left() > area.left() &&
                               surface.top() <= area.top() + area.height() / 4 &&
                               surface.bottom() >= area.bottom();
        if (sidePanel)
            area.setRight(std::min(area.right(), surface.left() - 1));
        else
            rest.append(surface);
    }
    // A column that holds buttons at its foot (the till's sidebar) is kept
    // clear, as a side panel is; under an open sheet or dialog its buttons
    // are out of reach anyway, and the message keeps to what is open.
    QWidget* target = m_host->target();
    QWidget* window = target->window();
    // This loop stops as soon as any surface is open. Only a visible column in the same window
    // that reaches within 1 px of the bottom and is narrower than half the area counts. Example:
    // with an area 1200 wide, a 300-px column on the right edge starting at x 900 brings the
    // area's right edge to 899.
    for (const QPointer<QWidget>& column : std::as_const(m_keptOff)) {
        if (!surfaces.isEmpty()) break;
        if (!column || !column->isVisible() || column->window() != window) continue;
        const QRect at(target->mapFrom(window, column->mapTo(window, QPoint())), column->size());
        if (at.bottom() < area.bottom() - 1 || at.width() >= area.width() / 2) continue;
        if (at.left() <= area.left() + 1)
            area.setLeft(std::max(area.left(), at.right() + 1));
        else if (at.right() >= area.right() - 1)
            area.setRight(std::min(area.right(), at.left() - 1));
    }
    // A floating bar sits 10 px from its edge and is at most 640 wide; an area 500 wide gives it a
    // width of 500 - 32 = 468. The height comes from heightForWidth, so wrapped text gets the
    // height it needs at that width.
    const int margin = m_currentFloating ? kFloatingMargin - 6 : 0;
    const int width = m_currentFloating
                          ? std::min(kFloatingMaxWidth, area.width() - 2 * kFloatingMargin)
                          : area.width();
    const int height = m_current->layout()->hasHeightForWidth()
                           ? m_current->layout()->totalHeightForWidth(width)
                           : m_current->sizeHint().height();
    QList<QRect> covering;
    // A surface that reaches the bottom and leaves room above it for the bar plus its margin is
    // treated as a sheet: the area is cut to end just above it. Every other surface is kept to be
    // checked for overlap with the bar.
    for (const QRect& surface : std::as_const(rest)) {
        const bool sheetWithRoom =
            surface.bottom() >= area.bottom() && surface.top() - area.top() >= height + margin;
        if (sheetWithRoom)
            area.setBottom(std::min(area.bottom(), surface.top() - 1));
        else
            covering.append(surface);
    }
    // The bar is centred in what remains of the area. If any remaining surface intersects its
    // resting place at the bottom, the bar goes to the top instead.
    const int left = area.left() + (area.width() - width) / 2;
    const int bottom = area.bottom() + 1;
    QRect atBottom(left, bottom - height - margin, width, height);
    bool fromTop = false;
    for (const QRect& surface : std::as_const(covering))
        fromTop = fromTop || surface.intersects(atBottom);
    const qreal progress = m_motion->currentValue().toDouble();
    // From the top, the bar slides down from just above the area. Example: area top 40, height 60,
    // margin 10 gives hidden = -20 and rest = 50, so at progress 0.5 y is 15. A bar at the top
    // covers no bottom strip.
    if (fromTop) {
        const int restY = area.top() + margin;
        const int hidden = area.top() - height;
        m_current->setGeometry(left, hidden + qRound((restY - hidden) * progress), width, height);
        setBottomCover(QRect());
        return;
    }
    // From the bottom, the bar starts just below the area at progress 0 and rises to restY at
    // progress 1. The part of the bar that lies inside the target is reported as the bottom cover.
    const int restY = atBottom.top();
    m_current->setGeometry(left, restY + qRound((bottom - restY) * (1.0 - progress)), width,
                           height);
    setBottomCover(m_current->geometry().intersected(m_host->target()->rect()));
}

QWidget* SnackBarMessenger::coverArea() const {
    return m_host->target();
}

// An invalid or empty rectangle becomes a null QRect, and the signal is emitted only when the
// cover actually changes.
void SnackBarMessenger::setBottomCover(const QRect& cover) {
    const QRect next = cover.isValid() && !cover.isEmpty() ? cover : QRect();
    if (next == m_bottomCover) return;
    m_bottomCover = next;
    emit bottomCoverChanged(m_bottomCover);
}

// Finishing forward means the bar has arrived, so the duration timer starts. Finishing backward
// means it has left, so it is removed and the next message is shown.
void SnackBarMessenger::onMotionFinished() {
    if (!m_current) return;
    if (m_motion->direction() == QAbstractAnimation::Forward) {
        m_timer->start();
        return;
    }
    removeCurrentSnackBar();
}

// m_leaving keeps a second trigger, such as the timer firing after an action click, from
// restarting the slide-out.
void SnackBarMessenger::hideCurrentSnackBar() {
    if (!m_current || m_leaving) return;
    m_leaving = true;
    m_timer->stop();
    m_motion->setDirection(QAbstractAnimation::Backward);
    Motion::start(m_motion);
}

// m_current is cleared before showNext runs, because showNext returns early while a bar is
// current. The motion is stopped and the cover reset here so the next bar starts from a clean
// state.
void SnackBarMessenger::removeCurrentSnackBar() {
    m_timer->stop();
    if (QWidget* bar = m_current) {
        m_current = nullptr;
        bar->hide();
        bar->deleteLater();
    }
    m_currentText.clear();
    m_currentColour = QColor();
    m_leaving = false;
    m_motion->stop();
    setBottomCover(QRect());
    showNext();
}

// Queued content is deleted before it is ever shown. The current bar is not removed abruptly but
// slides out as usual.
void SnackBarMessenger::clearSnackBars() {
    for (const Entry& entry : std::as_const(m_queue))
        if (entry.content) entry.content->deleteLater();
    m_queue.clear();
    hideCurrentSnackBar();
}

// Content still in the queue is dropped without being shown. Content that is showing hides the
// current bar only if that bar contains it.
void SnackBarMessenger::dismissSnackBar(const QWidget* content) {
    if (!content) return;
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        if (m_queue.at(i).content == content) {
            m_queue.at(i).content->deleteLater();
            m_queue.removeAt(i);
            return;
        }
    }
    if (m_current && m_current->isAncestorOf(content)) hideCurrentSnackBar();
}

void SnackBarMessenger::raiseCurrent() {
    if (m_current) m_current->raise();
}

// An invalid colour falls back to inverseSurface in enqueue and showNext. Without a messenger for
// the context, the message is dropped silently.
void showSnackBar(QWidget* context, const QString& text, const QColor& colour, int durationMs,
                  const QString& icon) {
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    if (!messenger) return;
    SnackBarOptions options;
    options.backgroundColour = colour;
    options.durationMs = durationMs;
    options.icon = icon;
    messenger->showSnackBar(text, options);
}

// The success, error and warning helpers differ only in the theme colour they pass.
void showSuccessMessage(QWidget* context, const QString& text, int durationMs) {
    showSnackBar(context, text, AppTheme::primary, durationMs);
}

void showErrorMessage(QWidget* context, const QString& text, int durationMs) {
    showSnackBar(context, text, AppTheme::danger, durationMs);
}

void showWarningMessage(QWidget* context, const QString& text, int durationMs) {
    showSnackBar(context, text, AppTheme::warning, durationMs);
}
