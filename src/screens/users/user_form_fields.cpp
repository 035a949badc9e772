/*
 * Holds the user form's level table, field rules, request body and save call, and the
 * UserFormFields controller that builds the widgets both presentations share. The constructor
 * creates the text fields, reads name, e-mail and type from the record, then builds the type
 * selector and the level box and fills the box. m_selectedType is the state that the selector,
 * level box, type check and body all share. On save, validate runs every rule, passwordsDiffer
 * compares the two passwords when creating, and submit hands buildBody's object to
 * user_form::submit, which creates or updates through the API and turns any result into a
 * SaveOutcome.
 */
#include "screens/users/user_form_fields.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "services/api_service.h"
#include "utils/outcome.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/form_state.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace user_form {

// Built anew on each call. Levels run 1 to 7 in list order, and the selector lists types in this
// same order.
QList<UserLevelEntry> loadUserLevels() {
    return {
        {QStringLiteral("owner"), QStringLiteral("Proprietário"), 1,
         QStringLiteral("Dono do estabelecimento - acesso total")},
        {QStringLiteral("admin"), QStringLiteral("Administrador"), 2,
         QStringLiteral("Administrador - pode gerenciar usuários e configurações")},
        {QStringLiteral("manager"), QStringLiteral("Gerente"), 3,
         QStringLiteral("Gerente - pode ver relatórios e gerenciar operações")},
        {QStringLiteral("supervisor"), QStringLiteral("Supervisor"), 4,
         QStringLiteral("Supervisor - pode gerenciar produtos e vendas")},
        {QStringLiteral("seller"), QStringLiteral("Vendedor"), 5,
         QStringLiteral("Vendedor - pode fazer vendas e gerenciar produtos básico")},
        {QStringLiteral("cashier"), QStringLiteral("Caixa"), 6,
         QStringLiteral("Caixa - apenas vendas")},
        {QStringLiteral("viewer"), QStringLiteral("Visualizador"), 7,
         QStringLiteral("Visualizador - apenas consulta")},
    };
}

namespace {
// Linear scan that returns the first match. The pointer points into `levels`, so it is valid only
// while that list lives unchanged; it is null when no entry has the type.
const UserLevelEntry* find(const QList<UserLevelEntry>& levels, const QString& type) {
    for (const UserLevelEntry& entry : levels)
        if (entry.type == type) return &entry;
    return nullptr;
}
}  // namespace

// Unknown types give 0, which is outside the table's 1 to 7; for example "super_admin" ends up
// shown as "Nível 0".
int levelOf(const QList<UserLevelEntry>& levels, const QString& type) {
    const UserLevelEntry* e = find(levels, type);
    return e ? e->level : 0;
}

QString levelNameOf(const QList<UserLevelEntry>& levels, const QString& type) {
    const UserLevelEntry* e = find(levels, type);
    return e ? e->name : QStringLiteral("Desconhecido");
}

QString panelDescriptionOf(const QList<UserLevelEntry>& levels, const QString& type) {
    const UserLevelEntry* e = find(levels, type);
    return e ? e->description : QStringLiteral("Sem descrição");
}

// Independent of the level table. Types are matched by exact string, so "Owner" with a capital
// falls through to the fallback.
QString pageDescriptionOf(const QString& type) {
    if (type == u"owner")
        return QStringLiteral(
            "Acesso total: gerenciar empresa, usuários, produtos, vendas, relatórios e "
            "configurações.");
    if (type == u"admin")
        return QStringLiteral(
            "Gerenciar usuários de nível inferior, produtos, categorias, clientes, vendas e ver "
            "relatórios.");
    if (type == u"manager")
        return QStringLiteral(
            "Gerenciar produtos, clientes, vendas, controlar estoque e acessar relatórios "
            "operacionais.");
    if (type == u"supervisor")
        return QStringLiteral(
            "Editar produtos existentes, gerenciar clientes, criar vendas e ver relatórios "
            "básicos.");
    if (type == u"seller")
        return QStringLiteral(
            "Criar e editar produtos básicos, gerenciar clientes, realizar vendas e ver próprias "
            "vendas.");
    if (type == u"cashier")
        return QStringLiteral("Realizar vendas, consultar produtos e clientes.");
    if (type == u"viewer")
        return QStringLiteral("Apenas consultar produtos, clientes e vendas básicas.");
    return QStringLiteral("Permissões não definidas.");
}

