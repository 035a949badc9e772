#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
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

// Returns the first visible button, in findChildren's recursive order, whose text matches exactly,
// or nullptr; inside QTRY_VERIFY it lets a test wait for a question to appear or to go away.
QPushButton* buttonWithText(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

// A click as the window system delivers it: at the widget's centre, to the
// window, once the form is scrolled to show it.
void clickInWindow(QWidget* widget) {
    // Stops at the nearest QScrollArea above the widget; ensureWidgetVisible scrolls it so the
    // centre lies in the viewport, otherwise the mapped point could fall outside the visible area.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(widget);
            break;
        }
    QWidget* window = widget->window();
    // The click is sent to the QWindow at a position, so Qt routes it to whatever widget is on top
    // there and moves focus as a real click would; a 200×30 edit at (40,500) in the window is
    // clicked at (139,514).
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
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
        // With animations off, panels and the close question appear without waiting for motion.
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
    // Typed rows must raise the question and survive a first close; untouched rows, including a
    // customer loaded for editing, must close with no question at all.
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
        // The current user is set on the fixture's auth provider before any form opens.
        f.auth()->setCurrentUser(owner);
        QWidget* page = standIn(QStringLiteral("stockPage"), QStringLiteral("Estoque"));
        f.navigator()->setRoot(page);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

        // Stays empty on the customer path, whose opener returns no task; no row waits on it.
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
            // Registered on the shared registry before either product form is built.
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
            // Empty for "customer", so a blank form opens; filled for "customer edit".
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
        // Polls until a SidePanelRoute exists in the window, so the form is present before any
        // typing.
        QTRY_VERIFY(f.window->findChild<SidePanelRoute*>());
        // Untouched rows type nothing, leaving only what opening the form filled in.
        if (!typed.isEmpty()) type(f.window.get(), field, typed);

        // Closing the QWindow takes the window system's path to the close event rather than
        // calling QWidget::close().
        f.window->windowHandle()->close();  // as Alt+F4 or the window manager's ✕
        // No question expected: the window must hide and no "Descartar" button may exist.
        if (typed.isEmpty()) {
            QTRY_VERIFY(!f.window->isVisible());
            QVERIFY(!buttonWithText(f.window.get(), QStringLiteral("Descartar")));
            return;
        }
        QPushButton* stay = nullptr;
        // The assignment inside QTRY_VERIFY keeps the button once it appears; the double
        // parentheses mark the assignment as meant.
        QTRY_VERIFY((stay = buttonWithText(f.window.get(), QStringLiteral("Continuar editando"))));
        QVERIFY(f.window->isVisible());
        // While the question is up, the fixture must have recorded no messages.
        QVERIFY(f.messageTexts().isEmpty());
        // One snapshot per common screen size, taken with the question still open.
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

        // A second close after staying must ask again; choosing "Descartar" this time lets the
        // window close.
        f.window->windowHandle()->close();
        QPushButton* discard = nullptr;
        QTRY_VERIFY((discard = buttonWithText(f.window.get(), QStringLiteral("Descartar"))));
        QTest::mouseClick(discard, Qt::LeftButton);
        QTRY_VERIFY(!f.window->isVisible());
    }

    // The product edit form of a product named `name`, in its panel, with
    // the window active so that keys and clicks reach it as the user's do.
    static bool openProductEdit(WindowFixture& f, const QString& name) {
        // Opening the product form needs both providers on the shared registry.
        ProviderRegistry::instance().registerProvider<ProductsProvider>();
        ProviderRegistry::instance().registerProvider<CategoriesProvider>();
        QWidget* page = standIn(QStringLiteral("stockPage"), QStringLiteral("Estoque"));
        f.navigator()->setRoot(page);
        f.window->show();
        f.window->activateWindow();
        // Returns false when the window never becomes active, so the caller's QVERIFY fails
        // instead of keys going elsewhere.
        if (!QTest::qWaitForWindowActive(f.window.get())) return false;
        Product product;
        product.id = 12;
        product.name = name;
        product.salePrice = Money::fromCents(450);
        auto task = showProductEditSidebar(page, product);
        Q_UNUSED(task);  // ends with the window
        // Waits for the panel route with hang_wait::until and passes its result on as the helper's
        // own.
        return hang_wait::until([&f] { return f.window->findChild<SidePanelRoute*>(); });
    }

    // Alt+F4 on a changed form, then Enter: the question opens on
    // "Continuar editando", so a stray Enter keeps the work and the window.
    void enterOnTheCloseQuestionKeepsTheForm() {
        WindowFixture f;
        QVERIFY(openProductEdit(f, QStringLiteral("Arroz 1 kg")));
        // A changed name, so the close below must raise the question.
        type(f.window.get(), QStringLiteral("productNameField"), QStringLiteral("Arroz 5 kg"));
        f.window->windowHandle()->close();
        QTRY_VERIFY(buttonWithText(f.window.get(), QStringLiteral("Continuar editando")));
        // Return goes to the QWindow and so reaches the focused widget, as a user's key would.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!buttonWithText(f.window.get(), QStringLiteral("Continuar editando")));
        QCoreApplication::processEvents();  // an answer to close would come now
        // The window stays open and the typed name is kept.
        QVERIFY(f.window->isVisible());
        QCOMPARE(field(f.window.get(), QStringLiteral("productNameField"))->text(),
                 QStringLiteral("Arroz 5 kg"));
    }

    // A stored name that the form spells otherwise ("CANETA Azul"): clicking
    // from the name into the price rewrites nothing and marks nothing, so
    // the window closes without asking.
    void movingThroughAFieldIsNoEdit() {
        WindowFixture f;
        QVERIFY(openProductEdit(f, QStringLiteral("CANETA Azul")));
        CustomTextField* name = field(f.window.get(), QStringLiteral("productNameField"));
        // Focus goes into the name field first, so moving on to the price field is a real focus
        // change out of it.
        clickInWindow(name->lineEdit());
        // Waits until the click has given the field focus.
        QTRY_VERIFY(name->lineEdit()->hasFocus());
        clickInWindow(field(f.window.get(), QStringLiteral("productSalePriceField"))->lineEdit());
        QTRY_VERIFY(!name->lineEdit()->hasFocus());
        QCOMPARE(name->text(), QStringLiteral("CANETA Azul"));
        // The banner staying hidden shows the form did not mark itself changed.
        QVERIFY(
            !child<QWidget>(f.window.get(), QStringLiteral("productChangedBanner"))->isVisible());
        // With nothing changed, the window must close without asking.
        f.window->windowHandle()->close();
        QTRY_VERIFY(!f.window->isVisible());
        QVERIFY(!buttonWithText(f.window.get(), QStringLiteral("Descartar")));
    }
};

// Builds the application object and runs each private slot in turn, with the close test's rows
// from its *_data slot.
QTEST_MAIN(TestWindowClose)
#include "tst_window_close.moc"
