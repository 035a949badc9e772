#include "screens/products/product_form_screen.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/categories_provider.h"
#include "providers/provider_registry.h"
#include "screens/products/image_service.h"
#include "services/api_service.h"
#include "services/barcode_scanner_service.h"
#include "utils/outcome.h"
#include "utils/text_form_exception.h"
#include "utils/text_utils.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/date_picker.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/form_state.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

namespace {

const char* kTag = "[PRODUCT_FORM]";
std::optional<QDate> g_today;

// Where a field's caret stands, and moving it.
int caretOf(CustomTextField* field) {
    if (QLineEdit* line = field->lineEdit()) return line->cursorPosition();
    return field->plainTextEdit()->textCursor().position();
}

void placeCaret(CustomTextField* field, int offset) {
    if (QLineEdit* line = field->lineEdit()) {
        line->setCursorPosition(offset);
        return;
    }
    QTextCursor cursor = field->plainTextEdit()->textCursor();
    cursor.setPosition(offset);
    field->plainTextEdit()->setTextCursor(cursor);
}

QString messageOf(const std::exception_ptr& error) {
    return exceptionText(error);
}

}  // namespace

void ProductFormScreen::setTodayForTesting(std::optional<QDate> today) {
    g_today = today;
}

QDate ProductFormScreen::today() {
    return g_today.value_or(QDate::currentDate());
}

ProductFormScreen::ProductFormScreen(product_form::Mode mode, std::optional<Product> original,
                                     std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent),
      m_mode(mode),
      m_original(std::move(original)),
      m_onSuccess(std::move(onSuccess)) {
    setObjectName(mode == product_form::Mode::Create ? QStringLiteral("productAddScreen")
                                                     : QStringLiteral("productEditScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);
}

ProductFormScreen::~ProductFormScreen() = default;

void ProductFormScreen::build(const product_form::Values& start) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar());
    if (m_mode == product_form::Mode::Edit) {
        m_banner = new QWidget(this);
        m_banner->setObjectName(QStringLiteral("productChangedBanner"));
        m_banner->setAttribute(Qt::WA_StyledBackground);
        m_banner->setStyleSheet(
            QStringLiteral("#productChangedBanner { background: " QSS_WARNING_CONTAINER
                           "; border-bottom: 1px solid " QSS_WARNING_OUTLINE_STRONG "; }"));
        auto* row = new QHBoxLayout(m_banner);
        row->setContentsMargins(16, 8, 16, 8);
        auto* icon = new QLabel(m_banner);
        icon->setPixmap(
            AppIcons::pixmap(QStringLiteral("edit"), AppTheme::warning, 18, devicePixelRatioF()));
        auto* text =
            new QLabel(QStringLiteral("Produto modificado - lembre-se de salvar"), m_banner);
        text->setStyleSheet(
            QStringLiteral("color: " QSS_ON_WARNING_CONTAINER "; font-weight: 600;"));
        row->addWidget(icon);
        row->addWidget(text, 1);
        m_banner->hide();
        layout->addWidget(m_banner);
    }
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildFooter());

    // Start values, set before the change tracking begins.
    m_name->setText(start.name);
    m_description->setText(start.description);
    m_barcode->setText(start.barcode);
    m_purchasePrice->setText(start.purchasePrice);
    m_salePrice->setText(start.salePrice);
    m_stock->setText(start.stockQuantity);
    m_minStock->setText(start.minStock);
    m_maxStock->setText(start.maxStock);
    m_location->setText(start.stockLocation);
    m_weight->setText(start.weight);
    m_dimensions->setText(start.dimensions);
    m_expiry->setText(start.expiryDate);
    m_batch->setText(start.batchNumber);
    m_notes->setText(start.notes);
    m_categoryId = start.categoryId;
    m_isActive = start.isActive;
    m_isKit = start.isKit;
    m_hasGrid = start.hasGrid;
    m_photoPath = start.photoPath;
    for (auto* sw : findChildren<ToggleSwitch*>()) {
        const QString n = sw->objectName();
        sw->setChecked(n == u"productActiveSwitch" ? m_isActive
                       : n == u"productKitSwitch"  ? m_isKit
                                                   : m_hasGrid);
    }
    refreshCategories();
    refreshImageSection();
    refreshExpiryClear();

    _setupChangeListeners();
    _setupTextCapitalization();
    _setupEnterMovesOn();
    connect(provider<CategoriesProvider>(), &ChangeNotifier::changed, this,
            &ProductFormScreen::refreshCategories);
    refreshState();
}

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
    connect(m_titleSave, &QToolButton::clicked, this, [this] { startDetached(_submit(), kTag); });
    // While saving the button is disabled and a small spinner takes the symbol's place.
    m_titleSaveSpinner = new CircularProgressIndicator(20, 2, AppTheme::primary, m_titleSave);
    m_titleSaveSpinner->setObjectName(QStringLiteral("productTitleSaveSpinner"));
    m_titleSaveSpinner->move((40 - m_titleSaveSpinner->sizeHint().width()) / 2,
                             (40 - m_titleSaveSpinner->sizeHint().height()) / 2);
    m_titleSaveSpinner->resize(m_titleSaveSpinner->sizeHint());
    m_titleSaveSpinner->hide();
    auto* slot = new QWidget(bar);
    slot->setFixedSize(40, 40);
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_titleSave);
    m_titleSave->hide();
    row->addWidget(slot);
    return bar;
}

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
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 20px; background: transparent; }"
        "QToolButton:hover, QToolButton:focus { background: " QSS_PRIMARY_CONTAINER "; }"));
    return button;
}

