/*
 * Presents the user form as a full page: a top bar with back and save buttons, and a scrolling
 * column of cards holding the widgets UserFormFields builds. The type selector offers only what
 * the signed-in user's rights allow, and the level box shows the page's longer permission text.
 * Both save controls and Enter lead to _saveUser. It switches the body to its saving view, waits
 * for the request, and closes the page with true on success.
 */
#include "screens/users/user_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/user_rights.h"
#include "screens/users/user_form_fields.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

UserFormScreen::UserFormScreen(std::optional<OrderedJson> user, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("userFormScreen"));
    AuthProvider* auth = provider<AuthProvider>();
    // The selector lists only assignable types, and checkType uses the same rights check. So a
    // record whose type the editor may not give fails validation until it is changed.
    m_fields = new UserFormFields(
        user, UserRights::assignableTypes(*auth),
        [auth](const QString& type) { return UserRights::canAssignType(*auth, type); },
        user_form::pageDescriptionOf, this);

    QWidget* bar = buildAppBar();  // first: the Tab order follows the order of creation
    // m_body is the stacked page. Index 0 holds the form, and setSaving switches to index 1 while
    // a save runs.
    m_body = layOutFormPage(this, bar, buildForm(), QStringLiteral("userFormBody"));
    // The page opens ready for typing the name.
    setFocusProxy(m_fields->nameField()->editor());
    // Filled: what is typed from here on is asked about before the page goes.
    auto* guard = new FormLeaveGuard(this);
    // The guard learns whether a save is running by reading m_saving.
    guard->setSavingTest([this] { return m_saving; });
}

UserFormScreen::~UserFormScreen() = default;

bool UserFormScreen::isEditing() const {
    return m_fields->isEditing();
}

QWidget* UserFormScreen::buildAppBar() {
    const FormPageBar bar = buildFormPageBar(
        QStringLiteral("userForm"),
        isEditing() ? QStringLiteral("Editar Usuário") : QStringLiteral("Novo Usuário"),
        QStringLiteral("Salvar"), this);
    connect(bar.bar->backButton(), &QToolButton::clicked, this, [this] { requestLeave(this); });
    m_saveAction = bar.save;
    connect(m_saveAction, &QPushButton::clicked, this, [this] { _saveUser(); });
    return bar.bar;
}

// Each child is moved out of the screen it was created under and into the card. The card itself
// gets its parent when it is added to the column.
QWidget* UserFormScreen::buildCard(const QString& title, const QList<QWidget*>& children) {
    auto* card = new QFrame;
    setVariant(card, Variant::Card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, card);
    setVariant(heading, Variant::CardTitle);
    layout->addWidget(heading);
    for (QWidget* child : children) {
        child->setParent(card);
        layout->addWidget(child);
    }
    return card;
}

QWidget* UserFormScreen::buildForm() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("userForm"));
    form->setAttribute(Qt::WA_StyledBackground);
    setVariant(form, Variant::Muted);
    auto* outer = new QHBoxLayout(form);
    outer->setContentsMargins(16, 16, 16, 16);
    // A readable width on a wide window, the whole width on a narrow one.
    auto* holder = new QWidget(form);
    holder->setMaximumWidth(720);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Equal side stretches of 1 against the holder's 100 centre the column. Once the holder
    // reaches 720 pixels, the sides take the rest of the width.
    outer->addStretch(1);
    outer->addWidget(holder, 100);
    outer->addStretch(1);

    column->addWidget(buildCard(QStringLiteral("Informações Básicas"),
                                {m_fields->nameField(), m_fields->emailField()}));
    column->addWidget(buildCard(QStringLiteral("Nível de Acesso"),
                                {m_fields->typeSelectorBlock(), m_fields->levelBox()}));
    QList<QWidget*> passwordChildren;
    // Only edits show the hint, because an empty password is valid then and leaves the password
    // unchanged.
    if (isEditing()) {
        auto* hint = new QLabel(QStringLiteral("Deixe em branco para manter a senha atual"));
        hint->setObjectName(QStringLiteral("userPasswordHint"));
        setVariant(hint, Variant::Hint);
        passwordChildren.append(hint);
    }
    passwordChildren.append(m_fields->passwordField());
    if (CustomTextField* confirmation = m_fields->confirmationField())
        passwordChildren.append(confirmation);
    column->addWidget(buildCard(isEditing() ? QStringLiteral("Alterar Senha (opcional)")
                                            : QStringLiteral("Senha de Acesso"),
                                passwordChildren));

    m_submit = new LoadingButton(
        isEditing() ? QStringLiteral("Atualizar Usuário") : QStringLiteral("Criar Usuário"), form);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { _saveUser(); });
    // Enter anywhere in the form presses the bottom button, so it goes through the same _saveUser
    // check.
    desktop_manners::submitOnEnter(form, m_submit);
    m_submit->setObjectName(QStringLiteral("userFormSaveButton"));
    column->addWidget(m_submit);
    column->addStretch(1);
    scroll->setWidget(form);
    return scroll;
}

// While saving, the app-bar save is hidden and the bottom button is disabled, so neither can start
// a second request.
void UserFormScreen::setSaving(bool saving) {
    m_saving = saving;
    m_body->setCurrentIndex(saving ? 1 : 0);
    m_saveAction->setVisible(!saving);
    m_submit->setEnabled(!saving);
}

QCoro::Task<> UserFormScreen::_saveUser() {
    // Prevents a second save while one is running, whichever control or key started it.
    if (m_saving) co_return;
    std::optional<QCoro::Task<user_form::SaveOutcome>> saving = m_fields->submit(this);
    if (!saving) co_return;
    setSaving(true);
    // The screen may be destroyed while the request runs. The QPointer becomes null then, and the
    // rest is skipped.
    QPointer<UserFormScreen> self(this);
    const user_form::SaveOutcome outcome = co_await std::move(*saving);
    if (!self) co_return;
    showSnackBar(this, outcome.message, outcome.saved ? AppTheme::success : AppTheme::danger, 4000);
    setSaving(false);
    // The message is shown and the saving view cleared before closing. A failed save therefore
    // leaves the form editable with its values.
    if (outcome.saved) closeWithTrue(this);
}
