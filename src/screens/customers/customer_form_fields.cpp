/*
 * Builds the customer form's controls for both the full page and the side panel, plus the helpers
 * that save a customer and report the outcome. CustomerFormFields creates each field with labels,
 * masks and checks that depend on the variant and fills them from the customer being edited. It
 * holds the document type in m_documentType, which the document field's mask and check read
 * through the captured `this` on every edit. BirthDateField shows a date and opens an asynchronous
 * picker; m_picking blocks a second picker, and a QPointer keeps a field destroyed meanwhile from
 * being touched. validate() and input() are read by the screens before customer_form::submit sends
 * the record, and showFailure or showSaved reports the result.
 */
#include "screens/customers/customer_form_fields.h"

#include <qcoro/qcorotask.h>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "services/api_service.h"
#include "services/customer_service.h"
#include "utils/app_exception.h"
#include "utils/format_utils.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/date_picker.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// The page's masked fields: the text is rebuilt from its digits on every
// edit (mask characters typed, pasted or deleted do not count), cut to
// `maxDigits`, masked, and the caret goes to the end.
InputFormatter maskedDigits(std::function<int()> maxDigits,
                            std::function<QString(const QString&)> mask) {
    // The old value is ignored: the result depends only on the new text. Example with the phone
    // limit of 11: pasting "+55 (11) 98888-7777" gives the digits "5511988887777" (13), cut to the
    // first 11, "55119888877", so leading digits win and the last two are dropped.
    return [maxDigits = std::move(maxDigits), mask = std::move(mask)](const TextEditValue&,
                                                                      const TextEditValue& value) {
        // maxDigits is called on each edit rather than read once, so the document field's limit
        // follows a type change made after the field was built.
        const QString digits = FormatUtils::getDigitsOnly(value.text).left(maxDigits());
        const QString masked = mask(digits);
        // The caret always jumps to the end, even when the edit was made in the middle of the
        // text.
        return TextEditValue::withCaret(masked, int(masked.size()));
    };
}

// The document type choice: the wheel turns it only while it has focus, so
// scrolling the form never changes it by accident.
class TypeChoice : public QComboBox {
public:
    // StrongFocus leaves out wheel focus, so a wheel over an unfocused choice cannot first give it
    // focus and then turn it.
    explicit TypeChoice(QWidget* parent) : QComboBox(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(48);
        // The item data is what the activated handler passes to setDocumentType; index 0 is CPF
        // and index 1 is CNPJ, the same indexes used wherever the index is set from the type.
        addItem(QStringLiteral("CPF"), QStringLiteral("cpf"));
        addItem(QStringLiteral("CNPJ"), QStringLiteral("cnpj"));
        setVariant(this, Variant::FormChoice);
    }

protected:
    // An ignored wheel event goes on to the parent, so the surrounding form scrolls instead.
    void wheelEvent(QWheelEvent* event) override {
        if (hasFocus())
            QComboBox::wheelEvent(event);
        else
            event->ignore();
    }
    // The arrow is drawn over the base painting, 32 px from the right edge and centred vertically:
    // for a 48 px box it sits at y = (48 - 24) / 2 = 12.
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter p(this);
        const QPixmap arrow = AppIcons::pixmap(QStringLiteral("arrow_drop_down"),
                                               AppTheme::textSubtle, 24, devicePixelRatioF());
        p.drawPixmap(width() - 32, (height() - 24) / 2, arrow);
    }
};

// A caption on the top outline of `block`'s control, where an outlined
// field's floating label sits, over the form's `background`.
void outlineCaption(const QString& text, QWidget* block, const QString& background) {
    // The caption is a child of the block but not part of its layout, so its position is set by
    // hand and is not managed by the layout.
    auto* caption = new QLabel(text, block);
    caption->setStyleSheet(QStringLiteral("color: " QSS_TEXT_SUBTLE
                                          "; font-size: 12px; padding: 0 4px; background: %1;")
                               .arg(background));
    caption->adjustSize();
    // This centres the caption on y = 8, the block's top layout margin, where the control's
    // outline begins; a caption 18 px high lands at y = -1. Its background colour hides the
    // outline behind the text.
    caption->move(12, 8 - caption->height() / 2);
    // Clicks pass through the caption to the control underneath.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The control is added to the block before the caption is made, so the caption is raised to
    // stay on top of it.
    caption->raise();
}

