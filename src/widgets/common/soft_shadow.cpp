#include "widgets/common/soft_shadow.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace {

// One pass of a box blur of `radius` over the alpha of a premultiplied
// picture, along its rows (`horizontal`) or its columns. Three passes come
// close to the Gaussian of a blur effect.
void boxBlur(QImage& image, int radius, bool horizontal) {
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int window = 2 * radius + 1;
    std::vector<int> alpha(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int at) -> QRgb& {
            const int x = horizontal ? at : line;
            const int y = horizontal ? line : at;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        for (int at = 0; at < length; ++at) alpha[size_t(at)] = qAlpha(pixel(at));
        int sum = 0;
        for (int at = -radius; at <= radius; ++at)
            if (at >= 0 && at < length) sum += alpha[size_t(at)];
        for (int at = 0; at < length; ++at) {
            const int value = sum / window;
            pixel(at) = qRgba(0, 0, 0, value);
            const int leaving = at - radius;
            const int entering = at + radius + 1;
            if (leaving >= 0) sum -= alpha[size_t(leaving)];
            if (entering < length) sum += alpha[size_t(entering)];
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

QPixmap SoftShadow::picture(QSize size) {
    if (m_picture.size() == size) return m_picture;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(image.rect()).adjusted(m_blur, m_blur, -m_blur, -m_blur),
                                m_radius, m_radius);
    }
    // A blur radius spreads like a Gaussian of about a third of it; three
    // box passes of that width each come close.
    const int pass = std::max(1, m_blur / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlur(image, pass, true);
        boxBlur(image, pass, false);
    }
    // The blurred alpha, in the shadow's colour.
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter painter(&tinted);
        painter.drawImage(0, 0, image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tinted.rect(), m_colour);
    }
    m_picture = QPixmap::fromImage(tinted);
    return m_picture;
}

void SoftShadow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture(size()));
}
