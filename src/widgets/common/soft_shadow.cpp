#include "widgets/common/soft_shadow.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace {

// One pass of a box blur of `radius` over a square of alpha values, along
// its rows (`horizontal`) or its columns. Three passes each way come close
// to the Gaussian of a blur effect.
void boxBlur(std::vector<int>& alpha, int side, int radius, bool horizontal) {
    const int window = 2 * radius + 1;
    std::vector<int> line(static_cast<size_t>(side));
    for (int l = 0; l < side; ++l) {
        auto at = [&](int i) -> int& {
            return alpha[static_cast<size_t>(horizontal ? l * side + i : i * side + l)];
        };
        for (int i = 0; i < side; ++i) line[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        for (int i = 0; i <= radius && i < side; ++i) sum += line[static_cast<size_t>(i)];
        for (int i = 0; i < side; ++i) {
            at(i) = sum / window;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0) sum -= line[static_cast<size_t>(leaving)];
            if (entering < side) sum += line[static_cast<size_t>(entering)];
        }
    }
}

}  // namespace

SoftShadow::SoftShadow(QWidget* card, int cornerRadius, int blur, QPoint offset, QColor colour)
    // Until the card is placed, the shadow waits hidden inside it.
    : QWidget(card->parentWidget() ? card->parentWidget() : card),
      m_card(card),
      m_radius(cornerRadius),
      m_blur(blur),
      m_offset(offset),
      m_colour(colour) {
    setObjectName(QStringLiteral("softShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    card->installEventFilter(this);
    // A card removed from its list takes its shadow with it.
    connect(card, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

bool SoftShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_card) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
                follow();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SoftShadow::follow() {
    if (!m_card) return;
    QWidget* home = m_card->parentWidget();
    if (!home) {
        hide();
        return;
    }
    if (parentWidget() != home) setParent(home);
    const int reach = m_blur;
    setGeometry(m_card->geometry().translated(m_offset).adjusted(-reach, -reach, reach, reach));
    setVisible(m_card->isVisibleTo(parentWidget()));
    stackUnder(m_card);
}

// The shadow of a small card: its corners and edges are those of any card
// of the same corner and blur, so a card of any size draws it in nine
// pieces, the middle ones stretched.
QPixmap SoftShadow::picture() {
    if (!m_picture.isNull()) return m_picture;
    const int margin = pieceMargin();
    const int side = 2 * margin + 1;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(m_blur, m_blur, side - 2 * m_blur, side - 2 * m_blur),
                                m_radius, m_radius);
    }
    std::vector<int> alpha(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < side; ++x) alpha[static_cast<size_t>(y * side + x)] = qAlpha(row[x]);
    }
    // A blur radius spreads like a Gaussian of about a third of it.
    const int pass = std::max(1, m_blur / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlur(alpha, side, pass, true);
        boxBlur(alpha, side, pass, false);
    }
    QImage tinted(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int a = alpha[static_cast<size_t>(y * side + x)] * m_colour.alpha() / 255;
            row[x] = qPremultiply(qRgba(m_colour.red(), m_colour.green(), m_colour.blue(), a));
        }
    }
    m_picture = QPixmap::fromImage(tinted);
    return m_picture;
}

int SoftShadow::pieceMargin() const {
    return 2 * m_blur + m_radius;
}

void SoftShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int margin = pieceMargin();
    qDrawBorderPixmap(&painter, rect(), QMargins(margin, margin, margin, margin), picture());
}
