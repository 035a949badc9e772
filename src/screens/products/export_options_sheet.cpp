/*
 * Builds the export choice sheet: a primary-coloured header, then a scrolling body with an intro
 * line, four option tiles and a Cancel button. Each tile comes from _buildExportOption and, when
 * clicked, closes the enclosing sheet with its key through closeWithResult. Cancel closes it
 * through closeWithoutValue. The search text changes only the description of the "filtered" tile.
 */
#include "screens/products/export_options_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

// One choice: a tile with its icon, title, description and an arrow.
QPushButton* _buildExportOption(const QString& key, const QString& title,
                                const QString& description, const QString& icon,
                                const QColor& colour, QWidget* parent) {
    auto* tile = new QPushButton(parent);
    // The key makes each tile's object name distinct, for example "exportOption_low_stock", so one
    // choice can be found by name.
    tile->setObjectName(QStringLiteral("exportOption_") + key);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setAccessibleName(title);
    tile->setMinimumHeight(76);
    setVariant(tile, Variant::OptionTile);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    row->addWidget(new IconTile(icon, colour, 28, tintColour(colour, 31), 48, 10, tile));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        plainLabel(title,
                   QStringLiteral("color: " QSS_TEXT "; font-size: 16px; font-weight: 600;"
                                  " background: transparent; border: none;"),
                   tile));
    QLabel* line = plainLabel(description, Variant::Hint, tile);
    // The description label carries the same key suffix, so the text of the "filtered" tile can be
    // found on its own.
    line->setObjectName(QStringLiteral("exportOptionDescription_") + key);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("arrow_forward_ios"), AppTheme::outline, 16, tile));
    // The labels let mouse events through, so a click anywhere on the tile, text included, reaches
    // the button and emits clicked.
    for (QLabel* label : tile->findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The tile and the key are copied into the lambda, and the tile is the connection's context,
    // so the connection ends when the tile is destroyed.
    QObject::connect(tile, &QPushButton::clicked, tile,
                     [tile, key] { closeWithResult(tile, key); });
    return tile;
}

}  // namespace

ExportOptionsSheet::ExportOptionsSheet(const QString& searchText, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("exportOptionsSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("exportOptionsHeader"));
    // WA_StyledBackground lets the style sheet's background and rounded top corners paint on a
    // plain QWidget.
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#exportOptionsHeader { background: " QSS_PRIMARY
                                         "; border-top-left-radius: 20px;"
                                         " border-top-right-radius: 20px; }"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 20, 24, 20);
    headerRow->setSpacing(16);
    headerRow->addWidget(new IconTile(QStringLiteral("download"), Qt::white, 28,
                                      tintColour(Qt::white, 51), 48, 12, header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(
        plainLabel(QStringLiteral("Exportar para Excel"), Variant::OnPrimaryTitle, header));
    titles->addWidget(plainLabel(QStringLiteral("Escolha o conjunto de dados para exportar"),
                                 Variant::OnPrimaryNote, header));
    headerRow->addLayout(titles, 1);
    outer->addWidget(header);

    auto* scroll = scrollColumn(this);
    // The body is created without a parent and handed to the scroll column by setWidget.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("exportOptionsBody"));
    setVariant(body, Variant::Surface);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(
        plainLabel(QStringLiteral("Selecione uma das opções abaixo para exportar seus dados:"),
                   QStringLiteral("color: " QSS_TEXT_SECONDARY "; font-size: 14px;"), body));
    column->addSpacing(4);
    // An empty search gives the generic "Estoque da busca atual"; otherwise the search is quoted,
    // so "arroz" becomes Filtro: "arroz".
    const QString filtered = searchText.isEmpty()
                                 ? QStringLiteral("Estoque da busca atual")
                                 : QStringLiteral("Filtro: \"") + searchText + u'"';
    column->addWidget(_buildExportOption(QStringLiteral("all"), QStringLiteral("Todo o estoque"),
                                         QStringLiteral("Exportar todo o estoque cadastrado"),
                                         QStringLiteral("inventory_2"), AppTheme::primary, body));
    column->addWidget(
        _buildExportOption(QStringLiteral("filtered"), QStringLiteral("Estoque filtrado"), filtered,
                           QStringLiteral("filter_list"), AppTheme::accentPurpleStrong, body));
    column->addWidget(_buildExportOption(QStringLiteral("low_stock"),
                                         QStringLiteral("Estoque baixo"),
                                         QStringLiteral("Apenas produtos com estoque baixo"),
                                         QStringLiteral("warning"), AppTheme::warning, body));
    column->addWidget(_buildExportOption(QStringLiteral("expiring"),
                                         QStringLiteral("Próximos ao vencimento"),
                                         QStringLiteral("Itens próximos da data de validade"),
                                         QStringLiteral("event"), AppTheme::dangerStrong, body));
    // The stretch takes the leftover height, so Cancel sits at the bottom when the options are
    // shorter than the viewport.
    column->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), body);
    cancel->setObjectName(QStringLiteral("exportCancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setMinimumHeight(48);
    setVariant(cancel, Variant::OutlinedButton);
    // The lambda's context is this sheet, so the connection goes away with it.
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    column->addWidget(cancel);
}
