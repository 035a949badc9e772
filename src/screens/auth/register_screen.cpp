/*
 * Builds the single-page sign-up form and submits it through the shared AuthProvider. The
 * constructor stacks five fields, an error box and a loading button that both follow the provider,
 * then adds a FormState and a leave guard. Clicking Criar Conta runs _handleRegister, which
 * validates, awaits register_ and, only on a successful result, shows the account-created message
 * and pops this page.
 */
#include "screens/auth/register_screen.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

#include "models/register_rules.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/auth/register_widgets.h"
#include "utils/outcome.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/form_state.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/navigator.h"

namespace ui = register_ui;
namespace rules = register_rules;
using Keyboard = CustomTextField::KeyboardType;

RegisterScreen::RegisterScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("registerScreen"));
    QVBoxLayout* column = ui::pageFrame(this, 120, QStringLiteral("Crie sua conta no Quorvel"),
                                        QStringLiteral("Preencha os dados para começar"), 0);

    m_name = ui::field({"nameField", QStringLiteral("Nome completo"),
                        QStringLiteral("person_outline"), Keyboard::Name, &rules::ownerName});
    m_email = ui::field({"emailField", QStringLiteral("Email"), QStringLiteral("mail_outline"),
                         Keyboard::EmailAddress, &rules::ownerEmail});
    m_companyName =
        ui::field({"companyNameField", QStringLiteral("Nome da empresa"),
                   QStringLiteral("business"), Keyboard::Text, &rules::singlePageCompanyName});
    m_password = ui::passwordField();
    m_confirmation = ui::confirmationField(m_password);
    for (CustomTextField* field : {m_name, m_email, m_companyName, m_password, m_confirmation})
        column->addWidget(field);

    auto* auth = provider<AuthProvider>();
    column->addWidget(new RegisterErrorBox(auth, [auth] { return auth->error(); }));
    auto* create = new LoadingButton(QStringLiteral("Criar Conta"));
    // The click starts the coroutine without awaiting it; the task value is discarded.
    connect(create, &QAbstractButton::clicked, this, [this] { auto task = _handleRegister(); });
    create->setObjectName(QStringLiteral("createAccountButton"));
    ui::bindLoading(create, auth, [auth] { return auth->isLoading(); });
    column->addWidget(create);
    // Going back to login first goes through requestLeave, which is given the pop as its action;
    // the pop happens only if a navigator encloses the page.
    column->addWidget(ui::loginRow([this] {
        requestLeave(this, [this] {
            if (Navigator* navigator = ui::navigatorOf(this)) navigator->popPage(this);
        });
    }));
    column->addStretch(1);

    // Made after every field is in place under this page.
    m_form = std::make_unique<FormState>(this);
    desktop_manners::submitOnEnter(this, create);
    // The page opens ready for typing the name.
    setFocusProxy(m_name->editor());
    // What is typed is asked about before any way out drops it (Escape, back).
    auto* guard = new FormLeaveGuard(this);
    // The guard's saving test is true while the provider is loading.
    guard->setSavingTest([auth] { return auth->isLoading(); });
}

RegisterScreen::~RegisterScreen() = default;

QCoro::Task<> RegisterScreen::_handleRegister() {
    // Invalid fields stop here, so no request is sent.
    if (!m_form->validate()) co_return;
    QPointer<RegisterScreen> self(this);
    // attempt turns a failure of register_ into an error outcome instead of letting it escape the
    // coroutine; name, email and company are trimmed, and the password is sent as typed.
    const Outcome<LoginResult> result = co_await attempt(
        provider<AuthProvider>()->register_(m_name->text().trimmed(), m_email->text().trimmed(),
                                            m_password->text(), m_companyName->text().trimmed()));
    if (!result.ok()) qWarning().noquote() << "❌ [REGISTER_SCREEN] cadastro:" << result.error();
    // Success needs both a value and isSuccess in it; a thrown error or a refused registration
    // ends here, after any warning, and leaves the page open.
    const bool success = result.ok() && result.value().isSuccess;
    if (!self || !success) co_return;
    ui::showAccountCreatedMessage(this);
    // After the message, the page removes itself from the navigator if one encloses it.
    if (Navigator* navigator = ui::navigatorOf(this)) navigator->popPage(this);
}
