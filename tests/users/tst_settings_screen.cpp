#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QWindow>
#include <atomic>
#include <memory>
#include <optional>

#include <unistd.h>  // gettid

#include "hang_wait.h"
#include "providers/sales_provider.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/settings/settings_screen.h"
#include "screens/users/user_management_screen.h"
#include "services/reply_worker.h"
#include "services/settings_service.h"
#include "users_fixture.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/toggle_switch.h"

using namespace users_test;

namespace {

// Searches every descendant by object name and clicks the widget's centre; qFatal ends the whole
// run at once instead of failing one check, so a mistyped name cannot pass unnoticed.
void tap(QWidget* screen, const char* entry) {
    QWidget* w = screen->findChild<QWidget*>(QString::fromLatin1(entry));
    if (!w) qFatal("no entry %s", entry);
    QTest::mouseClick(w, Qt::LeftButton);
}

// Being built is not enough: isVisibleTo counts a widget that exists but is hidden under the
// screen as absent, which is how the gated cards read false.
bool hasEntry(QWidget* screen, const char* entry) {
    QWidget* w = screen->findChild<QWidget*>(QString::fromLatin1(entry));
    return w && w->isVisibleTo(screen);
}

QString labelText(QWidget* screen, const char* name) {
    return child<QLabel>(screen, QString::fromLatin1(name))->text();
}

// Every text the page shows, for checks that something never appears.
QStringList allTexts(QWidget* root) {
    QStringList texts;
    // Only label and button texts are gathered; text in other widgets, such as fields, is not part
    // of the list.
    for (QLabel* label : root->findChildren<QLabel*>()) texts.append(label->text());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts.append(button->text());
    return texts;
}

}  // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // Three types are offered the users entry and five are not; each row is named after its type.
    void usersEntryByRole_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("offered");
        for (const char* t : {"owner", "admin", "super_admin"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        for (const char* t : {"manager", "supervisor", "seller", "cashier", "viewer"})
            QTest::newRow(t) << QString::fromLatin1(t) << false;
    }
    void usersEntryByRole() {
        QFETCH(QString, type);
        QFETCH(bool, offered);
        UsersFixture f;
        f.signIn(type);
        // The fake list holds two records, one of them of the signed-in type, so the loaded list
        // has 2 entries.
        f.session.backend.on(
            "GET", QStringLiteral("user_management"),
            FakeReply::json(200, usersReply({record(5, "seller", 5, "Ana"),
                                             record(99, type.toLatin1(), 1, "Eu")})));
        auto* screen = f.show(new SettingsScreen);
        QCOMPARE(screen->selectedSection(), SettingsSection::settings);
        QVERIFY(hasEntry(screen, "settingsNavSettings"));
        QVERIFY(hasEntry(screen, "settingsNavProfile"));
        QVERIFY(hasEntry(screen, "settingsNavLogout"));
        QCOMPARE(hasEntry(screen, "settingsNavUsers"), offered);
        // The header shows the raw type string, for example "super_admin" as it is.
        QCOMPARE(child<QLabel>(screen, QStringLiteral("settingsUserType"))->text(), type);
        // Types without the entry stop here, because the rest needs the entry to tap.
        if (!offered) return;
        tap(screen, "settingsNavUsers");
        QCOMPARE(screen->selectedSection(), SettingsSection::users);
        QVERIFY(screen->userManagement());
        // Opened inside settings, the user management screen reports that it is not standalone.
        QVERIFY(!screen->userManagement()->standalone());
        QTRY_VERIFY(!screen->userManagement()->isLoading());
        QCOMPARE(screen->userManagement()->records().size(), 2);
        // Only the owner row takes snapshots, first at the default size and then at the window's
        // minimum size with the profile open.
        if (type == u"owner") {
            snapshot(f.window.get(), "settings_users");
            f.window->resize(AppWindow::kMinWidth, AppWindow::kMinHeight);
            tap(screen, "settingsNavProfile");
            snapshot(f.window.get(), "settings_profile_small");
        }
    }

    // The profile follows the signed-in user and keeps what is typed; a new
    // visit to the entry starts afresh.
    void profilePanelFollowsTheSignedInUser() {
        UsersFixture f;
        // The second argument is the user's id, which the profile is expected to follow.
        f.signIn(QStringLiteral("seller"), 7);
        auto* screen = f.show(new SettingsScreen);
        tap(screen, "settingsNavProfile");
        // A QPointer becomes null when the panel is destroyed, and the later check that the old
        // panel is gone relies on that.
        QPointer<detail::ProfileContentWidget> panel = screen->profilePanel();
        QVERIFY(panel);
        // The primary button puts the panel into editing, as the isEditing check after the user
        // change shows.
        press(panel, QStringLiteral("profilePrimaryButton"));
        type(panel, QStringLiteral("profileNameField"), QStringLiteral("Digitando"));

        User changed = *f.auth()->user();
        changed.name = QStringLiteral("Maria Atualizada");
        changed.email = QStringLiteral("nova@loja.com");
        // The user changes while a field holds typed text: the same panel stays, the typed name is
        // kept, and only the summary and header take the new values.
        f.auth()->setCurrentUser(changed);
        QCOMPARE(screen->profilePanel(), panel);
        QVERIFY(panel->isEditing());
        QCOMPARE(child<CustomTextField>(panel, QStringLiteral("profileNameField"))->text(),
                 QStringLiteral("Digitando"));
        QCOMPARE(child<QLabel>(panel, QStringLiteral("profileSummaryName"))->text(),
                 QStringLiteral("Maria Atualizada"));
        QCOMPARE(child<QLabel>(screen, QStringLiteral("settingsUserEmail"))->text(),
                 QStringLiteral("nova@loja.com"));
        // "Cancelar" goes back to the newest copy of the user.
        press(panel, QStringLiteral("profileCancelButton"));
        QCOMPARE(child<CustomTextField>(panel, QStringLiteral("profileNameField"))->text(),
                 QStringLiteral("Maria Atualizada"));

        // Editing again before leaving shows that the editing state is not carried to the new
        // panel.
        press(panel, QStringLiteral("profilePrimaryButton"));
        tap(screen, "settingsNavSettings");
        tap(screen, "settingsNavProfile");
        // Polled rather than checked once, since the old panel's destruction need not happen
        // within the tap itself.
        QTRY_VERIFY(!panel);  // the old panel is gone
        QVERIFY(screen->profilePanel());
        QVERIFY(!screen->profilePanel()->isEditing());

        // Right after logout the panel is gone, and the missing-user label takes its place.
        awaitTask(f.auth()->logout());
        QVERIFY(!screen->profilePanel());
        QTRY_VERIFY(child(screen, QStringLiteral("settingsMissingUser"))->isVisibleTo(screen));
        QCOMPARE(child<QLabel>(screen, QStringLiteral("settingsMissingUser"))->text(),
                 QStringLiteral("Usuário não encontrado"));
    }

    void settingsCardsByRole_data() {
        QTest::addColumn<QString>("type");
        // gated is true for the types shown the scanner and advanced cards and the info rows; the
        // system card shows for all types.
        QTest::addColumn<bool>("gated");
        for (const char* t : {"owner", "admin", "super_admin"})
            QTest::newRow(t) << QString::fromLatin1(t) << true;
        for (const char* t : {"manager", "supervisor", "seller", "cashier", "viewer"})
            QTest::newRow(t) << QString::fromLatin1(t) << false;
    }
    void settingsCardsByRole() {
        QFETCH(QString, type);
        QFETCH(bool, gated);
        UsersFixture f;
        f.signIn(type);
        auto* screen = f.show(new SettingsScreen);
        // The cards are checked only once loading has ended.
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(hasEntry(screen, "settingsScannerCard"), gated);
        QCOMPARE(hasEntry(screen, "settingsAdvancedCard"), gated);
        QVERIFY(hasEntry(screen, "settingsSystemCard"));
        for (const char* row :
             {"settingsInfoUser", "settingsInfoType", "settingsInfoCompany", "settingsInfoToken"})
            QCOMPARE(hasEntry(screen, row), gated);
        // The version row may appear after the rest, so it is polled; the build text is checked
        // only for being non-empty.
        QTRY_VERIFY(hasEntry(screen, "settingsInfoVersion"));
        QCOMPARE(labelText(screen, "settingsInfoVersion"), QStringLiteral("1.0.0"));
        QVERIFY(!labelText(screen, "settingsInfoBuild").isEmpty());
        QVERIFY(hasEntry(screen, "settingsCheckUpdates"));
        if (gated) {
            QCOMPARE(labelText(screen, "settingsInfoUser"), QStringLiteral("Dona Maria"));
            QCOMPARE(labelText(screen, "settingsInfoType"), type);
            QCOMPARE(labelText(screen, "settingsInfoCompany"),
                     QStringLiteral("Mercadinho da Maria"));
        }
        if (type == u"admin") snapshot(f.window.get(), "settings_admin");
        if (type == u"seller") {
            f.window->resize(AppWindow::kMinWidth, AppWindow::kMinHeight);
            snapshot(f.window.get(), "settings_seller_small");
        }

        // The gates follow a change of user while the page is open.
        User other = userOfType(gated ? QStringLiteral("cashier") : QStringLiteral("owner"));
        other.email.clear();
        other.companyName.reset();
        other.companyTradeName.reset();
        f.auth()->setCurrentUser(other);
        // Only the first check polls; once the scanner card has changed, the other labels are read
        // once.
        QTRY_COMPARE(hasEntry(screen, "settingsScannerCard"), !gated);
        QCOMPARE(labelText(screen, "settingsUserEmail"), QStringLiteral("Email não informado"));
        // The company row is visible only when the new user is of a gated type, which is when the
        // first user was not.
        if (!gated) QCOMPARE(labelText(screen, "settingsInfoCompany"), QStringLiteral("Empresa"));
    }

    void tokenRowMeasuresTheToken_data() {
        // Example: "tk9" repeated 60 times is 180 characters, and left(180) keeps all of it, while
        // left(0) gives an empty token that is never stored.
        QTest::addColumn<int>("length");  // 0: none stored
        QTest::addColumn<QString>("expected");
        QTest::newRow("180 characters") << 180 << QStringLiteral("✅ Presente (180 chars)");
        QTest::newRow("none") << 0 << QStringLiteral("❌ Ausente");
    }
    void tokenRowMeasuresTheToken() {
        QFETCH(int, length);
        QFETCH(QString, expected);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        const QString token = QStringLiteral("tk9").repeated(60).left(length);
        if (length) f.session.storeSession(token);
        auto* screen = f.show(new SettingsScreen);
        QTRY_COMPARE(labelText(screen, "settingsInfoToken"), expected);
        if (!length) return;
        // The row shows only the length: no label or button text in the window may contain the
        // first 12 characters of the token.
        for (const QString& shown : allTexts(f.window.get()))
            QVERIFY2(!shown.contains(token.left(12)), qPrintable(shown));
    }

    // startsOn is the switch's state at load; with no stored key it starts on, so only the off
    // case writes the key first.
    void scannerSwitchWritesBothEnds_data() {
        QTest::addColumn<bool>("startsOn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("turned off") << true << QStringLiteral("Adição automática ativada")
                                    << QStringLiteral("Adiciona produtos automaticamente");
        QTest::newRow("turned on") << false << QStringLiteral("Previsualização ativada")
                                   << QStringLiteral("Mostra informações antes de adicionar");
    }
    void scannerSwitchWritesBothEnds() {
        QFETCH(bool, startsOn);
        QFETCH(QString, message);
        QFETCH(QString, subtitle);
        UsersFixture f;
        f.signIn(QStringLiteral("admin"));
        if (!startsOn) f.session.store().setBool(QStringLiteral("show_scan_preview"), false);
        auto* screen = f.show(new SettingsScreen);
        QTRY_VERIFY(!screen->isLoading());
        auto* toggle = child<ToggleSwitch>(screen, QStringLiteral("settingsScanPreviewSwitch"));
        QCOMPARE(toggle->isChecked(), startsOn);
        // Example for the "turned off" row: the switch goes off, show_scan_preview is stored as
        // false, auto_add_product as true, and the green message names the automatic adding.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(toggle->isChecked(), !startsOn);
        QTRY_COMPARE(f.lastMessage(), message);
        QCOMPARE(f.lastColour(), QColor(0x00, 0xC8, 0x53));
        QCOMPARE(labelText(screen, "settingsScanPreviewSubtitle"), subtitle);
        QCOMPARE(f.session.store().getBool(QStringLiteral("show_scan_preview")),
                 std::optional(!startsOn));
        QCOMPARE(f.session.store().getBool(QStringLiteral("auto_add_product")),
                 std::optional(startsOn));
    }

    // A string where a bool is expected makes the load report an error whose text begins with the
    // fixed prefix, and the switch keeps its default, on.
    void unreadableOptionIsReported() {
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        f.session.store().setString(QStringLiteral("show_scan_preview"), QStringLiteral("sim"));
        auto* screen = f.show(new SettingsScreen);
        QTRY_VERIFY(!screen->isLoading());
        QTRY_VERIFY(f.lastMessage().startsWith(
            QStringLiteral("Erro ao carregar configurações: Exception: ")));
        QVERIFY(
            child<ToggleSwitch>(screen, QStringLiteral("settingsScanPreviewSwitch"))->isChecked());
    }

    // answer is a dialog button's object name, or "enter" for the Return key.
    void resetEmptiesTheStore_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("reset");
        QTest::newRow("Resetar") << "alertDialogAction1" << true;
        QTest::newRow("Cancelar") << "alertDialogAction0" << false;
        // It cannot be undone: the question opens on "Cancelar".
        QTest::newRow("Enter") << "enter" << false;
    }
    void resetEmptiesTheStore() {
        QFETCH(QString, answer);
        QFETCH(bool, reset);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"));
        // A token of 40 characters, so the row reads "Presente (40 chars)" before the reset and
        // "Ausente" after it.
        f.session.storeSession(QStringLiteral("t").repeated(40));
        f.session.store().setBool(QStringLiteral("show_scan_preview"), false);
        f.session.store().setInt(QStringLiteral("stock_check_interval_hours"), 3);
        auto* screen = f.show(new SettingsScreen);
        QTRY_COMPARE(labelText(screen, "settingsInfoToken"),
                     QStringLiteral("✅ Presente (40 chars)"));
        QTest::mouseClick(child<QAbstractButton>(screen, QStringLiteral("settingsResetRow")),
                          Qt::LeftButton);
        // The confirmation is already the top route when the click returns, so it is read without
        // waiting.
        ModalRoute* dialog = f.window->overlayHost()->topRoute();
        QVERIFY(dialog);
        if (answer == u"enter") {
            // Return goes to the window handle, which needs the window to be active first.
            f.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
            QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        } else {
            press(dialog, answer);
        }
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        if (!reset) {
            // Lets queued work run once, so a reset that arrived late would show in the checks
            // below.
            QTest::qWait(0);
            QVERIFY(f.session.store().contains(QStringLiteral("stock_check_interval_hours")));
            QVERIFY(!child<ToggleSwitch>(screen, QStringLiteral("settingsScanPreviewSwitch"))
                         ->isChecked());
            return;
        }
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Configurações resetadas com sucesso"));
        // After the reset no key is left, the token is gone as well, and the switch is back at its
        // default; the user stays signed in.
        QVERIFY(f.session.store().keys().isEmpty());
        QCOMPARE(awaitTask(f.session.store().readAuthToken()), std::nullopt);
        QTRY_COMPARE(labelText(screen, "settingsInfoToken"), QStringLiteral("❌ Ausente"));
        QVERIFY(
            child<ToggleSwitch>(screen, QStringLiteral("settingsScanPreviewSwitch"))->isChecked());
        QVERIFY(f.auth()->user());  // signed in until the program ends
    }

    void signOut_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("Sair") << "confirmationConfirmButton" << true;
        QTest::newRow("Cancelar") << "confirmationCancelButton" << false;
        // "barrier" clicks the sheet's backdrop at (5, 5), dismissing it without a choice.
        QTest::newRow("dismissed") << "barrier" << false;
    }
    void signOut() {
        QFETCH(QString, answer);
        QFETCH(bool, signedOut);
        UsersFixture f;
        f.signIn(QStringLiteral("owner"), 7);
        f.session.storeSession(QStringLiteral("tok"));
        auto* screen = f.show(new SettingsScreen);
        tap(screen, "settingsNavLogout");
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        QVERIFY(sheet);
        if (answer == u"barrier")
            QTest::mouseClick(sheet->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            press(sheet, answer);
        if (signedOut) {
            QTRY_COMPARE(f.navigator()->currentPage()->objectName(),
                         QStringLiteral("loginStandIn"));
            QVERIFY(!f.auth()->user());
            // getBool yields an optional, so this passes only when the key is gone, not when it is
            // stored as false.
            QVERIFY(!f.session.store().getBool(QStringLiteral("is_logged_in")));
        } else {
            QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
            // Lets queued work run once, so a late sign-out would show before the checks.
            QTest::qWait(0);
            QVERIFY(f.auth()->user());
            QCOMPARE(f.navigator()->currentPage(), screen);
        }
    }

    // Signing out builds nothing again for the session's progress alone,
    // and what the session lets go of (its catalogue, released as the user
    // goes) is freed only once this screen is gone, not while the login page
    // is being built; then it is freed.
    void signingOutLeavesTheReleaseForLater() {
        UsersFixture f;
        f.signIn(QStringLiteral("owner"), 7);
        f.session.storeSession(QStringLiteral("tok"));
        auto* screen = f.show(new SettingsScreen);
        // A QPointer to the header's email label, to see whether the header still exists when the
        // sign-out starts.
        const QPointer<QLabel> email = child<QLabel>(screen, QStringLiteral("settingsUserEmail"));
        QVERIFY(email);
        std::optional<bool> headerKept;  // at the first notice: the sign-out starting
        // A list of 1000 ints plays the catalogue; the weak_ptr watches it without keeping it
        // alive.
        auto catalogue = std::make_shared<QList<int>>(QList<int>(1000, 7));
        const std::weak_ptr<QList<int>> held = catalogue;
        connect(f.auth(), &AuthProvider::changed, screen, [&] {
            if (!headerKept) headerKept = !email.isNull();
            // Moving out leaves catalogue null, so the handover to releaseLater happens at most
            // once however many notices follow.
            if (!f.auth()->user() && catalogue) ReplyWorker::releaseLater(std::move(catalogue));
        });
        std::optional<bool> keptWhileShown;
        // Waiting for the pool first means a release already queued there has run before the
        // catalogue's state is recorded.
        connect(screen, &QObject::destroyed, this, [&] {
            QThreadPool::globalInstance()->waitForDone();
            keptWhileShown = !held.expired();
        });
        tap(screen, "settingsNavLogout");
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        QVERIFY(sheet);
        press(sheet, QStringLiteral("confirmationConfirmButton"));
        QTRY_COMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("loginStandIn"));
        QVERIFY(headerKept.value_or(false));
        QTRY_VERIFY(keptWhileShown.has_value());
        QVERIFY(*keptWhileShown);
        QTRY_VERIFY(held.expired());
    }

    // Each worker keeps blocks it freed in a cache of its own until it ends,
    // and the pool ends an idle one only half a minute later: the session's
    // releases end the idle workers, whose freed blocks then go back.
    void signingOutEndsTheIdleWorkers() {
        UsersFixture f;
        f.signIn(QStringLiteral("owner"), 7);
        f.session.storeSession(QStringLiteral("tok"));
        auto* screen = f.show(new SettingsScreen);
        // Thread ids are seen through /proc, so the test is skipped where it does not exist.
        if (!QFile::exists(QStringLiteral("/proc/self/task")))
            QSKIP("no /proc/self/task to see the threads in");
        // Those that an earlier test's sign-out ends: its releases start,
        // end, start the ending of the workers, which ends.
        QCoreApplication::sendPostedEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        ReplyWorker::waitForEndingWorkers();
        // A worker that decoded a page of the session.
        std::atomic<pid_t> worker{0};
        // gettid runs on a pool thread, and the id is atomic because that thread writes it while
        // the test thread reads it.
        QThreadPool::globalInstance()->start([&worker] { worker = gettid(); });
        QTRY_VERIFY(worker != 0);
        // The /proc/self/task entry for that id exists only while the thread is alive.
        const QString task = QStringLiteral("/proc/self/task/%1").arg(worker.load());
        QVERIFY(QFile::exists(task));
        auto catalogue = std::make_shared<QList<int>>(QList<int>(1000, 7));
        const std::weak_ptr<QList<int>> held = catalogue;
        connect(f.auth(), &AuthProvider::changed, screen, [&] {
            if (!f.auth()->user() && catalogue) ReplyWorker::releaseLater(std::move(catalogue));
        });
        tap(screen, "settingsNavLogout");
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        QVERIFY(sheet);
        press(sheet, QStringLiteral("confirmationConfirmButton"));
        QTRY_COMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("loginStandIn"));
        QTRY_VERIFY(held.expired());
        // The pool alone would end it only after 30 s.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(task), 20000);
    }

    // The cart is the signed-in user's: the sign-out question says when one
    // is open and then opens on "Cancelar", so Enter keeps the session and
    // the cart; "Sair" discards the cart with its credit-sale customer. With
    // no cart nothing is lost, and the question opens on "Sair".
    void signingOutDiscardsTheOpenCart_data() {
        QTest::addColumn<int>("lines");
        // The loss text is singular for one line and plural for more.
        QTest::addColumn<QString>("loss");  // empty: no such line
        QTest::newRow("no cart") << 0 << QString();
        QTest::newRow("one line") << 1 << "Há 1 item no carrinho; ele será descartado.";
        QTest::newRow("three lines") << 3 << "Há 3 itens no carrinho; eles serão descartados.";
    }
    void signingOutDiscardsTheOpenCart() {
        QFETCH(int, lines);
        QFETCH(QString, loss);
        UsersFixture f;
        // SalesProvider is registered here so that provider<SalesProvider>() finds the cart.
        ProviderRegistry::instance().registerProvider<SalesProvider>();
        f.signIn(QStringLiteral("admin"), 7);
        f.session.storeSession(QStringLiteral("tok"));
        SalesProvider* cart = provider<SalesProvider>();
        // Each line gets product id i, unit price 5 and quantity 2.
        for (int i = 1; i <= lines; ++i)
            cart->addItem(SaleItem{.productId = i,
                                   .productName = QStringLiteral("Item"),
                                   .unitPrice = 5,
                                   .quantity = 2});
        // Credit-sale mode is set only when the cart has lines: customer id 4 with 500.0
        // available.
        if (lines)
            cart->setFiadoMode({{QStringLiteral("id"), 4}}, {{QStringLiteral("available"), 500.0}});
        auto* screen = f.show(new SettingsScreen);
        // Return is sent later to the window handle, which needs the window active.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        tap(screen, "settingsNavLogout");
        QTRY_VERIFY(f.window->overlayHost()->topRoute());
        ModalRoute* sheet = f.window->overlayHost()->topRoute();
        auto* said = sheet->findChild<QLabel*>(QStringLiteral("confirmationLoss"));
        // With no loss label the text compares as an empty QString, matching the "no cart" row.
        QCOMPARE(said ? said->text() : QString(), loss);
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            snapshot(f.window.get(),
                     QStringLiteral("sign_out_cart%1_%2").arg(lines).arg(size.width()));
        }
        // Return takes the default answer: "Sair" with no cart, which leads to login, and
        // "Cancelar" with a cart, which keeps the session and the cart.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        if (!lines) {
            QTRY_COMPARE(f.navigator()->currentPage()->objectName(),
                         QStringLiteral("loginStandIn"));
            return;
        }
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        QTest::qWait(0);
        QVERIFY(f.auth()->user());
        QCOMPARE(cart->saleItems().size(), lines);
        QVERIFY(cart->isFiadoMode());

        // A second round confirms by hand, after which the cart is empty and credit-sale mode and
        // its customer are cleared.
        tap(screen, "settingsNavLogout");
        QTRY_VERIFY(f.window->overlayHost()->topRoute());
        press(f.window->overlayHost()->topRoute(), QStringLiteral("confirmationConfirmButton"));
        QTRY_COMPARE(f.navigator()->currentPage()->objectName(), QStringLiteral("loginStandIn"));
        QVERIFY(cart->saleItems().isEmpty());
        QVERIFY(!cart->isFiadoMode());
        QVERIFY(!cart->fiadoCustomer());
    }
};

// QTEST_MAIN makes the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
