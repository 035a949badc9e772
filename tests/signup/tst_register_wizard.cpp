// The sign-up wizard driven as a user would: typed input through the masks,
// the validation of both steps, the bodies it sends and the way to the main
// window.
#include <QPushButton>
#include <QSignalSpy>

#include "hang_wait.h"
#include "screens/auth/register_wizard_screen.h"
#include "signup_fixture.h"

using namespace signup_test;

namespace {

// Endpoint names that the fake backend routes on; the recorded path of a request carries the full
// "/backend/api/" prefix, as the first test checks.
const QString kStep1 = QStringLiteral("register_step1.php");
const QString kStep2 = QStringLiteral("register_step2.php");

using Values = QList<QPair<QString, QString>>;

// A step-1 form that passes every rule: phone and CEP are typed as bare digits so the input masks
// can format them, and the password matches its confirmation.
Values validUserData() {
    return {{"nameField", "Dona Maria"},
            {"emailField", "dona@loja.com"},
            {"phoneField", "11987654321"},
            {"passwordField", "segredo"},
            {"confirmPasswordField", "segredo"},
            {"addressField", "Rua A, 10"},
            {"neighborhoodField", "Centro"},
            {"cityField", "São Paulo"},
            {"stateField", "SP"},
            {"zipCodeField", "01310100"}};
}

// A step-2 form that passes every rule with trade name and CNPJ left empty, which the rules treat
// as optional.
Values validCompanyData() {
    return {{"companyNameField", "Mercadinho Ltda"},
            {"tradeNameField", ""},
            {"cnpjField", ""},
            {"companyEmailField", "loja@loja.com"},
            {"companyPhoneField", "1133334444"},
            {"companyAddressField", "Rua B, 20"},
            {"companyNeighborhoodField", "Centro"},
            {"companyCityField", "São Paulo"},
            {"companyStateField", "SP"},
            {"companyZipCodeField", "01310100"}};
}

// `values` with one field replaced.
Values with(Values values, const QString& name, const QString& text) {
    // Replaces every entry whose key matches; an unknown name leaves the list unchanged rather
    // than adding a field.
    for (auto& [key, value] : values)
        if (key == name) value = text;
    // Returns the edited copy, so the caller's list is untouched.
    return values;
}

// The token is pasted inside a JSON string without escaping, so it must not contain a quote or
// backslash.
FakeReply step1Accepted(const char* token = "sess-1") {
    return FakeReply::json(200,
                           QByteArray("{\"success\":true,\"session_token\":\"") + token + "\"}");
}

// A 201 carrying a user and a login token, which the wizard treats as a finished sign-up.
FakeReply step2Accepted() {
    return FakeReply::json(201, "{\"success\":true,\"data\":{\"user\":" +
                                    SessionFixture::userJson() + ",\"token\":\"login-tok\"}}");
}

// Opens the wizard by route; qFatal stops the whole binary because every later step would
// dereference a null wizard.
RegisterWizardScreen* openWizard(SignupFixture& f) {
    auto* wizard = qobject_cast<RegisterWizardScreen*>(f.open(QStringLiteral("/register_wizard")));
    if (!wizard) qFatal("the wizard did not open");
    return wizard;
}

// Looks the step page up by object name and yields null if it is missing.
QWidget* userStep(QWidget* wizard) {
    return wizard->findChild<QWidget*>("userDataStep");
}
QWidget* companyStep(QWidget* wizard) {
    return wizard->findChild<QWidget*>("companyDataStep");
}

// Fills step 1 and waits for the wizard to move on.
bool reachCompanyStep(RegisterWizardScreen* wizard) {
    fill(userStep(wizard), validUserData());
    press(userStep(wizard), "nextStepButton");
    // Step index 1 is the company step; the bool is handed back so callers can QVERIFY it instead
    // of running on from step 0.
    return hang_wait::until([&] { return wizard->currentStep() == 1; });
}

}  // namespace

