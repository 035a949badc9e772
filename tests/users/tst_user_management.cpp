/*
 * Exercises the user list screen, embedded and as a standalone page, against a fake backend that
 * records every request. Each test signs in a role, routes GET user_management to a prepared reply
 * and opens the screen with openList, which waits for the first load. It then inspects the visible
 * cards, their menus, the stacked list area, messages and request counts. Cards are found by the
 * userCard name and userId property, and menu actions by object name through menuAction, so role
 * rules are read from what each card offers. Some tests call the screen's coroutines directly to
 * check the rules and the ordering of overlapping loads without the UI.
 */
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWidgetAction>

#include "hang_wait.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_management_screen.h"
#include "services/api_service.h"
#include "users_fixture.h"
#include "widgets/common/modal_route.h"
#include "widgets/letter_avatar.h"

using namespace users_test;

// Registered so FakeReply can be a QTest data column in deactivation_data.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The seven company types, then two outside the table: one above all and an unknown one.
const QStringList kTypes{"owner",   "admin",  "manager",     "supervisor", "seller",
                         "cashier", "viewer", "super_admin", "estagiario"};

// One user of each type (ids 1 to 9, in kTypes order) and the signed-in user (id 99).
QByteArray everyTypeAndMe(const QString& me) {
    // The seven table types get levels 1 to 7 in kTypes order, and the two outside it get level 0.
    // The signed-in user is appended last with level 1, giving ten records.
    QList<QByteArray> records;
    for (int i = 0; i < kTypes.size(); ++i)
        records.append(record(i + 1, kTypes[i].toLatin1(), i < 7 ? i + 1 : 0,
                              "Pessoa" + QByteArray::number(i + 1)));
    records.append(record(99, me.toLatin1(), 1, "Eu"));
    return usersReply(records);
}

// Returns the first visible card whose userId property equals id. The isNull check matters for id
// 0: a card without the property reads as 0 through toLongLong and would otherwise match.
QWidget* cardOf(QWidget* screen, qint64 id) {
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("userCard")))
        if (card->isVisibleTo(screen) && card->property("userId").toLongLong() == id &&
            !card->property("userId").isNull())
            return card;
    return nullptr;
}

// Only cards visible relative to the screen count, so hidden userCard widgets do not inflate the
// totals.
QList<QWidget*> cards(QWidget* screen) {
    QList<QWidget*> shown;
    for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("userCard")))
        if (card->isVisibleTo(screen)) shown.append(card);
    return shown;
}

// Returns the marker "<absent>" when the card has no such label, which lets data rows expect a
// missing label as a plain string.
QString textIn(QWidget* card, const char* name) {
    auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<absent>");
}

// Walks from the card to its menu button, the button's QMenu child and the action with the given
// name, returning null at the first missing step. Tests read null as "not offered", and a null
// card from cardOf yields null instead of a crash.
QAction* menuAction(QWidget* card, const char* name) {
    if (!card) return nullptr;
    auto* button = card->findChild<QWidget*>(QStringLiteral("userCardMenuButton"));
    if (!button) return nullptr;
    auto* menu = button->findChild<QMenu*>();
    return menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// Waits until the screen reports no load in progress; on a timeout it only warns and still returns
// the screen, so the failure shows up in the test's own checks.
UserManagementScreen* openList(UsersFixture& f, bool standalone = false) {
    auto* screen = f.show(new UserManagementScreen(standalone));
    if (!hang_wait::until([screen] { return !screen->isLoading(); }))
        qWarning("the user list did not load");
    return screen;
}

}  // namespace

