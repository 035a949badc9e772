/*
 * Builds small round widgets in a tone's colours. iconDisc paints AppTheme::toneFill under a
 * centred icon drawn in AppTheme::toneColour, and toneDot paints a plain disc in toneColour. Both
 * draw an antialiased ellipse over their whole rect, so the fixed size they are given is the
 * diameter.
 */
#include "widgets/common/tone_disc.h"

#include <QLabel>
#include <QPainter>

#include "widgets/common/app_icons.h"
#include "widgets/theme/app_theme.h"

namespace {

void paintDisc(QWidget* widget, const QColor& fill) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(widget->rect()));
}

class IconDisc : public QLabel {
public:
    IconDisc(const QColor& fill, QWidget* parent) : QLabel(parent), m_fill(fill) {}

protected:
    // The disc is painted first, and QLabel then draws the pixmap over it.
    void paintEvent(QPaintEvent* event) override {
        paintDisc(this, m_fill);
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

class ToneDot : public QWidget {
public:
    ToneDot(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override { paintDisc(this, m_fill); }

private:
    QColor m_fill;
};

}  // namespace

QLabel* iconDisc(const QString& icon, Tone tone, int iconSize, int diameter, QWidget* parent) {
    auto* disc = new IconDisc(AppTheme::toneFill(tone), parent);
    disc->setFixedSize(diameter, diameter);
    disc->setAlignment(Qt::AlignCenter);
    // `parent` is dereferenced for its device pixel ratio, which renders the icon sharply on
    // high-density screens, so `parent` must not be null.
    disc->setPixmap(
        AppIcons::pixmap(icon, AppTheme::toneColour(tone), iconSize, parent->devicePixelRatioF()));
    return disc;
}

QWidget* toneDot(Tone tone, int diameter, QWidget* parent) {
    auto* dot = new ToneDot(AppTheme::toneColour(tone), parent);
    dot->setFixedSize(diameter, diameter);
    return dot;
}
