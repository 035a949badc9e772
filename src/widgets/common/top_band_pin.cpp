#include "widgets/common/top_band_pin.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

TopBandPin::TopBandPin(QWidget* band, Mode mode)
    : QObject(band),
      m_band(band),
      m_mode(mode),
      m_parentMargins(band->parentWidget()->contentsMargins()) {
    band->parentWidget()->installEventFilter(this);
    band->installEventFilter(this);
}

bool TopBandPin::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == m_band && (type == QEvent::Show || type == QEvent::LayoutRequest)) ||
        (watched == m_band->parentWidget() && type == QEvent::Resize) ||
        (m_mode == Mode::Over && watched == m_band->parentWidget() &&
         type == QEvent::ContentsRectChange))
        place();
    // Hidden itself (not with its page): the rows take the room back.
    else if (watched == m_band && type == QEvent::Hide && m_band->isHidden())
        giveBackRoom();
    return false;
}

void TopBandPin::place() {
    if (m_band->isHidden()) return;
    QWidget* parent = m_band->parentWidget();
    const int width = parent->width();
    // A wrapping text needs more height at a narrow width than its hint says.
    const int wrapped = m_band->heightForWidth(width);
    int height = wrapped > 0 ? wrapped : m_band->sizeHint().height();
    // Lying over a room another band took (a notice above the rows), it
    // covers all of that room: the rows below stay where they are.
    if (m_mode == Mode::Over) height = std::max(height, parent->contentsMargins().top());
    m_band->setGeometry(0, m_mode == Mode::Room ? m_parentMargins.top() : 0, width, height);
    if (m_mode == Mode::Room)
        parent->setContentsMargins(m_parentMargins + QMargins(0, height, 0, 0));
    m_band->raise();
}

void TopBandPin::giveBackRoom() {
    if (m_mode == Mode::Room) m_band->parentWidget()->setContentsMargins(m_parentMargins);
}