QWidget* ProductFormScreen::_buildUnifiedSection(const QString& title, const QString& icon,
                                                 QWidget* content) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("productSection"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#productSection { background: " QSS_SURFACE_ALT
                                      "; border: 1px solid " QSS_BORDER
                                      "; border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* i = new QLabel(box);
    i->setPixmap(AppIcons::pixmap(icon, AppTheme::primary, 20, devicePixelRatioF()));
    auto* t = new QLabel(title, box);
    t->setObjectName(QStringLiteral("productSectionTitle"));
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: " QSS_TEXT
                                    "; background: transparent; border: none;"));
    head->addWidget(i);
    head->addWidget(t, 1);
    layout->addLayout(head);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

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
    s->setStyleSheet(QStringLiteral("font-size: 12px; color: " QSS_TEXT_MUTED "; border: none;"));
    texts->addWidget(t);
    texts->addWidget(s);
    auto* sw = new ToggleSwitch(tile);
    sw->setObjectName(objectName);
    sw->setAccessibleName(title);
    sw->setChecked(on);
    row->addWidget(i);
    row->addLayout(texts, 1);
    row->addWidget(sw);
    const QString name = tile->objectName();
    auto paint = [tile, i, icon, name](bool checked) {
        const QColor colour = checked ? AppTheme::primary : AppTheme::textHint;
        i->setPixmap(AppIcons::pixmap(icon, colour, 22, tile->devicePixelRatioF()));
        tile->setStyleSheet(
            QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 10px; }")
                .arg(name, checked ? AppTheme::primary.name() : QStringLiteral(QSS_BORDER)));
    };
    paint(on);
    connect(sw, &QAbstractButton::toggled, tile, [this, paint, target](bool checked) {
        paint(checked);
        *target = checked;
        markChanged();
    });
    return tile;
}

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
    for (const QString& line : {QStringLiteral("Nenhuma imagem"), QStringLiteral("selecionada")}) {
        auto* l = new QLabel(line, m_noPicture);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral(
            "color: " QSS_TEXT_MUTED "; font-size: 13px; border: none; background: transparent;"));
        empty->addWidget(l);
    }
    layout->addWidget(frame, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pictureAdd = new LoadingButton(QStringLiteral("Adicionar"), box);
    m_pictureAdd->setObjectName(QStringLiteral("productImageAddButton"));
    m_pictureAdd->setFixedWidth(150);
    connect(m_pictureAdd, &QAbstractButton::clicked, this,
            [this] { startDetached(_selectAndUploadImage(), kTag); });
    m_pictureRemove = createDialogButton(QStringLiteral("Remover"), DialogButtonStyle::Outlined,
                                         AppTheme::danger, box);
    m_pictureRemove->setObjectName(QStringLiteral("productImageRemoveButton"));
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
    m_barcode->setInputFormatters({InputFormatters::digitsOnly()});
    QToolButton* scanCode =
        suffixButton(QStringLiteral("qr_code_scanner"), QStringLiteral("Escanear código"),
                     QStringLiteral("productScanBarcodeButton"));
    connect(scanCode, &QToolButton::clicked, this, [this] { startDetached(_scanBarcode(), kTag); });
    m_barcode->setSuffix(scanCode);

    m_purchasePrice =
        makeField(QStringLiteral("productPurchasePriceField"), QStringLiteral("Preço de Compra"),
                  QStringLiteral("Ex: 10.50"), true, true);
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
    m_expiry->setReadOnly(true);
    m_expiry->setOnTap([this] { startDetached(_pickExpiryDate(), kTag); });
    m_expiryClear = suffixButton(QStringLiteral("clear"), QStringLiteral("Limpar data"),
                                 QStringLiteral("productExpiryClearButton"));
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
    CustomTextField* minField = m_minStock;
    m_maxStock->setValidator(
        [minField](const QString& t) { return product_form::checkMaxStock(t, minField->text()); });

    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("productCategoryCombo"));
    m_category->setAccessibleName(QStringLiteral("Categoria"));
    m_category->setPlaceholderText(QStringLiteral("Categoria"));
    m_category->setMinimumHeight(48);
    m_category->setFocusPolicy(Qt::StrongFocus);
    m_category->setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid " QSS_TEXT_HINT
                       "; border-radius: 12px; padding: 0 14px; font-size: 15px; color: " QSS_TEXT
                       "; }"
                       "QComboBox:focus { border: 2px solid " QSS_PRIMARY "; }"));
    connect(m_category, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0) return;
        m_categoryId = m_category->itemData(index).toLongLong();
        markChanged();
    });

    auto section = [this, layout](const QString& title, const QString& icon,
                                  std::initializer_list<QWidget*> widgets) {
        auto* content = new QWidget;
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        for (QWidget* w : widgets) col->addWidget(w);
        layout->addWidget(_buildUnifiedSection(title, icon, content));
    };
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
    layout->addWidget(_buildUnifiedSection(QStringLiteral("Imagem do Produto"),
                                           QStringLiteral("image"), _buildImageSection()));
    section(QStringLiteral("Informações Básicas"), QStringLiteral("info"),
            {m_name, m_description, categoryBlock});
    section(QStringLiteral("Identificação"), QStringLiteral("qr_code"), {m_barcode});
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
    layout->addStretch(1);
    outer->addWidget(card);
    scroll->setWidget(page);
    return scroll;
}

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
    connect(m_cancel, &QPushButton::clicked, this, [this] { startDetached(_cancel(), kTag); });
    m_main = new LoadingButton(mainButtonText(), footer);
    m_main->setObjectName(QStringLiteral("productSaveButton"));
    connect(m_main, &QAbstractButton::clicked, this, [this] { startDetached(_submit(), kTag); });
    row->addWidget(m_cancel, 1);
    row->addWidget(m_main, m_mode == product_form::Mode::Edit ? 2 : 1);
    return footer;
}

