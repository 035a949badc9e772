/*
 * Shows the signed-in user's profile and lets the user edit the name, e-mail and password. A
 * stacked widget holds the scrolling page at index 0 and a loading view at index 1. Three flags
 * hold all view state: _isEditing, _showPasswordFields and _isLoading. Every change sets them and
 * then calls refresh, which derives button texts, visibility and field enablement from them.
 * _saveProfile validates the form, sends updateUser and, when the server accepts,
 * applySavedProfile pushes the result into AuthProvider. setUser only redraws the summary card and
 * leaves the typed fields alone.
 */
#include "screens/profile/profile_content_widget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "services/api_service.h"
#include "services/multi_tenant_auth_service.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/letter_avatar.h"
#include "widgets/theme/app_theme.h"

namespace {

// The length is counted after trimming: " a " becomes "a", with size 1, so it gets "Nome muito
// curto". "Al" passes.
std::optional<QString> nameError(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Nome é obrigatório");
    if (trimmed.size() < 2) return QStringLiteral("Nome muito curto");
    return std::nullopt;
}

// Only blank text and a missing '@' are rejected, so "a@" passes.
std::optional<QString> emailError(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Email é obrigatório");
    if (!text.contains(QLatin1Char('@'))) return QStringLiteral("Email inválido");
    return std::nullopt;
}

// Brings the signed-in user (and the copy kept for the next start) up to
// date with a saved profile, so every screen that shows the name or e-mail
// shows the new ones. The reply's user wins; without a readable one, the
// values that were sent and accepted.
void applySavedProfile(qint64 userId, const OrderedJson& reply, const QString& sentName,
                       const QString& sentEmail) {
    AuthProvider* auth = provider<AuthProvider>();
    // Signed out, or someone else signed in, while the request ran.
    if (!auth->user() || auth->user()->id != userId) return;
    // Starts from the current user so that fields the profile form does not edit are kept.
    User updated = *auth->user();
    updated.name = sentName;
    updated.email = sentEmail;
    // The reply is read as {"data": {"user": {...}}}. Any missing or non-object level leaves the
    // sent name and e-mail in place.
    const OrderedJson* data = reply.find("data");
    const OrderedJson* replyUser = data && data->isObject() ? data->find("user") : nullptr;
    if (replyUser && replyUser->isObject()) {
        const Outcome<User> fromReply =
            attemptNow([replyUser] { return User::fromMap(*replyUser); });
        if (!fromReply.ok()) {
            qDebug().noquote()
                << "⚠️ [PROFILE] Usuário da resposta ilegível; mantendo os dados enviados";
        } else if (!fromReply.value().id || *fromReply.value().id == userId) {
            updated.name = fromReply.value().name;
            updated.email = fromReply.value().email;
        }
    }
    auth->applyProfile(updated);
}

}  // namespace

