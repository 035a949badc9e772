// The product form's page: the title bar, the sections of fields with the
// picture section and the switches, and the bottom bar.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/products/product_form_screen.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/reader_keys.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

namespace {

// Label passed with every coroutine this file starts through startDetached.
const char* kTag = "[PRODUCT_FORM]";

}  // namespace

// Builds the 56-pixel bar. A 40-pixel spacing on the left balances the 40-pixel save slot on the
// right, so the title's centre is the bar's centre. The save button and its spinner both start
// hidden, and nothing in this file shows them.
QWidget* ProductFormScreen::buildTitleBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("productFormTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setVariant(bar, Variant::TopBar);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 8, 0);
    // A long name is cut with an ellipsis; centred, it would lose both ends.
    auto* title = new ElidedLabel(titleText(), bar);
    title->setObjectName(QStringLiteral("productFormTitle"));
    title->setAlignment(Qt::AlignCenter);
    setVariant(title, Variant::Title);
    row->addSpacing(40);
    row->addWidget(title, 1);
    m_titleSave = new QToolButton(bar);
    m_titleSave->setObjectName(QStringLiteral("productTitleSaveButton"));
    m_titleSave->setToolTip(QStringLiteral("Salvar alterações"));
    m_titleSave->setAccessibleName(QStringLiteral("Salvar alterações"));
    m_titleSave->setIcon(AppIcons::icon(QStringLiteral("save"), AppTheme::primary, 24));
    m_titleSave->setIconSize(QSize(24, 24));
    m_titleSave->setFixedSize(40, 40);
    m_titleSave->setAutoRaise(true);
    m_titleSave->setCursor(Qt::PointingHandCursor);
    // Uses the same submit path as the footer's main button.
    connect(m_titleSave, &QToolButton::clicked, this, [this] { startDetached(_submit(), kTag); });
    // While saving the button is disabled and a small spinner takes the symbol's place.
    m_titleSaveSpinner = new CircularProgressIndicator(20, 2, AppTheme::primary, m_titleSave);
    m_titleSaveSpinner->setObjectName(QStringLiteral("productTitleSaveSpinner"));
    // Centres the spinner in the 40 by 40 button using its size hint; a 20 by 20 hint, for
    // example, would place it at 10, 10.
    m_titleSaveSpinner->move((40 - m_titleSaveSpinner->sizeHint().width()) / 2,
                             (40 - m_titleSaveSpinner->sizeHint().height()) / 2);
    m_titleSaveSpinner->resize(m_titleSaveSpinner->sizeHint());
    m_titleSaveSpinner->hide();
    // The slot has a fixed size of its own, so hiding the save button inside it keeps its 40
    // pixels in the row and the title stays centred.
    auto* slot = new QWidget(bar);
    slot->setFixedSize(40, 40);
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_titleSave);
    m_titleSave->hide();
    row->addWidget(slot);
    return bar;
}

// Builds a field with no parent; a layout gives it one when it places the field. With
// selectAllOnClick, a click on a non-empty one-line field selects its whole text. The price,
// stock, weight and batch fields turn this on.
CustomTextField* ProductFormScreen::makeField(const QString& name, const QString& label,
                                              const QString& hint, bool selectAllOnClick,
                                              bool large, int lines) {
    CustomTextField::Options options;
    options.label = label;
    options.hint = hint;
    options.isLarge = large;
    options.maxLines = lines;
    auto* field = new CustomTextField(options);
    field->setObjectName(name);
    if (selectAllOnClick) {
        field->setOnTap([field] {
            // A click selects the whole value, so typing replaces it.
            if (field->text().isEmpty()) return;
            if (QLineEdit* line = field->lineEdit()) line->selectAll();
        });
    }
    return field;
}