// Checked on the trimmed text, so "  a  " trims to "a" and fails the two-character minimum, while
// "   " counts as empty.
std::optional<QString> nameError(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Nome é obrigatório");
    if (trimmed.size() < 2) return QStringLiteral("Nome deve ter pelo menos 2 caracteres");
    return std::nullopt;
}

std::optional<QString> emailError(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Email é obrigatório");
    // \w is ASCII here, as in the address rule the backend shares.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\w\\-.]+@([\\w-]+\\.)+[\\w-]{2,4}")));
    if (!pattern.match(text).hasMatch()) return QStringLiteral("Email inválido");
    return std::nullopt;
}

// The text is not trimmed. When creating, an empty password is an error; when editing it is
// allowed and means no change, because buildBody then leaves it out. Any non-empty text shorter
// than 6, such as "abc", fails in both modes.
std::optional<QString> passwordError(const QString& text, bool creating) {
    if (creating && text.isEmpty()) return QStringLiteral("Senha é obrigatória");
    if (!text.isEmpty() && text.size() < 6)
        return QStringLiteral("Senha deve ter pelo menos 6 caracteres");
    return std::nullopt;
}

// Only presence is checked here. Whether the confirmation matches the password is left to
// passwordsDiffer, which runs after all rules pass.
std::optional<QString> confirmationError(const QString& text) {
    if (text.isEmpty()) return QStringLiteral("Confirmação de senha é obrigatória");
    return std::nullopt;
}

// Name and e-mail are trimmed; type and password go as given. Example: editing with an empty
// password yields only name, email and user_type. Creating always adds "password", even when it is
// empty.
OrderedJson buildBody(const QString& name, const QString& email, const QString& userType,
                      const QString& password, bool creating) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("name"), name.trimmed());
    body.insert(QStringLiteral("email"), email.trimmed());
    body.insert(QStringLiteral("user_type"), userType);
    if (creating || !password.isEmpty()) body.insert(QStringLiteral("password"), password);
    return body;
}

namespace {

// The caller must make sure `userId` holds a value whenever `editing` is true; submit checks this
// before calling here.
QCoro::Task<OrderedJson> send(bool editing, std::optional<qint64> userId, OrderedJson body) {
    // One await per statement: GCC 12 mishandles co_await inside ?:.
    if (editing) co_return co_await UserManagementExtension::updateUser(*userId, body);
    co_return co_await UserManagementExtension::createUser(body);
}

}  // namespace

QCoro::Task<SaveOutcome> submit(bool editing, std::optional<qint64> userId, OrderedJson body) {
    SaveOutcome outcome;
    // An edit needs an id. Without one, nothing is sent and the generic error comes back with
    // saved left false.
    if (editing && !userId) {
        outcome.message = QStringLiteral("Erro ao salvar usuário");
        co_return outcome;
    }
    // attempt wraps the request so that a failure arrives as an error Outcome instead of escaping;
    // its text is shown after "Erro: ".
    const Outcome<OrderedJson> sent = co_await attempt(send(editing, userId, std::move(body)));
    if (!sent.ok()) {
        outcome.message = QStringLiteral("Erro: ") + sent.error();
    } else if (envelope::succeeded(sent.value())) {
        outcome.saved = true;
        outcome.message = editing ? QStringLiteral("Usuário atualizado com sucesso")
                                  : QStringLiteral("Usuário criado com sucesso");
    } else {
        // A reply that is not a success shows the envelope's own message, with the generic text as
        // fallback.
        outcome.message = envelope::message(sent.value(), QStringLiteral("Erro ao salvar usuário"));
    }
    co_return outcome;
}

}  // namespace user_form

namespace {

// The selector in the outlined look of the form's fields, with the arrow
// drawn from the icon font (a style sheet cannot name a font glyph).
class TypeSelector : public IconArrowComboBox {
public:
    explicit TypeSelector(QWidget* parent) : IconArrowComboBox(36, parent) {
        setVariant(this, Variant::FormChoice);
    }
};

// Returns an empty string when there is no record, no such key, or a value that is not a string; a
// numeric "name" becomes "".
QString textOf(const std::optional<OrderedJson>& record, const char* key) {
    if (!record) return {};
    const OrderedJson* value = record->find(key);
    return value && value->isString() ? value->toString() : QString();
}

}  // namespace