class TestUserManagement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // What each role sees, on its own card and on everyone else's, in both presentations.
    void controlsByRole_data() {
        QTest::addColumn<QString>("me");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<QStringList>(
            "reachable");  // types whose cards offer "Editar" and "Desativar"
        const QStringList lower{"manager", "supervisor", "seller", "cashier", "viewer"};
        QTest::newRow("owner") << "owner" << true << kTypes;
        QTest::newRow("super_admin") << "super_admin" << true << kTypes;
        QTest::newRow("admin: lower levels only") << "admin" << true << lower;
        for (const char* type : {"manager", "supervisor", "seller", "cashier", "viewer"})
            QTest::newRow(type) << QString::fromLatin1(type) << false << QStringList();
    }
    // Every row is checked in the embedded and standalone screens with fresh fixtures. The
    // signed-in user's own card carries the you tag and has no menu button at all. Every other
    // card shows edit and delete exactly when its type is reachable.
    void controlsByRole() {
        QFETCH(QString, me);
        QFETCH(bool, canAdd);
        QFETCH(QStringList, reachable);
        for (const bool standalone : {false, true}) {
            UsersFixture f;
            f.signIn(me);
            f.session.backend.on("GET", QStringLiteral("user_management"),
                                 FakeReply::json(200, everyTypeAndMe(me)));
            UserManagementScreen* screen = openList(f, standalone);
            const QString where =
                standalone ? QStringLiteral(" (page)") : QStringLiteral(" (embedded)");
            // Nine typed users plus the signed-in user.
            QCOMPARE(cards(screen).size(), 10);
            QCOMPARE(child(screen, QStringLiteral("addUserButton"))->isVisibleTo(screen), canAdd);

            QWidget* mine = cardOf(screen, 99);
            QVERIFY2(mine->findChild<QLabel*>(QStringLiteral("youTag")), qPrintable(where));
            QVERIFY2(!mine->findChild<QWidget*>(QStringLiteral("userCardMenuButton")),
                     qPrintable(where));
            for (int i = 0; i < kTypes.size(); ++i) {
                QWidget* card = cardOf(screen, i + 1);
                const QString what = kTypes[i] + where;
                QVERIFY2(!card->findChild<QLabel*>(QStringLiteral("youTag")), qPrintable(what));
                const bool offered = reachable.contains(kTypes[i]);
                QVERIFY2(bool(menuAction(card, "edit")) == offered, qPrintable(what));
                QVERIFY2(bool(menuAction(card, "delete")) == offered, qPrintable(what));
            }
        }
    }

    // Signing in as another role on the same open screen must update the menus and the add button
    // without reopening it; the QTRY checks let the change arrive through the event loop. Card 1
    // is the owner, out of an admin's reach but open to an owner, and a seller can act on no one.
    void menusFollowTheSignedInUser() {
        UsersFixture f;
        f.signIn(QStringLiteral("admin"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, everyTypeAndMe(QStringLiteral("admin"))));
        UserManagementScreen* screen = openList(f);
        QVERIFY(!menuAction(cardOf(screen, 1), "edit"));  // an owner
        f.signIn(QStringLiteral("owner"));
        QTRY_VERIFY(menuAction(cardOf(screen, 1), "edit"));
        f.signIn(QStringLiteral("seller"));
        QTRY_VERIFY(!child(screen, QStringLiteral("addUserButton"))->isVisibleTo(screen));
        QTRY_VERIFY(cardOf(screen, 5));
        QVERIFY(!menuAction(cardOf(screen, 5), "edit"));
    }

    // Empty text sends no search parameter; other text is sent untrimmed and percent-encoded, with
    // non-ASCII letters as their UTF-8 bytes.
    void searchRunsOnEnterOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("empty: no parameter") << QString() << QByteArray();
        QTest::newRow("word") << "ana" << QByteArray("search=ana");
        QTest::newRow("blanks sent as typed") << "   " << QByteArray("search=%20%20%20");
        QTest::newRow("accents and symbols")
            << QStringLiteral("joão & cia") << QByteArray("search=jo%C3%A3o%20%26%20cia");
    }
    // Opening loads once with no query. Typing updates searchText but loads nothing, even after
    // pending events run, and only Return starts a second GET carrying the encoded query.
    void searchRunsOnEnterOnly() {
        QFETCH(QString, text);
        QFETCH(QByteArray, query);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, usersReply({record(1, "seller", 5)})));
        UserManagementScreen* screen = openList(f);
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 1);
        QVERIFY(f.session.backend.last().rawQuery.isEmpty());

        auto* box = child<QLineEdit>(screen, QStringLiteral("userSearchBox"));
        box->setFocus();
        for (const QChar c : text) typeChar(box, c);
        QCOMPARE(screen->searchText(), text);
        QTest::qWait(0);
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 1);

        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 2);
        QCOMPARE(f.session.backend.last().rawQuery, query);
        QTRY_VERIFY(!screen->isLoading());
    }

    // The × empties the search and lists every user again at once: nobody
    // has to press Enter on an empty field to undo a search.
    void clearingTheSearchListsEveryoneAgain() {
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, usersReply({record(1, "seller", 5)})));
        UserManagementScreen* screen = openList(f);
        auto* box = child<QLineEdit>(screen, QStringLiteral("userSearchBox"));
        box->setFocus();
        for (const QChar c : QStringLiteral("ana")) typeChar(box, c);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 2);
        QTRY_VERIFY(!screen->isLoading());

        // The clear control is a QAction named userSearchBoxClear owned by the box, expected to be
        // visible once the box holds text.
        auto* clear = box->findChild<QAction*>(QStringLiteral("userSearchBoxClear"));
        QVERIFY(clear);
        QVERIFY(clear->isVisible());
        // Triggering it empties both the box and the screen's search text and starts a third load
        // with no query.
        clear->trigger();
        QCOMPARE(box->text(), QString());
        QCOMPARE(screen->searchText(), QString());
        QTRY_COMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 3);
        QVERIFY(f.session.backend.last().rawQuery.isEmpty());
        QTRY_VERIFY(!screen->isLoading());
    }

    // A refusal shows its message, or a fixed fallback, on the error page. A 500 shows the
    // connection error, whose expected text carries the list load's retry wording. A reply without
    // a users key leads to the empty page, just like an empty list.
    void listStates_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused with message")
            << 200 << QByteArray("{\"success\":false,\"message\":\"Sem acesso\"}")
            << "userListError"
            << "Sem acesso";
        QTest::newRow("refused without message")
            << 200 << QByteArray("{\"success\":false}") << "userListError"
            << "Erro ao carregar usuários";
        QTest::newRow("request failed")
            << 500 << QByteArray("{\"success\":false,\"message\":\"Falhou\"}") << "userListError"
            << "Erro de conexão: ApiException: Erro de conexão após 3 tentativas: ApiException: "
               "Falhou";
        QTest::newRow("no users key")
            << 200 << QByteArray("{\"success\":true,\"data\":{}}") << "userListEmpty"
            << "Nenhum usuário encontrado";
        QTest::newRow("empty list") << 200 << usersReply({}) << "userListEmpty"
                                    << "Nenhum usuário encontrado";
    }
    // Checks which page of the stacked area is current. On the error page the text is compared,
    // and the retry button must load again, now with one user, and switch the area to the scroll
    // page. On the empty page, some label must carry the expected text.
    void listStates() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, page);
        QFETCH(QString, text);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(status, reply));
        UserManagementScreen* screen = openList(f);
        auto* area = child<QStackedWidget>(screen, QStringLiteral("userListArea"));
        QCOMPARE(area->currentWidget()->objectName(), page);
        if (page == u"userListError") {
            QCOMPARE(child<QLabel>(screen, QStringLiteral("userListErrorText"))->text(), text);
            // "Tentar Novamente" loads again.
            f.session.backend.clear();
            f.session.backend.on("GET", QStringLiteral("user_management"),
                                 FakeReply::json(200, usersReply({record(1, "seller", 5)})));
            press(screen, QStringLiteral("userListRetryButton"));
            QTRY_COMPARE(cards(screen).size(), 1);
            QCOMPARE(area->currentWidget()->objectName(), QStringLiteral("userListScroll"));
        } else {
            QVERIFY(area->currentWidget()->findChildren<QLabel*>().size() >= 1);
            bool found = false;
            for (QLabel* l : area->currentWidget()->findChildren<QLabel*>())
                found = found || l->text() == text;
            QVERIFY(found);
        }
    }

    // Rows pin where each card part comes from. The avatar letter is the name's first letter
    // upper-cased, or "?" when the name is missing or empty; a missing name or e-mail shows a
    // placeholder, but an empty name stays empty. The badge follows user_type, so owner reads
    // Proprietário even with the unknown level 9, while super_admin gets the generic Usuário.
    // Dates show as day/month/year, missing ones leave no label, and an unreadable last login is
    // shown as it came.
    void cardContents_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QColor>("avatar");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("lastLogin");
        const QString absent = QStringLiteral("<absent>");
        QTest::newRow("full") << QByteArray(
                                     "{\"id\":1,\"name\":\"ana\",\"email\":\"ana@loja.com\",\"user_"
                                     "type\":\"manager\","
                                     "\"user_level\":3,\"total_permissions\":14,\"created_at\":"
                                     "\"2024-03-05T14:20:00\","
                                     "\"last_login\":\"2024-04-01T08:00:00Z\"}")
                              << "ana"
                              << "ana@loja.com"
                              << "A" << QColor(0xFB, 0x8C, 0x00) << "Gerente"
                              << "14 permissões"
                              << "Criado: 05/03/2024"
                              << "Último login: 01/04/2024";
        QTest::newRow("nothing optional")
            << QByteArray("{\"id\":1,\"user_type\":\"super_admin\",\"user_level\":0}")
            << "Nome não informado"
            << "Email não informado"
            << "?" << QColor(0x75, 0x75, 0x75) << "Usuário"
            << "0 permissões" << absent << absent;
        QTest::newRow("empty name, unknown level")
            << QByteArray("{\"id\":1,\"name\":\"\",\"user_type\":\"owner\",\"user_level\":9}") << ""
            << "Email não informado"
            << "?" << QColor(0x75, 0x75, 0x75) << "Proprietário"
            << "0 permissões" << absent << absent;
        QTest::newRow("only last login, unreadable")
            << QByteArray(
                   "{\"id\":1,\"name\":\"Bia\",\"user_type\":\"cashier\",\"user_level\":6,"
                   "\"last_login\":\"ontem\"}")
            << "Bia"
            << "Email não informado"
            << "B" << QColor(0x00, 0x89, 0x7B) << "Caixa"
            << "0 permissões" << absent << "Último login: ontem";
    }
    // QTEST compares each value with the current row's column of the same name.
    void cardContents() {
        QFETCH(QByteArray, json);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, usersReply({json})));
        UserManagementScreen* screen = openList(f);
        QCOMPARE(cards(screen).size(), 1);
        QWidget* card = cards(screen).first();
        QTEST(textIn(card, "userCardName"), "name");
        QTEST(textIn(card, "userCardEmail"), "email");
        auto* avatar = child<LetterAvatar>(card, QStringLiteral("userCardAvatar"));
        QTEST(avatar->letter(), "letter");
        QTEST(avatar->colour(), "avatar");
        QTEST(textIn(card, "userCardBadge"), "badge");
        QTEST(textIn(card, "userCardPermissions"), "permissions");
        QTEST(textIn(card, "userCardCreated"), "created");
        QTEST(textIn(card, "userCardLastLogin"), "lastLogin");
    }

    // Only a confirmed deactivation sends the DELETE: success is green and reloads the list, while
    // refusals and failures are red and reload nothing. Cancelling and dismissing send nothing and
    // show no message.
    void deactivation_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("green");
        QTest::addColumn<bool>("reloaded");
        const FakeReply ok = FakeReply::json(200, "{\"success\":true}");
        QTest::newRow("confirmed")
            << "confirm" << ok << 1 << "Usuário \"Ana\" desativado com sucesso" << true << true;
        QTest::newRow("cancelled") << "cancel" << ok << 0 << "" << false << false;
        QTest::newRow("dismissed") << "barrier" << ok << 0 << "" << false << false;
        QTest::newRow("refused") << "confirm"
                                 << FakeReply::json(200,
                                                    "{\"success\":false,\"message\":\"Não pode\"}")
                                 << 1 << "Não pode" << false << false;
        QTest::newRow("refused without message")
            << "confirm" << FakeReply::json(200, "{\"success\":false}") << 1
            << "Erro ao desativar usuário" << false << false;
        QTest::newRow("failed") << "confirm" << FakeReply::json(500, "{\"message\":\"Quebrou\"}")
                                << 1 << "Erro: ApiException: Erro de conexão: ApiException: Quebrou"
                                << false << false;
    }
    // Opens the confirmation from card 5's delete action and checks its texts and buttons. It then
    // leaves the dialog the way the row says and checks the DELETE count, the message and colour,
    // and whether the list was loaded again.
    void deactivation() {
        QFETCH(QString, how);
        QFETCH(FakeReply, reply);
        QFETCH(int, deletes);
        QFETCH(QString, message);
        QFETCH(bool, green);
        QFETCH(bool, reloaded);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, usersReply({record(5, "seller", 5, "Ana"),
                                                              record(99, "owner", 1, "Eu")})));
        f.session.backend.on("DELETE", QStringLiteral("user_management/5"), reply);
        UserManagementScreen* screen = openList(f);

        menuAction(cardOf(screen, 5), "delete")->trigger();
        ModalRoute* dialog = f.window->overlayHost()->topRoute();
        QVERIFY(dialog);
        // A user is deactivated, not deleted: the title says so.
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("alertDialogTitle"))->text(),
                 QStringLiteral("Desativar usuário?"));
        // Only the confirmed successful row takes snapshots, at three window sizes, so each image
        // is made once per run.
        if (how == u"confirm" && deletes == 1 && green)
            for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
                f.window->resize(size);
                QTest::qWait(0);
                ui_test::snapshot(f.window.get(),
                                  QStringLiteral("user-deactivate-%1").arg(size.width()));
            }
        QCOMPARE(child<QLabel>(dialog, QStringLiteral("alertDialogMessage"))->text(),
                 QStringLiteral("Deseja realmente desativar o usuário \"Ana\"?"));
        auto* cancel = child<QPushButton>(dialog, QStringLiteral("alertDialogAction0"));
        auto* confirm = child<QPushButton>(dialog, QStringLiteral("alertDialogAction1"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        QCOMPARE(confirm->text(), QStringLiteral("Desativar"));
        if (how == u"confirm")
            QTest::mouseClick(confirm, Qt::LeftButton);
        else if (how == u"cancel")
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(5, 5));

        // With no message expected, the test waits for the dialog to close and lets pending events
        // run, so a stray request would be counted.
        if (message.isEmpty()) {
            QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
            QTest::qWait(0);
        } else {
            QTRY_COMPARE(f.lastMessage(), message);
            QCOMPARE(f.lastColour(), green ? AppTheme::success : AppTheme::danger);
        }
        QCOMPARE(f.session.backend.count("DELETE", QStringLiteral("user_management/5")), deletes);
        // The reload follows the DELETE reply, so the test waits for it before checking that
        // loading has ended.
        if (reloaded)
            QTRY_COMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 2);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("user_management")),
                 reloaded ? 2 : 1);
        QCOMPARE(cards(screen).size(), 2);  // the list stays as it was when nothing was reloaded
    }

    // A holder of the limited right cannot deactivate an equal, even when asked directly.
    void limitedRightRefusesEqualLevelsEvenWhenAskedDirectly() {
        // Calls the screen's delete and form coroutines directly for another admin; awaitTask runs
        // each to completion, and neither may open a route or send a DELETE.
        UsersFixture f;
        f.signIn(QStringLiteral("admin"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, usersReply({record(2, "admin", 2, "Outro")})));
        UserManagementScreen* screen = openList(f);
        awaitTask(screen->_deleteUser(2, QStringLiteral("Outro")));
        QVERIFY(f.window->overlayHost()->routes().isEmpty());
        awaitTask(screen->_showUserForm(OrderedJson::parse(record(2, "admin", 2, "Outro"))));
        QVERIFY(f.window->overlayHost()->routes().isEmpty());
        QCOMPARE(f.session.backend.count("DELETE", QStringLiteral("user_management/2")), 0);
    }

    // Loads overlap: whichever answer arrives last, the newest request's answer is shown.
    void onlyTheNewestAnswerIsShown_data() {
        QTest::addColumn<bool>("olderArrivesLast");
        QTest::newRow("older answer arrives last") << true;
        QTest::newRow("older answer arrives first") << false;
    }
    void onlyTheNewestAnswerIsShown() {
        QFETCH(bool, olderArrivesLast);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        // First the screen's own load; then an older and a newer load with
        // different lists, the one that must arrive later held back.
        auto plain = std::make_shared<int>(0);
        // The fallback answers every GET: the first request without a search is the screen's own
        // load, a request with search= is the newer load, and any other plain request is the older
        // one. Whichever of the two must arrive later is delayed by 200 ms. For olderArrivesLast
        // true, the older request has newer false, false != true holds, so it is the one delayed.
        f.session.backend.setFallback([plain, olderArrivesLast](const RecordedRequest& request) {
            const bool newer = request.rawQuery.contains("search=");
            // ++*plain runs only for requests without a search, because of the short-circuit, so
            // only plain loads are counted; the shared_ptr keeps the counter alive across copies
            // of the lambda.
            const bool first = !newer && ++*plain == 1;
            QList<QByteArray> records;
            if (first)
                records = {record(9, "viewer", 7, "Inicial")};
            else if (newer)
                records = {record(2, "seller", 5, "Nova")};
            else
                records = {record(1, "seller", 5, "Velha"), record(3, "viewer", 7, "Outra")};
            FakeReply reply = FakeReply::json(200, usersReply(records));
            if (!first && newer != olderArrivesLast) reply.delayMs = 200;
            return reply;
        });
        UserManagementScreen* screen = openList(f);
        QCOMPARE(textIn(cards(screen).first(), "userCardName"), QStringLiteral("Inicial"));

        // The older load starts with an empty search; setText then changes the search without
        // Return, so the newer load carries search=nova.
        auto older = screen->_loadUsers();
        child<QLineEdit>(screen, QStringLiteral("userSearchBox"))->setText(QStringLiteral("nova"));
        auto newer = screen->_loadUsers();
        // In either order the older answer must never replace the newer: arriving last, it comes
        // after loading has already ended; arriving first, it leaves loading on and the initial
        // record in place.
        if (olderArrivesLast) {
            awaitTask(std::move(newer));
            // Once the newest answer is in, loading has ended even though the older request is
            // still pending.
            QVERIFY(!screen->isLoading());
            awaitTask(std::move(older));
        } else {
            awaitTask(std::move(older));
            // The older answer is in, but the screen waits for the newest.
            QVERIFY(screen->isLoading());
            QCOMPARE(screen->records().first()["name"].toString(), QStringLiteral("Inicial"));
            awaitTask(std::move(newer));
        }
        // Both orders end with the newest list alone.
        QVERIFY(!screen->isLoading());
        QCOMPARE(screen->records().size(), 1);
        QCOMPARE(cards(screen).size(), 1);
        QCOMPARE(textIn(cards(screen).first(), "userCardName"), QStringLiteral("Nova"));
    }

    // On the standalone page, edit pushes UserFormScreen onto the navigator instead of opening a
    // panel. A successful save pops back to the list, shows the update message and reloads once.
    // Leaving a new form by its back button reloads nothing, so the GET count stays at two.
    void pageEditsOnAPageAndReloadsAfterASave() {
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.backend.on("GET", QStringLiteral("user_management"),
                             FakeReply::json(200, usersReply({record(5, "seller", 5, "Ana")})));
        f.session.backend.on("PUT", QStringLiteral("user_management/5"),
                             FakeReply::json(200, "{\"success\":true}"));
        UserManagementScreen* screen = openList(f, true);
        QVERIFY(!screen->findChild<QWidget*>(
            QStringLiteral("usersTitle")));  // no title block on the page
        snapshot(f.window.get(), "users_page");
        menuAction(cardOf(screen, 5), "edit")->trigger();
        auto* form = qobject_cast<UserFormScreen*>(f.navigator()->currentPage());
        QVERIFY(form);
        snapshot(f.window.get(), "user_form_page");
        // Snapshots the form at the smallest allowed window, then restores the default size before
        // the form is used.
        f.window->resize(AppWindow::kMinWidth, AppWindow::kMinHeight);
        snapshot(f.window.get(), "user_form_page_small");
        f.window->resize(AppWindow::kWidth, AppWindow::kHeight);
        QCOMPARE(child<QLabel>(form, QStringLiteral("userFormTitle"))->text(),
                 QStringLiteral("Editar Usuário"));
        press(form, QStringLiteral("userFormSaveAction"));
        QTRY_COMPARE(f.navigator()->currentPage(), screen);
        QCOMPARE(f.lastMessage(), QStringLiteral("Usuário atualizado com sucesso"));
        QTRY_COMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 2);

        // Leaving the form by its back control reloads nothing.
        QTRY_VERIFY(!screen->isLoading());
        press(screen, QStringLiteral("addUserButton"));
        form = qobject_cast<UserFormScreen*>(f.navigator()->currentPage());
        QVERIFY(form);
        press(form, QStringLiteral("userFormBackButton"));
        QTRY_COMPARE(f.navigator()->currentPage(), screen);
        QTest::qWait(0);
        QCOMPARE(f.session.backend.count("GET", QStringLiteral("user_management")), 2);
    }
};

// QTEST_MAIN supplies main and runs each private slot; the moc include is needed for the Q_OBJECT
// class declared in this .cpp file.
QTEST_MAIN(TestUserManagement)
#include "tst_user_management.moc"
