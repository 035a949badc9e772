/*
 * Builds the first sign-up step, which gathers the owner's personal data and address and hands
 * them to the shared RegistrationProvider. The constructor stacks the personal fields, an address
 * heading, the address, a city row and the CEP, then an error box and a loading button bound to
 * the provider. Clicking the button runs _handleNextStep, which validates, saves the values packed
 * by _data and, when the provider accepts them, pushes RegisterStep2Screen. The login link goes
 * through requestLeave before returning to the first page.
 */
#include "screens/auth/register_step1_screen.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "models/register_rules.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "screens/auth/register_step2_screen.h"
#include "screens/auth/register_widgets.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/form_state.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/navigator.h"

namespace ui = register_ui;
namespace rules = register_rules;
using Keyboard = CustomTextField::KeyboardType;

RegisterStep1Screen::RegisterStep1Screen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("registerStep1Screen"));
    QVBoxLayout* column =
        ui::pageFrame(this, 100, QStringLiteral("Seus dados pessoais"),
                      QStringLiteral("Vamos começar com suas informações básicas"), 1);

    m_name = ui::field({"nameField", QStringLiteral("Nome completo"),
                        QStringLiteral("person_outline"), Keyboard::Name, &rules::ownerName});
    m_email = ui::field({"emailField", QStringLiteral("Email"), QStringLiteral("mail_outline"),
                         Keyboard::EmailAddress, &rules::ownerEmail});
    m_phone = ui::field({"phoneField", QStringLiteral("Telefone"), QStringLiteral("phone"),
                         Keyboard::Phone, &rules::pagePhone});
    m_password = ui::passwordField();
    m_confirmation = ui::confirmationField(m_password);
    m_address = ui::field({"addressField",
                           QStringLiteral("Endereço completo"),
                           QStringLiteral("home"),
                           Keyboard::StreetAddress,
                           &rules::ownerAddress,
                           {},
                           2});
    m_city = ui::field({"cityField", QStringLiteral("Cidade"), QStringLiteral("location_city"),
                        Keyboard::Text, &rules::ownerCity});
    m_state = ui::field(
        {"stateField", QStringLiteral("UF"), QStringLiteral("map"), Keyboard::Text, &rules::uf});
    m_zipCode =
        ui::field({"zipCodeField", QStringLiteral("CEP"), QStringLiteral("markunread_mailbox"),
                   Keyboard::Number, &rules::pageCep});

    for (CustomTextField* field : {m_name, m_email, m_phone, m_password, m_confirmation})
        column->addWidget(field);
    column->addWidget(ui::heading(QStringLiteral("Endereço")));
    column->addWidget(m_address);
    // City and state share one row, built by cityRow.
    column->addWidget(ui::cityRow(m_city, m_state));
    column->addWidget(m_zipCode);

    auto* model = provider<RegistrationProvider>();
    // Here the error box and the button's loading state follow RegistrationProvider, not
    // AuthProvider.
    column->addWidget(new RegisterErrorBox(model, [model] { return model->error(); }));
    auto* next = new LoadingButton(QStringLiteral("Próxima Etapa"));
    connect(next, &QAbstractButton::clicked, this, [this] { auto task = _handleNextStep(); });
    next->setObjectName(QStringLiteral("nextStepButton"));
    ui::bindLoading(next, model, [model] { return model->isLoading(); });
    column->addWidget(next);
    // The login link asks through requestLeave, then pops back to the first page.
    column->addWidget(
        ui::loginRow([this] { requestLeave(this, [this] { ui::popToFirst(this); }); }));
    column->addStretch(1);

    // Made after every field is in place under this page.
    m_form = std::make_unique<FormState>(this);
    desktop_manners::submitOnEnter(this, next);
    // The page opens ready for typing the name.
    setFocusProxy(m_name->editor());
    // What is typed is asked about before any way out drops it (Escape, back).
    auto* guard = new FormLeaveGuard(this);
    guard->setSavingTest([model] { return model->isLoading(); });
}

RegisterStep1Screen::~RegisterStep1Screen() = default;

// Packs the form under fixed keys; every value is trimmed except the password, and the state is
// also upper-cased, so " sp " becomes "SP".
OrderedJson RegisterStep1Screen::_data() const {
    OrderedJson data = OrderedJson::object();
    data.insert(QStringLiteral("name"), m_name->text().trimmed());
    data.insert(QStringLiteral("email"), m_email->text().trimmed());
    data.insert(QStringLiteral("phone"), m_phone->text().trimmed());
    data.insert(QStringLiteral("password"), m_password->text());
    data.insert(QStringLiteral("address"), m_address->text().trimmed());
    data.insert(QStringLiteral("city"), m_city->text().trimmed());
    data.insert(QStringLiteral("state"), m_state->text().trimmed().toUpper());
    data.insert(QStringLiteral("zip_code"), m_zipCode->text().trimmed());
    return data;
}

QCoro::Task<> RegisterStep1Screen::_handleNextStep() {
    // Nothing is saved when a field fails validation.
    if (!m_form->validate()) co_return;
    QPointer<RegisterStep1Screen> self(this);
    const Outcome<bool> acceptedOutcome =
        co_await attempt(provider<RegistrationProvider>()->saveStep1Data(_data()));
    if (!acceptedOutcome.ok())
        qWarning().noquote() << "❌ [REGISTER_STEP1] etapa 1:" << acceptedOutcome.error();
    // Moving on needs a value that is also true; a failure or a refusal leaves the user on this
    // step.
    const bool accepted = acceptedOutcome.ok() && acceptedOutcome.value();
    // A page deleted during the await goes no further.
    if (!self || !accepted) co_return;
    if (Navigator* navigator = ui::navigatorOf(this)) {
        // The push's returned value is kept in a local and not awaited.
        auto shown = navigator->push(new RegisterStep2Screen());
    }
}
