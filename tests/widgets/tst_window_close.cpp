#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "models/product.h"
#include "models/product_grid.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "screens/categories/category_add_sidebar.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/grids/grid_edit_sidebar.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/product_edit_sidebar.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/side_panel.h"
#include "window_fixture.h"

using namespace ui_test;

namespace {

QPushButton* buttonWithText(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

}  // namespace

// Closing the window by the window system's path (Alt+F4, the ✕ of the
// window manager) with a changed form once threw the work away at once: now
// it asks what the form's Cancelar asks, and stays on "Continuar editando".
class TestWindowClose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setUpLook();
        Motion::setAnimationsEnabled(false);
    }

    void aChangedFormAsksBeforeTheWindowCloses_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");  // empty: left untouched
        QTest::newRow("new category, typed") << "category"
                                             << "categoryNameField"
                                             << "Bebidas";
        QTest::newRow("new category, untouched") << "category"
                                                 << "categoryNameField"
                                                 << "";
        QTest::newRow("grid being edited, typed") << "grid"
                                                  << "gridNameField"
                                                  << "Tamanhos infantis";
        QTest::newRow("grid being edited, untouched") << "grid"
                                                      << "gridNameField"
                                                      << "";
        QTest::newRow("new customer, typed") << "customer"
                                             << "customerNameField"
                                             << "Maria";
        QTest::newRow("customer being edited, untouched") << "customer edit"
                                                          << "customerNameField"
                                                          << "";
        QTest::newRow("new product, untouched") << "product"
                                                << "productNameField"
                                                << "";
        QTest::newRow("product being edited, typed") << "product edit"
                                                     << "productNameField"
                                                     << "Arroz 5 kg";
    }
    void aChangedFormAsksBeforeTheWindowCloses() {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        WindowFixture f;
        User owner;
        owner.id = 7;
        owner.name = QStringLiteral("Dona Maria");
        owner.email = QStringLiteral("dona@loja.com");
        owner.userType = QStringLiteral("owner");
        f.auth()->setCurrentUser(owner);
        QWidget* page = standIn(QStringLiteral("stockPage"), QStringLiteral("Estoque"));
        f.navigator()->setRoot(page);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

        std::optional<QCoro::Task<std::optional<bool>>> panelTask;
        if (form == "category") {
            panelTask = showCategoryAddSidebar(page);
        } else if (form == "grid") {
            ProductGrid grid;
            grid.id = 3;
            grid.name = QStringLiteral("Tamanhos");
            grid.isActive = true;
            panelTask = showGridEditSidebar(page, grid);
        } else if (form.startsWith("product")) {
            ProviderRegistry::instance().registerProvider<ProductsProvider>();
            ProviderRegistry::instance().registerProvider<CategoriesProvider>();
            if (form == "product") {
                panelTask = showProductAddSidebar(page);
            } else {
                Product product;
                product.id = 12;
                product.name = QStringLiteral("Arroz 1 kg");
                panelTask = showProductEditSidebar(page, product);
            }
        } else {
            std::optional<Customer> customer;
            if (form == "customer edit") {
                Customer c;
                c.id = 4;
                c.name = QStringLiteral("João da Silva");
                c.phone = QStringLiteral("11987654321");
                c.document = QStringLiteral("52998224725");
                c.isActive = true;
                customer = c;
            }
            openCustomerSidebar(page, customer, {}, {});
        }
        QTRY_VERIFY(f.window->findChild<SidePanelRoute*>());
        if (!typed.isEmpty()) type(f.window.get(), field, typed);

        f.window->windowHandle()->close();  // as Alt+F4 or the window manager's ✕
        if (typed.isEmpty()) {
            QTRY_VERIFY(!f.window->isVisible());
            QVERIFY(!buttonWithText(f.window.get(), QStringLiteral("Descartar")));
            return;
        }
        QPushButton* stay = nullptr;
        QTRY_VERIFY((stay = buttonWithText(f.window.get(), QStringLiteral("Continuar editando"))));
        QVERIFY(f.window->isVisible());
        QVERIFY(f.messageTexts().isEmpty());
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            snapshot(f.window.get(),
                     QStringLiteral("window_close_%1_%2").arg(form).arg(size.width()));
        }
        QTest::mouseClick(stay, Qt::LeftButton);
        QTRY_VERIFY(!buttonWithText(f.window.get(), QStringLiteral("Continuar editando")));
        QCoreApplication::processEvents();  // the answer reaches the window
        QVERIFY(f.window->isVisible());
        QCOMPARE(ui_test::field(f.window.get(), field)->text(), typed);  // the work is still there

        f.window->windowHandle()->close();
        QPushButton* discard = nullptr;
        QTRY_VERIFY((discard = buttonWithText(f.window.get(), QStringLiteral("Descartar"))));
        QTest::mouseClick(discard, Qt::LeftButton);
        QTRY_VERIFY(!f.window->isVisible());
    }
};

QTEST_MAIN(TestWindowClose)
#include "tst_window_close.moc"