// Makes the round 40-pixel icon button that sits at the end of a field, with the tooltip also used
// as its accessible name. It has no parent until a field takes it as its suffix.
QToolButton* ProductFormScreen::suffixButton(const QString& icon, const QString& tooltip,
                                             const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIcon(AppIcons::icon(icon, AppTheme::primary, 22));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    setVariant(button, Variant::RoundIconButton, Tone::Success);
    return button;
}

// Wraps the content in a titled panel, with an icon and title on one row and the content below.
// The content is moved into the box, and the box has no parent until it is added to the card's
// layout.
QWidget* ProductFormScreen::_buildUnifiedSection(const QString& title, const QString& icon,
                                                 QWidget* content) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("productSection"));
    setVariant(box, Variant::Panel, Tone::Neutral);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* i = new QLabel(box);
    i->setPixmap(AppIcons::pixmap(icon, AppTheme::primary, 20, devicePixelRatioF()));
    auto* t = new QLabel(title, box);
    t->setObjectName(QStringLiteral("productSectionTitle"));
    setVariant(t, Variant::SectionTitle);
    head->addWidget(i);
    head->addWidget(t, 1);
    layout->addLayout(head);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

// Builds one toggle row: an icon, a title and subtitle, and the switch named objectName, inside a
// tile named objectName plus "Tile", such as "productActiveSwitchTile". target points at the
// member this switch controls.
QWidget* ProductFormScreen::_buildSwitchTile(const QString& title, const QString& subtitle,
                                             const QString& icon, bool on,
                                             const QString& objectName, bool* target) {
    auto* tile = new QWidget;
    tile->setObjectName(objectName + QStringLiteral("Tile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* i = new QLabel(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* t = new QLabel(title, tile);
    t->setStyleSheet(
        QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT "; border: none;"));
    auto* s = new QLabel(subtitle, tile);
    setVariant(s, Variant::Note);
    texts->addWidget(t);
    texts->addWidget(s);
    auto* sw = new ToggleSwitch(tile);
    sw->setObjectName(objectName);
    sw->setAccessibleName(title);
    sw->setChecked(on);
    row->addWidget(i);
    row->addLayout(texts, 1);
    row->addWidget(sw);
    // The tile's name becomes the id selector of its style sheet, so the rule reaches only this
    // tile and not its child labels.
    const QString name = tile->objectName();
    // Repaints the icon and border together: primary when on, and the hint colour with a plain
    // border when off.
    auto paint = [tile, i, icon, name](bool checked) {
        const QColor colour = checked ? AppTheme::primary : AppTheme::textHint;
        i->setPixmap(AppIcons::pixmap(icon, colour, 22, tile->devicePixelRatioF()));
        tile->setStyleSheet(
            QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                .arg(name, checked ? AppTheme::primary.name() : QStringLiteral(QSS_BORDER)));
    };
    // Paints once for the start state, since toggled fires only on a change.
    paint(on);
    // Each flip writes the member through target before markChanged, so values() and the change
    // mark agree. markChanged ignores flips made before tracking starts, such as those made by
    // build.
    connect(sw, &QAbstractButton::toggled, tile, [this, paint, target](bool checked) {
        paint(checked);
        *target = checked;
        markChanged();
    });
    return tile;
}

// Stacks the picture and the "Nenhuma imagem" placeholder in the same 200-pixel frame, and
// refreshImageSection keeps exactly one of them visible. Below them, the add and remove buttons
// are centred between two stretches, and the uploading line starts hidden.
QWidget* ProductFormScreen::_buildImageSection() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* frame = new QWidget(box);
    frame->setObjectName(QStringLiteral("productImageFrame"));
    frame->setFixedSize(200, 200);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#productImageFrame { background: " QSS_DIVIDER
                                        "; border: 1px solid " QSS_BORDER
                                        "; border-radius: 10px; }"));
    // Starts with no path; refreshImageSection hands it the current one.
    m_picture = new ProductImage(std::nullopt, 200, 200, 10, frame);
    m_picture->setObjectName(QStringLiteral("productImagePreview"));
    m_noPicture = new QWidget(frame);
    m_noPicture->setObjectName(QStringLiteral("productNoImage"));
    m_noPicture->setFixedSize(200, 200);
    auto* empty = new QVBoxLayout(m_noPicture);
    empty->setAlignment(Qt::AlignCenter);
    auto* symbol = new QLabel(m_noPicture);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(
        AppIcons::pixmap(QStringLiteral("image"), AppTheme::textHint, 48, devicePixelRatioF()));
    empty->addWidget(symbol);
    // The placeholder text is split over two centred lines.
    for (const QString& line : {QStringLiteral("Nenhuma imagem"), QStringLiteral("selecionada")}) {
        auto* l = new QLabel(line, m_noPicture);
        l->setAlignment(Qt::AlignCenter);
        setVariant(l, Variant::Hint);
        empty->addWidget(l);
    }
    layout->addWidget(frame, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pictureAdd = new LoadingButton(QStringLiteral("Adicionar"), box);
    m_pictureAdd->setObjectName(QStringLiteral("productImageAddButton"));
    m_pictureAdd->setFixedWidth(150);
    // The upload runs as a detached coroutine, and its own check stops a second run from starting.
    connect(m_pictureAdd, &QAbstractButton::clicked, this,
            [this] { startDetached(_selectAndUploadImage(), kTag); });
    m_pictureRemove = createDialogButton(QStringLiteral("Remover"), DialogButtonStyle::Outlined,
                                         AppTheme::danger, box);
    m_pictureRemove->setObjectName(QStringLiteral("productImageRemoveButton"));
    // The style sheet uses the danger colour for text and border through %1, adds a tint on hover
    // or focus, and greys the button out while it is disabled, as during an upload.
    m_pictureRemove->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; color: %1; border: 1px solid %1; "
            "border-radius: 12px;"
            " padding: 12px 20px; font-size: 15px; font-weight: 600; }"
            "QPushButton:hover, QPushButton:focus { background: " QSS_DANGER_CONTAINER "; }"
            "QPushButton:disabled { color: " QSS_OUTLINE "; border-color: " QSS_DIVIDER "; }")
            .arg(AppTheme::danger.name()));
    m_pictureRemove->setMinimumHeight(48);
    m_pictureRemove->setFixedWidth(130);
    connect(m_pictureRemove, &QPushButton::clicked, this,
            [this] { startDetached(_removeImage(), kTag); });
    buttons->addWidget(m_pictureAdd);
    buttons->addWidget(m_pictureRemove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_uploadingLine = new QLabel(QStringLiteral("Enviando imagem..."), box);
    m_uploadingLine->setObjectName(QStringLiteral("productImageUploading"));
    m_uploadingLine->setAlignment(Qt::AlignCenter);
    m_uploadingLine->setStyleSheet(
        QStringLiteral("color: " QSS_TEXT_MUTED "; border: none; background: transparent;"));
    m_uploadingLine->hide();
    layout->addWidget(m_uploadingLine);
    return box;
}

