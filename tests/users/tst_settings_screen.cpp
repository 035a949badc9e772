#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "screens/profile/profile_content_widget.h"
#include "screens/settings/settings_screen.h"
#include "screens/users/user_management_screen.h"
#include "users_fixture.h"
#include "widgets/common/modal_route.h"

using namespace users_test;

namespace {

void tap(QWidget* screen, const char* entry) {
    QWidget* w = screen->findChild<QWidget*>(QString::fromLatin1(entry));
    if (!w) qFatal("no entry %s", entry);
    QTest::mouseClick(w, Qt::LeftButton);
}

bool hasEntry(QWidget* screen, const char* entry) {
    QWidget* w = screen->findChild<QWidget*>(QString::fromLatin1(entry));
    return w && w->isVisibleTo(screen);
}

}  // namespace

class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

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
        QCOMPARE(child<QLabel>(screen, QStringLiteral("settingsUserType"))->text(), type);
        if (!offered) return;
        tap(screen, "settingsNavUsers");
        QCOMPARE(screen->selectedSection(), SettingsSection::users);
        QVERIFY(screen->userManagement());
        QVERIFY(!screen->userManagement()->standalone());
        QTRY_VERIFY(!screen->userManagement()->isLoading());
        QCOMPARE(screen->userManagement()->records().size(), 2);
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
        f.signIn(QStringLiteral("seller"), 7);
        auto* screen = f.show(new SettingsScreen);
        tap(screen, "settingsNavProfile");
        QPointer<_ProfileContentWidget> panel = screen->profilePanel();
        QVERIFY(panel);
        press(panel, QStringLiteral("profilePrimaryButton"));
        type(panel, QStringLiteral("profileNameField"), QStringLiteral("Digitando"));

        User changed = *f.auth()->user();
        changed.name = QStringLiteral("Maria Atualizada");
        changed.email = QStringLiteral("nova@loja.com");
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

        press(panel, QStringLiteral("profilePrimaryButton"));
        tap(screen, "settingsNavSettings");
        tap(screen, "settingsNavProfile");
        QTRY_VERIFY(!panel);  // the old panel is gone
        QVERIFY(screen->profilePanel());
        QVERIFY(!screen->profilePanel()->isEditing());

        awaitTask(f.auth()->logout());
        QVERIFY(!screen->profilePanel());
        QTRY_VERIFY(child(screen, QStringLiteral("settingsMissingUser"))->isVisibleTo(screen));
        QCOMPARE(child<QLabel>(screen, QStringLiteral("settingsMissingUser"))->text(),
                 QStringLiteral("Usuário não encontrado"));
    }

    void signOut_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("Sair") << "confirmationConfirmButton" << true;
        QTest::newRow("Cancelar") << "confirmationCancelButton" << false;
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
            QVERIFY(!f.session.store().getBool(QStringLiteral("is_logged_in")));
        } else {
            QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
            QTest::qWait(0);
            QVERIFY(f.auth()->user());
            QCOMPARE(f.navigator()->currentPage(), screen);
        }
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