detail::ProfileContentWidget::ProfileContentWidget(const User& user, QWidget* parent)
    : QWidget(parent), m_user(user) {
    setObjectName(QStringLiteral("profileContent"));

    // Index 0 is the page and index 1 is the LoadingWidget; refresh picks one from _isLoading.
    m_stack = new QStackedWidget(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    auto* scroll = scrollColumn(m_stack, QStringLiteral("profileScroll"));
    setVariant(scroll, Variant::Clear);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("profilePage"));
    setVariant(page, Variant::Clear);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(24);
    layout->addWidget(buildHeader());
    // Enter saves while editing; while viewing there is nothing to submit.
    desktop_manners::submitOnEnter(page, m_primaryButton, [this] { return _isEditing; });

    auto* columns = new QHBoxLayout;
    columns->setSpacing(24);
    columns->addWidget(buildSummaryCard(), 1, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(24);
    right->addWidget(buildPersonalCard());
    right->addWidget(buildPasswordCard());
    right->addStretch(1);
    columns->addLayout(right, 2);
    layout->addLayout(columns);
    layout->addStretch(1);
    scroll->setWidget(page);
    m_stack->addWidget(scroll);
    m_stack->addWidget(new LoadingWidget(m_stack));

    // Filled once: a newer copy of the user later does not overwrite typing.
    _nameController->setText(m_user.name);
    _emailController->setText(m_user.email);
    refreshSummary();
    // Applies the initial flags to the buttons, fields and password section.
    refresh();
}

detail::ProfileContentWidget::~ProfileContentWidget() = default;

void detail::ProfileContentWidget::setUser(const User& user) {
    m_user = user;
    // The text fields are left alone; only _cancelEdit copies m_user back into them.
    refreshSummary();
}

// A linear lookup in a fixed table: "cashier" gives "Caixa", an unknown "auditor" is shown as
// "auditor", and an empty type gives "Não definido".
QString detail::ProfileContentWidget::_getUserTypeName(const QString& userType) {
    static const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("owner"), QStringLiteral("Proprietário")},
        {QStringLiteral("admin"), QStringLiteral("Administrador")},
        {QStringLiteral("manager"), QStringLiteral("Gerente")},
        {QStringLiteral("supervisor"), QStringLiteral("Supervisor")},
        {QStringLiteral("seller"), QStringLiteral("Vendedor")},
        {QStringLiteral("cashier"), QStringLiteral("Caixa")},
        {QStringLiteral("viewer"), QStringLiteral("Visualizador")},
        {QStringLiteral("super_admin"), QStringLiteral("Super Administrador")},
    };
    for (const auto& [type, label] : labels)
        if (type == userType) return label;
    return userType.isEmpty() ? QStringLiteral("Não definido") : userType;
}

QWidget* detail::ProfileContentWidget::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(plainLabel(
        QStringLiteral("Meu Perfil"),
        QStringLiteral("font-size: 28px; font-weight: 700; color: " QSS_TEXT ";"), header));
    texts->addWidget(plainLabel(QStringLiteral("Gerencie suas informações pessoais"),
                                QStringLiteral("font-size: 15px; color: " QSS_TEXT_MUTED ";"),
                                header));
    row->addLayout(texts, 1);

    m_cancelButton = createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text,
                                        AppTheme::textSubtle, header);
    m_cancelButton->setObjectName(QStringLiteral("profileCancelButton"));
    m_cancelButton->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::textSubtle, 20));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { _cancelEdit(); });
    row->addWidget(m_cancelButton, 0, Qt::AlignVCenter);

    m_primaryButton = createDialogButton(QStringLiteral("Editar"), DialogButtonStyle::Filled,
                                         AppTheme::primary, header);
    m_primaryButton->setObjectName(QStringLiteral("profilePrimaryButton"));
    // One button does two jobs: while viewing it enters edit mode, while editing it saves.
    connect(m_primaryButton, &QPushButton::clicked, this, [this] {
        if (_isEditing)
            _saveProfile();
        else
            setEditing(true);
    });
    row->addWidget(m_primaryButton, 0, Qt::AlignVCenter);
    return header;
}

QWidget* detail::ProfileContentWidget::buildSummaryCard() {
    // The info rows under the divider stay empty here; refreshSummary fills m_infoRows.
    QFrame* frame = card(nullptr, QStringLiteral("profileCard"), 12, AppTheme::divider);
    frame->setMinimumWidth(180);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 28, 24, 24);
    layout->setSpacing(8);
    m_avatar = new LetterAvatar(QString(), AppTheme::primary, 96, frame);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    m_summaryName = plainLabel(QString(), Variant::Heading, frame);
    m_summaryName->setObjectName(QStringLiteral("profileSummaryName"));
    m_summaryName->setAlignment(Qt::AlignCenter);
    m_summaryName->setWordWrap(true);
    layout->addWidget(m_summaryName);
    m_summaryRole = plainLabel(QString(),
                               QStringLiteral("font-size: 15px; font-weight: 600; color: %1;")
                                   .arg(AppTheme::primary.name()),
                               frame);
    m_summaryRole->setObjectName(QStringLiteral("profileSummaryRole"));
    m_summaryRole->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_summaryRole);
    auto* divider = new QFrame(frame);
    divider->setFixedHeight(1);
    setVariant(divider, Variant::BorderLine);
    layout->addSpacing(8);
    layout->addWidget(divider);
    layout->addSpacing(8);
    m_infoRows = new QVBoxLayout;
    m_infoRows->setSpacing(16);
    layout->addLayout(m_infoRows);
    return frame;
}