// The widgets are parented to `parent`, not to this object, so a presentation can place and
// reparent them. This object is itself a child of `parent` and is destroyed with it.
UserFormFields::UserFormFields(const std::optional<OrderedJson>& user, QStringList offeredTypes,
                               MayAssign mayAssign, DescriptionOf descriptionOf, QWidget* parent)
    : QObject(parent),
      m_user(user),
      m_levels(user_form::loadUserLevels()),
      m_offered(std::move(offeredTypes)),
      m_mayAssign(std::move(mayAssign)),
      m_descriptionOf(std::move(descriptionOf)) {
    // The mode is fixed here. The password label and rule, and whether a confirmation field
    // exists, do not change afterwards.
    const bool creating = !isEditing();
    m_name = new CustomTextField({.label = QStringLiteral("Nome Completo *"),
                                  .prefixIcon = QStringLiteral("person"),
                                  .keyboardType = CustomTextField::KeyboardType::Name,
                                  .validator = user_form::nameError},
                                 parent);
    m_name->setObjectName(QStringLiteral("userNameField"));
    m_email = new CustomTextField({.label = QStringLiteral("Email *"),
                                   .prefixIcon = QStringLiteral("email"),
                                   .keyboardType = CustomTextField::KeyboardType::EmailAddress,
                                   .validator = user_form::emailError},
                                  parent);
    m_email->setObjectName(QStringLiteral("userEmailField"));
    m_password = new CustomTextField(
        {.label = creating ? QStringLiteral("Senha *") : QStringLiteral("Nova Senha"),
         .prefixIcon = QStringLiteral("lock"),
         .obscureText = true,
         .validator =
             [creating](const QString& t) { return user_form::passwordError(t, creating); }},
        parent);
    m_password->setObjectName(QStringLiteral("userPasswordField"));
    m_password->addObscureToggle();
    // Only a new user gets a confirmation field. When editing, m_confirmation stays null, which
    // passwordsDiffer and validate rely on.
    if (creating) {
        m_confirmation = new CustomTextField({.label = QStringLiteral("Confirmar Senha *"),
                                              .prefixIcon = QStringLiteral("lock_outline"),
                                              .obscureText = true,
                                              .validator = user_form::confirmationError},
                                             parent);
        m_confirmation->setObjectName(QStringLiteral("userConfirmPasswordField"));
        m_confirmation->addObscureToggle();
    }

    // Only a string "user_type" is taken. Otherwise m_selectedType stays empty and the selector
    // shows its placeholder.
    if (m_user) {
        m_name->setText(textOf(m_user, "name"));
        m_email->setText(textOf(m_user, "email"));
        const OrderedJson* type = m_user->find("user_type");
        if (type && type->isString()) m_selectedType = type->toString();
    }
    // Order matters here. The type must be read before the selector picks its first item, and the
    // level box must exist before refreshLevelBox writes into it.
    buildTypeSelector(parent);
    buildLevelBox(parent);
    refreshLevelBox();
}

UserFormFields::~UserFormFields() = default;

// An id stored as a string or a fraction gives none, and an edit's save then fails without sending
// a request.
std::optional<qint64> UserFormFields::userId() const {
    if (!m_user) return std::nullopt;
    const OrderedJson* id = m_user->find("id");
    if (id && id->isInteger()) return id->toInteger();
    return std::nullopt;
}

void UserFormFields::buildTypeSelector(QWidget* parent) {
    m_typeBlock = new QWidget(parent);
    m_typeBlock->setObjectName(QStringLiteral("userTypeBlock"));
    auto* layout = new QVBoxLayout(m_typeBlock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new QLabel(QStringLiteral("Tipo de Usuário *"), m_typeBlock);
    setVariant(caption, Variant::Hint);
    layout->addWidget(caption);

    m_typeSelector = new TypeSelector(m_typeBlock);
    m_typeSelector->setObjectName(QStringLiteral("userTypeSelector"));
    m_typeSelector->setMinimumHeight(48);
    m_typeSelector->setPlaceholderText(QStringLiteral("Selecione"));
    // Only offered types are listed, in table order. Each item carries its type as data so the
    // handler can read it back.
    for (const UserLevelEntry& entry : m_levels)
        if (m_offered.contains(entry.type)) m_typeSelector->addItem(entry.name, entry.type);
    // A type the selector does not list (such as "super_admin") shows no
    // choice but is kept until another is picked.
    m_typeSelector->setCurrentIndex(m_selectedType ? m_typeSelector->findData(*m_selectedType)
                                                   : -1);
    layout->addWidget(m_typeSelector);

    m_typeError = new QLabel(m_typeBlock);
    m_typeError->setObjectName(QStringLiteral("userTypeError"));
    m_typeError->setTextFormat(Qt::PlainText);
    m_typeError->setStyleSheet(
        QStringLiteral("color: " QSS_ERROR "; font-size: 12px; padding-left: 12px;"));
    m_typeError->hide();
    layout->addWidget(m_typeError);

    // This is connected after the first index is set, so filling the form does not run the
    // handler. The error is rechecked only while it is showing: picking a type clears it after a
    // failed save, but never raises it before one.
    connect(m_typeSelector, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        m_selectedType = m_typeSelector->itemData(index).toString();
        if (!m_typeError->isHidden()) checkType();
        refreshLevelBox();
    });
}