// The field is held only through a QPointer and checked after the await, because the widget can be
// destroyed while the picker is open.
QCoro::Task<> runPicker(QPointer<BirthDateField> field, std::optional<QDate> chosen) {
    const QDate today = QDate::currentDate();
    const QDate initial = customer_form::initialPickerDate(chosen, today);
    try {
        const std::optional<QDate> picked =
            co_await showDatePicker(field, initial, customer_form::earliestBirthDate(), today);
        // An empty result (a cancelled picker) leaves the date unchanged.
        if (field && picked) field->setDate(*picked);
    } catch (...) {
        // A picker torn down with its window leaves the date as it was.
    }
}

}  // namespace

// --- BirthDateField -------------------------------------------------------

BirthDateField::BirthDateField(const QString& placeholder, bool clearable, QWidget* parent)
    : QWidget(parent), m_placeholder(placeholder) {
    setObjectName(QStringLiteral("customerBirthDateField"));
    // StrongFocus lets Tab and clicks reach the field, which the key handling and the focus
    // outline rely on.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    setAccessibleName(QStringLiteral("Data de Nascimento"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 6, 0);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcons::pixmap(QStringLiteral("calendar_today"), AppTheme::primary, 20,
                                     devicePixelRatioF()));
    // The icon and the text label let mouse presses through, so a click anywhere on the field
    // reaches mousePressEvent.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("customerBirthDateText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    // The constructor asks for a clear button only in the panel variant, which passes !page.
    if (clearable) {
        m_clear = new QToolButton(this);
        m_clear->setObjectName(QStringLiteral("customerBirthDateClear"));
        m_clear->setToolTip(QStringLiteral("Limpar data"));
        m_clear->setAccessibleName(QStringLiteral("Limpar data"));
        m_clear->setAutoRaise(true);
        m_clear->setCursor(Qt::PointingHandCursor);
        m_clear->setIcon(AppIcons::icon(QStringLiteral("clear"), AppTheme::textMuted, 20));
        m_clear->setFixedSize(36, 36);
        setVariant(m_clear, Variant::BareIconButton);
        // Clearing goes through setDate, so dateChanged is emitted and refresh hides the button
        // again.
        connect(m_clear, &QToolButton::clicked, this, [this] { setDate(std::nullopt); });
        row->addWidget(m_clear);
    }
    refresh();
}

void BirthDateField::setDate(const std::optional<QDate>& date) {
    // Equal values return early, so dateChanged is not emitted when nothing changed, for example
    // when clearing an already empty date.
    if (m_date == date) return;
    m_date = date;
    refresh();
    emit dateChanged();
}

void BirthDateField::refresh() {
    if (m_date) {
        m_text->setText(m_date->toString(QStringLiteral("dd/MM/yyyy")));
        m_text->setStyleSheet(QStringLiteral("color: " QSS_TEXT "; font-size: 16px;"));
    } else {
        m_text->setText(m_placeholder);
        m_text->setStyleSheet(
            QStringLiteral("color: %1; font-size: 16px;").arg(AppTheme::textHint.name()));
    }
    // The clear button is shown only while there is a date to clear.
    if (m_clear) m_clear->setVisible(m_date.has_value());
}

void BirthDateField::pick() {
    // Repeated clicks or key presses while a picker is open are dropped.
    if (m_picking) return;
    m_picking = true;
    QPointer<BirthDateField> self(this);
    // The coroutine lambda takes the pointer and the date as parameters, so they live in the
    // coroutine frame and not in a lambda object that ends with this statement. The returned task
    // is not kept.
    [](QPointer<BirthDateField> field, std::optional<QDate> chosen) -> QCoro::Task<> {
        co_await runPicker(field, chosen);
        // runPicker catches every exception, so this line is reached and m_picking is reset,
        // unless the field is already gone.
        if (field) field->m_picking = false;
    }(self, m_date);
}

