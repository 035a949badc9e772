/*
 * Holds the page shared by the new-product and product edit forms. build() lays out the page
 * through the pure virtual text hooks and fills every field from the start values. Only then does
 * it wire change tracking, live formatting and the key filter, so start values never count as
 * edits. After that, each text edit, switch flip, category choice and picture change reaches
 * markChanged, which in edit mode sets m_changed once and redraws through the virtual
 * refreshState. The picture, scan and expiry actions are coroutines that hold a QPointer and stop
 * without touching the form if it was destroyed while they waited.
 */
#include "screens/products/product_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/categories_provider.h"
#include "providers/provider_registry.h"
#include "screens/products/image_service.h"
#include "services/api_service.h"
#include "services/barcode_scanner_service.h"
#include "utils/text_form_exception.h"
#include "utils/text_utils.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/date_picker.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/form_state.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

namespace {

// Test setting for the form's "today". While it is empty, today() falls back to the system date.
// It is file-wide, so one setting holds for every form until it is set back to nullopt.
std::optional<QDate> g_today;

// Where a field's caret stands, and moving it.
int caretOf(CustomTextField* field) {
    // Reads the caret from the one-line editor when the field has one, and otherwise from its
    // plain text editor, so every field passed here is expected to have one of the two.
    if (QLineEdit* line = field->lineEdit()) return line->cursorPosition();
    return field->plainTextEdit()->textCursor().position();
}

// Moves the caret the same way caretOf reads it. The offset must already lie within the text,
// which the caller ensures by clamping it to the new length.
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

// Passing std::nullopt returns the expiry picker to the real current date.
void ProductFormScreen::setTodayForTesting(std::optional<QDate> today) {
    g_today = today;
}

QDate ProductFormScreen::today() {
    return g_today.value_or(QDate::currentDate());
}

// Only stores the mode, the stored product and the success callback. Every widget pointer stays
// null until a subclass calls build(), which cannot run here because it calls pure virtual hooks.
ProductFormScreen::ProductFormScreen(product_form::Mode mode, std::optional<Product> original,
                                     std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent),
      m_mode(mode),
      m_original(std::move(original)),
      m_onSuccess(std::move(onSuccess)) {
    // Each mode gets its own object name for the same class.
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
    // Only the edit form gets the "Produto modificado" banner; in create mode m_banner stays null.
    // The banner is built hidden.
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
    // Only the body takes stretch, so the title bar and footer keep their own heights and the
    // scroll area takes the rest.
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildFooter());
    // The form opens ready for typing the name, in a panel or on a page of its own.
    setFocusProxy(m_name->editor());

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
    // The toggles and category are plain members. The switches already exist from buildBody, built
    // with these members' defaults, so the loop below pushes the start values into them.
    m_categoryId = start.categoryId;
    m_isActive = start.isActive;
    m_isKit = start.isKit;
    m_hasGrid = start.hasGrid;
    m_photoPath = start.photoPath;
    // Matches switches by object name, and any switch under the form that is neither the active
    // nor the kit switch takes m_hasGrid. setChecked fires toggled, whose handler rewrites the
    // same member and calls markChanged, which does nothing yet because tracking has not started.
    for (auto* sw : findChildren<ToggleSwitch*>()) {
        const QString n = sw->objectName();
        sw->setChecked(n == u"productActiveSwitch" ? m_isActive
                       : n == u"productKitSwitch"  ? m_isKit
                                                   : m_hasGrid);
    }
    // Runs after m_categoryId is set, so the combo opens on the stored category.
    refreshCategories();
    refreshImageSection();
    refreshExpiryClear();

    // The order matters. The listeners set m_tracking last, and the capitalization setup records
    // the opening texts, so both must follow the setText calls above or the start values would
    // read as edits.
    _setupChangeListeners();
    _setupTextCapitalization();
    _setupEnterMovesOn();
    // When the category list changes while the form is open, the combo is reloaded and keeps the
    // chosen id.
    connect(provider<CategoriesProvider>(), &ChangeNotifier::changed, this,
            &ProductFormScreen::refreshCategories);
    // Filled: from here on what the user types is work that leaving would lose.
    m_leaveGuard = new FormLeaveGuard(this);
    // The guard reads the saving mark through this test rather than through a copy, so it always
    // sees the current m_saving.
    m_leaveGuard->setSavingTest([this] { return m_saving; });
    // The edit form's own mark also counts an edit typed back to the stored value.
    if (m_mode == product_form::Mode::Edit)
        m_leaveGuard->setChangedTest([this] { return m_changed; });
    // Sets the buttons' enabled and loading state once, before any save or change.
    refreshState();
}