void UserFormFields::buildLevelBox(QWidget* parent) {
    m_levelBox = new QWidget(parent);
    m_levelBox->setObjectName(QStringLiteral("userLevelBox"));
    setVariant(m_levelBox, Variant::Box, Tone::Success);
    auto* layout = new QVBoxLayout(m_levelBox);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    // Every label uses plain text and word wrap, so descriptions render as given and fit the box's
    // width.
    const auto label = [this](const char* name, const QString& style) {
        auto* l = new QLabel(m_levelBox);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setStyleSheet(style);
        return l;
    };
    m_levelName = label(
        "userLevelName",
        QStringLiteral("font-weight: 700; font-size: 15px; color: " QSS_ON_PRIMARY_CONTAINER ";"));
    m_levelNumber = label("userLevelNumber", QStringLiteral("color: " QSS_TEXT_SECONDARY ";"));
    auto* heading = label("userLevelPermissionsHeading",
                          QStringLiteral("font-weight: 600; color: " QSS_TEXT_SECONDARY ";"));
    heading->setText(QStringLiteral("Permissões:"));
    m_levelDescription =
        label("userLevelDescription", QStringLiteral("color: " QSS_TEXT_SUBTLE ";"));
    for (QLabel* l : {m_levelName, m_levelNumber, heading, m_levelDescription})
        layout->addWidget(l);
}

// The box is hidden while no type is chosen. For an unlisted type such as "super_admin" it shows
// "Desconhecido" and "Nível 0", along with whatever text m_descriptionOf returns.
void UserFormFields::refreshLevelBox() {
    m_levelBox->setVisible(m_selectedType.has_value());
    if (!m_selectedType) return;
    m_levelName->setText(user_form::levelNameOf(m_levels, *m_selectedType));
    m_levelNumber->setText(
        QStringLiteral("Nível %1").arg(user_form::levelOf(m_levels, *m_selectedType)));
    m_levelDescription->setText(m_descriptionOf(*m_selectedType));
}

bool UserFormFields::checkType() {
    // The editor's rights decide too: a type they may not give counts as
    // none chosen.
    const bool valid = m_selectedType && !m_selectedType->isEmpty() && m_mayAssign(*m_selectedType);
    m_typeError->setText(valid ? QString() : QStringLiteral("Tipo de usuário é obrigatório"));
    m_typeError->setVisible(!valid);
    FormState::markInvalid(m_typeSelector, !valid);
    return valid;
}

// Every check runs without stopping at the first failure, so all errors show at once. Failures are
// collected in the order the fields are laid out and then handed to FormState::focusFirst.
bool UserFormFields::validate() {
    QList<QWidget*> invalid;
    if (!m_name->validate()) invalid.append(m_name->editor());
    if (!m_email->validate()) invalid.append(m_email->editor());
    if (!checkType()) invalid.append(m_typeSelector);
    if (!m_password->validate()) invalid.append(m_password->editor());
    if (m_confirmation && !m_confirmation->validate()) invalid.append(m_confirmation->editor());
    FormState::focusFirst(invalid);
    return invalid.isEmpty();
}

// Always false when editing, since there is no confirmation field then.
bool UserFormFields::passwordsDiffer() const {
    return m_confirmation && m_password->text() != m_confirmation->text();
}

// Rules run first, then the password match, and only then is a request made. The body is built
// now, so edits made while the save runs are not sent.
std::optional<QCoro::Task<user_form::SaveOutcome>> UserFormFields::submit(QWidget* messageContext) {
    if (!validate()) return std::nullopt;
    if (passwordsDiffer()) {
        showSnackBar(messageContext, QStringLiteral("As senhas não coincidem"), AppTheme::danger,
                     4000);
        return std::nullopt;
    }
    return user_form::submit(isEditing(), userId(), body());
}

// value_or gives an empty type only when nothing is selected, and validate has already rejected
// that before submit calls here.
OrderedJson UserFormFields::body() const {
    return user_form::buildBody(m_name->text(), m_email->text(), m_selectedType.value_or(QString()),
                                m_password->text(), !isEditing());
}
