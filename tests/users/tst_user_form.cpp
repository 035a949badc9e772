/*
 * Exercises the user form in its two presentations: the sidebar panel that showUserFormSidebar
 * opens over a blank page as a modal route, and the UserFormScreen page pushed on the navigator.
 * Each test builds a fresh UsersFixture, signs in a role, opens a form, fills it through type_ and
 * the shared helpers, and presses the save control. It then reads labels, field errors, focus, the
 * fixture's message log and the requests recorded by the fake backend. Panel tests learn of a
 * successful save only through the saved counter that openPanel wires into the panel's callback,
 * while page tests await the navigator's push result.
 */
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "hang_wait.h"
#include "screens/users/user_form_fields.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_form_sidebar.h"
#include "users_fixture.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/window_chrome.h"

using namespace users_test;

// FakeReply must be a registered metatype before QTest::addColumn<FakeReply> can hold it as row
// data in unsuccessfulSavesKeepThePanelOpen_data.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// What openPanel found after opening the sidebar: both members stay null when no route was pushed,
// and content stays null when the route holds no sidebar content.
struct OpenPanel {
    ModalRoute* route = nullptr;
    detail::UserFormSidebarContent* content = nullptr;
};

// Shows an empty page, opens the sidebar on it and takes the topmost overlay route as the panel; a
// record means edit mode, none means create. The save callback increments *saved, so the int must
// outlive the panel. This lets a test count completed saves: sentBodies expects 1, the failure and
// leave tests expect 0.
OpenPanel openPanel(UsersFixture& f, std::optional<QByteArray> record, int* saved) {
    auto* page = f.show(new QWidget);
    showUserFormSidebar(page, record ? std::optional(OrderedJson::parse(*record)) : std::nullopt,
                        [saved] { ++*saved; });
    OpenPanel panel;
    panel.route = f.window->overlayHost()->topRoute();
    // findChild searches recursively, so the content is found however deep it sits inside the
    // route.
    if (panel.route) panel.content = panel.route->findChild<detail::UserFormSidebarContent*>();
    return panel;
}

// Edit-mode record: sentBodies expects its id 5 in the PUT path and its seller type kept when no
// type is chosen, and panelLooksAndStarts expects its user_level 5 on the level labels.
const QByteArray kSeller =
    "{\"id\":5,\"name\":\"Ana Souza\",\"email\":\"ana@loja.com\",\"user_type\":\"seller\","
    "\"user_level\":5}";

}  // namespace

class TestUserForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    void panelLooksAndStarts_data() {
        QTest::addColumn<bool>("editing");
        QTest::newRow("create") << false;
        QTest::newRow("edit") << true;
    }
    // Checks both modes for one layout and for mode-dependent texts: only create mode has the
    // confirmation field and marks the password as required, and only edit mode shows the level
    // box, filled from the record's level 5. Choosing Caixa must then show level 6 in both modes,
    // so the level labels are updated even while the box is hidden in create mode.
    void panelLooksAndStarts() {
        QFETCH(bool, editing);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        int saved = 0;
        OpenPanel p = openPanel(f, editing ? std::optional(kSeller) : std::nullopt, &saved);
        QVERIFY(p.content);
        QCOMPARE(p.route->surface()->width(), 480);
        // From below the title bar to the bottom: the window's own buttons stay in sight.
        QCOMPARE(p.route->surface()->geometry().top(), window_chrome::kHeight);
        // QRect::bottom() is top + height - 1, so comparing with height - 1 means the surface
        // reaches the window's last pixel row; right() likewise reaches the last column.
        QCOMPARE(p.route->surface()->geometry().bottom(), f.window->height() - 1);
        QCOMPARE(p.route->surface()->geometry().right(), f.window->width() - 1);
        QCOMPARE(child<QLabel>(p.content, QStringLiteral("userFormTitle"))->text(),
                 editing ? QStringLiteral("Editar Usuário") : QStringLiteral("Novo Usuário"));
        QCOMPARE(child<LoadingButton>(p.content, QStringLiteral("userFormSaveButton"))->text(),
                 editing ? QStringLiteral("Atualizar") : QStringLiteral("Criar"));
        QCOMPARE(child<CustomTextField>(p.content, QStringLiteral("userNameField"))->text(),
                 editing ? QStringLiteral("Ana Souza") : QString());
        QCOMPARE(child<CustomTextField>(p.content, QStringLiteral("userPasswordField"))->label(),
                 editing ? QStringLiteral("Nova Senha") : QStringLiteral("Senha *"));
        QCOMPARE(bool(p.content->findChild<CustomTextField*>(
                     QStringLiteral("userConfirmPasswordField"))),
                 !editing);
        QCOMPARE(child<QComboBox>(p.content, QStringLiteral("userTypeSelector"))->currentText(),
                 editing ? QStringLiteral("Vendedor") : QString());
        // isVisibleTo is relative to the content, so the result does not depend on whether the
        // window itself is on screen.
        QCOMPARE(child(p.content, QStringLiteral("userLevelBox"))->isVisibleTo(p.content), editing);
        if (editing) {
            QCOMPARE(child<QLabel>(p.content, QStringLiteral("userLevelNumber"))->text(),
                     QStringLiteral("Nível 5"));
            QCOMPARE(child<QLabel>(p.content, QStringLiteral("userLevelDescription"))->text(),
                     QStringLiteral("Vendedor - pode fazer vendas e gerenciar produtos básico"));
        }
        chooseType(p.content, QStringLiteral("Caixa"));
        QCOMPARE(child<QLabel>(p.content, QStringLiteral("userLevelName"))->text(),
                 QStringLiteral("Caixa"));
        QCOMPARE(child<QLabel>(p.content, QStringLiteral("userLevelNumber"))->text(),
                 QStringLiteral("Nível 6"));
        snapshot(f.window.get(), editing ? "user_form_panel_edit" : "user_form_panel_create");
    }

    // The limited right offers only the levels below the editor's own.
    void offeredTypesFollowTheEditorsRight_data() {
        QTest::addColumn<QString>("me");
        QTest::addColumn<QStringList>("offered");
        const QStringList all{"Proprietário", "Administrador", "Gerente",     "Supervisor",
                              "Vendedor",     "Caixa",         "Visualizador"};
        QTest::newRow("owner") << "owner" << all;
        QTest::newRow("super_admin") << "super_admin" << all;
        QTest::newRow("admin") << "admin"
                               << QStringList{"Gerente", "Supervisor", "Vendedor", "Caixa",
                                              "Visualizador"};
    }
    // Each row builds both presentations, each in a fresh fixture, and both must offer the same
    // labels in the same order; the casts give the two branches of the conditional one common
    // type.
    void offeredTypesFollowTheEditorsRight() {
        QFETCH(QString, me);
        QFETCH(QStringList, offered);
        for (const bool page : {false, true}) {
            UsersFixture f;
            f.signIn(me);
            int saved = 0;
            QWidget* form = page
                                ? static_cast<QWidget*>(f.show(new UserFormScreen()))
                                : static_cast<QWidget*>(openPanel(f, std::nullopt, &saved).content);
            QCOMPARE(comboLabels(form), offered);
        }
    }

    // Each row fills the form once and lists the expected error under each control, empty meaning
    // none. The name is trimmed before its checks ("  A  " counts as one letter, "   " as empty),
    // the e-mail is not (a leading blank makes it invalid), and a five-letter top-level domain is
    // rejected. Edit rows choose no type, so the record's seller type stands, and a new password,
    // though optional, still needs six characters.
    void fieldRules_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("type");  // label to choose; empty: none
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QStringList>("errors");  // name, e-mail, type, password, confirmation
        QTest::newRow("all empty")
            << false << ""
            << ""
            << ""
            << ""
            << ""
            << QStringList{"Nome é obrigatório", "Email é obrigatório",
                           "Tipo de usuário é obrigatório", "Senha é obrigatória",
                           "Confirmação de senha é obrigatória"};
        QTest::newRow("one letter among blanks")
            << false << "  A  "
            << "a@loja.com"
            << "Caixa"
            << "segredo"
            << "segredo" << QStringList{"Nome deve ter pelo menos 2 caracteres", "", "", "", ""};
        QTest::newRow("e-mail with a leading blank")
            << false << "Ana"
            << " a@loja.com"
            << "Caixa"
            << "segredo"
            << "segredo" << QStringList{"", "Email inválido", "", "", ""};
        QTest::newRow("top-level domain of five letters")
            << false << "Ana"
            << "a@loja.store"
            << "Caixa"
            << "segredo"
            << "segredo" << QStringList{"", "Email inválido", "", "", ""};
        QTest::newRow("five characters")
            << false << "Ana"
            << "a@loja.com"
            << "Caixa"
            << "12345"
            << "12345" << QStringList{"", "", "", "Senha deve ter pelo menos 6 caracteres", ""};
        QTest::newRow("edit: five characters")
            << true << "Ana"
            << "a@loja.com"
            << ""
            << "12345"
            << "" << QStringList{"", "", "", "Senha deve ter pelo menos 6 caracteres", ""};
        QTest::newRow("edit: blank name")
            << true << "   "
            << "a@loja.com"
            << ""
            << ""
            << "" << QStringList{"Nome é obrigatório", "", "", "", ""};
    }
    // Presses save once and checks every error text, the red state of the type selector and the
    // focus, then that the failed validation sent no request, showed no message and left the panel
    // open.
    void fieldRules() {
        QFETCH(bool, editing);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, type);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QStringList, errors);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        int saved = 0;
        OpenPanel p = openPanel(f, editing ? std::optional(kSeller) : std::nullopt, &saved);
        type_(p.content, name, email, type, password, confirmation);
        press(p.content, QStringLiteral("userFormSaveButton"));
        QCOMPARE(errorOf(p.content, QStringLiteral("userNameField")), errors[0]);
        QCOMPARE(errorOf(p.content, QStringLiteral("userEmailField")), errors[1]);
        QCOMPARE(child<QLabel>(p.content, QStringLiteral("userTypeError"))->text(), errors[2]);
        QCOMPARE(errorOf(p.content, QStringLiteral("userPasswordField")), errors[3]);
        // The confirmation field exists only in create mode, so its error is read only there.
        if (!editing)
            QCOMPARE(errorOf(p.content, QStringLiteral("userConfirmPasswordField")), errors[4]);
        // The selector in error is drawn red like the text fields.
        QCOMPARE(child<QComboBox>(p.content, QStringLiteral("userTypeSelector"))
                     ->property("error")
                     .toBool(),
                 !errors[2].isEmpty());
        // The first control in error, from the top, takes the focus.
        const char* names[] = {"userNameField", "userEmailField", "userTypeSelector",
                               "userPasswordField", "userConfirmPasswordField"};
        // Stops at the first control with an error, since only that one, in top-to-bottom order,
        // is expected to hold the focus.
        for (int i = 0; i < errors.size(); ++i) {
            if (errors[i].isEmpty()) continue;
            QWidget* control = p.content->findChild<QWidget*>(QString::fromLatin1(names[i]));
            // A text field takes focus on its inner editor, so the window's focus widget is
            // compared with the editor rather than with the field.
            if (auto* field = qobject_cast<CustomTextField*>(control)) control = field->editor();
            QCOMPARE(p.content->window()->focusWidget(), control);
            break;
        }
        // Letting pending events run first means a request or message queued by the press would
        // already be recorded.
        QTest::qWait(0);
        QVERIFY(f.session.backend.requests().isEmpty());
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!p.route->isClosing());
    }

    // The first press, with an empty name, must show no message; the second, with the name filled,
    // shows the mismatch in the danger colour. Neither press sends anything or closes the panel.
    void passwordsMustMatchWhenCreating() {
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        int saved = 0;
        OpenPanel p = openPanel(f, std::nullopt, &saved);
        // Reported only once every field rule passes.
        type_(p.content, "", "ana@loja.com", "Caixa", "segredo1", "segredo2");
        press(p.content, QStringLiteral("userFormSaveButton"));
        QVERIFY(f.messages.isEmpty());
        type(p.content, QStringLiteral("userNameField"), QStringLiteral("Ana"));
        press(p.content, QStringLiteral("userFormSaveButton"));
        QCOMPARE(f.lastMessage(), QStringLiteral("As senhas não coincidem"));
        QCOMPARE(f.lastColour(), AppTheme::danger);
        QTest::qWait(0);
        QVERIFY(f.session.backend.requests().isEmpty());
        QVERIFY(!p.route->isClosing());
    }

    // Rows pin the request sent: the name is trimmed ("  Ana Souza " goes out as "Ana Souza"), and
    // a password of six blanks is sent untrimmed. The chosen label is mapped to its type key
    // (Vendedor to seller, Caixa to cashier). An edit goes to PUT with the record's id in the
    // path, omits the password key when none was typed and keeps the record's type, even
    // super_admin, which the selector does not list.
    void sentBodies_data() {
        QTest::addColumn<QString>("me");
        QTest::addColumn<QByteArray>("record");  // empty: create
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("create") << "owner" << QByteArray() << "  Ana Souza "
                                << "ana@loja.com"
                                << "Vendedor"
                                << "segredo1" << QByteArray("POST")
                                << "/backend/api/user_management"
                                << QByteArray(
                                       "{\"name\":\"Ana "
                                       "Souza\",\"email\":\"ana@loja.com\",\"user_type\":"
                                       "\"seller\",\"password\":\"segredo1\"}");
        QTest::newRow("create with six blanks")
            << "owner" << QByteArray() << "Ana"
            << "ana@loja.com"
            << "Proprietário"
            << "      " << QByteArray("POST") << "/backend/api/user_management"
            << QByteArray(
                   "{\"name\":\"Ana\",\"email\":\"ana@loja.com\",\"user_type\":\"owner\","
                   "\"password\":\"      \"}");
        QTest::newRow("edit without password")
            << "owner" << kSeller << "Ana Maria"
            << "ana@loja.com"
            << ""
            << "" << QByteArray("PUT") << "/backend/api/user_management/5"
            << QByteArray(
                   "{\"name\":\"Ana Maria\",\"email\":\"ana@loja.com\",\"user_type\":\"seller\"}");
        QTest::newRow("edit with a new password")
            << "admin" << kSeller << "Ana"
            << "ana@loja.com"
            << "Caixa"
            << "novasenha" << QByteArray("PUT") << "/backend/api/user_management/5"
            << QByteArray(
                   "{\"name\":\"Ana\",\"email\":\"ana@loja.com\",\"user_type\":\"cashier\","
                   "\"password\":\"novasenha\"}");
        QTest::newRow("edit keeps a type outside the table")
            << "owner"
            << QByteArray(
                   "{\"id\":8,\"name\":\"Root\",\"email\":\"root@loja.com\",\"user_type\":\"super_"
                   "admin\"}")
            << "Root"
            << "root@loja.com"
            << ""
            << "" << QByteArray("PUT") << "/backend/api/user_management/8"
            << QByteArray(
                   "{\"name\":\"Root\",\"email\":\"root@loja.com\",\"user_type\":\"super_admin\"}");
    }
    // Runs every row against the panel and then the page, each in its own fixture whose backend
    // answers any request with success. The page case pushes UserFormScreen and starts a coroutine
    // that awaits the push task and stores its value in pageResult. The panel case keeps the route
    // in a QPointer, which turns null if the route is deleted on close, a state the final check
    // accepts.
    void sentBodies() {
        QFETCH(QString, me);
        QFETCH(QByteArray, record);
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, type);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        const bool editing = !record.isEmpty();
        for (const bool page : {false, true}) {
            UsersFixture f;
            f.signIn(me);
            f.session.backend.setFallback(
                [](const RecordedRequest&) { return FakeReply::json(200, "{\"success\":true}"); });
            int saved = 0;
            QWidget* form = nullptr;
            QPointer<ModalRoute> route;
            std::optional<QVariant> pageResult;
            if (page) {
                f.show(new QWidget);
                auto pushed = f.navigator()->push(new UserFormScreen(
                    editing ? std::optional(OrderedJson::parse(record)) : std::nullopt));
                form = f.navigator()->currentPage();
                [](QCoro::Task<QVariant> t, std::optional<QVariant>& out) -> QCoro::Task<> {
                    out = co_await t;
                }(std::move(pushed), pageResult);
            } else {
                OpenPanel p = openPanel(f, editing ? std::optional(record) : std::nullopt, &saved);
                form = p.content;
                route = p.route;
            }
            // A record whose type the selector does not list leaves the selector unselected (index
            // -1) and shows an unknown level 0; only the description text differs between the page
            // and the panel.
            if (editing && record.contains("super_admin")) {
                QCOMPARE(child<QComboBox>(form, QStringLiteral("userTypeSelector"))->currentIndex(),
                         -1);
                QCOMPARE(child<QLabel>(form, QStringLiteral("userLevelName"))->text(),
                         QStringLiteral("Desconhecido"));
                QCOMPARE(child<QLabel>(form, QStringLiteral("userLevelNumber"))->text(),
                         QStringLiteral("Nível 0"));
                QCOMPARE(child<QLabel>(form, QStringLiteral("userLevelDescription"))->text(),
                         page ? QStringLiteral("Permissões não definidas.")
                              : QStringLiteral("Sem descrição"));
            }
            // When creating, the confirmation repeats the password so no row trips the mismatch
            // check; edit mode has no confirmation field.
            type_(form, name, email, type, password, editing ? QString() : password);
            // The page and the panel name their save controls differently.
            press(form, page ? QStringLiteral("userFormSaveAction")
                             : QStringLiteral("userFormSaveButton"));
            // Saving is asynchronous, so the test waits until exactly one request is recorded.
            QTRY_COMPARE(f.session.backend.requests().size(), 1);
            const RecordedRequest request = f.session.backend.last();
            QCOMPARE(request.method, method);
            QCOMPARE(request.path, path);
            QCOMPARE(request.body, body);
            const QString message = editing ? QStringLiteral("Usuário atualizado com sucesso")
                                            : QStringLiteral("Usuário criado com sucesso");
            QTRY_COMPARE(f.lastMessage(), message);
            QCOMPARE(f.lastColour(), AppTheme::success);
            // A successful page save completes the push with true; a successful panel save starts
            // closing the route and calls the saved callback exactly once.
            if (page) {
                QTRY_VERIFY(pageResult.has_value());
                QCOMPARE(*pageResult, QVariant(true));
            } else {
                QVERIFY(!route || route->isClosing());
                QCOMPARE(saved, 1);
            }
        }
    }

    // Two refusals with status 200 and one 500 failure: a refusal without a message falls back to
    // a fixed text, and the failure shows the error text with its prefixes.
    void unsuccessfulSavesKeepThePanelOpen_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << FakeReply::json(
                                        200,
                                        "{\"success\":false,\"message\":\"Email já cadastrado\"}")
                                 << "Email já cadastrado";
        QTest::newRow("refused without message")
            << FakeReply::json(200, "{\"success\":false}") << "Erro ao salvar usuário";
        QTest::newRow("failed") << FakeReply::json(500, "{\"message\":\"Quebrou\"}")
                                << "Erro: ApiException: Erro de conexão: ApiException: Quebrou";
    }
    // Only the PUT for user 5 is answered with the row's reply. The form reports isSaving right
    // after the press while the reply is pending, and clears it once the error message is shown.
    // The panel stays open, the callback is not called and the typed name survives for another
    // attempt.
    void unsuccessfulSavesKeepThePanelOpen() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("PUT", QStringLiteral("user_management/5"), reply);
        int saved = 0;
        OpenPanel p = openPanel(f, kSeller, &saved);
        type(p.content, QStringLiteral("userNameField"), QStringLiteral("Ana Nova"));
        press(p.content, QStringLiteral("userFormSaveButton"));
        QVERIFY(p.content->isSaving());
        QTRY_COMPARE(f.lastMessage(), message);
        QCOMPARE(f.lastColour(), AppTheme::danger);
        QVERIFY(!p.content->isSaving());
        QVERIFY(!p.route->isClosing());
        QCOMPARE(saved, 0);
        QCOMPARE(child<CustomTextField>(p.content, QStringLiteral("userNameField"))->text(),
                 QStringLiteral("Ana Nova"));
    }

    void leavingWithoutSaving_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click outside") << "barrier";
        QTest::newRow("close button") << "userFormCloseButton";
        QTest::newRow("Cancelar") << "userFormCancelButton";
    }
    // Whichever way out is taken, every overlay route must be gone, with no save callback and no
    // request sent.
    void leavingWithoutSaving() {
        QFETCH(QString, how);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        int saved = 0;
        OpenPanel p = openPanel(f, kSeller, &saved);
        QCOMPARE(p.route->barrier()->accessibleName(), QStringLiteral("Fechar"));
        if (how == u"barrier")
            QTest::mouseClick(p.route->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            press(p.content, how);
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        QCOMPARE(saved, 0);
        QVERIFY(f.session.backend.requests().isEmpty());
    }

private:
    // Fills the form from top to bottom. An empty type label leaves the selector as it is, so edit
    // rows keep the record's type, and the confirmation is typed only when its field exists, which
    // is in create mode. The trailing underscore keeps unqualified calls to type inside the class
    // from finding this member instead of the field-typing helper.
    static void type_(QObject* form, const QString& name, const QString& email,
                      const QString& typeLabel, const QString& password,
                      const QString& confirmation) {
        type(form, QStringLiteral("userNameField"), name);
        type(form, QStringLiteral("userEmailField"), email);
        if (!typeLabel.isEmpty()) chooseType(form, typeLabel);
        type(form, QStringLiteral("userPasswordField"), password);
        if (auto* c = form->findChild<CustomTextField*>(QStringLiteral("userConfirmPasswordField")))
            type(c, confirmation);
    }
};

// QTEST_MAIN supplies main, creating the application object and running every private slot; the
// moc include is needed because TestUserForm declares Q_OBJECT in this .cpp file.
QTEST_MAIN(TestUserForm)
#include "tst_user_form.moc"