// Each rule runs on every textChanged. When the rule alters the text, the field is rewritten and
// the caret goes back to its old offset, clamped to the new length. The rewrite emits textChanged
// again, and the loop stops once the rule returns its input unchanged. Example: a caret at 7 with
// a formatted text of 5 characters ends at 5.
void ProductFormScreen::_setupTextCapitalization() {
    const auto attach = [](CustomTextField* field, QString (*rule)(const QString&)) {
        // The connection's context is the field itself, so it lasts exactly as long as the field.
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
        // Recorded after build set the start values, so a field the user never typed in still
        // matches this text when focus leaves it.
        m_openingTexts.insert(field, field->text());
        // The filter goes on the editor, not on the CustomTextField, because the focus events
        // arrive at the editor.
        field->editor()->installEventFilter(this);
    }
}

// Only fields with a line edit are filtered; a field without one keeps its own Enter handling.
void ProductFormScreen::_setupEnterMovesOn() {
    for (CustomTextField* field : textFields())
        if (field->lineEdit()) field->lineEdit()->installEventFilter(this);
}

// This order is the order Enter walks, and it follows the order of the sections in buildBody.
QList<CustomTextField*> ProductFormScreen::textFields() const {
    return {m_name,     m_description, m_barcode, m_purchasePrice, m_salePrice, m_stock, m_minStock,
            m_maxStock, m_location,    m_weight,  m_dimensions,    m_expiry,    m_batch, m_notes};
}