// Builds the scrolling page: a white card on a muted page inside a scroll area. The content
// follows the viewport width, since the horizontal scroll bar is off. It then creates every field
// with its formatters and save checks, creates the category combo, and adds the sections to the
// card in screen order.
QWidget* ProductFormScreen::buildBody() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("productFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("productFormPage"));
    setVariant(page, Variant::Muted);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* card = new QWidget(page);
    card->setObjectName(QStringLiteral("productFormCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#productFormCard { background: white; border-radius: 16px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    QWidget* headTitle = nullptr;
    // The edit heading carries the full name as its tooltip. The new-product heading is a
    // word-wrapped label in plain text format, so markup in it is shown as typed.
    if (m_mode == product_form::Mode::Edit) {
        // The stored name can be long: at most two lines, cut with an ellipsis.
        auto* elided =
            new ElidedText(headerTitle(), 20, true, AppTheme::text, 2, Qt::AlignLeft, card);
        elided->setToolTip(headerTitle());
        headTitle = elided;
    } else {
        auto* label = new QLabel(headerTitle(), card);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        setVariant(label, Variant::Heading);
        headTitle = label;
    }
    // Both kinds of heading get the same object name.
    headTitle->setObjectName(QStringLiteral("productFormHeaderTitle"));
    auto* headSub = new QLabel(headerSubtitle(), card);
    headSub->setObjectName(QStringLiteral("productFormHeaderSubtitle"));
    headSub->setStyleSheet(QStringLiteral("font-size: 14px; color: " QSS_TEXT_MUTED ";"));
    layout->addWidget(headTitle);
    layout->addWidget(headSub);

    // Fields.
    m_name = makeField(QStringLiteral("productNameField"), QStringLiteral("Nome do Produto *"),
                       QStringLiteral("Digite o nome do produto"), false, false);
    m_description =
        makeField(QStringLiteral("productDescriptionField"), QStringLiteral("Descrição"),
                  QStringLiteral("Descrição detalhada do produto"), false, false, 3);
    m_barcode = makeField(QStringLiteral("productBarcodeField"), QStringLiteral("Código de Barras"),
                          QStringLiteral("Código de barras ou SKU"), false, false);
    // The barcode field accepts digits only.
    m_barcode->setInputFormatters({InputFormatters::digitsOnly()});
    QToolButton* scanCode =
        suffixButton(QStringLiteral("qr_code_scanner"), QStringLiteral("Escanear código"),
                     QStringLiteral("productScanBarcodeButton"));
    // A scan result arrives through _scanBarcode, which writes the field.
    connect(scanCode, &QToolButton::clicked, this, [this] { startDetached(_scanBarcode(), kTag); });
    m_barcode->setSuffix(scanCode);
    reader_keys::takesCodes(m_barcode->lineEdit());

    // Prices, stock counts and weight use the large style and select all on click.
    m_purchasePrice =
        makeField(QStringLiteral("productPurchasePriceField"), QStringLiteral("Preço de Compra"),
                  QStringLiteral("Ex: 10.50"), true, true);
    // The two prices share filterPrice, while weight and batch have their own filters below.
    m_purchasePrice->setInputFormatters({&product_form::filterPrice});
    m_salePrice =
        makeField(QStringLiteral("productSalePriceField"), QStringLiteral("Preço de Venda *"),
                  QStringLiteral("Ex: 15.90"), true, true);
    m_salePrice->setInputFormatters({&product_form::filterPrice});
    m_stock =
        makeField(QStringLiteral("productStockField"), QStringLiteral("Quantidade em Estoque"),
                  QStringLiteral("Ex: 100"), true, true);
    m_stock->setInputFormatters({InputFormatters::digitsOnly()});
    m_minStock = makeField(QStringLiteral("productMinStockField"), QStringLiteral("Estoque Mínimo"),
                           QStringLiteral("Ex: 10"), true, true);
    m_minStock->setInputFormatters({InputFormatters::digitsOnly()});
    m_maxStock = makeField(
        QStringLiteral("productMaxStockField"), QStringLiteral("Estoque Máximo (opcional)"),
        QStringLiteral("Ex: 1000 (deixe vazio se não houver limite)"), true, true);
    m_maxStock->setInputFormatters({InputFormatters::digitsOnly()});
    m_location =
        makeField(QStringLiteral("productLocationField"), QStringLiteral("Endereço do Estoque"),
                  QStringLiteral("Ex: A1-B2, Corredor 3, Prateleira 5"), false, false);
    QToolButton* scanPlace =
        suffixButton(QStringLiteral("qr_code_scanner"), QStringLiteral("Escanear endereço"),
                     QStringLiteral("productScanLocationButton"));
    connect(scanPlace, &QToolButton::clicked, this,
            [this] { startDetached(_scanAddressBarcode(), kTag); });
    m_location->setSuffix(scanPlace);
    m_weight = makeField(QStringLiteral("productWeightField"), QStringLiteral("Peso (kg)"),
                         QStringLiteral("Ex: 2.50"), true, true);
    m_weight->setInputFormatters({&product_form::filterWeight});
    m_dimensions = makeField(QStringLiteral("productDimensionsField"), QStringLiteral("Dimensões"),
                             QStringLiteral("Ex: 30x20x15 (LxAxP em cm)"), false, false);
    m_expiry = makeField(QStringLiteral("productExpiryField"), QStringLiteral("Data de Validade"),
                         QStringLiteral("Clique para selecionar a data"), false, false);
    // The expiry field is read-only. Its text comes only from the date picker, which a tap opens,
    // and the clear button empties it.
    m_expiry->setReadOnly(true);
    m_expiry->setOnTap([this] { startDetached(_pickExpiryDate(), kTag); });
    m_expiryClear = suffixButton(QStringLiteral("clear"), QStringLiteral("Limpar data"),
                                 QStringLiteral("productExpiryClearButton"));
    // Clearing fires textChanged, which hides this button through refreshExpiryClear and marks the
    // change.
    connect(m_expiryClear, &QToolButton::clicked, this, [this] { m_expiry->clear(); });
    m_expiry->setSuffix(m_expiryClear);
    m_batch = makeField(QStringLiteral("productBatchField"), QStringLiteral("Número do Lote"),
                        QStringLiteral("Ex: LOTE001, L240315"), true, false);
    m_batch->setInputFormatters({&product_form::filterBatch});
    m_notes = makeField(QStringLiteral("productNotesField"), QStringLiteral("Observações"),
                        QStringLiteral("Informações adicionais sobre o produto"), false, false, 4);

    // Checks on save.
    const product_form::Mode mode = m_mode;
    m_name->setValidator(&product_form::checkName);
    m_purchasePrice->setValidator(
        [mode](const QString& t) { return product_form::checkPurchasePrice(t, mode); });
    m_salePrice->setValidator(
        [mode](const QString& t) { return product_form::checkSalePrice(t, mode); });
    m_stock->setValidator(
        [mode](const QString& t) { return product_form::checkStockQuantity(t, mode); });
    m_minStock->setValidator(
        [mode](const QString& t) { return product_form::checkMinStock(t, mode); });
    // The maximum check reads the minimum field's text when validation runs, not at build time, so
    // it compares against whatever minimum was typed last.
    CustomTextField* minField = m_minStock;
    m_maxStock->setValidator(
        [minField](const QString& t) { return product_form::checkMaxStock(t, minField->text()); });

    // Has no parent until the category block's layout takes it. The placeholder shows while no
    // item is current, as happens when the stored id is not in the list.
    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("productCategoryCombo"));
    m_category->setAccessibleName(QStringLiteral("Categoria"));
    m_category->setPlaceholderText(QStringLiteral("Categoria"));
    m_category->setMinimumHeight(48);
    m_category->setFocusPolicy(Qt::StrongFocus);
    setVariant(m_category, Variant::FormChoice);
    // activated fires only for a user's choice, not for the programmatic resets in
    // refreshCategories. A category held without an id reads back as 0, so choosing it stores 0.
    connect(m_category, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0) return;
        m_categoryId = m_category->itemData(index).toLongLong();
        markChanged();
    });

    // Puts the given widgets in one column and adds them to the card as a titled section, so
    // sections appear in the order of the calls below.
    auto section = [this, layout](const QString& title, const QString& icon,
                                  std::initializer_list<QWidget*> widgets) {
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        for (QWidget* w : widgets) col->addWidget(w);
        layout->addWidget(_buildUnifiedSection(title, icon, content));
    };
    // The combo gets its own caption above it.
    auto* categoryBlock = new QWidget;
    {
        auto* col = new QVBoxLayout(categoryBlock);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        auto* caption = new QLabel(QStringLiteral("Categoria"), categoryBlock);
        caption->setStyleSheet(QStringLiteral(
            "color: " QSS_TEXT_SUBTLE "; font-size: 12px; border: none; background: transparent;"));
        col->addWidget(caption);
        col->addWidget(m_category);
    }
    // The picture section comes first, above the basic information.
    layout->addWidget(_buildUnifiedSection(QStringLiteral("Imagem do Produto"),
                                           QStringLiteral("image"), _buildImageSection()));
    section(QStringLiteral("Informações Básicas"), QStringLiteral("info"),
            {m_name, m_description, categoryBlock});
    section(QStringLiteral("Identificação"), QStringLiteral("qr_code"), {m_barcode});
    // Purchase and sale prices share one row with equal stretch, and stock and minimum stock do
    // the same further down.
    auto* prices = new QWidget;
    {
        auto* row = new QHBoxLayout(prices);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(m_purchasePrice, 1);
        row->addWidget(m_salePrice, 1);
    }
    section(QStringLiteral("Preços"), QStringLiteral("attach_money"), {prices});
    auto* counts = new QWidget;
    {
        auto* row = new QHBoxLayout(counts);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(m_stock, 1);
        row->addWidget(m_minStock, 1);
    }
    section(QStringLiteral("Controle de Estoque"), QStringLiteral("inventory"),
            {counts, m_maxStock, m_location});
    // The tiles are built with the members' defaults at this point, before build() copies the
    // start values. build then sets the switches by object name, so these names must match the
    // ones it tests.
    section(
        QStringLiteral("Configurações"), QStringLiteral("settings"),
        {_buildSwitchTile(QStringLiteral("Produto Ativo"),
                          QStringLiteral("Produto disponível para venda"),
                          QStringLiteral("check_circle"), m_isActive,
                          QStringLiteral("productActiveSwitch"), &m_isActive),
         _buildSwitchTile(
             QStringLiteral("É Kit"), QStringLiteral("Produto composto por outros produtos"),
             QStringLiteral("inventory_2"), m_isKit, QStringLiteral("productKitSwitch"), &m_isKit),
         _buildSwitchTile(QStringLiteral("Tem Grade"),
                          QStringLiteral("Produto com variações (tamanho, cor, etc.)"),
                          QStringLiteral("grid_view"), m_hasGrid,
                          QStringLiteral("productGridSwitch"), &m_hasGrid)});
    section(QStringLiteral("Detalhes Físicos"), QStringLiteral("straighten"),
            {m_weight, m_dimensions});
    section(QStringLiteral("Controle de Validade e Lote"), QStringLiteral("event"),
            {m_expiry, m_batch});
    section(QStringLiteral("Observações"), QStringLiteral("notes"), {m_notes});
    // The trailing stretch keeps the sections at the top when the card is taller than its
    // contents.
    layout->addStretch(1);
    outer->addWidget(card);
    scroll->setWidget(page);
    return scroll;
}

// Builds the bottom bar with "Cancelar" and the main button. The main button has stretch 2 in edit
// mode, taking two thirds of the width, and an equal half in create mode.
QWidget* ProductFormScreen::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("productFormFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    setVariant(footer, Variant::Footer);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    m_cancel = createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Outlined, QColor(),
                                  footer);
    m_cancel->setObjectName(QStringLiteral("productCancelButton"));
    m_cancel->setMinimumHeight(48);
    // Cancel goes through _cancel, which ignores clicks while a save runs.
    connect(m_cancel, &QPushButton::clicked, this, [this] { _cancel(); });
    m_main = new LoadingButton(mainButtonText(), footer);
    m_main->setObjectName(QStringLiteral("productSaveButton"));
    // Starts the subclass's _submit as a detached coroutine, the same as the title bar's save
    // button.
    connect(m_main, &QAbstractButton::clicked, this, [this] { startDetached(_submit(), kTag); });
    row->addWidget(m_cancel, 1);
    row->addWidget(m_main, m_mode == product_form::Mode::Edit ? 2 : 1);
    return footer;
}
