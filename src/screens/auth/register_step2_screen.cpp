/*
 * Builds the company page of the stepped sign-up and sends it. The constructor lays out the shared
 * page frame, nine fields, an error box and the finish button. The box and the button are bound to
 * the RegistrationProvider, so they follow its error and loading state. On finish,
 * _handleFinishRegistration validates through m_form, turns the fields into JSON with _data and
 * awaits completeRegistration. On success it shows the account-created message and moves to the
 * home route. Both back buttons only pop this page off its navigator, so the first page beneath
 * stays as it was.
 */
#include "screens/auth/register_step2_screen.h"
#include "widgets/theme/app_theme.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/register_rules.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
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

RegisterStep2Screen::RegisterStep2Screen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("registerStep2Screen"));
    // The logo is 100 px and the progress step is 2, so both progress bars are drawn filled. The
    // returned column receives every widget below, in top-to-bottom order.
    QVBoxLayout* column =
        ui::pageFrame(this, 100, QStringLiteral("Dados da sua empresa"),
                      QStringLiteral("Agora vamos configurar sua empresa no sistema"), 2);

    auto* back = ui::textButton(QStringLiteral("Voltar"), 14, QFont::Medium, AppTheme::primary,
                                QStringLiteral("arrow_back"), 18);
    back->setObjectName(QStringLiteral("backButton"));
    // This does the same as the lower "previous step" button. Neither clears this page's fields
    // before the page closes.
    connect(back, &QPushButton::clicked, this, [this] { _goBackToStep1(); });
    column->addWidget(back, 0, Qt::AlignLeft);

    m_companyName = ui::field({"companyNameField", QStringLiteral("Nome da empresa (Razão Social)"),
                               QStringLiteral("business"), Keyboard::Text, &rules::companyName});
    // No validator is passed, so an empty trade name always passes; _data then fills it from the
    // company name.
    m_tradeName = ui::field({"tradeNameField", QStringLiteral("Nome fantasia (opcional)"),
                             QStringLiteral("storefront"), Keyboard::Text});
    m_cnpj = ui::field({"cnpjField", QStringLiteral("CNPJ (opcional)"),
                        QStringLiteral("assignment"), Keyboard::Number, &rules::cnpj});
    m_companyEmail =
        ui::field({"companyEmailField", QStringLiteral("Email da empresa"),
                   QStringLiteral("mail_outline"), Keyboard::EmailAddress, &rules::companyEmail});
    m_companyPhone =
        ui::field({"companyPhoneField", QStringLiteral("Telefone da empresa"),
                   QStringLiteral("phone"), Keyboard::Phone, &rules::pageCompanyPhone});
    // The {} leaves the hint empty so that the 2 lands on maxLines, which gives the address two
    // lines.
    m_address = ui::field({"companyAddressField",
                           QStringLiteral("Endereço completo"),
                           QStringLiteral("home_work"),
                           Keyboard::StreetAddress,
                           &rules::companyAddress,
                           {},
                           2});
    m_city = ui::field({"companyCityField", QStringLiteral("Cidade"),
                        QStringLiteral("location_city"), Keyboard::Text, &rules::companyCity});
    m_state = ui::field({"companyStateField", QStringLiteral("UF"), QStringLiteral("map"),
                         Keyboard::Text, &rules::uf});
    m_zipCode =
        ui::field({"companyZipCodeField", QStringLiteral("CEP"),
                   QStringLiteral("markunread_mailbox"), Keyboard::Number, &rules::pageCompanyCep});

    // The five company fields come first. The address group follows under its own heading, with
    // city and UF sharing one row, two parts to one.
    for (CustomTextField* field :
         {m_companyName, m_tradeName, m_cnpj, m_companyEmail, m_companyPhone})
        column->addWidget(field);
    column->addWidget(ui::heading(QStringLiteral("Endereço da Empresa")));
    column->addWidget(m_address);
    column->addWidget(ui::cityRow(m_city, m_state));
    column->addWidget(m_zipCode);

    auto* model = provider<RegistrationProvider>();
    // The box reads model->error() again on each change of the model. When there is no error it
    // hides and takes no space.
    column->addWidget(new RegisterErrorBox(model, [model] { return model->error(); }));
    auto* finish = new LoadingButton(QStringLiteral("Finalizar Cadastro"));
    // The click only starts the coroutine; every result is handled inside
    // _handleFinishRegistration.
    connect(finish, &QAbstractButton::clicked, this,
            [this] { auto task = _handleFinishRegistration(); });
    finish->setObjectName(QStringLiteral("finishButton"));
    // The loading state is applied once now and again on every model change, so the button shows
    // loading while the model reports it.
    ui::bindLoading(finish, model, [model] { return model->isLoading(); });
    column->addWidget(finish);
    auto* previous = ui::textButton(QStringLiteral("← Voltar para etapa anterior"), 14,
                                    QFont::Normal, AppTheme::primary);
    previous->setObjectName(QStringLiteral("previousStepButton"));
    connect(previous, &QPushButton::clicked, this, [this] { _goBackToStep1(); });
    column->addWidget(previous, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_form = std::make_unique<FormState>(this);
    // Enter on the page is tied to the finish button, so it runs the same validation and request
    // as a click.
    desktop_manners::submitOnEnter(this, finish);
    // The page opens ready for typing the company's name.
    setFocusProxy(m_companyName->editor());
    // What is typed is asked about before Escape drops it; its own buttons
    // back to the first step close it as they always did.
    auto* guard = new FormLeaveGuard(this);
    // The guard's saving test reads the model's loading flag at the moment the guard asks, so it
    // sees a request that is still running.
    guard->setSavingTest([model] { return model->isLoading(); });
}