class TestRegisterWizard : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the first test slot.
    void initTestCase() { setUpLook(); }

    // Typed values with stray blanks go through the masks and validation, and the test then checks
    // the exact JSON of both requests.
    void bodiesFromTypedInput() {
        SignupFixture f;
        f.session.backend.on("POST", kStep1, step1Accepted());
        f.session.backend.on("POST", kStep2, step2Accepted());
        // A login token left in the API client must not reach either sign-up request.
        ApiService::setAuthToken(QStringLiteral("stale-login"));
        RegisterWizardScreen* wizard = openWizard(f);
        QWidget* step1 = userStep(wizard);
        fill(step1, {{"nameField", "  Dona Maria "},
                     {"emailField", " dona@loja.com "},
                     {"phoneField", "11987654321"},
                     {"passwordField", " s3nha! "},
                     {"confirmPasswordField", " s3nha! "},
                     {"addressField", " Rua A, 10 "},
                     {"neighborhoodField", " Centro "},
                     {"cityField", " São Paulo "},
                     {"stateField", " sp "},
                     {"zipCodeField", "01310100"}});
        // The masks shape what is typed.
        QCOMPARE(field(step1, "phoneField")->text(), QStringLiteral("(11) 98765-4321"));
        // The zip mask shows "01310-100" for the eight typed digits.
        QCOMPARE(field(step1, "zipCodeField")->text(), QStringLiteral("01310-100"));
        press(step1, "nextStepButton");
        // The reply arrives asynchronously, so the step change is polled until it happens or times
        // out.
        QTRY_COMPARE(wizard->currentStep(), 1);

        // Only step 1 has gone out, so the last recorded request is that one.
        const RecordedRequest first = f.session.backend.last();
        QCOMPARE(first.path, QStringLiteral("/backend/api/register_step1.php"));
        // Every text field is trimmed except the password, "sp" is upper-cased, and phone and CEP
        // are sent as digits although they are shown masked.
        QCOMPARE(first.body,
                 QByteArray("{\"name\":\"Dona Maria\",\"email\":\"dona@loja.com\",\"phone\":"
                            "\"11987654321\",\"password\":\" s3nha! \",\"address\":\"Rua A, 10\","
                            "\"neighborhood\":\"Centro\",\"city\":\"São Paulo\",\"state\":\"SP\","
                            "\"zip_code\":\"01310100\"}"));
        QVERIFY(!first.hasHeader("Authorization"));

        // The trade name field is left unfilled on purpose, so its fallback shows in the step-2
        // body.
        QWidget* step2 = companyStep(wizard);
        fill(step2, {{"companyNameField", " Mercadinho Ltda "},
                     {"cnpjField", " 12.345.678/0001-90 "},
                     {"companyEmailField", " loja@loja.com "},
                     {"companyPhoneField", "1133334444"},
                     {"companyAddressField", " Rua B, 20 "},
                     {"companyNeighborhoodField", " Centro "},
                     {"companyCityField", " Santos "},
                     {"companyStateField", "sp"},
                     {"companyZipCodeField", "11010000"}});
        // A ten-digit landline takes the shorter mask, "(11) 3333-4444", yet is sent as
        // "1133334444".
        QCOMPARE(field(step2, "companyPhoneField")->text(), QStringLiteral("(11) 3333-4444"));
        press(step2, "finishButton");
        // Polls until the single step-2 POST is recorded.
        QTRY_COMPARE(f.session.backend.count("POST", kStep2), 1);

        const RecordedRequest second = f.session.backend.last();
        // The trade name falls back to the company name; the CNPJ keeps its punctuation.
        QCOMPARE(second.body,
                 QByteArray("{\"session_token\":\"sess-1\",\"company_name\":\"Mercadinho Ltda\","
                            "\"trade_name\":\"Mercadinho Ltda\",\"cnpj\":\"12.345.678/0001-90\","
                            "\"company_email\":\"loja@loja.com\",\"company_phone\":\"1133334444\","
                            "\"company_address\":\"Rua B, 20\",\"company_neighborhood\":\"Centro\","
                            "\"company_city\":\"Santos\",\"company_state\":\"SP\","
                            "\"company_zip_code\":\"11010000\"}"));
        QVERIFY(!second.hasHeader("Authorization"));
        // The sign-up ends before the fixture goes, so no reply lands on a torn-down page.
        QTRY_COMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("homeStandIn"));
    }

    // One row per rule of step 1; each row changes one field of an otherwise valid form.
    void personalDataRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");  // empty: the field passes
        // The name is ASCII but typed text and messages may carry accents, so those two are read
        // as UTF-8.
        const auto row = [](const char* tag, const char* name, const char* typed,
                            const char* error) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromUtf8(typed)
                               << QString::fromUtf8(error);
        };
        row("name blank", "nameField", "   ", "Digite seu nome completo");
        row("name of one letter", "nameField", " A ", "Nome deve ter pelo menos 2 caracteres");
        // Exactly two characters is the lower bound that passes.
        row("name of two letters", "nameField", "Al", "");
        row("email empty", "emailField", "", "Digite seu email");
        row("email without domain dot", "emailField", "dona@loja", "Digite um email válido");
        row("email without user", "emailField", "@loja.com", "Digite um email válido");
        // The email check accepts extra text after the domain; the row pins that down.
        row("email with text after the domain", "emailField", "a@b.c@d", "");
        row("phone empty", "phoneField", "", "Digite seu telefone");
        // Letters leave no digits, so the field is reported as empty rather than too short.
        row("phone of letters", "phoneField", "abcdefghij", "Digite seu telefone");
        row("phone of 9 digits", "phoneField", "119876543",
            "Digite um telefone válido (10 ou 11 dígitos)");
        row("landline of 10 digits", "phoneField", "1133334444", "");
        row("password empty", "passwordField", "", "Digite sua senha");
        row("password of 5", "passwordField", "abcde", "Senha deve ter pelo menos 6 caracteres");
        // The password is counted untrimmed: two blanks, "abc" and one blank make six.
        row("password of 6 with blanks", "passwordField", "  abc ", "");
        row("confirmation empty", "confirmPasswordField", "", "Confirme sua senha");
        // The confirmation is compared untrimmed with "segredo", so one trailing blank breaks the
        // match.
        row("confirmation with a trailing blank", "confirmPasswordField", "segredo ",
            "Senhas não conferem");
        row("address blank", "addressField", "  ", "Digite seu endereço");
        row("neighbourhood blank", "neighborhoodField", " ", "Digite seu bairro");
        row("city blank", "cityField", "", "Digite sua cidade");
        // A blank UF shows only the short text "UF".
        row("UF blank", "stateField", " ", "UF");
        row("UF of three", "stateField", "SPA", "UF inválida");
        row("UF of one", "stateField", "s", "UF inválida");
        // Only the length of the UF is checked, so two digits pass.
        row("UF of two digits", "stateField", "12", "");
        row("CEP empty", "zipCodeField", "", "Digite seu CEP");
        // Seven digits fall one short of the eight a CEP needs.
        row("CEP of 7 digits", "zipCodeField", "1234567", "CEP deve ter 8 dígitos");
    }
    void personalDataRules() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        SignupFixture f;
        // Step 1 is refused, so a form that passes validation still stays on step 0 and shows the
        // backend error.
        f.session.backend.on("POST", kStep1, FakeReply::json(200, "{\"success\":false}"));
        RegisterWizardScreen* wizard = openWizard(f);
        Values values = with(validUserData(), name, typed);
        // The password's own rule alone: the confirmation follows it.
        if (name == u"passwordField") values = with(values, "confirmPasswordField", typed);
        fill(userStep(wizard), values);
        press(userStep(wizard), "nextStepButton");

        // Read right after the press: validation is synchronous and happens before any request.
        QCOMPARE(errorOf(userStep(wizard), name), error);
        if (error.isEmpty()) {
            // The whole form passed: step 1 went out.
            QTRY_COMPARE(f.session.backend.count("POST", kStep1), 1);
            QTRY_COMPARE(errorBoxText(userStep(wizard)), QStringLiteral("Erro ao salvar dados"));
        } else {
            // One bad field must not flag any other; the confirmation is left out of this check.
            for (const auto& [other, text] : validUserData())
                if (other != name && other != u"confirmPasswordField")
                    QCOMPARE(errorOf(userStep(wizard), other), QString());
            // A failed validation sends nothing at all.
            QCOMPARE(f.session.backend.requests().size(), 0);
        }
        // Step 0 either way: through a validation error or through the refused request.
        QCOMPARE(wizard->currentStep(), 0);
    }

    // Pressing next on a blank step 1 must flag every field at once and send nothing.
    void emptyStepShowsEveryMessage() {
        SignupFixture f;
        RegisterWizardScreen* wizard = openWizard(f);
        press(userStep(wizard), "nextStepButton");
        for (const auto& [name, text] : validUserData())
            QVERIFY2(!errorOf(userStep(wizard), name).isEmpty(), qPrintable(name));
        QCOMPARE(errorOf(userStep(wizard), "stateField"), QStringLiteral("UF"));
        QCOMPARE(f.session.backend.requests().size(), 0);
        // Snapshots of the top of the form and, after scrolling, of its bottom with the errors
        // shown.
        snapshot(f.window.get(), "wizard_step1_errors");
        scrollToEnd(userStep(wizard));
        snapshot(f.window.get(), "wizard_step1_errors_end");
    }

    // The same row shape as step 1, for the company fields.
    void companyDataRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        const auto row = [](const char* tag, const char* name, const char* typed,
                            const char* error) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromUtf8(typed)
                               << QString::fromUtf8(error);
        };
        row("company name blank", "companyNameField", " ", "Digite o nome da empresa");
        row("company name of one", "companyNameField", "M",
            "Nome deve ter pelo menos 2 caracteres");
        row("trade name anything", "tradeNameField", "x", "");
        row("CNPJ empty passes", "cnpjField", "", "");
        // Thirteen digits once the punctuation is ignored, one short of fourteen.
        row("CNPJ of 13 digits", "cnpjField", "12.345.678/0001-9", "CNPJ deve ter 14 dígitos");
        // Dots, slash and dash are not counted, so fourteen digits pass.
        row("CNPJ of 14 digits with punctuation", "cnpjField", "12.345.678/0001-90", "");
        row("company email empty", "companyEmailField", "", "Digite o email da empresa");
        row("company email invalid", "companyEmailField", "loja.com", "Digite um email válido");
        row("company phone empty", "companyPhoneField", "", "Digite o telefone da empresa");
        row("company phone of 9", "companyPhoneField", "113333444",
            "Digite um telefone válido (10 ou 11 dígitos)");
        row("company address blank", "companyAddressField", " ", "Digite o endereço da empresa");
        row("company neighbourhood blank", "companyNeighborhoodField", "",
            "Digite o bairro da empresa");
        row("company city blank", "companyCityField", "", "Digite a cidade");
        row("company UF blank", "companyStateField", "", "UF");
        row("company UF of three", "companyStateField", "RJX", "UF inválida");
        row("company CEP empty", "companyZipCodeField", "", "Digite o CEP");
        row("company CEP of 5", "companyZipCodeField", "12345", "CEP deve ter 8 dígitos");
    }
    // Each row first reaches step 2 with a valid step 1, then changes one company field.
    void companyDataRules() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        SignupFixture f;
        // Step 1 succeeds and step 2 is refused with "Recusado", so a form that passes validation
        // stays on step 1 and shows that message.
        f.session.backend.on("POST", kStep1, step1Accepted());
        f.session.backend.on("POST", kStep2,
                             FakeReply::json(200, "{\"success\":false,\"message\":\"Recusado\"}"));
        RegisterWizardScreen* wizard = openWizard(f);
        // Without step 2 on screen the rest of the row would test the wrong page.
        QVERIFY(reachCompanyStep(wizard));
        QWidget* step2 = companyStep(wizard);
        fill(step2, with(validCompanyData(), name, typed));
        press(step2, "finishButton");
        QCOMPARE(errorOf(step2, name), error);
        if (error.isEmpty()) {
            QTRY_COMPARE(errorBoxText(step2), QStringLiteral("Recusado"));
        } else {
            for (const auto& [other, text] : validCompanyData())
                if (other != name) QCOMPARE(errorOf(step2, other), QString());
        }
        // One step-2 request for a valid form and none for an invalid one.
        QCOMPARE(f.session.backend.count("POST", kStep2), error.isEmpty() ? 1 : 0);
        QCOMPARE(wizard->currentStep(), 1);
    }

    // From the login page to the main window, with a refusal, a way back and
    // a second step 1 on the road.
    void signUpEndsOnTheMainWindowAlone() {
        SignupFixture f;
        // The first step-1 reply is held back 300 ms so the second press lands while the request
        // still runs.
        FakeReply slowStep1 = step1Accepted("sess-1");
        slowStep1.delayMs = 300;
        // The queued replies are used in order: the first step 1 gets "sess-1", the repeat after
        // going back gets "sess-2".
        f.session.backend.on("POST", kStep1, QList<FakeReply>{slowStep1, step1Accepted("sess-2")});
        // The first step 2 is refused with 409 and a message; the retry is accepted.
        f.session.backend.on(
            "POST", kStep2,
            QList<FakeReply>{
                FakeReply::json(409, "{\"success\":false,\"message\":\"CNPJ já cadastrado\"}"),
                step2Accepted()});
        // Each snack bar request carries the text and then a colour, both checked at the end.
        QSignalSpy shown(SnackBarMessenger::of(f.window.get()),
                         &SnackBarMessenger::snackBarRequested);
        RegisterWizardScreen* wizard = openWizard(f);
        // Depth two: the wizard sits on top of the login page.
        QCOMPARE(f.navigator()->depth(), 2);
        snapshot(f.window.get(), "wizard_step1");

        // A second press while step 1 runs sends nothing more.
        QWidget* step1 = userStep(wizard);
        fill(step1, validUserData());
        press(step1, "nextStepButton");
        auto* next = step1->findChild<LoadingButton*>("nextStepButton");
        // The button shows loading while the delayed step 1 is outstanding.
        QVERIFY(next->isLoading());
        press(step1, "nextStepButton");
        QTRY_COMPARE(wizard->currentStep(), 1);
        // The press made during loading added no request.
        QCOMPARE(f.session.backend.count("POST", kStep1), 1);
        QVERIFY(!next->isLoading());

        QWidget* step2 = companyStep(wizard);
        fill(step2, validCompanyData());
        press(step2, "finishButton");
        // The backend's 409 message reaches the error box of step 2.
        QTRY_COMPARE(errorBoxText(step2), QStringLiteral("CNPJ já cadastrado"));
        QCOMPARE(wizard->currentStep(), 1);
        // A refused step 2 keeps what was typed.
        QCOMPARE(field(step2, "companyNameField")->text(), QStringLiteral("Mercadinho Ltda"));
        scrollToEnd(step2);
        snapshot(f.window.get(), "wizard_step2_error");

        // Back to step 1: nothing is cleared, nothing is sent; step 1 again
        // brings a new session token.
        press(step2, "previousStepButton");
        // Going back is immediate and needs no request.
        QCOMPARE(wizard->currentStep(), 0);
        QCOMPARE(field(step1, "nameField")->text(), QStringLiteral("Dona Maria"));
        press(step1, "nextStepButton");
        QTRY_COMPARE(wizard->currentStep(), 1);
        // The second step-1 reply replaced the model's session token.
        QCOMPARE(f.model()->sessionToken(), std::optional<QString>(QStringLiteral("sess-2")));
        QCOMPARE(field(step2, "companyNameField")->text(), QStringLiteral("Mercadinho Ltda"));

        press(step2, "finishButton");
        // Polls until the accepted step 2 has navigated to the home page.
        QTRY_COMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("homeStandIn"));
        // The finishing request carried the new token, not "sess-1".
        QCOMPARE(f.session.backend.last().jsonBody().value("session_token").toString(),
                 QStringLiteral("sess-2"));
        // The main window is the only page: the login page and the wizard are gone.
        QCOMPARE(f.navigator()->depth(), 1);
        QVERIFY(!f.navigator()->canPop());
        QCOMPARE(f.auth()->user()->name, QStringLiteral("Dona Maria"));
        // The login token from the step-2 reply is installed in the API client.
        QCOMPARE(ApiService::authToken(), std::optional<QString>(QStringLiteral("login-tok")));
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().at(0).toString(), QStringLiteral("Conta criada com sucesso!"));
        // The success message is shown with this exact colour.
        QCOMPARE(shown.last().at(1).value<QColor>(), QColor(0x00, 0xE6, 0x76));
    }

    void leftoverStateShowsUntilTheNextRequest() {
        SignupFixture f;
        // The first step 1 succeeds without a token; the second fails with a non-JSON 500.
        f.session.backend.on("POST", kStep1,
                             QList<FakeReply>{FakeReply::json(200, "{\"success\":true}"),
                                              FakeReply::json(500, "oops")});
        // Step 1 accepted without a token: step 2 fails at once and sends nothing.
        RegisterWizardScreen* wizard = openWizard(f);
        QVERIFY(reachCompanyStep(wizard));
        fill(companyStep(wizard), validCompanyData());
        // With no session token, step 2 fails locally and synchronously, so the error box is read
        // without polling.
        press(companyStep(wizard), "finishButton");
        QCOMPARE(errorBoxText(companyStep(wizard)),
                 QStringLiteral("Sessão inválida. Reinicie o cadastro."));
        QCOMPARE(f.session.backend.count("POST", kStep2), 0);

        // "Fazer login" asks before dropping what was typed, then returns to
        // the login page; the error stays with the model and greets the next
        // visit until a request begins.
        press(companyStep(wizard), "previousStepButton");
        press(userStep(wizard), "loginLinkButton");
        // Keeps the last visible button labelled "Descartar"; the lambda reports whether one was
        // found.
        QPushButton* discard = nullptr;
        const auto findDiscard = [&] {
            for (QPushButton* b : f.window->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == QStringLiteral("Descartar")) discard = b;
            return discard != nullptr;
        };
        // The confirmation dialog may appear after the press, so the search is polled.
        QTRY_VERIFY(findDiscard());
        QTest::mouseClick(discard, Qt::LeftButton);
        // Depth one means the wizard was popped, leaving the login page.
        QTRY_COMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("loginStandIn"));
        // A new wizard starts on step 0 with empty fields, yet the old error is still shown
        // because the model outlives the page.
        RegisterWizardScreen* again = openWizard(f);
        QCOMPARE(again->currentStep(), 0);
        QCOMPARE(field(userStep(again), "nameField")->text(), QString());
        QCOMPARE(errorBoxText(userStep(again)),
                 QStringLiteral("Sessão inválida. Reinicie o cadastro."));
        fill(userStep(again), validUserData());
        press(userStep(again), "nextStepButton");
        QCOMPARE(errorBoxText(userStep(again)), QString());  // cleared as the request begins
        // The 500 without JSON is then reported by its status code.
        QTRY_COMPARE(errorBoxText(userStep(again)), QStringLiteral("Erro no servidor: 500"));
    }

    // Pictures of step 2 at the window's default size and at its minimum size.
    void pictures() {
        SignupFixture f;
        f.session.backend.on("POST", kStep1, step1Accepted());
        RegisterWizardScreen* wizard = openWizard(f);
        QVERIFY(reachCompanyStep(wizard));
        snapshot(f.window.get(), "wizard_step2");
        f.window->resize(AppWindow::kMinWidth, AppWindow::kMinHeight);
        snapshot(f.window.get(), "wizard_step2_min");
    }
};

// QTEST_MAIN builds an application object for widgets and runs each private slot as a test.
QTEST_MAIN(TestRegisterWizard)
#include "tst_register_wizard.moc"