QWidget* detail::ProfileContentWidget::_buildInfoRow(const QString& label, const QString& value,
                                                     const QString& icon) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("profileInfoRow"));
    row->setProperty("label", label);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* i = new QLabel(row);
    // The icon is drawn at the widget's device pixel ratio so it stays sharp on high-DPI screens.
    i->setPixmap(AppIcons::pixmap(icon, AppTheme::textMuted, 20, devicePixelRatioF()));
    layout->addWidget(i, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(label, Variant::Note, row));
    auto* v = plainLabel(
        value, QStringLiteral("font-size: 14px; font-weight: 700; color: " QSS_TEXT ";"), row);
    v->setObjectName(QStringLiteral("profileInfoValue"));
    v->setWordWrap(true);
    texts->addWidget(v);
    layout->addLayout(texts, 1);
    return row;
}

QWidget* detail::ProfileContentWidget::buildPersonalCard() {
    QFrame* frame = card(nullptr, QStringLiteral("profileCard"), 12, AppTheme::divider);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(plainLabel(QStringLiteral("Informações Pessoais"), Variant::Title, frame));
    // The validators run when validate() is called from validateFields.
    _nameController = new CustomTextField({.label = QStringLiteral("Nome Completo"),
                                           .prefixIcon = QStringLiteral("person"),
                                           .keyboardType = CustomTextField::KeyboardType::Name,
                                           .validator = nameError},
                                          frame);
    _nameController->setObjectName(QStringLiteral("profileNameField"));
    _emailController =
        new CustomTextField({.label = QStringLiteral("Email"),
                             .prefixIcon = QStringLiteral("email"),
                             .keyboardType = CustomTextField::KeyboardType::EmailAddress,
                             .validator = emailError},
                            frame);
    _emailController->setObjectName(QStringLiteral("profileEmailField"));
    layout->addWidget(_nameController);
    layout->addWidget(_emailController);
    return frame;
}

