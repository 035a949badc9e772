// The main screens as the owner meets them, signed in through the real start
// screen against the stand-in backend: each one opens with its content, and
// with QUORVEL_GALLERY_DIR set its picture is saved at the two common
// desktop sizes, so a change of the look can be compared pixel by pixel.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "dev_backend_server.h"
#include "fake_credential_store.h"
#include "hang_wait.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "quorvel_app.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/preference_store.h"
#include "services/settings_service.h"
#include "widgets/common/app_window.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/navigator.h"
#include "widgets/common/windows_custom_header.h"
#include "window_fixture.h"

namespace {

// Every picture is taken at both sizes, and its name carries the width, for example
// main_login_1366.
const QList<QSize> kSizes{QSize(1366, 768), QSize(1920, 1080)};

// True while any progress indicator inside the window is visible; pictures waits for it to turn
// false so spinners are not captured.
bool busy(QWidget* window) {
    for (auto* spinner : window->findChildren<CircularProgressIndicator*>())
        if (spinner->isVisible()) return true;
    return false;
}

}  // namespace

class TestMainScreensGallery : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppWindow> m_window;

    // For each size: resize, let layout run, wait up to kHangMs until nothing is loading, then
    // save main_<name>_<width>. The window is left at the last size.
    void pictures(const QString& name) {
        for (const QSize& size : kSizes) {
            m_window->resize(size);
            QCoreApplication::processEvents();
            QTRY_VERIFY_WITH_TIMEOUT(!busy(m_window.get()), kHangMs);
            ui_test::snapshot(m_window.get(),
                              QStringLiteral("main_%1_%2").arg(name).arg(size.width()));
        }
    }

    // Null while the current page is not the home screen, which is why it can serve as a wait
    // condition.
    HomeScreen* home() const {
        return qobject_cast<HomeScreen*>(m_window->navigator()->currentPage());
    }

    // Among the header's children named navigationTab, finds a visible one whose accessible name
    // equals the label (the last match wins). It fails with the label's text if none is found, and
    // clicks it otherwise.
    void selectTab(const QString& label) {
        QCoreApplication::processEvents();
        QWidget* found = nullptr;
        for (QWidget* tab :
             home()->header()->findChildren<QWidget*>(QStringLiteral("navigationTab")))
            if (tab->accessibleName() == label && tab->isVisible()) found = tab;
        QVERIFY2(found, qPrintable(label));
        QTest::mouseClick(found, Qt::LeftButton);
    }

private slots:
    // Runs once for the whole class, so every slot shares one window. The token is cleared so the
    // start page opens signed out on the login form.
    void initTestCase() {
        m_server = std::make_unique<devbackend::DevBackendServer>();
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        const quint16 port = m_server->listenLocal(0);
        QVERIFY(port);
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:%1/backend/api").arg(port));
        m_dir = std::make_unique<QTemporaryDir>();
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
            m_dir->filePath(QStringLiteral("prefs.ini")), std::make_shared<FakeCredentialStore>()));
        SettingsService::_resetInstance();
        ApiService::clearAuthToken();
        setUpLook();
        // Providers and routes must be registered before the root page is built on the navigator.
        QuorvelApp::registerProviders();
        m_window = std::make_unique<AppWindow>();
        QuorvelApp::registerRoutes(m_window->navigator());
        m_window->navigator()->setRoot(buildStartPage(m_window->navigator()));
        m_window->resize(kSizes.first());
        m_window->show();
    }

    void cleanupTestCase() {
        m_window.reset();
        // Deferred deletes run before the registry is cleared, so the window's widgets are gone
        // first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderRegistry::instance().clear();
        PreferenceStore::setInstance(nullptr);
        SettingsService::_resetInstance();
        ApiService::clearAuthToken();
        m_server.reset();
    }

    // A test slot run in declaration order: sections and salesHistory rely on the home screen it
    // reaches.
    void login() {
        CustomTextField* email = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (email = m_window->findChild<CustomTextField*>(QStringLiteral("emailField"))) &&
                email->isVisible(),
            kHangMs);
        pictures(QStringLiteral("login"));
        email = ui_test::field(m_window.get(), QStringLiteral("emailField"));
        QTest::keyClicks(email->lineEdit(), QStringLiteral("ana@quorvel.dev"));
        QTest::keyClicks(
            ui_test::field(m_window.get(), QStringLiteral("passwordField"))->lineEdit(),
            QStringLiteral("ana12345"));
        // The form is submitted by Return on the focused widget, not by a button click.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The owner works for two companies: the first one is chosen.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<QWidget*>(QStringLiteral("companyCard")),
                                 kHangMs);
        pictures(QStringLiteral("company_choice"));
        // findChild returns the first card, so the first company is chosen.
        QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("companyCard")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(home(), kHangMs);
    }

    // Each row gives a tab's label as the header shows it and the name used for its pictures.
    void sections_data() {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("name");
        QTest::newRow("sales") << QStringLiteral("Vendas") << QStringLiteral("sales");
        QTest::newRow("stock") << QStringLiteral("Estoque") << QStringLiteral("stock");
        QTest::newRow("customers") << QStringLiteral("Clientes") << QStringLiteral("customers");
        QTest::newRow("dashboard") << QStringLiteral("Financeiro") << QStringLiteral("dashboard");
        QTest::newRow("settings") << QStringLiteral("Configurações") << QStringLiteral("settings");
    }
    // Rows run in turn on the same window, each starting from the tab the previous row left open.
    void sections() {
        QFETCH(QString, tab);
        QFETCH(QString, name);
        QVERIFY(home());
        selectTab(tab);
        pictures(name);
    }

    void salesHistory() {
        QVERIFY(home());
        selectTab(QStringLiteral("Vendas"));
        QTest::mouseClick(ui_test::child(m_window.get(), QStringLiteral("historyButton")),
                          Qt::LeftButton);
        // Depth 2 means the history page was pushed on top of the home screen.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->navigator()->depth(), 2, kHangMs);
        pictures(QStringLiteral("history"));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestMainScreensGallery)
#include "tst_main_screens_gallery.moc"
