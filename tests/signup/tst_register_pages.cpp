// The single-page sign-up screens on their routes: "/register" (one request
// through the signed-in state) and "/register_step1" with its company page.
#include <QSignalSpy>

#include "hang_wait.h"
#include "screens/auth/register_screen.h"
#include "screens/auth/register_step1_screen.h"
#include "screens/auth/register_step2_screen.h"
#include "signup_fixture.h"

using namespace signup_test;

namespace {

// Endpoints whose POST requests are stubbed and counted: register.php serves the single account
// page, and the two step files serve the personal and company pages.
const QString kStep1 = QStringLiteral("register_step1.php");
const QString kStep2 = QStringLiteral("register_step2.php");
const QString kRegister = QStringLiteral("register.php");

using Values = QList<QPair<QString, QString>>;

// Returns a copy of values with the text for name replaced; a name not in the list leaves it
// unchanged, and the field order is kept.
Values with(Values values, const QString& name, const QString& text) {
    for (auto& [key, value] : values)
        if (key == name) value = text;
    return values;
}

// Values that pass every rule of the account page; each rule row changes one field of them.
Values validAccount() {
    return {{"nameField", "Dona Maria"},
            {"emailField", "dona@loja.com"},
            {"companyNameField", "Mercadinho"},
            {"passwordField", "segredo"},
            {"confirmPasswordField", "segredo"}};
}

// The same for the personal page, with phone and CEP typed with their mask characters.
Values validPersonal() {
    return {{"nameField", "Dona Maria"},         {"emailField", "dona@loja.com"},
            {"phoneField", "(11) 98765-4321"},   {"passwordField", "segredo"},
            {"confirmPasswordField", "segredo"}, {"addressField", "Rua A, 10"},
            {"cityField", "São Paulo"},          {"stateField", "SP"},
            {"zipCodeField", "01310-100"}};
}

// Company page values; trade name and CNPJ are left empty, and the rule rows expect both to pass
// that way.
Values validCompany() {
    return {{"companyNameField", "Mercadinho Ltda"},
            {"tradeNameField", ""},
            {"cnpjField", ""},
            {"companyEmailField", "loja@loja.com"},
            {"companyPhoneField", "(11) 3333-4444"},
            {"companyAddressField", "Rua B, 20"},
            {"companyCityField", "Santos"},
            {"companyStateField", "SP"},
            {"companyZipCodeField", "11010-000"}};
}

// Step-one success; the session_token it carries is what the company page later sends back.
FakeReply accepted(const char* token = "sess-1") {
    return FakeReply::json(200,
                           QByteArray("{\"success\":true,\"session_token\":\"") + token + "\"}");
}

// A sign-up answer carrying a user and a login token, which leaves the app-wide auth model with
// that user.
FakeReply signedIn() {
    return FakeReply::json(200, "{\"success\":true,\"data\":{\"user\":" +
                                    SessionFixture::userJson() + ",\"token\":\"login-tok\"}}");
}

// Runs one rule row on a page: everything valid but `name`, then the main
// button. A valid form must send exactly one request to `path`.
void checkRule(SignupFixture& f, QWidget* page, Values values, const QString& button,
               const QString& name, const QString& error, const QString& path) {
    // Fields are typed in list order, so confirmPasswordField comes after passwordField.
    fill(page, values);
    press(page, button);
    // An empty error means the row expects the field to pass.
    QCOMPARE(errorOf(page, name), error);
    if (error.isEmpty()) {
        QTRY_COMPARE(f.session.backend.count("POST", path), 1);
        // The sign-up answer is handled by the app-wide model; let it end
        // before the fixture takes that model away under it.
        QTRY_VERIFY(!f.auth()->isLoading() && !f.model()->isLoading());
    } else {
        // The confirmation is skipped because a row that changes only the password also leaves a
        // mismatch message under it.
        for (const auto& [other, text] : values)
            if (other != name && other != u"confirmPasswordField")
                QCOMPARE(errorOf(page, other), QString());
        // An invalid form must not reach the server.
        QCOMPARE(f.session.backend.count("POST", path), 0);
    }
}

void addRuleColumns() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
}

// Names are ASCII, while the typed text and messages are read as UTF-8 because they carry accents.
void row(const char* tag, const char* name, const char* typed, const char* error) {
    QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromUtf8(typed)
                       << QString::fromUtf8(error);
}

}  // namespace

class TestRegisterPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // Names and company names are counted after trimming (" M " is one character, "MC" passes),
    // while the confirmation is compared untrimmed, so one trailing blank is a mismatch.
    void accountPageRules_data() {
        addRuleColumns();
        row("name blank", "nameField", " ", "Digite seu nome completo");
        row("name of one", "nameField", "A", "Nome deve ter pelo menos 2 caracteres");
        row("email invalid", "emailField", "dona", "Digite um email válido");
        row("company blank", "companyNameField", "  ", "Digite o nome da sua empresa");
        row("company of one", "companyNameField", " M ",
            "Nome da empresa deve ter pelo menos 2 caracteres");
        row("company of two", "companyNameField", "MC", "");
        row("password of 5", "passwordField", "abcde", "Senha deve ter pelo menos 6 caracteres");
        row("confirmation differs by a blank", "confirmPasswordField", "segredo ",
            "Senhas não conferem");
        row("confirmation empty", "confirmPasswordField", "", "Confirme sua senha");
    }
    void accountPageRules() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        SignupFixture f;
        // An unsuccessful answer keeps the page open, so the valid row ends with one request and
        // nothing else.
        f.session.backend.on("POST", kRegister, FakeReply::json(200, "{\"success\":false}"));
        QWidget* page = f.open(QStringLiteral("/register"));
        QVERIFY(qobject_cast<RegisterScreen*>(page));
        checkRule(f, page, with(validAccount(), name, typed), "createAccountButton", name, error,
                  kRegister);
    }

    void accountPageSignsInAndCloses() {
        SignupFixture f;
        f.session.backend.on(
            "POST", kRegister,
            QList<FakeReply>{
                FakeReply::json(200, "{\"success\":false,\"message\":\"Email em uso\"}"),
                signedIn()});
        QSignalSpy shown(SnackBarMessenger::of(f.window.get()),
                         &SnackBarMessenger::snackBarRequested);
        QWidget* page = f.open(QStringLiteral("/register"));
        snapshot(f.window.get(), "register_page");
        // The password and its confirmation carry the same leading blank, so they match; the name
        // is padded to show that it gets trimmed.
        fill(page, with(validAccount(), "passwordField", " segredo"));
        type(page, "confirmPasswordField", " segredo");
        type(page, "nameField", "  Dona Maria ");
        press(page, "createAccountButton");
        QTRY_COMPARE(errorBoxText(page), QStringLiteral("Email em uso"));
        QCOMPARE(f.navigator()->currentPage(), page);
        // The body holds the trimmed name but the password as typed, leading blank included.
        QCOMPARE(f.session.backend.last().body,
                 QByteArray("{\"name\":\"Dona Maria\",\"email\":\"dona@loja.com\",\"password\":\" "
                            "segredo\",\"company_name\":\"Mercadinho\"}"));

        press(page, "createAccountButton");
        QTRY_COMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("loginStandIn"));
        QCOMPARE(f.auth()->user()->name, QStringLiteral("Dona Maria"));
        QCOMPARE(shown.last().at(0).toString(), QStringLiteral("Conta criada com sucesso!"));
    }

    // Phone length counts characters, not digits: ten letters pass, while "(11) 9999", at nine
    // characters, fails. The CEP must hold 8 digits, with a dash allowed among them.
    void personalPageRules_data() {
        addRuleColumns();
        row("name blank", "nameField", "", "Digite seu nome completo");
        row("email empty", "emailField", "", "Digite seu email");
        row("phone empty", "phoneField", " ", "Digite seu telefone");
        // Characters count, not digits.
        row("phone of ten letters", "phoneField", "abcdefghij", "");
        row("phone of nine characters", "phoneField", "(11) 9999", "Digite um telefone válido");
        row("password empty", "passwordField", "", "Digite sua senha");
        row("address blank", "addressField", " ", "Digite seu endereço");
        row("city blank", "cityField", "", "Digite sua cidade");
        row("UF blank", "stateField", "", "UF");
        row("UF of three", "stateField", "SPA", "UF inválida");
        row("CEP empty", "zipCodeField", "", "Digite seu CEP");
        row("CEP of seven", "zipCodeField", "1234567", "CEP deve ter 8 dígitos");
        row("CEP with its dash", "zipCodeField", "12345-678", "");
    }
    void personalPageRules() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        SignupFixture f;
        f.session.backend.on("POST", kStep1, FakeReply::json(200, "{\"success\":false}"));
        QWidget* page = f.open(QStringLiteral("/register_step1"));
        QVERIFY(qobject_cast<RegisterStep1Screen*>(page));
        Values values = with(validPersonal(), name, typed);
        // The confirmation follows the password so that only the password rule is tested.
        if (name == u"passwordField") values = with(values, "confirmPasswordField", typed);
        checkRule(f, page, values, "nextStepButton", name, error, kStep1);
    }

    void companyPageRules_data() {
        addRuleColumns();
        row("company name blank", "companyNameField", "", "Digite o nome da empresa");
        row("CNPJ of 13 digits", "cnpjField", "1234567800019", "CNPJ deve ter 14 dígitos");
        row("CNPJ empty", "cnpjField", "", "");
        row("company email invalid", "companyEmailField", "a@b", "Digite um email válido");
        row("company phone empty", "companyPhoneField", "", "Digite o telefone da empresa");
        row("company phone of nine", "companyPhoneField", "113333444", "Digite um telefone válido");
        row("company address blank", "companyAddressField", "", "Digite o endereço da empresa");
        row("company city blank", "companyCityField", " ", "Digite a cidade");
        row("company UF of one", "companyStateField", "S", "UF inválida");
        row("company CEP empty", "companyZipCodeField", "", "Digite o CEP");
        row("company CEP of seven", "companyZipCodeField", "1101000", "CEP deve ter 8 dígitos");
    }
    void companyPageRules() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, error);
        SignupFixture f;
        f.session.backend.on("POST", kStep1, accepted());
        f.session.backend.on("POST", kStep2, FakeReply::json(200, "{\"success\":false}"));
        // The company page opens only after an accepted personal page, so each row first fills
        // that page and presses next.
        QWidget* personal = f.open(QStringLiteral("/register_step1"));
        fill(personal, validPersonal());
        press(personal, "nextStepButton");
        QTRY_VERIFY(qobject_cast<RegisterStep2Screen*>(f.navigator()->currentPage()));
        checkRule(f, f.navigator()->currentPage(), with(validCompany(), name, typed),
                  "finishButton", name, error, kStep2);
    }

    // Personal page, company page, back, again, and on to the main window.
    void twoPagesEndOnTheMainWindowAlone() {
        SignupFixture f;
        f.session.backend.on("POST", kStep1,
                             QList<FakeReply>{accepted("sess-1"), accepted("sess-2")});
        f.session.backend.on("POST", kStep2, signedIn());
        QWidget* personal = f.open(QStringLiteral("/register_step1"));
        snapshot(f.window.get(), "register_step1_page");
        // The UF is typed in lower case and the phone with blanks around it; the body below shows
        // both normalised.
        fill(personal, with(validPersonal(), "stateField", "sp"));
        type(personal, "phoneField", " (11) 98765-4321 ");
        press(personal, "nextStepButton");
        QTRY_VERIFY(qobject_cast<RegisterStep2Screen*>(f.navigator()->currentPage()));
        // As typed (trimmed), no neighbourhood, no masks.
        QCOMPARE(
            f.session.backend.last().body,
            QByteArray("{\"name\":\"Dona Maria\",\"email\":\"dona@loja.com\",\"phone\":"
                       "\"(11) 98765-4321\",\"password\":\"segredo\",\"address\":\"Rua A, 10\","
                       "\"city\":\"São Paulo\",\"state\":\"SP\",\"zip_code\":\"01310-100\"}"));
        // Root, personal page and company page.
        QCOMPARE(f.navigator()->depth(), 3);

        // "Voltar" closes the company page; the personal page kept its text.
        QWidget* company = f.navigator()->currentPage();
        // Text typed here is thrown away with this company page; the next company page starts
        // empty.
        type(company, "companyNameField", "Descartado");
        press(company, "backButton");
        QCOMPARE(f.navigator()->currentPage(), personal);
        QCOMPARE(field(personal, "nameField")->text(), QStringLiteral("Dona Maria"));
        // Pressing next again sends a second step-one request, whose sess-2 token replaces the
        // first one.
        press(personal, "nextStepButton");
        QTRY_VERIFY(qobject_cast<RegisterStep2Screen*>(f.navigator()->currentPage()));
        company = f.navigator()->currentPage();
        QCOMPARE(field(company, "companyNameField")->text(), QString());
        QCOMPARE(f.model()->sessionToken(), std::optional<QString>(QStringLiteral("sess-2")));
        snapshot(f.window.get(), "register_step2_page");

        // With the trade name left empty, the body sends the company name in its place; the masked
        // CNPJ goes as typed.
        fill(company, with(validCompany(), "cnpjField", "12.345.678/0001-90"));
        press(company, "finishButton");
        QTRY_COMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("homeStandIn"));
        QCOMPARE(
            f.session.backend.last().body,
            QByteArray("{\"session_token\":\"sess-2\",\"company_name\":\"Mercadinho Ltda\","
                       "\"trade_name\":\"Mercadinho Ltda\",\"cnpj\":\"12.345.678/0001-90\","
                       "\"company_email\":\"loja@loja.com\",\"company_phone\":\"(11) 3333-4444\","
                       "\"company_address\":\"Rua B, 20\",\"company_city\":\"Santos\","
                       "\"company_state\":\"SP\",\"company_zip_code\":\"11010-000\"}"));
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.auth()->user()->name, QStringLiteral("Dona Maria"));
    }

    void personalPageLoginLinkReturnsToTheFirstPage() {
        SignupFixture f;
        QWidget* personal = f.open(QStringLiteral("/register_step1"));
        press(personal, "loginLinkButton");
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("loginStandIn"));
    }
};

QTEST_MAIN(TestRegisterPages)
#include "tst_register_pages.moc"