void ProductFormScreen::_setupTextCapitalization() {
    const auto attach = [](CustomTextField* field, QString (*rule)(const QString&)) {
        QObject::connect(field, &CustomTextField::textChanged, field,
                         [field, rule](const QString& text) {
                             const QString formatted = rule(text);
                             if (formatted == text) return;
                             const int caret = caretOf(field);
                             field->setText(formatted);
                             placeCaret(field, std::min(caret, int(formatted.size())));
                         });
    };
    attach(m_name, &product_form::liveName);
    attach(m_description, &product_form::liveDescription);
    attach(m_notes, &product_form::liveDescription);
    // Leaving the field settles it in the whole normalised form, trailing blank included.
    for (CustomTextField* field : {m_name, m_description, m_notes}) {
        m_openingTexts.insert(field, field->text());
        field->editor()->installEventFilter(this);
    }
}

void ProductFormScreen::_setupEnterMovesOn() {
    for (CustomTextField* field : textFields())
        if (field->lineEdit()) field->lineEdit()->installEventFilter(this);
}

QList<CustomTextField*> ProductFormScreen::textFields() const {
    return {m_name,     m_description, m_barcode, m_purchasePrice, m_salePrice, m_stock, m_minStock,
            m_maxStock, m_location,    m_weight,  m_dimensions,    m_expiry,    m_batch, m_notes};
}

