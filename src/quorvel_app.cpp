#include "quorvel_app.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

#include "providers/auth_provider.h"
#include "providers/cash_flow_provider.h"
#include "providers/categories_provider.h"
#include "providers/financial_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "providers/stock_notification_provider.h"
#include "screens/route_pages.h"
#include "services/app_config.h"
#include "services/keychain_credential_store.h"
#include "services/preference_store.h"
#include "services/update_service.h"
#include "widgets/common/app_window.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"

namespace {
// Long enough to be read: these messages explain a lasting condition.
constexpr int kStartProblemMs = 12000;
}  // namespace

QuorvelApp::QuorvelApp() = default;

QuorvelApp::~QuorvelApp() {
    PreferenceStore::setUnsavedListener(nullptr);
    delete m_window;
    ProviderRegistry::instance().clear();
}

void QuorvelApp::installCredentialStore() {
    PreferenceStore::setDefaultCredentialStore(std::make_shared<KeychainCredentialStore>());
}

void QuorvelApp::registerProviders() {
    auto& registry = ProviderRegistry::instance();
    // Order matters only for the record: each model is created on first look-up.
    registry.registerProvider<AuthProvider>();
    registry.registerProvider<RegistrationProvider>();
    registry.registerProvider<ProductsProvider>();
    registry.registerProvider<CategoriesProvider>();
    registry.registerProvider<GridsProvider>();
    registry.registerProvider<SalesProvider>();
    registry.registerProvider<FinancialProvider>();
    registry.registerProvider<CashFlowProvider>();
    registry.registerProvider<StockNotificationProvider>();
    registry.registerProvider<StockMovementsProvider>();
}

void QuorvelApp::registerRoutes(Navigator* navigator) {
    navigator->registerRoute(QStringLiteral("/login"), &buildLoginRoute);
    navigator->registerRoute(QStringLiteral("/register"), &buildRegisterRoute);
    navigator->registerRoute(QStringLiteral("/register_step1"), &buildRegisterStep1Route);
    navigator->registerRoute(QStringLiteral("/register_wizard"), &buildRegisterWizardRoute);
    navigator->registerRoute(QStringLiteral("/home"), &buildHomeRoute);
    navigator->registerRoute(QStringLiteral("/sales"), &buildHomeRoute);
    navigator->registerRoute(QStringLiteral("/product/add"), &buildProductAddRoute);
    navigator->registerRoute(QStringLiteral("/category/add"), &buildCategoryAddRoute);
    navigator->registerRoute(QStringLiteral("/grid/add"), &buildGridAddRoute);
    navigator->registerRoute(QStringLiteral("/users"), &buildUsersRoute);
    navigator->registerRoute(QStringLiteral("/notification_settings"),
                             &buildNotificationSettingsRoute);
}

void QuorvelApp::applyTheme() {
    ThemeData theme = AppTheme::lightTheme();
    theme.appBarElevation = 0;
    QApplication::setPalette(theme.palette);
    // The style sheet gives every widget this font; as the default as well,
    // nothing measured before a widget is polished loads the system's
    // default font (a font engine of its own, never shown).
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(14);
    QApplication::setFont(font);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->setStyleSheet(theme.styleSheet);
        desktop_manners::install(app);
    }
}

void QuorvelApp::installTranslations() {
    static QPointer<QTranslator> installed;
    if (installed) return;
    // A mapped catalogue: loading it reads nothing up front, so the first
    // frame does not wait on it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_pt_BR"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qWarning().noquote() << "⚠️ Traduções do Qt para português não encontradas em"
                             << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

void QuorvelApp::reportStartProblems() {
    const QString problem = AppConfig::fileProblem();
    if (!problem.isEmpty() && m_window) showErrorMessage(m_window, problem, kStartProblemMs);
    QPointer<AppWindow> window = m_window;
    PreferenceStore::setUnsavedListener([window](const QString& text) {
        // Told from inside a write: the message goes up once that is done.
        QTimer::singleShot(0, window, [window, text] {
            if (window) showWarningMessage(window, text, kStartProblemMs);
        });
    });
    // An installer left by a download the program did not live to finish
    // (closed or killed part-way) is of no use: it goes now, not at the next
    // download.
    UpdateService::removeLeftoverInstallers();
}

AppWindow* QuorvelApp::build() {
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationTitle()));
    installTranslations();
    installCredentialStore();
    registerProviders();
    applyTheme();
    m_window = new AppWindow();
    registerRoutes(m_window->navigator());
    // Built under the navigator: moving the finished login page there would
    // make Qt polish each of its styled widgets once more before the first frame.
    m_window->navigator()->setRoot(buildStartPage(m_window->navigator()));
    return m_window;
}
