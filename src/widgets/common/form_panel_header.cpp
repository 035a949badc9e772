/*
 * Builds the header row of a form side panel from a spec: an icon tile, a title and subtitle
 * stacked beside it, and a close button that runs the given callback. Every part takes its object
 * name from the spec and its look from a style variant.
 */
#include "widgets/common/form_panel_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/icon_tile.h"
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

    auto* icon = new IconTile(spec.icon, Qt::white, 28, tintColour(Qt::white, 50), 48, 12, header);
    if (!spec.iconName.isEmpty()) icon->setObjectName(spec.iconName);
    row->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(spec.title, header);
    title->setObjectName(spec.titleName);
    setVariant(title, Variant::OnPrimaryTitle);
    auto* subtitle = new QLabel(spec.subtitle, header);
    subtitle->setObjectName(spec.subtitleName);
    setVariant(subtitle, Variant::OnPrimaryNote);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    // Stretch 1 gives the texts all spare width, keeping the close button at the right edge.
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
    setVariant(close, Variant::OnPrimaryIconButton);
    // The header is the receiver context, so the connection ends when the header is destroyed; the
    // moved-in callback runs on each click.
    QObject::connect(close, &QToolButton::clicked, header, std::move(onClose));
    // Top alignment keeps the button level with the top of the row instead of centred against the
    // texts.
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}
