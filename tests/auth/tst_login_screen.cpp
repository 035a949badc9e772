/*
 * Drives the login page through a screen fixture that fakes the backend, the page navigator and
 * the URL opener, then checks what a user would see and what was sent. Small helpers find the
 * page's widgets by object name, type into its fields with real key events, press its button and
 * read the JSON body of the last recorded request. Each test builds a fresh fixture and registers
 * canned replies for the login endpoint before it shows a new LoginScreen. It then acts by
 * keyboard or mouse and waits with QTRY macros, because the login runs asynchronously. Data-driven
 * tests pair an x_data slot with the slot x, one table row per case.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "../home/screen_fixture.h"
#include "hang_wait.h"
#include "screens/auth/company_selection_screen.h"
#include "screens/auth/login_screen.h"
#include "services/app_config.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/overlay_host.h"

using namespace screen_test;

namespace {

// Finds a CustomTextField child by object name. findChild gives null when no child has that name,
// so every caller that dereferences the result depends on the page naming its fields exactly this
// way.
CustomTextField* field(QWidget* page, const char* name) {
    return page->findChild<CustomTextField*>(QString::fromLatin1(name));
}

// Reads the field's optional error text and turns "no error" into an empty string, so table rows
// can use "" for a field that passed validation.
QString errorOf(QWidget* page, const char* name) {
    return field(page, name)->errorText().value_or(QString());
}

// Types with key events into the inner line edits, so the page receives the same edit signals a
// user's typing produces. An empty string types nothing and leaves the field empty.
void fill(QWidget* page, const QString& email, const QString& password) {
    QTest::keyClicks(field(page, "emailField")->lineEdit(), email);
    QTest::keyClicks(field(page, "passwordField")->lineEdit(), password);
}

// Clicks the login button as a user would, through a mouse event, so a disabled or loading button
// reacts exactly as it does on screen.
void pressEntrar(QWidget* page) {
    QTest::mouseClick(page->findChild<LoadingButton*>(QStringLiteral("loginButton")),
                      Qt::LeftButton);
}

// What the page's error box shows, or nothing when it is hidden.
QString errorBox(QWidget* page) {
    QWidget* box = page->findChild<QWidget*>(QStringLiteral("loginErrorBox"));
    // isVisibleTo(page) asks whether the box would show along with the page, so the answer does
    // not depend on whether the top-level window is mapped yet.
    if (!box->isVisibleTo(page)) return {};
    return page->findChild<QLabel*>(QStringLiteral("loginErrorText"))->text();
}

// Takes the most recent request the fake backend recorded, parses its JSON body and returns one
// member as a string. A missing key comes back as an empty string.
QString lastLoginField(const ScreenFixture& f, const char* key) {
    return f.session.backend.last().jsonBody().value(QLatin1String(key)).toString();
}

// A reply that asks the user to pick a company. It lists two companies out of id order, and the
// outcome test only counts the cards built from them.
const QByteArray kCompanyChoice =
    "{\"success\":true,\"data\":{\"requires_company_selection\":true,\"user_type\":\"owner\","
    "\"companies\":[{\"id\":2,\"name\":\"Loja B\"},{\"id\":1,\"name\":\"Loja A\"}]}}";

}  // namespace

// QTest runs each private slot as a test in declaration order. A slot named x_data supplies the
// rows for the slot x, which reads them with QFETCH.
class TestLoginScreen : public QObject {
    Q_OBJECT
private slots:
    // Applies the shared look once before any test runs, so fonts and palettes match the
    // application's.
    void initTestCase() { setUpLook(); }

    // Each row gives the typed e-mail and password and the error each field should then show, with
    // "" meaning no error. Three spaces count as a non-empty but invalid address rather than an
    // empty one. "a@b" passes, so the tested e-mail rule needs no more than an at sign. The
    // password is not trimmed: five spaces fail only for length, and six characters pass.
    void validation_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "Digite seu email"
                                    << "Digite sua senha";
        QTest::newRow("no at sign") << "dona.loja.com"
                                    << "segredo"
                                    << "Digite um email válido"
                                    << "";
        QTest::newRow("only spaces") << "   "
                                     << "segredo"
                                     << "Digite um email válido"
                                     << "";
        QTest::newRow("five characters") << "a@b"
                                         << "12345"
                                         << ""
                                         << "Senha deve ter pelo menos 6 caracteres";
        QTest::newRow("five spaces are not trimmed") << "a@b"
                                                     << "     "
                                                     << ""
                                                     << "Senha deve ter pelo menos 6 caracteres";
        QTest::newRow("six characters pass") << "a@b"
                                             << "123456"
                                             << ""
                                             << "";
    }
    void validation() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        // The canned reply refuses the login, so even a valid row ends back on the login page once
        // loading is over.
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"),
                             FakeReply::json(200, "{\"success\":false}"));
        auto* page = new LoginScreen;
        f.show(page);
        fill(page, email, password);
        pressEntrar(page);
        QCOMPARE(errorOf(page, "emailField"), emailError);
        QCOMPARE(errorOf(page, "passwordField"), passwordError);
        const bool valid = emailError.isEmpty() && passwordError.isEmpty();
        // A valid form starts the login at once; an invalid one sends nothing.
        QCOMPARE(f.auth()->isLoading(), valid);
        // A valid form sends its request asynchronously, so the test waits until exactly one POST
        // to the login endpoint has been recorded.
        if (valid)
            QTRY_COMPARE(f.session.backend.count("POST", QStringLiteral("simple_auth.php")), 1);
        // Waiting for loading to end in every row keeps a request from still being in flight when
        // the fixture is torn down.
        QTRY_VERIFY(!f.auth()->isLoading());
        // An invalid form must leave the fake backend with no recorded request of any method.
        if (!valid) QVERIFY(f.session.backend.requests().isEmpty());
    }

    // Each row gives the backend reply, the page the navigator should end on (a route name or an
    // object name) and the text the page's error box should show. A refusal that carries a message
    // shows it as given. A refusal without one shows a fixed login error, and a 500 status shows a
    // fixed connection error.
    void outcome_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("error");
        QTest::newRow("signed in") << signedIn() << "/home"
                                   << "";
        QTest::newRow("company choice")
            << FakeReply::json(200, kCompanyChoice) << "companySelectionScreen"
            << "";
        QTest::newRow("refused with message")
            << FakeReply::json(200, "{\"success\":false,\"message\":\"Senha incorreta\"}")
            << "loginScreen"
            << "Senha incorreta";
        QTest::newRow("refused without message")
            << FakeReply::json(200, "{\"success\":false}") << "loginScreen"
            << "Erro no login";
        QTest::newRow("server failure") << FakeReply::json(500, "{}") << "loginScreen"
                                        << "Erro de conexão";
    }
    void outcome() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, page);
        QFETCH(QString, error);
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), reply);
        auto* login = new LoginScreen;
        f.show(login);
        // The e-mail has spaces on both sides and the password a leading space. Below, only the
        // e-mail reaches the request trimmed, and both fields still hold exactly what was typed.
        fill(login, QStringLiteral("  dona@loja.com "), QStringLiteral(" segredo1"));
        pressEntrar(login);
        QTRY_COMPARE(f.currentPageName(), page);
        QTRY_VERIFY(!f.auth()->isLoading());
        QCOMPARE(f.navigator()->depth(), 1);  // the login page was replaced, never kept below
        QCOMPARE(lastLoginField(f, "email"), QStringLiteral("dona@loja.com"));
        QCOMPARE(lastLoginField(f, "password"), QStringLiteral(" segredo1"));
        // The first login request never carries company_id. That key belongs to the later step of
        // choosing a company.
        QVERIFY(!f.session.backend.last().jsonBody().contains(QStringLiteral("company_id")));
        // On any failure the page stays current, shows the error and keeps the typed text, so the
        // user can correct it and retry.
        if (page == u"loginScreen") {
            QCOMPARE(errorBox(login), error);
            QCOMPARE(field(login, "emailField")->text(), QStringLiteral("  dona@loja.com "));
            QCOMPARE(field(login, "passwordField")->text(), QStringLiteral(" segredo1"));
        }
        if (page == u"companySelectionScreen") {
            // The company page builds one card per company in the reply. No user is set until a
            // company has been chosen.
            QWidget* companies = f.navigator()->currentPage();
            QCOMPARE(companies->findChildren<QWidget*>(QStringLiteral("companyCard")).size(), 2);
            QVERIFY(!f.auth()->user());
        }
        // The user's name from the signed-in reply shows that a successful login sets the current
        // user.
        if (page == u"/home") QCOMPARE(f.auth()->user()->name, QStringLiteral("Dona Maria"));
    }

    // The next valid press hides the old error and starts one login only.
    void secondAttemptClearsErrorAndIgnoresRepeatPress() {
        // The fake backend answers the first POST with a refusal and the second with a successful
        // sign-in, in that order.
        ScreenFixture f;
        f.session.backend.on(
            "POST", QStringLiteral("simple_auth.php"),
            QList<FakeReply>{FakeReply::json(200, "{\"success\":false}"), signedIn()});
        auto* login = new LoginScreen;
        f.show(login);
        fill(login, QStringLiteral("dona@loja.com"), QStringLiteral("segredo1"));
        pressEntrar(login);
        QTRY_COMPARE(errorBox(login), QStringLiteral("Erro no login"));
        QTRY_VERIFY(!f.auth()->isLoading());

        pressEntrar(login);
        // The second press must hide the old error at once, while the request is still pending.
        QCOMPARE(errorBox(login), QString());  // before the backend has answered
        QVERIFY(login->findChild<LoadingButton*>(QStringLiteral("loginButton"))->isLoading());
        // A press while the button is loading must be ignored. The count of two POSTs after
        // reaching home proves this third press sent nothing.
        pressEntrar(login);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        QCOMPARE(f.session.backend.count("POST", QStringLiteral("simple_auth.php")), 2);
    }

    // After a refused sign-in the caret waits in the password field, and
    // Enter there tries again.
    void failedSignInKeepsThePasswordFocusedAndEnterRetries() {
        ScreenFixture f;
        f.session.backend.on(
            "POST", QStringLiteral("simple_auth.php"),
            QList<FakeReply>{FakeReply::json(200, "{\"success\":false}"), signedIn()});
        auto* login = new LoginScreen;
        f.show(login);
        // Keyboard focus only lands in an active window, so the test activates the window and
        // waits before checking focus.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        fill(login, QStringLiteral("dona@loja.com"), QStringLiteral("segredo1"));
        pressEntrar(login);
        QTRY_COMPARE(errorBox(login), QStringLiteral("Erro no login"));
        QLineEdit* password = field(login, "passwordField")->lineEdit();
        QTRY_COMPARE(QApplication::focusWidget(), password);
        // The whole old password is selected. The typed text below therefore replaces it instead
        // of appending, and the retry carries only the new password.
        QCOMPARE(password->selectedText().size(), QStringLiteral("segredo1").size());

        QTest::keyClicks(password, QStringLiteral("segredo2"));
        // Enter in the password field submits the form, just as the button does.
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        QCOMPARE(lastLoginField(f, "password"), QStringLiteral("segredo2"));
    }

    // The page opens with the caret in the e-mail field: a user types,
    // tabs to the password and presses Enter, never touching the mouse.
    void opensReadyForTyping() {
        ScreenFixture f;
        f.session.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn());
        // As after the start-up check: the window is up and active when the page comes.
        f.show(new QWidget);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto* login = new LoginScreen;
        f.navigator()->setRoot(login);
        // The page must move focus to the e-mail editor by itself once it becomes the root. QTRY
        // allows for that happening in a later event.
        QTRY_COMPARE(QApplication::focusWidget(), field(login, "emailField")->editor());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dona@loja.com"));
        // Tab order must run from the e-mail editor straight to the password editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field(login, "passwordField")->editor());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("segredo1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        QCOMPARE(lastLoginField(f, "email"), QStringLiteral("dona@loja.com"));
    }

    void eyeButtonShowsAndHidesThePassword() {
        ScreenFixture f;
        auto* login = new LoginScreen;
        f.show(login);
        CustomTextField* password = field(login, "passwordField");
        QTest::keyClicks(password->lineEdit(), QStringLiteral("segredo1"));
        QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
        // The eye toggle is a child of the password field. Each click flips the echo mode between
        // hidden and shown, and the text survives both flips.
        auto* eye = password->findChild<QToolButton*>(QStringLiteral("obscureToggle"));
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), QStringLiteral("segredo1"));
    }

    void signUpOpensTheWizardAboveTheLoginPage() {
        ScreenFixture f;
        auto* login = new LoginScreen;
        f.show(login);
        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signUpButton")),
                          Qt::LeftButton);
        // Sign-up pushes the wizard above the login page, so the depth becomes two. A successful
        // login instead replaces the page.
        QCOMPARE(f.currentPageName(), QStringLiteral("/register_wizard"));
        QCOMPARE(f.navigator()->depth(), 2);
        // Escape leaves the wizard for the login page.
        QTest::keyClick(f.navigator()->currentPage(), Qt::Key_Escape);
        QCOMPARE(f.navigator()->depth(), 1);
        QCOMPARE(f.navigator()->currentPage(), login);
    }

    // Neither the e-mail nor the password reaches the console.
    void credentialsStayOutOfTheConsole() {
        // The list is static because only a lambda without captures converts to the plain function
        // pointer QtMessageHandler, and such a lambda can reach the list only through a static.
        static QStringList lines;
        lines.clear();
        // Captures every message of every type while the fixture lives. That covers both the
        // failed first attempt and the successful second one.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.append(text); });
        {
            ScreenFixture f;
            f.session.backend.on("POST", QStringLiteral("simple_auth.php"),
                                 QList<FakeReply>{FakeReply::json(500, "{}"), signedIn()});
            auto* login = new LoginScreen;
            f.show(login);
            fill(login, QStringLiteral("segredo.email@loja.com"), QStringLiteral("SenhaSecreta9"));
            pressEntrar(login);
            QTRY_COMPARE(errorBox(login), QStringLiteral("Erro de conexão"));
            pressEntrar(login);
            QTRY_COMPARE(f.currentPageName(), QStringLiteral("/home"));
        }
        // The previous handler comes back only after the fixture's scope has closed, so messages
        // logged during teardown are checked too.
        qInstallMessageHandler(previous);
        // An empty capture would let the loop below pass without checking anything, so some
        // logging must have happened.
        QVERIFY(!lines.isEmpty());
        for (const QString& line : std::as_const(lines)) {
            QVERIFY2(!line.contains(QStringLiteral("segredo.email")), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("SenhaSecreta9")), qPrintable(line));
        }
    }

    // Columns are whether the opener reports it can launch the URL, whether the launch then fails,
    // which dialog button to click, how many times the URL is opened (0 or 1), and the message
    // shown afterwards. When the launch works directly there is no dialog. When the URL cannot be
    // launched, or launching it is refused, the recovery dialog appears instead. Its test button
    // either opens the URL with a notice or fails with an error message.
    void passwordRecovery_data() {
        QTest::addColumn<bool>("launchable");
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<QString>("dialogAction");  // empty: no dialog
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("browser opens the page") << true << false << "" << 1 << "";
        QTest::newRow("cannot open: dialog, closed")
            << false << false << "recoveryCloseButton" << 0 << "";
        QTest::newRow("cannot open: dialog, test browser")
            << false << false << "recoveryTestButton" << 1
            << "🔍 Abrindo busca. O sistema está em desenvolvimento.";
        QTest::newRow("opening fails: dialog, test browser fails too")
            << true << true << "recoveryTestButton" << 0
            << "Erro: Exception: navegador indisponível";
    }
    void passwordRecovery() {
        QFETCH(bool, launchable);
        QFETCH(bool, refuses);
        QFETCH(QString, dialogAction);
        QFETCH(int, opened);
        QFETCH(QString, message);
        ScreenFixture f;
        // The site root and support e-mail are set before the page is built. The expected recovery
        // address is that root plus a fixed page path.
        AppConfig::setSiteRoot(QStringLiteral("https://quorvel.example"));
        AppConfig::setSupportEmail(QStringLiteral("suporte@quorvel.example"));
        f.opener->launchable = launchable;
        f.opener->refuses = refuses;
        auto* login = new LoginScreen;
        f.show(login);
        const QUrl address(QStringLiteral("https://quorvel.example/pages/recuperar-senha.html"));

        QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("forgotPasswordButton")),
                          Qt::LeftButton);
        // Every row asks the opener about the same address exactly once, whatever happens after.
        QCOMPARE(f.opener->asked, QList<QUrl>{address});
        ModalRoute* dialog = f.window->overlayHost()->topRoute();
        // A dialog must be on top exactly when the row names a button to press.
        QCOMPARE(dialog != nullptr, !dialogAction.isEmpty());
        if (dialog) {
            const auto text = [&](const char* name) {
                return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
            };
            QCOMPARE(text("recoveryTitle"), QStringLiteral("Recuperar Senha"));
            QCOMPARE(text("recoverySupportEmail"), QStringLiteral("suporte@quorvel.example"));
            QCOMPARE(text("recoveryAddress"), address.toString());
            QTest::mouseClick(dialog->findChild<QPushButton*>(dialogAction), Qt::LeftButton);
            // Clicking either dialog button must close it and leave no overlay route behind.
            QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        }
        // Rows with an empty message expect no message at all, not an empty one.
        QTRY_COMPARE(f.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The opener records a URL only when it actually opened it, so opened maps to either one
        // address or none.
        QCOMPARE(f.opener->opened, opened ? QList<QUrl>{address} : QList<QUrl>{});
    }

    // The brand panel's rows look like the sign-up wizard's: a white icon of
    // 28 in a box 12 px larger on each side, filled with white at 20 % over
    // the gradient; the title at 18 semi-bold above a line at 14 in white
    // at 85 %.
    void featureRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("stock") << 0 << "Controle de Estoque"
                               << "Gerencie seu inventário com facilidade";
        QTest::newRow("point of sale") << 1 << "Ponto de Venda"
                                       << "Vendas rápidas e eficientes";
        QTest::newRow("reports") << 2 << "Relatórios Completos"
                                 << "Análises detalhadas do seu negócio";
    }
    void featureRows() {
        QFETCH(int, row);
        QFETCH(QString, title);
        QFETCH(QString, line);
        ScreenFixture f;
        auto* login = new LoginScreen;
        f.show(login);
        // The window is resized to the opening size and events are processed, so the brand panel
        // is laid out before sizes and pixels are read.
        f.window->resize(1280, 800);
        QCoreApplication::processEvents();

        const QList<QWidget*> rows =
            login->findChildren<QWidget*>(QStringLiteral("loginFeatureItem"));
        QCOMPARE(rows.size(), 3);
        // The index relies on findChildren returning the three rows in creation order, which the
        // data rows follow from top to bottom.
        QWidget* item = rows.at(row);
        const QList<QLabel*> labels = item->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 2);
        // The title is taken as the first label and the descriptive line as the second, again by
        // creation order.
        QLabel* titleLabel = labels.at(0);
        QLabel* lineLabel = labels.at(1);
        // ensurePolished applies the style before font and palette are read. Without it they could
        // still hold the defaults.
        titleLabel->ensurePolished();
        lineLabel->ensurePolished();
        QCOMPARE(titleLabel->text(), title);
        QCOMPARE(titleLabel->font().pixelSize(), 18);
        QCOMPARE(titleLabel->font().weight(), QFont::DemiBold);
        QCOMPARE(titleLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(lineLabel->text(), line);
        QCOMPARE(lineLabel->font().pixelSize(), 14);
        const QColor lineColour = lineLabel->palette().color(QPalette::WindowText);
        // rgb() drops alpha, so the colour is checked twice: it must be pure white, and its alpha
        // must be 0.85 within 0.01.
        QCOMPARE(lineColour.rgb(), QColor(Qt::white).rgb());
        QVERIFY2(qAbs(lineColour.alphaF() - 0.85) < 0.01,
                 qPrintable(QString::number(lineColour.alphaF())));

        // The icon box is taken to be a direct child that is not a label. If several such children
        // existed, the last one would win.
        QWidget* box = nullptr;
        for (QWidget* child : item->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QLabel*>(child)) box = child;
        QVERIFY(box);
        // 52 is the 28-pixel icon plus 12 pixels on each side.
        QCOMPARE(box->size(), QSize(52, 52));
        // Beside the icon, inside the box, against the gradient just left of it.
        const QImage shot = f.window->grab().toImage();
        // Inside, x 4 falls in the box's margin left of the icon, which starts at 12, and y 26 is
        // the middle of the 52-pixel height. Outside, x −4 lies just left of the box on the bare
        // gradient.
        const QPoint inside = box->mapTo(f.window.get(), QPoint(4, 26));
        const QPoint outside = box->mapTo(f.window.get(), QPoint(-4, 26));
        const QColor under = shot.pixelColor(outside);
        const QColor drawn = shot.pixelColor(inside);
        // White at 20 % over a channel value c gives c + (255 − c) × 20 / 100. For example, a
        // gradient red of 100 gives 100 + 155 × 20 / 100 = 131 in integer arithmetic.
        const auto tinted = [](int c) { return c + (255 - c) * 20 / 100; };
        for (const auto& [got, want] : {std::pair{drawn.red(), tinted(under.red())},
                                        std::pair{drawn.green(), tinted(under.green())},
                                        std::pair{drawn.blue(), tinted(under.blue())}})
            QVERIFY2(qAbs(got - want) <= 4,
                     qPrintable(QStringLiteral("%1 vs %2").arg(got).arg(want)));
    }

    // The page at the opening size and at the smallest window: the whole
    // form is in view, nothing cut off.
    void rendering_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("opening size") << QSize(1280, 800);
        QTest::newRow("minimum size") << QSize(900, 600);
    }
    void rendering() {
        QFETCH(QSize, size);
        ScreenFixture f;
        // The refusal carries a message, so the error box is shown during the check and the form
        // is at its tallest.
        f.session.backend.on(
            "POST", QStringLiteral("simple_auth.php"),
            FakeReply::json(200, "{\"success\":false,\"message\":\"Senha incorreta\"}"));
        auto* login = new LoginScreen;
        f.show(login);
        // The window is resized before the form is filled, so the error appears at the size under
        // test.
        f.window->resize(size);
        fill(login, QStringLiteral("dona@loja.com"), QStringLiteral("segredo1"));
        pressEntrar(login);
        QTRY_COMPARE(errorBox(login), QStringLiteral("Senha incorreta"));
        QCoreApplication::processEvents();
        for (const char* name :
             {"loginButton", "forgotPasswordButton", "signUpButton", "loginHeading"}) {
            QWidget* w = login->findChild<QWidget*>(QString::fromLatin1(name));
            // Each widget's rectangle is mapped into window coordinates and must lie wholly inside
            // the window's rectangle.
            const QRect inWindow(w->mapTo(f.window.get(), QPoint(0, 0)), w->size());
            QVERIFY2(f.window->rect().contains(inWindow), name);
        }
        // A screenshot is saved only when this environment variable names a directory. The file
        // name carries the size, for example login_900x600.png.
        const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            f.window->grab().save(
                QStringLiteral("%1/login_%2x%3.png").arg(dir).arg(size.width()).arg(size.height()));
    }
};

// QTEST_MAIN creates the application object that widgets need and runs every test slot.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