bool ProductFormScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key counts as Enter only when no modifier is held beyond the keypad one. Keypad Enter
        // qualifies, while Shift+Return or Ctrl+Return passes through untouched.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           !(key->modifiers() & ~Qt::KeypadModifier);
        const QList<CustomTextField*> fields = textFields();
        // The loop runs only for Enter, and it acts only at the watched line edit's own index.
        for (qsizetype i = 0; enter && i < fields.size(); ++i) {
            if (watched != fields[i]->lineEdit()) continue;
            for (qsizetype next = i + 1; next < fields.size(); ++next) {
                CustomTextField* field = fields[next];
                // Skips disabled fields and fields hidden within the form. A field without a line
                // edit, such as a multi-line one, can still be the target; it gets focus but no
                // selection.
                if (!field->isEnabled() || !field->isVisibleTo(this)) continue;
                desktop_manners::revealAndFocus(field->editor());
                // As Tab would: what the field holds is selected, so typing replaces it.
                if (QLineEdit* line = field->lineEdit()) line->selectAll();
                break;
            }
            // The key is consumed even when no later field qualifies, so Enter in a one-line field
            // never reaches a default button.
            return true;  // never a save
        }
    }
    // The focus-out is never consumed; after the text is settled, the event still goes on to the
    // base filter.
    if (event->type() == QEvent::FocusOut) {
        for (CustomTextField* field : {m_name, m_description, m_notes}) {
            if (!field || watched != field->editor()) continue;
            // A text nobody typed in stays as stored: rewriting it would
            // count as an edit ("Produto modificado") though nothing was.
            const QString text = field->text();
            // The text is compared with the one recorded at opening. A stored text left as it was
            // is not rewritten, but any other text is settled, however typing produced it.
            if (text == m_openingTexts.value(field)) continue;
            // The name goes through the product-name rule, and description and notes through the
            // description rule. The field is rewritten only when the result differs.
            const QString settled = field == m_name ? TextUtils::formatProductName(text)
                                                    : TextUtils::formatDescription(text);
            if (settled != text) field->setText(settled);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Every text field marks the form as changed. The flag set at the end is what lets markChanged
// act, so nothing set before this call counts.
void ProductFormScreen::_setupChangeListeners() {
    for (CustomTextField* field :
         {m_name, m_description, m_barcode, m_purchasePrice, m_salePrice, m_stock, m_minStock,
          m_maxStock, m_location, m_weight, m_dimensions, m_expiry, m_batch, m_notes})
        connect(field, &CustomTextField::textChanged, this, [this] { markChanged(); });
    // The expiry field also shows or hides its clear button on each change, including a clear made
    // by that button.
    connect(m_expiry, &CustomTextField::textChanged, this, [this] { refreshExpiryClear(); });
    m_tracking = true;
}

void ProductFormScreen::markChanged() {
    // Acts only in edit mode, only after tracking has begun, and only on the first change, so this
    // path runs refreshState at most once per opened edit form.
    if (!m_tracking || m_mode != product_form::Mode::Edit || m_changed) return;
    m_changed = true;
    refreshState();
}

// The base class only ties the cancel and main buttons to the saving mark. While a save runs,
// cancel is disabled and main shows loading and is disabled.
void ProductFormScreen::refreshState() {
    m_cancel->setEnabled(!m_saving);
    m_main->setLoading(m_saving);
    m_main->setEnabled(!m_saving);
}

void ProductFormScreen::setSaving(bool saving) {
    m_saving = saving;
    refreshState();
}

// Rebuilds the combo from the provider's list with its signals blocked. A category without an id
// is stored as 0. The stored id is looked up by item data, and when ids repeat, the last match
// wins.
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
    // A path that is present but empty counts as no picture. For example, "" shows the
    // placeholder, labels the button "Adicionar" and hides the remove button.
    const bool hasPicture = m_photoPath.has_value() && !m_photoPath->isEmpty();
    m_picture->setPhotoPath(m_photoPath);
    m_picture->setVisible(hasPicture);
    m_noPicture->setVisible(!hasPicture);
    m_pictureAdd->setText(hasPicture ? QStringLiteral("Alterar") : QStringLiteral("Adicionar"));
    // During an upload the add button shows loading, both buttons are disabled, and the "Enviando
    // imagem..." line shows.
    m_pictureAdd->setLoading(m_uploading);
    m_pictureAdd->setEnabled(!m_uploading);
    m_pictureRemove->setVisible(hasPicture);
    m_pictureRemove->setEnabled(!m_uploading);
    m_uploadingLine->setVisible(m_uploading);
}

void ProductFormScreen::refreshExpiryClear() {
    // The clear button shows only while a date is set.
    m_expiryClear->setVisible(!m_expiry->text().isEmpty());
}

bool ProductFormScreen::validateAll() {
    FormState form(this);
    return form.validate();
}

// Texts come back exactly as the fields hold them, without trimming or parsing. The toggles,
// category and picture path come from the members.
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

// Calls a local copy of the callback, so the function object stays alive even if the call replaces
// m_onSuccess or destroys the form. With no callback, the page closes with true.
void ProductFormScreen::finishWithSuccess() {
    if (m_onSuccess) {
        const std::function<void()> onSuccess = m_onSuccess;
        onSuccess();
        return;
    }
    closeWithTrue(this);
}

QCoro::Task<> ProductFormScreen::_selectAndUploadImage() {
    // A second click while an upload runs does nothing; refreshImageSection also disables the add
    // button during the upload.
    if (m_uploading) co_return;
    m_uploading = true;
    refreshImageSection();
    // The QPointer becomes null if the form is destroyed during the await, so it is checked before
    // any member is used afterwards.
    QPointer<ProductFormScreen> self(this);
    std::optional<qint64> productId;
    // Only an edit form with a stored product passes an id; the new-product form uploads without
    // one.
    if (m_mode == product_form::Mode::Edit && m_original) productId = m_original->id;
    const std::optional<QString> oldPath = m_photoPath;
    std::optional<OrderedJson> reply;
    QString failure;
    try {
        reply = co_await ImageService::uploadProductImage(this, oldPath, productId);
    } catch (...) {
        // Any exception is turned into its text, which is shown below as an error.
        failure = messageOf(std::current_exception());
    }
    // If the form was destroyed, nothing is touched and its upload state goes with it.
    if (!self) co_return;
    if (!failure.isEmpty()) {
        showErrorMessage(this, QStringLiteral("Erro ao fazer upload da imagem: ") + failure);
    } else if (reply) {
        const OrderedJson* path = reply->find(u"path");
        if (path && path->isString() && !path->toString().isEmpty()) {
            m_photoPath = path->toString();
            QString message = QStringLiteral("Imagem enviada com sucesso!");
            const OrderedJson* size = reply->find(u"compressed_size");
            // compressed_size is divided by 1024 and shown with one decimal, so 51200 gives "
            // Tamanho: 50.0 KB". A missing or non-number size leaves the size out of the message.
            if (size && size->isNumber())
                message +=
                    QStringLiteral(" Tamanho: %1 KB").arg(size->toDouble() / 1024.0, 0, 'f', 1);
            showSuccessMessage(this, message);
            // markChanged only counts in edit mode, while the guard is marked in both modes.
            markChanged();
            // A picture sent for a product not yet created is work as well.
            if (m_leaveGuard) m_leaveGuard->markChanged();
        }
    }
    // Reached after an error, a success or a reply without a path, so while the form lives the
    // buttons are always enabled again.
    m_uploading = false;
    refreshImageSection();
}

QCoro::Task<> ProductFormScreen::_removeImage() {
    // Nothing happens when there is no picture or an upload is running.
    if (!m_photoPath || m_uploading) co_return;
    QPointer<ProductFormScreen> self(this);
    const QString title = QStringLiteral("Remover Imagem");
    const QString text = QStringLiteral("Deseja remover a imagem do produto?");
    const QString cancel = QStringLiteral("Cancelar");
    const QString confirm = QStringLiteral("Remover");
    const std::optional<bool> answer =
        co_await showConfirmationDialog(title, text, cancel, confirm, AppTheme::danger, this);
    // Checked again after the dialog. A dismissed dialog gives nullopt, which counts as no, and
    // the path may have been cleared while the dialog was open.
    if (!self || answer != true || !m_photoPath) co_return;
    const QString path = *m_photoPath;
    // A saved picture stays on the server until the product is saved without it.
    const bool savedPicture = m_mode == product_form::Mode::Edit && m_original &&
                              m_original->photoPath.value_or(QString()) == path;
    if (!savedPicture) {
        const bool deleted = co_await ApiService::deleteImage(path);
        if (!self) co_return;
        // When the server does not confirm the deletion, the path is kept and the picture still
        // shows.
        if (!deleted) {
            showErrorMessage(
                this,
                QStringLiteral("Erro ao remover imagem: o servidor não confirmou a exclusão"));
            co_return;
        }
    }
    // Applies the same marks as a successful upload.
    m_photoPath.reset();
    markChanged();
    if (m_leaveGuard) m_leaveGuard->markChanged();
    refreshImageSection();
    showSuccessMessage(this, QStringLiteral("Imagem removida com sucesso!"));
}

namespace {
// Holds one scan's result as a value: the scanner's code, and the failure text of any exception,
// which is empty when there was none.
struct ScanOutcome {
    std::optional<QString> code;
    QString failure;
};
// Catches the exception here, so both scan handlers test one value instead of wrapping the await
// in a try block.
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
    // In edit mode an empty code leaves the stored barcode as it is; in create mode it clears the
    // field.
    if (m_mode == product_form::Mode::Edit && outcome.code->isEmpty()) co_return;
    // The new text passes through the textChanged listeners, so it counts as a change.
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
    // Applies the same rule as the barcode scan to the location field.
    if (m_mode == product_form::Mode::Edit && outcome.code->isEmpty()) co_return;
    m_location->setText(*outcome.code);
}

QCoro::Task<> ProductFormScreen::_pickExpiryDate() {
    QPointer<ProductFormScreen> self(this);
    // Read once from today(), so a test date fixes both ends of the allowed range.
    const QDate now = today();
    DatePickerTexts texts;
    texts.title = QStringLiteral("Selecionar data de validade");
    texts.confirmText = QStringLiteral("Confirmar");
    const std::optional<QDate> picked =
        co_await showDatePicker(this, expiryOpeningDay(), product_form::firstExpiryDay(now),
                                product_form::lastExpiryDay(now), texts);
    if (!self || !picked) co_return;
    // Writing the formatted date fires textChanged, which marks the change and shows the clear
    // button.
    m_expiry->setText(product_form::formatExpiry(*picked));
}

void ProductFormScreen::_cancel() {
    // Ignored while a save is running.
    if (m_saving) return;
    requestLeave(this);
}
