#include "widgets/common/bottom_sheet.h"
#include "widgets/theme/app_theme.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/common/overlay_host.h"

namespace {

constexpr int kHandleStrip = 24;

// The grab handle: a light grey rounded bar, 40 by 4, centred in its strip.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sheetDragHandle"));
        setFixedHeight(kHandleStrip);
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::border);
        p.drawRoundedRect(QRectF((width() - 40) / 2.0, 10, 40, 4), 2, 2);
    }
};

}  // namespace

BottomSheetRoute::BottomSheetRoute(QWidget* content, BottomSheetOptions options)
    : ModalRoute(content, options), m_sheet(std::move(options)) {
    if (objectName() == QStringLiteral("modalRoute")) setObjectName(QStringLiteral("bottomSheet"));
    surface()->setBackground(m_sheet.background);
    surface()->setCornerRadii(m_sheet.topCornerRadius, m_sheet.topCornerRadius, 0, 0);
    surface()->setElevation(m_sheet.elevation);
    m_fraction = m_sheet.initialHeightFraction.value_or(0);
    if (m_sheet.showDragHandle) {
        m_handle = new DragHandle(surface());
        static_cast<QVBoxLayout*>(surface()->layout())->insertWidget(0, m_handle);
        m_handle->installEventFilter(this);
    }
}

void BottomSheetRoute::setHeightFraction(double fraction) {
    const double top = std::max(m_sheet.minHeightFraction, m_sheet.maxHeightFraction);
    m_fraction = std::clamp(fraction, m_sheet.minHeightFraction, top);
    relayout();
}

QRect BottomSheetRoute::surfaceGeometry(qreal progress) const {
    const int w = m_sheet.maxWidth ? std::min(width(), *m_sheet.maxWidth) : width();
    int h = 0;
    QLayout* layout = surface()->layout();
    if (m_sheet.initialHeightFraction) {
        h = qRound(height() * m_fraction);
    } else {
        h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                        : layout->totalSizeHint().height();
        h = std::min(h, qRound(height() * m_sheet.maxHeightFraction));
    }
    // In a short window a part of its height may not hold what the content
    // needs at least (the payment methods squeezed to a strip): the sheet then
    // grows to that, as far as the window allows.
    // It never grows over the window's title bar, whose buttons stay usable;
    // a taller content scrolls.
    const int room = height() - chromeTop();
    h = std::max(h, std::min(layout->totalMinimumSize().height(), room));
    h = std::min(h, room);
    const int x = (width() - w) / 2;
    const int y = height() - qRound(h * progress);
    return {x, y, w, h};
}

bool BottomSheetRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_handle && m_sheet.initialHeightFraction && height() > 0) {
        // Only mouse events are QMouseEvents: the handle also gets paint, resize, enter...
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() == Qt::LeftButton) {
                    m_dragStartY = mouse->globalPosition().y();
                    m_dragStartFraction = m_fraction;
                }
                return true;
            }
            case QEvent::MouseMove:
                if (m_dragStartY) {
                    const qreal dy =
                        static_cast<QMouseEvent*>(event)->globalPosition().y() - *m_dragStartY;
                    setHeightFraction(m_dragStartFraction - dy / height());
                }
                return true;
            case QEvent::MouseButtonRelease:
                m_dragStartY.reset();
                return true;
            default:
                break;
        }
    }
    return ModalRoute::eventFilter(watched, event);
}

BottomSheetRoute* openModalBottomSheet(QWidget* content, BottomSheetOptions options,
                                       QWidget* context) {
    OverlayHost* host = options.host ? options.host : OverlayHost::of(context);
    auto* route = new BottomSheetRoute(content, std::move(options));
    route->open(host);
    return route;
}
