/*
 * Qt Test cases for the profile panel (detail::ProfileContentWidget) and the ProfileScreen that
 * hosts it. Each case builds a UsersFixture, signs in or sets a user, and shows the widget. It
 * then drives the widget through its named child widgets, using the fixture helpers press, type
 * and errorOf. Requests sent to the fake backend, the last coloured message, the signed-in user
 * and the preference store are then checked against the expected values. Data-driven slots pair
 * each test with a _data slot whose rows are read back with QFETCH.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "hang_wait.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/profile/profile_screen.h"
#include "services/preference_store.h"
#include "users_fixture.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/letter_avatar.h"

using namespace users_test;

// Registers FakeReply as a metatype so saveOutcomes_data can declare a FakeReply column and
// saveOutcomes can read it back with QFETCH.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Creates the content widget for the given user and returns whatever the fixture's show gives
// back, so the test works on the panel as displayed.
detail::ProfileContentWidget* openPanel(UsersFixture& f, const User& user) {
    auto* panel = f.show(new detail::ProfileContentWidget(user));
    return panel;
}

// Looks up a QPushButton child by object name and returns its caption.
QString buttonText(QWidget* root, const char* name) {
    return child<QPushButton>(root, QString::fromLatin1(name))->text();
}

// Uses isVisibleTo(root) rather than isVisible, so the check reflects the widget's own show/hide
// state relative to root, whatever the state of the top-level window.
bool shown(QWidget* root, const char* name) {
    return child(root, QString::fromLatin1(name))->isVisibleTo(root);
}

// Renders each info row as "label=value". The label comes from the row's dynamic "label" property
// and the value from its profileInfoValue label, in findChildren order.
QStringList infoRows(QWidget* panel) {
    QStringList rows;
    for (QWidget* row : panel->findChildren<QWidget*>(QStringLiteral("profileInfoRow")))
        rows.append(row->property("label").toString() + QLatin1Char('=') +
                    child<QLabel>(row, QStringLiteral("profileInfoValue"))->text());
    return rows;
}

}  // namespace

// Test object whose private slots QTest runs in declaration order; each test builds its own
// UsersFixture, so no state carries from one slot to the next.
class TestProfile : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot to apply the shared look used by the snapshots.
    void initTestCase() { setUpLook(); }

    // Expects known types to map to Portuguese labels, an unknown type such as "estagiario" to
    // come back unchanged, and the empty type to give "Não definido".
    void roleLabels_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        const std::pair<const char*, const char*> rows[] = {
            {"owner", "Proprietário"},    {"admin", "Administrador"},
            {"manager", "Gerente"},       {"supervisor", "Supervisor"},
            {"seller", "Vendedor"},       {"cashier", "Caixa"},
            {"viewer", "Visualizador"},   {"super_admin", "Super Administrador"},
            {"estagiario", "estagiario"}, {"", "Não definido"}};
        // The empty type gets the row tag "empty" so that its row still has a readable name in the
        // test output.
        for (const auto& [type, label] : rows)
            QTest::newRow(*type ? type : "empty")
                << QString::fromUtf8(type) << QString::fromUtf8(label);
    }
    void roleLabels() {
        QFETCH(QString, type);
        QFETCH(QString, label);
        // Called on the class, with no widget, so the mapping is checked on its own.
        QCOMPARE(detail::ProfileContentWidget::_getUserTypeName(type), label);
    }

    // Expects the avatar letter to be the upper-cased first character ("maria" gives "M", "Zé"
    // gives "Z") or "?" for an empty name. The company row should prefer the trade name over the
    // company name and fall back to "Empresa" when neither is set. The company ID row should
    // appear only when an ID is present.
    void summaryCard_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("tradeName");
        QTest::addColumn<std::optional<QString>>("companyName");
        QTest::addColumn<std::optional<qint64>>("companyId");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("trade name and id")
            << "maria" << std::optional<QString>("Mercadinho da Maria")
            << std::optional<QString>("Mercadinho") << std::optional<qint64>(3) << "M"
            << QStringList{"Empresa=Mercadinho da Maria", "ID da Empresa=3"};
        QTest::newRow("company name only")
            << "Zé" << std::optional<QString>() << std::optional<QString>("Mercadinho")
            << std::optional<qint64>(12) << "Z"
            << QStringList{"Empresa=Mercadinho", "ID da Empresa=12"};
        QTest::newRow("no company")
            << "" << std::optional<QString>() << std::optional<QString>() << std::optional<qint64>()
            << "?" << QStringList{"Empresa=Empresa"};
    }
    void summaryCard() {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, tradeName);
        QFETCH(std::optional<QString>, companyName);
        QFETCH(std::optional<qint64>, companyId);
        QFETCH(QString, letter);
        QFETCH(QStringList, rows);
        UsersFixture f;
        // Every row uses a manager, so the role label is always "Gerente" and only name and
        // company data vary.
        User user = userOfType(QStringLiteral("manager"), 7);
        user.name = name;
        user.companyTradeName = tradeName;
        user.companyName = companyName;
        user.companyId = companyId;
        // The same edited user is made current before the panel is opened for it.
        f.auth()->setCurrentUser(user);
        detail::ProfileContentWidget* panel = openPanel(f, user);
        QCOMPARE(child<LetterAvatar>(panel, QStringLiteral("profileAvatar"))->letter(), letter);
        QCOMPARE(child<QLabel>(panel, QStringLiteral("profileSummaryName"))->text(), name);
        QCOMPARE(child<QLabel>(panel, QStringLiteral("profileSummaryRole"))->text(),
                 QStringLiteral("Gerente"));
        QCOMPARE(infoRows(panel), rows);
    }

    // Viewing, editing with the section closed, editing with it open, and back.
    void states() {
        UsersFixture f;
        f.signIn(QStringLiteral("seller"), 7);
        detail::ProfileContentWidget* panel = openPanel(f, *f.auth()->user());
        auto* name = child<CustomTextField>(panel, QStringLiteral("profileNameField"));
        QCOMPARE(name->text(), QStringLiteral("Dona Maria"));
        QCOMPARE(child<CustomTextField>(panel, QStringLiteral("profileEmailField"))->text(),
                 QStringLiteral("dona@loja.com"));
        // Viewing.
        QVERIFY(!name->isEnabled());
        QCOMPARE(buttonText(panel, "profilePrimaryButton"), QStringLiteral("Editar"));
        QVERIFY(!shown(panel, "profileCancelButton"));
        // In viewing mode the password toggle is hidden while the hint stays visible.
        QVERIFY(!shown(panel, "profilePasswordToggle"));
        QVERIFY(shown(panel, "profilePasswordHint"));
        QCOMPARE(child<QLabel>(panel, QStringLiteral("profilePasswordHint"))->text(),
                 QStringLiteral("Clique em \"Mostrar\" para alterar sua senha"));
        // Captures the viewing state under the name "profile_view".
        snapshot(f.window.get(), "profile_view");

        // Editing, section closed.
        press(panel, QStringLiteral("profilePrimaryButton"));
        // Pressing the primary button switches to editing: fields enabled and the caption changes
        // to "Salvar".
        QVERIFY(name->isEnabled());
        QCOMPARE(buttonText(panel, "profilePrimaryButton"), QStringLiteral("Salvar"));
        QVERIFY(shown(panel, "profileCancelButton"));
        QCOMPARE(buttonText(panel, "profilePasswordToggle"), QStringLiteral("Mostrar"));
        QVERIFY(shown(panel, "profilePasswordHint"));
        // The password fields stay hidden until the toggle is pressed, even in editing mode.
        QVERIFY(!shown(panel, "profileCurrentPasswordField"));

        // Section open: three masked fields, each with its own eye.
        press(panel, QStringLiteral("profilePasswordToggle"));
        QCOMPARE(buttonText(panel, "profilePasswordToggle"), QStringLiteral("Ocultar"));
        QVERIFY(!shown(panel, "profilePasswordHint"));
        auto* current =
            child<CustomTextField>(panel, QStringLiteral("profileCurrentPasswordField"));
        auto* fresh = child<CustomTextField>(panel, QStringLiteral("profileNewPasswordField"));
        auto* confirm =
            child<CustomTextField>(panel, QStringLiteral("profileConfirmPasswordField"));
        // Each of the three password fields must be visible and start masked.
        for (CustomTextField* field : {current, fresh, confirm}) {
            QVERIFY(field->isVisibleTo(panel));
            QVERIFY(field->obscureText());
        }
        // Clicks the obscureToggle inside the new-password field only; the following checks show
        // each field's eye is independent.
        QTest::mouseClick(child<QToolButton>(fresh, QStringLiteral("obscureToggle")),
                          Qt::LeftButton);
        QVERIFY(!fresh->obscureText());
        QVERIFY(current->obscureText());
        type(current, QStringLiteral("velha1"));
        type(fresh, QStringLiteral("nova123"));
        snapshot(f.window.get(), "profile_edit_passwords");

        // "Ocultar" empties the three; the eyes keep their state.
        press(panel, QStringLiteral("profilePasswordToggle"));
        // Closing the section brings the hint back; the section is reopened straight away so the
        // field contents can be inspected.
        QVERIFY(shown(panel, "profilePasswordHint"));
        press(panel, QStringLiteral("profilePasswordToggle"));
        QCOMPARE(current->text(), QString());
        QCOMPARE(fresh->text(), QString());
        // The new-password eye stays unmasked after the close and reopen, even though the text was
        // cleared.
        QVERIFY(!fresh->obscureText());

        // "Cancelar" restores the user's values and empties the passwords.
        type(name, QStringLiteral("Outro Nome"));
        // A current password is typed so that Cancelar has something to clear.
        type(current, QStringLiteral("velha1"));
        press(panel, QStringLiteral("profileCancelButton"));
        QCOMPARE(name->text(), QStringLiteral("Dona Maria"));
        QCOMPARE(current->text(), QString());
        QVERIFY(!panel->isEditing());
        QVERIFY(!panel->showsPasswordFields());
        QVERIFY(!name->isEnabled());
        // Neither closing the section nor cancelling sent anything to the backend.
        QVERIFY(f.session.backend.requests().isEmpty());
    }

    void save_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QByteArray>("body");     // empty: nothing is sent
        QTest::addColumn<QStringList>("errors");  // name, e-mail, new password
        QTest::addColumn<QString>("message");     // red message of the save's checks
        // Three empty strings: no inline error on name, e-mail or new password.
        const QStringList none{"", "", ""};
        // Expects name and e-mail to be trimmed before sending, with the body keys in the order
        // name, email.
        QTest::newRow("name and e-mail trimmed")
            << " Maria Souza "
            << " maria@loja.com " << false << ""
            << ""
            << "" << QByteArray("{\"name\":\"Maria Souza\",\"email\":\"maria@loja.com\"}") << none
            << "";
        // " M " trims to one character, so the length check runs on the trimmed value.
        QTest::newRow("one-character name")
            << " M "
            << "maria@loja.com" << false << ""
            << ""
            << "" << QByteArray() << QStringList{"Nome muito curto", "", ""} << "";
        // A name of spaces alone trims to empty and reports "required" rather than "too short".
        QTest::newRow("blank name")
            << "   "
            << "maria@loja.com" << false << ""
            << ""
            << "" << QByteArray() << QStringList{"Nome é obrigatório", "", ""} << "";
        // "a@b" is accepted and sent as is.
        QTest::newRow("shortest e-mail")
            << "Maria"
            << "a@b" << false << ""
            << ""
            << "" << QByteArray("{\"name\":\"Maria\",\"email\":\"a@b\"}") << none << "";
        QTest::newRow("e-mail without at sign")
            << "Maria"
            << "maria.loja.com" << false << ""
            << ""
            << "" << QByteArray() << QStringList{"", "Email inválido", ""} << "";
        QTest::newRow("empty e-mail")
            << "Maria"
            << "" << false << ""
            << ""
            << "" << QByteArray() << QStringList{"", "Email é obrigatório", ""} << "";
        // A five-character new password gets an inline error on the new-password field; six is the
        // stated minimum.
        QTest::newRow("new password of five")
            << "Maria"
            << "m@loja.com" << true << "velha1"
            << "12345"
            << "12345" << QByteArray()
            << QStringList{"", "", "Senha deve ter pelo menos 6 caracteres"} << "";
        // A mismatch produces no inline error, only the red message.
        QTest::newRow("passwords differ")
            << "Maria"
            << "m@loja.com" << true << "velha1"
            << "nova123"
            << "nova124" << QByteArray() << none << "As senhas não coincidem";
        QTest::newRow("no current password")
            << "Maria"
            << "m@loja.com" << true << ""
            << "nova123"
            << "nova123" << QByteArray() << none << "Digite sua senha atual para alterar a senha";
        // An open section with all three fields empty still demands the current password.
        QTest::newRow("section open, all empty")
            << "Maria"
            << "m@loja.com" << true << ""
            << ""
            << "" << QByteArray() << none << "Digite sua senha atual para alterar a senha";
        // A current password with no new password saves, and the body carries only name and
        // e-mail.
        QTest::newRow("current password only")
            << "Maria"
            << "m@loja.com" << true << "velha1"
            << ""
            << "" << QByteArray("{\"name\":\"Maria\",\"email\":\"m@loja.com\"}") << none << "";
        // Unlike name and e-mail, passwords are sent untrimmed under current_password and
        // password; the confirmation is not sent.
        QTest::newRow("passwords sent as typed")
            << "Maria"
            << "m@loja.com" << true << " velha "
            << " nova123 "
            << " nova123 "
            << QByteArray(
                   "{\"name\":\"Maria\",\"email\":\"m@loja.com\",\"current_password\":\" velha \","
                   "\"password\":\" nova123 \"}")
            << none << "";
    }
    void save() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(bool, open);
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, errors);
        QFETCH(QString, message);
        UsersFixture f;
        f.signIn(QStringLiteral("seller"), 7);
        // Stubs a successful reply for the PUT to the signed-in user's record, so only the
        // validation decides whether a request goes out.
        f.session.backend.on("PUT", QStringLiteral("user_management/7"),
                             FakeReply::json(200, "{\"success\":true}"));
        detail::ProfileContentWidget* panel = openPanel(f, *f.auth()->user());
        // Enters editing mode first, since the fields are disabled while viewing.
        press(panel, QStringLiteral("profilePrimaryButton"));
        type(panel, QStringLiteral("profileNameField"), name);
        type(panel, QStringLiteral("profileEmailField"), email);
        if (open) {
            press(panel, QStringLiteral("profilePasswordToggle"));
            type(panel, QStringLiteral("profileCurrentPasswordField"), current);
            type(panel, QStringLiteral("profileNewPasswordField"), fresh);
            type(panel, QStringLiteral("profileConfirmPasswordField"), confirm);
        }
        // Second press of the primary button, now "Salvar", triggers validation and the save.
        press(panel, QStringLiteral("profilePrimaryButton"));
        QCOMPARE(errorOf(panel, QStringLiteral("profileNameField")), errors[0]);
        QCOMPARE(errorOf(panel, QStringLiteral("profileEmailField")), errors[1]);
        QCOMPARE(errorOf(panel, QStringLiteral("profileNewPasswordField")), errors[2]);
        if (body.isEmpty()) {
            // Lets pending events run once so that any queued request would be recorded before the
            // check for none.
            QTest::qWait(0);
            QVERIFY(f.session.backend.requests().isEmpty());
            QCOMPARE(f.lastMessage(), message);
            // The colour is only checked when a message is expected, since rows with inline errors
            // leave no message.
            if (!message.isEmpty()) QCOMPARE(f.lastColour(), AppTheme::danger);
            QVERIFY(panel->isEditing());
            // After a blocked save, the typed new password is kept rather than cleared.
            if (open)
                QCOMPARE(child<CustomTextField>(panel, QStringLiteral("profileNewPasswordField"))
                             ->text(),
                         fresh);
            return;
        }
        // The request goes out asynchronously, so QTRY_COMPARE polls until exactly one is
        // recorded.
        QTRY_COMPARE(f.session.backend.requests().size(), 1);
        QCOMPARE(f.session.backend.last().method, QByteArray("PUT"));
        // The stubbed path "user_management/7" is sent under the "/backend/api/" prefix.
        QCOMPARE(f.session.backend.last().path, QStringLiteral("/backend/api/user_management/7"));
        QCOMPARE(f.session.backend.last().body, body);
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Perfil atualizado com sucesso"));
        QCOMPARE(f.lastColour(), AppTheme::success);
        QVERIFY(!panel->isEditing());
        QVERIFY(!panel->showsPasswordFields());
        QCOMPARE(
            child<CustomTextField>(panel, QStringLiteral("profileCurrentPasswordField"))->text(),
            QString());
        // The name field keeps the text as typed: " Maria Souza " with its spaces, even though the
        // body carried "Maria Souza".
        QCOMPARE(child<CustomTextField>(panel, QStringLiteral("profileNameField"))->text(), name);
    }

    // Covers how the reply decides the message, its colour and whether the signed-in user and the
    // stored copy follow the typed values.
    void saveOutcomes_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("signedInName");  // the signed-in user's name afterwards
        QTest::addColumn<QString>("signedInEmail");
        QTest::newRow("saved, reply with the user")
            << FakeReply::json(
                   200,
                   "{\"success\":true,\"data\":{\"user\":{\"id\":7,\"name\":\"Maria Nova\","
                   "\"email\":\"nova@loja.com\",\"user_type\":\"seller\"}}}")
            << "Perfil atualizado com sucesso" << true << "Maria Nova"
            << "nova@loja.com";
        // Without a user in the reply, the signed-in user still takes the typed name and e-mail.
        QTest::newRow("saved, reply without the user")
            << FakeReply::json(200, "{\"success\":true}") << "Perfil atualizado com sucesso" << true
            << "Maria Nova"
            << "nova@loja.com";
        QTest::newRow("refused") << FakeReply::json(
                                        200, "{\"success\":false,\"message\":\"Email em uso\"}")
                                 << "Email em uso" << false << "Dona Maria"
                                 << "dona@loja.com";
        // A refusal with no server message falls back to "Erro ao atualizar perfil".
        QTest::newRow("refused without message")
            << FakeReply::json(200, "{\"success\":false}") << "Erro ao atualizar perfil" << false
            << "Dona Maria"
            << "dona@loja.com";
        // A 500 reply yields a message that wraps the server's text in the nested "Erro:" and
        // "ApiException" prefixes shown.
        QTest::newRow("failed") << FakeReply::json(500, "{\"message\":\"Quebrou\"}")
                                << "Erro: ApiException: Erro de conexão: ApiException: Quebrou"
                                << false << "Dona Maria"
                                << "dona@loja.com";
    }
    void saveOutcomes() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, saved);
        QFETCH(QString, signedInName);
        QFETCH(QString, signedInEmail);
        UsersFixture f;
        f.signIn(QStringLiteral("seller"), 7);
        // Stores the starting name so failed rows can show the stored copy left untouched.
        f.session.store().setString(QStringLiteral("user_name"), QStringLiteral("Dona Maria"));
        f.session.backend.on("PUT", QStringLiteral("user_management/7"), reply);
        detail::ProfileContentWidget* panel = openPanel(f, *f.auth()->user());
        press(panel, QStringLiteral("profilePrimaryButton"));
        type(panel, QStringLiteral("profileNameField"), QStringLiteral("Maria Nova"));
        type(panel, QStringLiteral("profileEmailField"), QStringLiteral("nova@loja.com"));
        press(panel, QStringLiteral("profilePrimaryButton"));
        // Loading is already true right after the press, before the reply has been processed.
        QVERIFY(panel->isLoading());
        QTRY_COMPARE(f.lastMessage(), message);
        QCOMPARE(f.lastColour(), saved ? AppTheme::success : AppTheme::danger);
        QVERIFY(!panel->isLoading());
        // A failed or refused save stays in editing mode; a saved one leaves it.
        QCOMPARE(panel->isEditing(), !saved);
        // The typed name stays in the field whatever the outcome.
        QCOMPARE(child<CustomTextField>(panel, QStringLiteral("profileNameField"))->text(),
                 QStringLiteral("Maria Nova"));
        // The signed-in user and the stored copy follow a saved profile.
        QCOMPARE(f.auth()->user()->name, signedInName);
        QCOMPARE(f.auth()->user()->email, signedInEmail);
        // The reply's user carries no company fields, yet the trade name survives, so fields the
        // reply omits are kept.
        QCOMPARE(f.auth()->user()->companyTradeName, std::optional<QString>("Mercadinho da Maria"));
        QCOMPARE(f.session.store().getString(QStringLiteral("user_name")),
                 std::optional<QString>(signedInName));
        // The stored e-mail is checked only for saved rows.
        if (saved)
            QCOMPARE(f.session.store().getString(QStringLiteral("user_email")),
                     std::optional<QString>(signedInEmail));
    }

    // Signs out after entering editing mode, so the save finds no signed-in user, shows the error,
    // stays in editing and sends nothing.
    void saveWithoutASignedInUser() {
        UsersFixture f;
        f.signIn(QStringLiteral("seller"), 7);
        detail::ProfileContentWidget* panel = openPanel(f, *f.auth()->user());
        press(panel, QStringLiteral("profilePrimaryButton"));
        awaitTask(f.auth()->logout());
        press(panel, QStringLiteral("profilePrimaryButton"));
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Erro: Exception: Usuário não encontrado"));
        QVERIFY(panel->isEditing());
        QVERIFY(f.session.backend.requests().isEmpty());
    }

    // Checks the hosting screen: the header tabs, the selected tab, and how the content follows
    // changes to the signed-in user.
    void pageFollowsTheSignedInUser() {
        UsersFixture f;
        f.signIn(QStringLiteral("seller"), 7);
        auto* page = f.show(new ProfileScreen);
        QStringList tabs;
        for (const NavigationTabItem& tab : page->header()->tabs()) tabs.append(tab.label);
        QCOMPARE(tabs, (QStringList{"Vendas", "Estoque", "Clientes", "Configurações"}));
        // Index 3 is "Configurações", the last of the four tabs listed above.
        QCOMPARE(page->header()->selectedTabIndex(), std::optional<int>(3));
        QVERIFY(page->content());
        press(page->content(), QStringLiteral("profilePrimaryButton"));
        type(page->content(), QStringLiteral("profileNameField"), QStringLiteral("Digitado"));
        detail::ProfileContentWidget* before = page->content();
        User renamed = *f.auth()->user();
        renamed.name = QStringLiteral("Maria Renomeada");
        // Renaming the current user keeps the same content widget instance. The summary shows the
        // new name, while the name field keeps the text typed in editing mode.
        f.auth()->setCurrentUser(renamed);
        QCOMPARE(page->content(), before);
        QCOMPARE(child<QLabel>(page, QStringLiteral("profileSummaryName"))->text(),
                 QStringLiteral("Maria Renomeada"));
        QCOMPARE(child<CustomTextField>(page, QStringLiteral("profileNameField"))->text(),
                 QStringLiteral("Digitado"));
        snapshot(f.window.get(), "profile_page");
        // After logout the content goes away, which QTRY_VERIFY waits for, and the missing-user
        // placeholder becomes visible.
        awaitTask(f.auth()->logout());
        QTRY_VERIFY(!page->content());
        QVERIFY(child(page, QStringLiteral("profileMissingUser"))->isVisibleTo(page));
    }
};

// QTEST_MAIN supplies main for TestProfile; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