void BirthDateField::mousePressEvent(QMouseEvent* event) {
    // A left click takes focus first, so the focused outline shows while the picker is open; other
    // buttons go to the base handler.
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        pick();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BirthDateField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        pick();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BirthDateField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the outline switches between its focused and normal pen.
    update();
}

void BirthDateField::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void BirthDateField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    // The outline is 2 px in the primary colour when focused and 1 px in the hint colour
    // otherwise. The 1 px inset keeps the wider pen from being clipped at the widget's edge.
    QPen pen(focused ? AppTheme::primary : AppTheme::textHint, focused ? 2 : 1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// --- CustomerFormFields ---------------------------------------------------

CustomTextField* CustomerFormFields::field(const QString& objectName, const QString& label,
                                           QWidget* parent) {
    auto* f = new CustomTextField(label, parent);
    f->setObjectName(objectName);
    return f;
}

CustomerFormFields::CustomerFormFields(Variant variant, const std::optional<Customer>& customer,
                                       QWidget* parent)
    : QObject(parent), m_variant(variant), m_customer(customer) {
    const bool page = variant == Variant::Page;
    // This background is painted behind the outline captions so they cover the outline of the form
    // they sit on.
    const QString background = page ? QStringLiteral(QSS_SURFACE_MUTED) : QStringLiteral("white");
    // Any stored type other than "cnpj" is treated as CPF.
    if (customer)
        m_documentType =
            customer->documentType == u"cnpj" ? QStringLiteral("cnpj") : QStringLiteral("cpf");

    CustomTextField::Options nameOptions;
    nameOptions.label = page ? QStringLiteral("Nome *") : QStringLiteral("Nome Completo *");
    nameOptions.keyboardType = CustomTextField::KeyboardType::Name;
    nameOptions.validator = customer_form::nameError;
    m_name = new CustomTextField(nameOptions, parent);
    m_name->setObjectName(QStringLiteral("customerNameField"));

    CustomTextField::Options emailOptions;
    emailOptions.label = QStringLiteral("Email");
    emailOptions.keyboardType = CustomTextField::KeyboardType::EmailAddress;
    // The email check applies only to the page; the panel accepts any text.
    if (page) emailOptions.validator = customer_form::emailError;
    m_email = new CustomTextField(emailOptions, parent);
    m_email->setObjectName(QStringLiteral("customerEmailField"));

    CustomTextField::Options phoneOptions;
    phoneOptions.label = QStringLiteral("Telefone");
    phoneOptions.keyboardType = CustomTextField::KeyboardType::Phone;
    if (page) {
        phoneOptions.hint = QStringLiteral("(11) 99999-9999");
        phoneOptions.inputFormatters = {maskedDigits([] { return 11; }, customer_form::phoneMask)};
    }
    m_phone = new CustomTextField(phoneOptions, parent);
    m_phone->setObjectName(QStringLiteral("customerPhoneField"));

    CustomTextField::Options documentOptions;
    documentOptions.label =
        m_documentType == u"cnpj" ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
    documentOptions.keyboardType = CustomTextField::KeyboardType::Number;
    if (page) {
        documentOptions.inputFormatters = {
            maskedDigits([this] { return customer_form::documentMaxDigits(m_documentType); },
                         [this](const QString& digits) {
                             return customer_form::documentMask(digits, m_documentType);
                         })};
    } else {
        // The panel only strips non-digits and applies no mask.
        documentOptions.inputFormatters = {InputFormatters::digitsOnly()};
    }
    // Both variants check the document against the type chosen at the moment of checking.
    documentOptions.validator = [this](const QString& text) {
        return customer_form::documentError(text, m_documentType);
    };
    m_document = new CustomTextField(documentOptions, parent);
    m_document->setObjectName(QStringLiteral("customerDocumentField"));

    // The choice lines up with the outlined fields beside it: its caption
    // sits on the outline, where a field's floating label does.
    m_typeBlock = new QWidget(parent);
    m_typeBlock->setObjectName(QStringLiteral("customerDocumentTypeBlock"));
    auto* typeColumn = new QVBoxLayout(m_typeBlock);
    // The 8 px top margin leaves room for the caption that outlineCaption centres on y = 8.
    typeColumn->setContentsMargins(0, 8, 0, 0);
    typeColumn->setSpacing(0);
    m_type = new TypeChoice(m_typeBlock);
    m_type->setObjectName(QStringLiteral("customerDocumentType"));
    m_type->setAccessibleName(QStringLiteral("Tipo"));
    typeColumn->addWidget(m_type);
    outlineCaption(QStringLiteral("Tipo"), m_typeBlock, background);
    m_type->setCurrentIndex(m_documentType == u"cnpj" ? 1 : 0);
    // activated is emitted only for a choice made by the user, not for setCurrentIndex, so the
    // index sync in setDocumentType does not call back into it.
    connect(m_type, &QComboBox::activated, this,
            [this](int index) { setDocumentType(m_type->itemData(index).toString()); });

    m_birthBlock = new QWidget(parent);
    m_birthBlock->setObjectName(QStringLiteral("customerBirthDateBlock"));
    auto* birthColumn = new QVBoxLayout(m_birthBlock);
    birthColumn->setContentsMargins(0, 8, 0, 0);
    birthColumn->setSpacing(0);
    m_birthDate = new BirthDateField(
        page ? QStringLiteral("Selecionar data") : QStringLiteral("Selecione a data"), !page,
        m_birthBlock);
    birthColumn->addWidget(m_birthDate);
    outlineCaption(QStringLiteral("Data de Nascimento"), m_birthBlock, background);

    m_address = field(QStringLiteral("customerAddressField"),
                      page ? QStringLiteral("Endereço") : QStringLiteral("Logradouro"), parent);
    m_city = field(QStringLiteral("customerCityField"), QStringLiteral("Cidade"), parent);

    CustomTextField::Options stateOptions;
    stateOptions.label = QStringLiteral("Estado");
    if (page) {
        stateOptions.hint = QStringLiteral("SP");
        // On the page the state takes only letters, at most 2; the panel only caps the length at
        // 2.
        stateOptions.inputFormatters = {
            InputFormatters::allow(QRegularExpression(QStringLiteral("[A-Za-z]"))),
            InputFormatters::lengthLimit(2)};
    } else {
        stateOptions.maxLength = 2;
    }
    m_state = new CustomTextField(stateOptions, parent);
    m_state->setObjectName(QStringLiteral("customerStateField"));

    CustomTextField::Options cepOptions;
    cepOptions.label = QStringLiteral("CEP");
    cepOptions.keyboardType = CustomTextField::KeyboardType::Number;
    if (page) {
        cepOptions.hint = QStringLiteral("00000-000");
        cepOptions.inputFormatters = {maskedDigits([] { return 8; }, customer_form::cepMask)};
        cepOptions.validator = customer_form::cepError;
    } else {
        cepOptions.inputFormatters = {InputFormatters::digitsOnly()};
    }
    m_cep = new CustomTextField(cepOptions, parent);
    m_cep->setObjectName(QStringLiteral("customerCepField"));

    CustomTextField::Options limitOptions;
    limitOptions.keyboardType = CustomTextField::KeyboardType::Decimal;
    if (page) {
        limitOptions.label = QStringLiteral("Limite de Crédito");
        limitOptions.prefixText = QStringLiteral("R$ ");
        limitOptions.inputFormatters = {InputFormatters::money()};
        // The credit limit may be left empty on the page but is required in the panel.
        limitOptions.validator = customer_form::optionalCreditLimitError;
    } else {
        limitOptions.label = QStringLiteral("Limite de Crédito (R$)");
        limitOptions.validator = customer_form::requiredCreditLimitError;
    }
    m_creditLimit = new CustomTextField(limitOptions, parent);
    m_creditLimit->setObjectName(QStringLiteral("customerCreditLimitField"));

    // The stored texts show as they are; a mask applies from the first edit.
    if (customer) {
        m_name->setText(customer->name);
        m_email->setText(customer->email.value_or(QString()));
        m_phone->setText(customer->phone.value_or(QString()));
        m_document->setText(customer->document.value_or(QString()));
        m_address->setText(customer->address.value_or(QString()));
        m_city->setText(customer->city.value_or(QString()));
        m_state->setText(customer->state.value_or(QString()));
        m_cep->setText(customer->zipCode.value_or(QString()));
        m_creditLimit->setText(customer_form::creditLimitText(customer->creditLimit));
        // The stored birth date is rebuilt as a QDate from its year, month and day.
        if (customer->birthDate)
            m_birthDate->setDate(QDate(customer->birthDate->year(), customer->birthDate->month(),
                                       customer->birthDate->day()));
    }
    // Sets the document label and hint for the loaded type without clearing the document text,
    // unlike setDocumentType.
    applyDocumentType();
}

void CustomerFormFields::setDocumentType(const QString& type) {
    // Anything other than "cnpj" becomes "cpf", so the field holds one of the two values only.
    m_documentType = type == u"cnpj" ? QStringLiteral("cnpj") : QStringLiteral("cpf");
    const int index = m_documentType == u"cnpj" ? 1 : 0;
    // Keeps the choice in step when the type is set from code rather than by the user.
    if (m_type->currentIndex() != index) m_type->setCurrentIndex(index);
    // A number of one type means nothing as the other.
    m_document->clear();
    applyDocumentType();
}

void CustomerFormFields::applyDocumentType() {
    const bool cnpj = m_documentType == u"cnpj";
    m_document->setLabel(cnpj ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    if (m_variant == Variant::Page)
        m_document->setHint(cnpj ? QStringLiteral("00.000.000/0000-00")
                                 : QStringLiteral("000.000.000-00"));
}

bool CustomerFormFields::validate() {
    bool ok = true;
    for (CustomTextField* f :
         {m_name, m_email, m_phone, m_document, m_address, m_city, m_state, m_cep, m_creditLimit})
        ok = f->validate() && ok;
    return ok;
}

customer_form::Input CustomerFormFields::input() const {
    customer_form::Input in;
    in.name = m_name->text();
    in.email = m_email->text();
    in.phone = m_phone->text();
    in.document = m_document->text();
    // This is the lowercase "cpf" or "cnpj" value, not the combo box text.
    in.documentType = m_documentType;
    in.address = m_address->text();
    in.city = m_city->text();
    in.state = m_state->text();
    in.cep = m_cep->text();
    in.creditLimit = m_creditLimit->text();
    in.birthDate = m_birthDate->date();
    return in;
}

// --- saving ---------------------------------------------------------------

namespace customer_form {

QCoro::Task<> submit(CustomerService& service, bool editing, Customer record) {
    // The token is checked before any request, so nothing is sent without a login.
    if (!ApiService::authToken())
        throw AppException::notSignedIn(QStringLiteral("Token não encontrado"));
    if (editing)
        co_await service.updateCustomer(std::move(record));
    else
        co_await service.createCustomer(std::move(record));  // the new id is not needed here
}

void showFailure(QWidget* context, const FailureReason& failure) {
    // messageForFailure supplies both the text and whether it is a warning, which selects the
    // colour and the icon.
    const FailureMessage message = messageForFailure(failure);
    SnackBarOptions options;
    options.backgroundColour = message.warning ? AppTheme::warning : AppTheme::danger;
    options.icon = message.warning ? QStringLiteral("warning") : QStringLiteral("error");
    SnackBarMessenger::of(context)->showSnackBar(message.text, options);
}

void showSaved(QWidget* context, bool editing) {
    showSnackBar(context,
                 editing ? QStringLiteral("Cliente atualizado com sucesso")
                         : QStringLiteral("Cliente criado com sucesso"),
                 AppTheme::success);
}

}  // namespace customer_form
