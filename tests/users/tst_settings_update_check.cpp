// "Verificar Atualizações" in the settings section: the check and what the
// page makes of each answer.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "hang_wait.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/settings/settings_screen.h"
#include "screens/users/user_management_screen.h"
#include "users_fixture.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/overlay_host.h"

using namespace users_test;

class TestSettingsUpdateCheck : public QObject {
    Q_OBJECT

    static QString topRouteName(UsersFixture& f) {
        // An empty name stands for no modal, and a route that is closing counts as none.
        ModalRoute* top = f.window->overlayHost()->topRoute();
        return top && !top->isClosing() ? top->content()->objectName() : QString();
    }

private slots:
    void initTestCase() { setUpLook(); }

    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty shown means no modal is left open, and an empty message means no red message.
        QTest::addColumn<QString>("shown");    // the modal left open
        QTest::addColumn<QString>("message");  // the red message
        QTest::newRow("newer version")
            << 200 << QByteArray(R"({"success":true,"data":{"version":"9.0.0","has_update":true}})")
            << "updateDialog"
            << "";
        QTest::newRow("up to date")
            << 200 << QByteArray(R"({"success":true,"data":{"has_update":false}})") << "alertDialog"
            << "";
        // A 500 reply leaves no modal open and shows the red message instead.
        QTest::newRow("server error") << 500 << QByteArray("{}") << ""
                                      << "Erro ao verificar atualizações. Tente novamente.";
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        UsersFixture f;
        f.signIn(QStringLiteral("seller"));
        // Every GET to check_update.php gets the row's status and body.
        f.session.backend.on("GET", QStringLiteral("check_update.php"),
                             FakeReply::json(status, body));
        auto* screen = f.show(new SettingsScreen);
        // The button may be built after the page loads, so its existence and then its visibility
        // are polled.
        QTRY_VERIFY(screen->findChild<QPushButton*>(QStringLiteral("settingsCheckUpdates")));
        auto* button = screen->findChild<QPushButton*>(QStringLiteral("settingsCheckUpdates"));
        QTRY_VERIFY(button->isVisible());
        // Marks the error warning as expected, so it stays out of the output and the test fails if
        // it is never logged.
        if (!message.isEmpty())
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("^Erro ao verificar atualização: ")));
        QTest::mouseClick(button, Qt::LeftButton);
        // The progress modal opens as soon as the click returns, before any reply arrives.
        QCOMPARE(topRouteName(f), QStringLiteral("settingsUpdateProgress"));
        // Exactly one request is made per click.
        QTRY_COMPARE(f.session.backend.count("GET", QStringLiteral("check_update.php")), 1);
        QTRY_COMPARE(topRouteName(f), shown);
        if (shown == u"alertDialog")
            QVERIFY(f.window->overlayHost()
                        ->topRoute()
                        ->content()
                        ->findChild<QLabel*>(QStringLiteral("alertDialogTitle"))
                        ->text() == QStringLiteral("App Atualizado"));
        if (!message.isEmpty()) {
            QTRY_COMPARE(f.lastMessage(), message);
        }
    }
};

QTEST_MAIN(TestSettingsUpdateCheck)
#include "tst_settings_update_check.moc"
