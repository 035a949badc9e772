#include "widgets/common/form_panel_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

QWidget* buildFormPanelHeader(QWidget* parent, const FormPanelHeaderSpec& spec,
                              std::function<void()> onClose) {
    auto* header = new QWidget(parent);
    header->setObjectName(spec.headerName);
    header->setAttribute(Qt::WA_StyledBackground);
    setVariant(header, Variant::AppBar);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 16, 20);
    row->setSpacing(16);

    auto* icon = new QLabel(header);
    if (!spec.iconName.isEmpty()) icon->setObjectName(spec.iconName);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(tint(Qt::white, 50)));
    icon->setPixmap(AppIcons::pixmap(spec.icon, Qt::white, 28, parent->devicePixelRatioF()));
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(spec.title, header);
    title->setObjectName(spec.titleName);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 700;"));
    auto* subtitle = new QLabel(spec.subtitle, header);
    subtitle->setObjectName(spec.subtitleName);
    subtitle->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(tint(Qt::white, 220)));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* close = new QToolButton(header);
    close->setObjectName(spec.closeName);
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAccessibleName(QStringLiteral("Fechar"));
    close->setCursor(Qt::PointingHandCursor);
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), Qt::white, 24));
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(40, 40);
    close->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 20px; background: transparent; }"
        "QToolButton:hover, QToolButton:focus { background: rgba(255,255,255,40); }"));
    QObject::connect(close, &QToolButton::clicked, header, std::move(onClose));
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}