RegisterStep2Screen::~RegisterStep2Screen() = default;

OrderedJson RegisterStep2Screen::_data() const {
    const QString companyName = m_companyName->text().trimmed();
    const QString tradeName = m_tradeName->text().trimmed();
    OrderedJson data = OrderedJson::object();
    data.insert(QStringLiteral("company_name"), companyName);
    // A blank trade name falls back to the company name. For example, a company name of "Alfa"
    // with an empty trade name sends "Alfa" under both keys.
    data.insert(QStringLiteral("trade_name"), tradeName.isEmpty() ? companyName : tradeName);
    data.insert(QStringLiteral("cnpj"), m_cnpj->text().trimmed());
    data.insert(QStringLiteral("company_email"), m_companyEmail->text().trimmed());
    data.insert(QStringLiteral("company_phone"), m_companyPhone->text().trimmed());
    data.insert(QStringLiteral("company_address"), m_address->text().trimmed());
    data.insert(QStringLiteral("company_city"), m_city->text().trimmed());
    // The UF is trimmed and upper-cased, so " sp " is sent as "SP". Every other value, phone and
    // CEP included, is only trimmed.
    data.insert(QStringLiteral("company_state"), m_state->text().trimmed().toUpper());
    data.insert(QStringLiteral("company_zip_code"), m_zipCode->text().trimmed());
    return data;
}

void RegisterStep2Screen::_goBackToStep1() {
    // navigatorOf falls back to the application's navigator. If there is none at all, the click
    // does nothing.
    if (Navigator* navigator = ui::navigatorOf(this)) navigator->popPage(this);
}

QCoro::Task<> RegisterStep2Screen::_handleFinishRegistration() {
    // Invalid fields stop the handler here, before any request or log line.
    if (!m_form->validate()) co_return;
    // The page may be destroyed while the request is awaited. This weak pointer turns null in that
    // case, and the check after the await then stops any further use of this.
    QPointer<RegisterStep2Screen> self(this);
    // attempt turns the awaited request into an Outcome that holds either a value or an error.
    const Outcome<bool> doneOutcome = co_await attempt(
        provider<RegistrationProvider>()->completeRegistration(_data(), provider<AuthProvider>()));
    // Only a failed request is logged; a request that completes with false is not.
    if (!doneOutcome.ok())
        qWarning().noquote() << "❌ [REGISTER_STEP2] etapa 2:" << doneOutcome.error();
    // Success needs a completed request and a true result. An error or a false result ends the
    // handler and leaves the page as it is, with any message the model holds shown in the error
    // box.
    const bool done = doneOutcome.ok() && doneOutcome.value();
    if (!self || !done) co_return;
    // The message is raised from this page as its context before navigation starts. Without a
    // messenger around the page, nothing is shown.
    ui::showAccountCreatedMessage(this);
    if (Navigator* navigator = ui::navigatorOf(this))
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
}