bool ProductFormScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           !(key->modifiers() & ~Qt::KeypadModifier);
        const QList<CustomTextField*> fields = textFields();
        for (qsizetype i = 0; enter && i < fields.size(); ++i) {
            if (watched != fields[i]->lineEdit()) continue;
            for (qsizetype next = i + 1; next < fields.size(); ++next) {
                CustomTextField* field = fields[next];
                if (!field->isEnabled() || !field->isVisibleTo(this)) continue;
                desktop_manners::revealAndFocus(field->editor());
                // As Tab would: what the field holds is selected, so typing replaces it.
                if (QLineEdit* line = field->lineEdit()) line->selectAll();
                break;
            }
            return true;  // never a save
        }
    }
    if (event->type() == QEvent::FocusOut) {
        for (CustomTextField* field : {m_name, m_description, m_notes}) {
            if (!field || watched != field->editor()) continue;
            // A text nobody typed in stays as stored: rewriting it would
            // count as an edit ("Produto modificado") though nothing was.
            const QString text = field->text();
            if (text == m_openingTexts.value(field)) continue;
            const QString settled = field == m_name ? TextUtils::formatProductName(text)
                                                    : TextUtils::formatDescription(text);
            if (settled != text) field->setText(settled);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProductFormScreen::_setupChangeListeners() {
    for (CustomTextField* field :
         {m_name, m_description, m_barcode, m_purchasePrice, m_salePrice, m_stock, m_minStock,
          m_maxStock, m_location, m_weight, m_dimensions, m_expiry, m_batch, m_notes})
        connect(field, &CustomTextField::textChanged, this, [this] { markChanged(); });
    connect(m_expiry, &CustomTextField::textChanged, this, [this] { refreshExpiryClear(); });
    m_tracking = true;
}

void ProductFormScreen::markChanged() {
    if (!m_tracking || m_mode != product_form::Mode::Edit || m_changed) return;
    m_changed = true;
    refreshState();
}

void ProductFormScreen::refreshState() {
    m_cancel->setEnabled(!m_saving);
    m_main->setLoading(m_saving);
    m_main->setEnabled(!m_saving);
}

void ProductFormScreen::setSaving(bool saving) {
    m_saving = saving;
    refreshState();
}

void ProductFormScreen::refreshCategories() {
    const QList<Category>& categories = provider<CategoriesProvider>()->categories();
    const QSignalBlocker block(m_category);
    m_category->clear();
    for (const Category& c : categories)
        m_category->addItem(c.name, QVariant::fromValue(c.id.value_or(0)));
    int shown = -1;
    if (m_categoryId)
        for (int i = 0; i < m_category->count(); ++i)
            if (m_category->itemData(i).toLongLong() == *m_categoryId) shown = i;
    // An id that is not among the categories held shows no choice and stays as it was.
    m_category->setCurrentIndex(shown);
}

void ProductFormScreen::refreshImageSection() {
    const bool hasPicture = m_photoPath.has_value() && !m_photoPath->isEmpty();
    m_picture->setPhotoPath(m_photoPath);
    m_picture->setVisible(hasPicture);
    m_noPicture->setVisible(!hasPicture);
    m_pictureAdd->setText(hasPicture ? QStringLiteral("Alterar") : QStringLiteral("Adicionar"));
    m_pictureAdd->setLoading(m_uploading);
    m_pictureAdd->setEnabled(!m_uploading);
    m_pictureRemove->setVisible(hasPicture);
    m_pictureRemove->setEnabled(!m_uploading);
    m_uploadingLine->setVisible(m_uploading);
}

void ProductFormScreen::refreshExpiryClear() {
    m_expiryClear->setVisible(!m_expiry->text().isEmpty());
}

bool ProductFormScreen::validateAll() {
    FormState form(this);
    return form.validate();
}

product_form::Values ProductFormScreen::values() const {
    product_form::Values v;
    v.name = m_name->text();
    v.description = m_description->text();
    v.barcode = m_barcode->text();
    v.purchasePrice = m_purchasePrice->text();
    v.salePrice = m_salePrice->text();
    v.stockQuantity = m_stock->text();
    v.minStock = m_minStock->text();
    v.maxStock = m_maxStock->text();
    v.weight = m_weight->text();
    v.dimensions = m_dimensions->text();
    v.notes = m_notes->text();
    v.stockLocation = m_location->text();
    v.expiryDate = m_expiry->text();
    v.batchNumber = m_batch->text();
    v.categoryId = m_categoryId;
    v.isActive = m_isActive;
    v.isKit = m_isKit;
    v.hasGrid = m_hasGrid;
    v.photoPath = m_photoPath;
    return v;
}

void ProductFormScreen::finishWithSuccess() {
    if (m_onSuccess) {
        const std::function<void()> onSuccess = m_onSuccess;
        onSuccess();
        return;
    }
    closeWithTrue(this);
}

QCoro::Task<> ProductFormScreen::_selectAndUploadImage() {
    if (m_uploading) co_return;
    m_uploading = true;
    refreshImageSection();
    QPointer<ProductFormScreen> self(this);
    std::optional<qint64> productId;
    if (m_mode == product_form::Mode::Edit && m_original) productId = m_original->id;
    const std::optional<QString> oldPath = m_photoPath;
    std::optional<OrderedJson> reply;
    QString failure;
    try {
        reply = co_await ImageService::uploadProductImage(this, oldPath, productId);
    } catch (...) {
        failure = messageOf(std::current_exception());
    }
    if (!self) co_return;
    if (!failure.isEmpty()) {
        showErrorMessage(this, QStringLiteral("Erro ao fazer upload da imagem: ") + failure);
    } else if (reply) {
        const OrderedJson* path = reply->find(u"path");
        if (path && path->isString() && !path->toString().isEmpty()) {
            m_photoPath = path->toString();
            QString message = QStringLiteral("Imagem enviada com sucesso!");
            const OrderedJson* size = reply->find(u"compressed_size");
            if (size && size->isNumber())
                message +=
                    QStringLiteral(" Tamanho: %1 KB").arg(size->toDouble() / 1024.0, 0, 'f', 1);
            showSuccessMessage(this, message);
            markChanged();
        }
    }
    m_uploading = false;
    refreshImageSection();
}

QCoro::Task<> ProductFormScreen::_removeImage() {
    if (!m_photoPath || m_uploading) co_return;
    QPointer<ProductFormScreen> self(this);
    const QString title = QStringLiteral("Remover Imagem");
    const QString text = QStringLiteral("Deseja remover a imagem do produto?");
    const QString cancel = QStringLiteral("Cancelar");
    const QString confirm = QStringLiteral("Remover");
    const std::optional<bool> answer =
        co_await showConfirmationDialog(title, text, cancel, confirm, AppTheme::danger, this);
    if (!self || answer != true || !m_photoPath) co_return;
    const QString path = *m_photoPath;
    // A saved picture stays on the server until the product is saved without it.
    const bool savedPicture = m_mode == product_form::Mode::Edit && m_original &&
                              m_original->photoPath.value_or(QString()) == path;
    if (!savedPicture) {
        const bool deleted = co_await ApiService::deleteImage(path);
        if (!self) co_return;
        if (!deleted) {
            showErrorMessage(
                this,
                QStringLiteral("Erro ao remover imagem: o servidor não confirmou a exclusão"));
            co_return;
        }
    }
    m_photoPath.reset();
    markChanged();
    refreshImageSection();
    showSuccessMessage(this, QStringLiteral("Imagem removida com sucesso!"));
}

namespace {
struct ScanOutcome {
    std::optional<QString> code;
    QString failure;
};
QCoro::Task<ScanOutcome> scanOnce() {
    ScanOutcome outcome;
    try {
        outcome.code = co_await BarcodeScannerService::instance().scanBarcode();
    } catch (...) {
        outcome.failure = exceptionText(std::current_exception());
    }
    co_return outcome;
}
}  // namespace

QCoro::Task<> ProductFormScreen::_scanBarcode() {
    QPointer<ProductFormScreen> self(this);
    const ScanOutcome outcome = co_await scanOnce();
    if (!self) co_return;
    if (!outcome.failure.isEmpty()) {
        showErrorMessage(this, QStringLiteral("Erro ao escanear código: ") + outcome.failure);
        co_return;
    }
    if (!outcome.code) co_return;
    if (m_mode == product_form::Mode::Edit && outcome.code->isEmpty()) co_return;
    m_barcode->setText(*outcome.code);
}

QCoro::Task<> ProductFormScreen::_scanAddressBarcode() {
    QPointer<ProductFormScreen> self(this);
    const ScanOutcome outcome = co_await scanOnce();
    if (!self) co_return;
    if (!outcome.failure.isEmpty()) {
        showErrorMessage(this, QStringLiteral("Erro ao escanear endereço: ") + outcome.failure);
        co_return;
    }
    if (!outcome.code) co_return;
    if (m_mode == product_form::Mode::Edit && outcome.code->isEmpty()) co_return;
    m_location->setText(*outcome.code);
}

QCoro::Task<> ProductFormScreen::_pickExpiryDate() {
    QPointer<ProductFormScreen> self(this);
    const QDate now = today();
    DatePickerTexts texts;
    texts.title = QStringLiteral("Selecionar data de validade");
    texts.confirmText = QStringLiteral("Confirmar");
    const std::optional<QDate> picked =
        co_await showDatePicker(this, expiryOpeningDay(), product_form::firstExpiryDay(now),
                                product_form::lastExpiryDay(now), texts);
    if (!self || !picked) co_return;
    m_expiry->setText(product_form::formatExpiry(*picked));
}

QCoro::Task<bool> ProductFormScreen::confirmLeave() {
    co_return true;
}

QCoro::Task<> ProductFormScreen::_cancel() {
    if (m_saving) co_return;
    QPointer<ProductFormScreen> self(this);
    const bool leave = co_await confirmLeave();
    if (self && leave) closeWithoutValue(this);
}
