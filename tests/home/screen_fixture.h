#pragma once

// A window over the fake backend with the routes the sign-in screens open,
// a URL opener that records instead of starting a browser, and the messages
// the window shows.
#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QTest>
#include <memory>

#include "platform/url_opener.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/financial_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/stock_movements_provider.h"
#include "providers/stock_notification_provider.h"
#include "screens/auth/login_screen.h"
#include "services/preference_store.h"
#include "utils/app_exception.h"
#include "widgets/common/app_window.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

namespace screen_test {

using namespace ui_test;

// Records each URL it is asked about or told to open instead of starting a browser. Setting
// launchable to false makes canLaunch answer no, and setting refuses makes openUrl throw
// AppException before anything is recorded, so opened stays unchanged on failure.
class FakeUrlOpener : public UrlOpener {
public:
    bool launchable = true;
    bool refuses = false;
    QList<QUrl> asked;
    QList<QUrl> opened;

    bool canLaunch(const QUrl& url) override {
        asked.append(url);
        return launchable;
    }
    void openUrl(const QUrl& url) override {
        if (refuses) throw AppException(QStringLiteral("navegador indisponível"));
        opened.append(url);
    }
};

// A stand-in page named after its route.
inline QLabel* standIn(const QString& name) {
    return ui_test::standIn(name, name);
}

class ScreenFixture : public WindowFixture {
public:
    // Runs before any derived fixture's constructor, so a subclass can register its own provider
    // factory after these defaults.
    ScreenFixture() {
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<StockNotificationProvider>();
        registry.registerProvider<FinancialProvider>();
        // The main window builds the stock page, which finds these.
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<GridsProvider>();
        registry.registerProvider<SalesProvider>();
        registry.registerProvider<StockMovementsProvider>();
        // The unique_ptr hands ownership to UrlOpener while the raw pointer stays here, so tests
        // can read the recorded lists.
        auto fake = std::make_unique<FakeUrlOpener>();
        opener = fake.get();
        UrlOpener::setInstance(std::move(fake));

        Navigator* nav = navigator();
        nav->registerRoute(QStringLiteral("/login"), [] { return new LoginScreen(); });
        for (const char* route : {"/home", "/register_wizard", "/product/add"}) {
            const QString name = QString::fromLatin1(route);
            // The name is captured by value because the loop variable is gone by the time the
            // route's factory runs.
            nav->registerRoute(name, [name] { return standIn(name); });
        }
    }
    // Clears the global opener so this fixture's fake is not left installed for the next test.
    ~ScreenFixture() { UrlOpener::setInstance(nullptr); }

    // Returns an empty string when the navigator has no current page.
    QString currentPageName() const {
        QWidget* page = navigator()->currentPage();
        return page ? page->objectName() : QString();
    }
    // The navigator root must be set before the window is shown, so the page is laid out on first
    // exposure. QVERIFY returns early from this void helper if exposure fails.
    void show(QWidget* root) {
        navigator()->setRoot(root);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    FakeUrlOpener* opener = nullptr;
};

// The backend's answer to a login that signs in.
inline FakeReply signedIn(const char* type = "owner") {
    // Wraps the user JSON for the given type with a token in the success envelope, with status
    // 200.
    return FakeReply::json(200, "{\"success\":true,\"data\":{\"user\":" +
                                    SessionFixture::userJson(type) + ",\"token\":\"tok-1\"}}");
}

// Every field except the type is fixed, so tests that compare users vary only in the role.
inline User userOfType(const QString& type) {
    User user;
    user.id = 7;
    user.name = QStringLiteral("Dona Maria");
    user.email = QStringLiteral("dona@loja.com");
    user.userType = type;
    user.companyId = 3;
    return user;
}

}  // namespace screen_test
