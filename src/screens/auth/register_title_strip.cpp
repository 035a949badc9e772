/*
 * Draws the sign-up window's own title bar. It is a black, fixed-height row with a drag area on
 * the left, holding the logo and the plain-text title, and the window buttons after it.
 */
#include "screens/auth/register_title_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "screens/auth/window_buttons.h"
#include "widgets/common/app_icons.h"

RegisterTitleStrip::RegisterTitleStrip(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleStrip"));
    // The strip is fixed at kHeight and expands sideways, so it spans the full width and never
    // grows taller.
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* drag = new WindowDragArea(this);
    auto* dragRow = new QHBoxLayout(drag);
    dragRow->setContentsMargins(16, 0, 16, 0);
    dragRow->setSpacing(8);
    auto* logo = new QLabel(drag);
    logo->setFixedSize(20, 20);
    logo->setPixmap(AppIcons::svgPixmap(QStringLiteral(":/images/logo.svg"), QSize(20, 20),
                                        QColor(), devicePixelRatioF()));
    // The logo and the title ignore the mouse, so presses on them reach the drag area beneath and
    // still move the window.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragRow->addWidget(logo, 0, Qt::AlignVCenter);
    auto* name = new QLabel(title, drag);
    name->setObjectName(QStringLiteral("titleStripTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setStyleSheet(QStringLiteral("color: white; font-size: 14px; font-weight: 600;"));
    dragRow->addWidget(name, 0, Qt::AlignVCenter);
    dragRow->addStretch(1);
    row->addWidget(drag, 1);

    // The buttons sit in the outer row, outside the drag area, so clicks on them are not taken as
    // drags.
    row->addWidget(new WindowButtons(this));
}

void RegisterTitleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
