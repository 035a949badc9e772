/*
 * Builds, once at construction, a scrolling column that shows one product: a heading with picture,
 * name and optional SKU, a sale price box, a stock box, then a location box and a description only
 * when those fields are non-empty. Every value is read from the Product passed in, and nothing is
 * re-read later, so the sheet does not follow later edits. The two buttons at the bottom end the
 * sheet through closeWithResult with kAddToCart or kEdit.
 */
#include "screens/products/product_details_sheet.h"
#include "widgets/theme/app_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/product.h"
#include "models/sellable_price.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"
#include "widgets/product_image.h"

ProductDetailsSheet::ProductDetailsSheet(const Product& product, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("productDetailsSheet"));
    // The outer layout has no margins so the scroll area fills the sheet edge to edge; the
    // 20-pixel padding lives on the scrolled body instead.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scrollColumn(this);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("productDetailsBody"));
    setVariant(body, Variant::Surface);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // Heading: picture, name, SKU.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(16);
    auto* picture = new ProductListImage(product.photoPath, 80, body);
    picture->setObjectName(QStringLiteral("detailsPicture"));
    // Top alignment keeps the picture level with the name when a long name wraps over several
    // lines.
    heading->addWidget(picture, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* name = plainLabel(product.name, Variant::Heading, body);
    name->setObjectName(QStringLiteral("detailsName"));
    name->setWordWrap(true);
    titles->addWidget(name);
    // The SKU line appears only when the product has one; an empty optional leaves just the name.
    if (product.sku) {
        QLabel* sku =
            plainLabel(QStringLiteral("SKU: ") + *product.sku,
                       QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 14px;"), body);
        sku->setObjectName(QStringLiteral("detailsSku"));
        titles->addWidget(sku);
    }
    // The stretch pushes name and SKU to the top of the heading when the 80-pixel picture is
    // taller than the text.
    titles->addStretch(1);
    heading->addLayout(titles, 1);
    column->addLayout(heading);

    // Sale price.
    QFrame* priceBox =
        filledBox(QStringLiteral("detailsPriceBox"), QStringLiteral(QSS_PRIMARY_CONTAINER),
                  QStringLiteral(QSS_PRIMARY), body);
    auto* priceColumn = new QVBoxLayout(priceBox);
    priceColumn->setContentsMargins(16, 16, 16, 16);
    priceColumn->addWidget(
        plainLabel(QStringLiteral("Preço de Venda"),
                   QStringLiteral("color: " QSS_SUCCESS_TEXT "; font-size: 14px;"), priceBox));
    // The price text comes from salePriceText in both cases; hasSellablePrice only picks its
    // colour here and, further down, whether the add button is enabled.
    const bool sellable = hasSellablePrice(product);
    QLabel* price = plainLabel(
        salePriceText(product),
        sellable ? QStringLiteral("color: " QSS_SUCCESS_TEXT "; font-size: 28px; font-weight: 700;")
                 : QStringLiteral("color: " QSS_ERROR "; font-size: 28px; font-weight: 700;"),
        priceBox);
    price->setObjectName(QStringLiteral("detailsPrice"));
    priceColumn->addWidget(price);
    column->addWidget(priceBox);

    // Current stock.
    const bool enough = product.stockQuantity > product.minStock;
    // One ink colour serves the box border, the caption and the quantity, so the three always
    // agree.
    const QString ink = enough ? QStringLiteral(QSS_SUCCESS_TEXT) : QStringLiteral(QSS_ERROR);
    QFrame* stockBox = filledBox(
        QStringLiteral("detailsStockBox"),
        enough ? QStringLiteral(QSS_PRIMARY_CONTAINER) : QStringLiteral(QSS_DANGER_CONTAINER), ink,
        body);
    // The state is also stored as the lowStock dynamic property, so it can be read from the box
    // itself without repeating the comparison.
    stockBox->setProperty("lowStock", !enough);
    auto* stockColumn = new QVBoxLayout(stockBox);
    stockColumn->setContentsMargins(16, 16, 16, 16);
    stockColumn->addWidget(plainLabel(QStringLiteral("Estoque Atual"),
                                      QStringLiteral("color: %1; font-size: 14px;").arg(ink),
                                      stockBox));
    auto* stockLine = new QHBoxLayout;
    QLabel* quantity = plainLabel(
        QString::number(product.stockQuantity) + QStringLiteral(" unidades"),
        QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ink), stockBox);
    quantity->setObjectName(QStringLiteral("detailsStock"));
    stockLine->addWidget(quantity);
    // The warning icon and text are added only in the low case, 8 pixels after the quantity.
    if (!enough) {
        stockLine->addSpacing(8);
        stockLine->addWidget(iconLabel(QStringLiteral("warning"), AppTheme::error, 18, stockBox));
        QLabel* warning = plainLabel(
            QStringLiteral("Estoque baixo"),
            QStringLiteral("color: " QSS_ERROR "; font-size: 14px; font-weight: 600;"), stockBox);
        warning->setObjectName(QStringLiteral("detailsLowStock"));
        stockLine->addWidget(warning);
    }
    stockLine->addStretch(1);
    stockColumn->addLayout(stockLine);
    column->addWidget(stockBox);

    // The location box is skipped both when the field is absent and when it holds an empty string.
    if (product.enderecoEstoque && !product.enderecoEstoque->isEmpty()) {
        QFrame* locationBox =
            filledBox(QStringLiteral("detailsLocationBox"), QStringLiteral(QSS_INFO_CONTAINER),
                      QStringLiteral(QSS_INFO_DARK), body);
        auto* locationRow = new QHBoxLayout(locationBox);
        locationRow->setContentsMargins(16, 16, 16, 16);
        locationRow->addWidget(
            iconLabel(QStringLiteral("place"), AppTheme::infoDark, 24, locationBox), 0,
            Qt::AlignTop);
        auto* locationText = new QVBoxLayout;
        locationText->addWidget(
            plainLabel(QStringLiteral("Localização no Estoque"),
                       QStringLiteral("color: " QSS_INFO_DARK "; font-size: 14px;"), locationBox));
        QLabel* location = plainLabel(
            *product.enderecoEstoque,
            QStringLiteral("color: " QSS_ON_INFO_CONTAINER "; font-size: 16px; font-weight: 700;"),
            locationBox);
        location->setObjectName(QStringLiteral("detailsLocation"));
        location->setWordWrap(true);
        locationText->addWidget(location);
        locationRow->addLayout(locationText, 1);
        column->addWidget(locationBox);
    }

    // The heading goes with the description, so neither appears for an absent or empty
    // description.
    if (product.description && !product.description->isEmpty()) {
        QLabel* headingText = plainLabel(QStringLiteral("Descrição"), Variant::SectionTitle, body);
        headingText->setObjectName(QStringLiteral("detailsDescriptionHeading"));
        column->addWidget(headingText);
        QLabel* description =
            plainLabel(*product.description,
                       QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"), body);
        description->setObjectName(QStringLiteral("detailsDescription"));
        description->setWordWrap(true);
        column->addWidget(description);
    }

    // The stretch keeps the actions at the bottom when the content is shorter than the sheet.
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto* add = new QPushButton(body);
    add->setObjectName(QStringLiteral("addToCartButton"));
    add->setMinimumHeight(48);
    add->setIconSize(QSize(20, 20));
    // Adding is refused in two cases: with a valid price but fewer than 1 unit the button reads
    // "Sem Estoque"; with an invalid price it reads "Preço Inválido" whatever the stock.
    if (product.stockQuantity < 1 || !sellable) {
        // No cart takes a price that is not money: the seller sees why here.
        add->setText(sellable ? QStringLiteral("Sem Estoque") : QStringLiteral("Preço Inválido"));
        add->setIcon(AppIcons::icon(QStringLiteral("block"), Qt::white, 20));
        add->setEnabled(false);
    } else {
        add->setText(QStringLiteral("Adicionar ao Carrinho"));
        add->setIcon(AppIcons::icon(QStringLiteral("shopping_cart"), Qt::white, 20));
        add->setCursor(Qt::PointingHandCursor);
        add->setDefault(true);
    }
    setVariant(add, Variant::ActionButton);
    // The connection is made in both cases; a disabled button emits no clicked, so kAddToCart
    // cannot come from a product that cannot be sold.
    connect(add, &QPushButton::clicked, this, [this] { closeWithResult(this, kAddToCart); });
    actions->addWidget(add, 1);

    auto* edit = new QPushButton(body);
    edit->setObjectName(QStringLiteral("editProductButton"));
    // The edit button shows only an icon, so its tooltip and accessible name carry the word.
    edit->setToolTip(QStringLiteral("Editar"));
    edit->setAccessibleName(QStringLiteral("Editar"));
    edit->setFixedSize(48, 48);
    edit->setIcon(AppIcons::icon(QStringLiteral("edit"), AppTheme::infoDark, 24));
    edit->setIconSize(QSize(24, 24));
    edit->setCursor(Qt::PointingHandCursor);
    edit->setStyleSheet(QStringLiteral("QPushButton { background: " QSS_INFO_CONTAINER
                                       "; border: none; border-radius: 12px; }"
                                       "QPushButton:focus { border: 2px solid " QSS_INFO_DARK
                                       "; }"));
    connect(edit, &QPushButton::clicked, this, [this] { closeWithResult(this, kEdit); });
    actions->addWidget(edit);
    column->addLayout(actions);
}
