#include "widgets/common/top_band_pin.h"

#include <QEvent>
#include <QWidget>

TopBandPin::TopBandPin(QWidget* band) : QObject(band), m_band(band) {
    band->parentWidget()->installEventFilter(this);
    band->installEventFilter(this);
}

bool TopBandPin::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == m_band && (type == QEvent::Show || type == QEvent::LayoutRequest)) ||
        (watched == m_band->parentWidget() && type == QEvent::Resize))
        place();
    return false;
}

void TopBandPin::place() {
    const int width = m_band->parentWidget()->width();
    // A wrapping text needs more height at a narrow width than its hint says.
    const int wrapped = m_band->heightForWidth(width);
    m_band->setGeometry(0, 0, width, wrapped > 0 ? wrapped : m_band->sizeHint().height());
    m_band->raise();
}