QWidget* detail::ProfileContentWidget::buildPasswordCard() {
    QFrame* frame = card(nullptr, QStringLiteral("profileCard"), 12, AppTheme::divider);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(plainLabel(QStringLiteral("Alterar Senha"), Variant::Title, frame), 1);
    m_togglePasswords = createDialogButton(QStringLiteral("Mostrar"), DialogButtonStyle::Text,
                                           AppTheme::primary, frame);
    m_togglePasswords->setObjectName(QStringLiteral("profilePasswordToggle"));
    connect(m_togglePasswords, &QPushButton::clicked, this,
            [this] { setPasswordSectionOpen(!_showPasswordFields); });
    titleRow->addWidget(m_togglePasswords);
    layout->addLayout(titleRow);

    m_passwordFields = new QWidget(frame);
    auto* fields = new QVBoxLayout(m_passwordFields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    // Each password field is parented to m_passwordFields, so that widget must exist before the
    // lambda is called.
    const auto passwordField = [this](const char* name, const QString& label,
                                      CustomTextField::Validator validator) {
        auto* f = new CustomTextField({.label = label,
                                       .prefixIcon = QStringLiteral("lock"),
                                       .obscureText = true,
                                       .validator = std::move(validator)},
                                      m_passwordFields);
        f->setObjectName(QString::fromLatin1(name));
        f->addObscureToggle();
        return f;
    };
    _currentPasswordController =
        passwordField("profileCurrentPasswordField", QStringLiteral("Senha Atual"), {});
    _newPasswordController = passwordField(
        "profileNewPasswordField", QStringLiteral("Nova Senha"), [this](const QString& text) {
            if (_showPasswordFields && !text.isEmpty() && text.size() < 6)
                return std::optional<QString>(
                    QStringLiteral("Senha deve ter pelo menos 6 caracteres"));
            return std::optional<QString>();
        });
    // Whether the two new-password fields match is checked in _saveProfile, not by a validator.
    _confirmPasswordController =
        passwordField("profileConfirmPasswordField", QStringLiteral("Confirmar Nova Senha"), {});
    fields->addWidget(_currentPasswordController);
    fields->addWidget(_newPasswordController);
    fields->addWidget(_confirmPasswordController);
    layout->addWidget(m_passwordFields);

    m_passwordHint =
        plainLabel(QStringLiteral("Clique em \"Mostrar\" para alterar sua senha"),
                   QStringLiteral("font-size: 14px; color: " QSS_TEXT_MUTED ";"), frame);
    m_passwordHint->setObjectName(QStringLiteral("profilePasswordHint"));
    m_passwordHint->setWordWrap(true);
    layout->addWidget(m_passwordHint);
    return frame;
}

void detail::ProfileContentWidget::refreshSummary() {
    m_avatar->setLetter(LetterAvatar::initialOf(m_user.name));
    m_summaryName->setText(m_user.name);
    m_summaryRole->setText(_getUserTypeName(m_user.userType));
    // takeAt(0) returns null once the layout is empty, which ends the loop. Each row widget and
    // its layout item are deleted.
    while (QLayoutItem* item = m_infoRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The first present value wins: the trade name, then the company name, then the literal
    // "Empresa".
    const QString company = m_user.companyTradeName ? *m_user.companyTradeName
                            : m_user.companyName    ? *m_user.companyName
                                                    : QStringLiteral("Empresa");
    m_infoRows->addWidget(
        _buildInfoRow(QStringLiteral("Empresa"), company, QStringLiteral("business")));
    // The company id row is added only when the user has a company id.
    if (m_user.companyId)
        m_infoRows->addWidget(_buildInfoRow(QStringLiteral("ID da Empresa"),
                                            QString::number(*m_user.companyId),
                                            QStringLiteral("tag")));
}

void detail::ProfileContentWidget::refresh() {
    m_stack->setCurrentIndex(_isLoading ? 1 : 0);
    m_cancelButton->setVisible(_isEditing);
    m_primaryButton->setText(_isEditing ? QStringLiteral("Salvar") : QStringLiteral("Editar"));
    m_primaryButton->setIcon(AppIcons::icon(
        _isEditing ? QStringLiteral("save") : QStringLiteral("edit"), Qt::white, 20));
    _nameController->setEnabled(_isEditing);
    _emailController->setEnabled(_isEditing);
    // The password toggle is offered only while editing.
    m_togglePasswords->setVisible(_isEditing);
    m_togglePasswords->setText(_showPasswordFields ? QStringLiteral("Ocultar")
                                                   : QStringLiteral("Mostrar"));
    m_togglePasswords->setIcon(AppIcons::icon(
        _showPasswordFields ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
        AppTheme::primary, 20));
    // The fields need both flags. A section left open while not editing shows the hint instead.
    const bool open = _isEditing && _showPasswordFields;
    m_passwordFields->setVisible(open);
    m_passwordHint->setVisible(!open);
}

void detail::ProfileContentWidget::setEditing(bool editing) {
    _isEditing = editing;
    refresh();
}

void detail::ProfileContentWidget::setPasswordSectionOpen(bool open) {
    _showPasswordFields = open;
    // Closing the section empties the fields and their error marks, so reopening it starts blank.
    if (!open) clearPasswords();
    refresh();
}

void detail::ProfileContentWidget::clearPasswords() {
    for (CustomTextField* f :
         {_currentPasswordController, _newPasswordController, _confirmPasswordController}) {
        f->clear();
        f->resetValidation();
    }
}

// Restores the fields from m_user, which setUser may have updated since editing began, and closes
// the password section.
void detail::ProfileContentWidget::_cancelEdit() {
    _isEditing = false;
    _showPasswordFields = false;
    _nameController->setText(m_user.name);
    _emailController->setText(m_user.email);
    _nameController->resetValidation();
    _emailController->resetValidation();
    clearPasswords();
    refresh();
}

bool detail::ProfileContentWidget::validateFields() {
    bool valid = _nameController->validate();
    // Each validate() is called before `&& valid` so that no call is skipped and every field shows
    // its own error. The current and confirm fields are not validated here.
    valid = _emailController->validate() && valid;
    valid = _newPasswordController->validate() && valid;
    return valid;
}

QCoro::Task<> detail::ProfileContentWidget::_saveProfile() {
    // _isLoading blocks a second save while one is in flight.
    if (_isLoading || !_isEditing) co_return;
    if (!validateFields()) co_return;
    if (_showPasswordFields) {
        if (_newPasswordController->text() != _confirmPasswordController->text()) {
            showSnackBar(this, QStringLiteral("As senhas não coincidem"), AppTheme::danger, 4000);
            co_return;
        }
        // While the section is open, an empty current password stops the save even when no new
        // password has been typed.
        if (_currentPasswordController->text().isEmpty()) {
            showSnackBar(this, QStringLiteral("Digite sua senha atual para alterar a senha"),
                         AppTheme::danger, 4000);
            co_return;
        }
    }
    _isLoading = true;
    // Switches to the loading view before the request is sent.
    refresh();

    const QString name = _nameController->text().trimmed();
    const QString email = _emailController->text().trimmed();
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("name"), name);
    body.insert(QStringLiteral("email"), email);
    // Password keys are sent only when a new password is typed. An open section with an empty new
    // password saves just the name and e-mail.
    if (_showPasswordFields && !_newPasswordController->text().isEmpty()) {
        body.insert(QStringLiteral("current_password"), _currentPasswordController->text());
        body.insert(QStringLiteral("password"), _newPasswordController->text());
    }

    QPointer<detail::ProfileContentWidget> self(this);
    bool saved = false;
    QString message;
    const std::optional<User>& me = provider<AuthProvider>()->user();
    const std::optional<qint64> userId = me ? me->id : std::nullopt;
    // The default failure stands when no user is signed in, and in that case no request is sent.
    Outcome<OrderedJson> reply = Outcome<OrderedJson>::failure(
        AppException(QStringLiteral("Usuário não encontrado")).toString());
    // The reply is an envelope: envelope::succeeded decides success, and otherwise the server's
    // message, or the default text, is shown.
    if (userId) reply = co_await attempt(UserManagementExtension::updateUser(*userId, body));
    if (!reply.ok()) {
        message = QStringLiteral("Erro: ") + reply.error();
    } else if (envelope::succeeded(reply.value())) {
        const Outcome<void> applied =
            attemptNow([&] { applySavedProfile(*userId, reply.value(), name, email); });
        saved = applied.ok();
        if (!saved) message = QStringLiteral("Erro: ") + applied.error();
    } else {
        message = envelope::message(reply.value(), QStringLiteral("Erro ao atualizar perfil"));
    }
    if (!self) co_return;
    // On success the form leaves edit mode and closes the password section, and the fields keep
    // the saved text. _isLoading is reset on both paths.
    if (saved) {
        showSnackBar(this, QStringLiteral("Perfil atualizado com sucesso"), AppTheme::success,
                     4000);
        _isEditing = false;
        _showPasswordFields = false;
        clearPasswords();
    } else {
        showSnackBar(this, message, AppTheme::danger, 4000);
    }
    _isLoading = false;
    refresh();
}
