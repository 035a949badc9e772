// Every form opens on its first field, in a side panel or on a page of its
// own: letters typed at once land there, and a space never presses the
// panel's close button. Keys go to the window, as the window system sends
// them, so a form that left the keyboard on its header or on itself fails.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <functional>

#include "models/category.h"
#include "models/customer.h"
#include "models/product.h"
#include "models/product_grid.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/registration_provider.h"
#include "screens/auth/register_screen.h"
#include "screens/auth/register_step1_screen.h"
#include "screens/auth/register_step2_screen.h"
#include "screens/auth/register_wizard_screen.h"
#include "screens/categories/category_add_screen.h"
#include "screens/categories/category_add_sidebar.h"
#include "screens/categories/category_edit_screen.h"
#include "screens/categories/category_edit_sidebar.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/grids/grid_add_sidebar.h"
#include "screens/grids/grid_edit_screen.h"
#include "screens/grids/grid_edit_sidebar.h"
#include "screens/products/product_add_screen.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/product_edit_screen.h"
#include "screens/products/product_panels.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_form_sidebar.h"
#include "services/api_service.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "window_fixture.h"

namespace {

// Built from API JSON through fromApiMap, the same way fetched products arrive, so the edit forms
// receive a fully formed record.
Product storedProduct() {
    return Product::fromApiMap(OrderedJson::parse(
        R"({"id":42,"name":"Arroz","category_id":9,"purchase_price":10.5,"sale_price":15,)"
        R"("stock_quantity":7,"min_stock":5,"is_active":true,"is_kit":false,"has_grid":false})"));
}

// Stored records for the edit forms: each has an id and a non-empty name, so the first field opens
// holding text and the typed letters are appended to it.
Category storedCategory() {
    Category c;
    c.id = 5;
    c.name = QStringLiteral("Bebidas");
    c.isActive = true;
    return c;
}

ProductGrid storedGrid() {
    ProductGrid g;
    g.id = 3;
    g.name = QStringLiteral("Tamanhos");
    g.isActive = true;
    return g;
}

Customer storedCustomer() {
    Customer c;
    c.id = 9;
    c.companyId = 1;
    c.name = QStringLiteral("Padaria");
    c.isActive = true;
    return c;
}

// Users reach their forms as raw JSON; the optional lets the new-user forms be given std::nullopt
// instead.
std::optional<OrderedJson> storedUser() {
    return OrderedJson::parse(
        R"({"id":5,"name":"Ana","email":"ana@loja.com","user_type":"seller","user_level":5})");
}

// Opens one form over the window the way its screen does: a panel over the
// page, or a page pushed on the navigator.
using Opener = std::function<void(QWidget* page, Navigator* navigator)>;

// Adapts a function that opens a panel over the given page; the navigator is not used.
Opener panel(std::function<void(QWidget*)> open) {
    return [open = std::move(open)](QWidget* page, Navigator*) { open(page); };
}

// Adapts a page factory: the built page is pushed, and the task returned by the push is
// deliberately ignored, since the case never pops the page.
Opener page(std::function<QWidget*()> build) {
    return [build = std::move(build)](QWidget*, Navigator* navigator) {
        Q_UNUSED(navigator->push(build()));
    };
}

}  // namespace

// Lets Opener values travel in QTest data columns, which accept only types registered with the
// meta-type system.
Q_DECLARE_METATYPE(Opener)

class TestFormFocus : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before all cases, so this setup is shared by every row.
    void initTestCase() { setUpLook(); }

    // Each row pairs a way of opening a form with the object name of the field that must hold the
    // keyboard. Most forms appear twice, once as a panel and once as a page; the sign-up screens
    // appear only as pages.
    void formsOpenOnTheirFirstField_data() {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("field");
        const struct {
            const char* name;
            Opener open;
            const char* field;
        } forms[] = {
            {"Novo Produto, panel", panel([](QWidget* w) { Q_UNUSED(showProductAddSidebar(w)); }),
             "productNameField"},
            {"Editar Produto, panel",
             panel([](QWidget* w) { Q_UNUSED(showProductEditSidebar(w, storedProduct())); }),
             "productNameField"},
            {"Nova Categoria, panel",
             panel([](QWidget* w) { Q_UNUSED(showCategoryAddSidebar(w)); }), "categoryNameField"},
            {"Editar Categoria, panel",
             panel([](QWidget* w) { Q_UNUSED(showCategoryEditSidebar(w, storedCategory())); }),
             "categoryNameField"},
            {"Nova Grade, panel", panel([](QWidget* w) { Q_UNUSED(showGridAddSidebar(w)); }),
             "gridNameField"},
            {"Editar Grade, panel",
             panel([](QWidget* w) { Q_UNUSED(showGridEditSidebar(w, storedGrid())); }),
             "gridNameField"},
            {"Novo Usuário, panel",
             panel([](QWidget* w) { showUserFormSidebar(w, std::nullopt, {}); }), "userNameField"},
            {"Editar Usuário, panel",
             panel([](QWidget* w) { showUserFormSidebar(w, storedUser(), {}); }), "userNameField"},
            {"Novo Cliente, panel",
             panel([](QWidget* w) { openCustomerSidebar(w, std::nullopt, {}, {}); }),
             "customerNameField"},
            {"Editar Cliente, panel",
             panel([](QWidget* w) { openCustomerSidebar(w, storedCustomer(), {}, {}); }),
             "customerNameField"},
            {"Novo Produto, page", page([] { return new ProductAddScreen; }), "productNameField"},
            {"Editar Produto, page", page([] { return new ProductEditScreen(storedProduct()); }),
             "productNameField"},
            {"Nova Categoria, page", page([] { return new CategoryAddScreen; }),
             "categoryNameField"},
            {"Editar Categoria, page",
             page([] { return new CategoryEditScreen(storedCategory()); }), "categoryNameField"},
            {"Nova Grade, page", page([] { return new GridAddScreen; }), "gridNameField"},
            {"Editar Grade, page", page([] { return new GridEditScreen(storedGrid()); }),
             "gridNameField"},
            {"Novo Usuário, page", page([] { return new UserFormScreen; }), "userNameField"},
            {"Editar Usuário, page", page([] { return new UserFormScreen(storedUser()); }),
             "userNameField"},
            {"Novo Cliente, page", page([] { return new CustomerFormScreen; }),
             "customerNameField"},
            {"Editar Cliente, page", page([] { return new CustomerFormScreen(storedCustomer()); }),
             "customerNameField"},
            {"Criar conta, page", page([] { return new RegisterScreen; }), "nameField"},
            {"Cadastro, page", page([] { return new RegisterStep1Screen; }), "nameField"},
            {"Cadastro da empresa, page", page([] { return new RegisterStep2Screen; }),
             "companyNameField"},
            {"Cadastro em etapas, page", page([] { return new RegisterWizardScreen; }),
             "nameField"},
        };
        // Row names come from the table, so a failure names both the form and the way it was
        // opened.
        for (const auto& f : forms) QTest::newRow(f.name) << f.open << QString::fromLatin1(f.field);
    }
    void formsOpenOnTheirFirstField() {
        QFETCH(Opener, open);
        QFETCH(QString, field);
        // A fresh fixture for each row stops one form's panel or page from leaking into the next.
        ui_test::WindowFixture f;
        auto& registry = ProviderRegistry::instance();
        // Registered before any form is built, so a form that looks one of them up finds it.
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<GridsProvider>();
        registry.registerProvider<RegistrationProvider>();
        // An owner with a company, together with a token, so forms that read the signed-in user or
        // call the API have both.
        User owner;
        owner.id = 7;
        owner.name = QStringLiteral("Dona Maria");
        owner.userType = QStringLiteral("owner");
        owner.companyId = 1;
        f.auth()->setCurrentUser(owner);
        ApiService::setAuthToken(QStringLiteral("tok"));
        auto* root = ui_test::standIn(QStringLiteral("page"), QStringLiteral("Página"));
        f.navigator()->setRoot(root);
        f.window->show();
        // The key clicks below go to the window handle, so the window must be active before
        // anything is typed.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));

        open(root, f.navigator());
        // Whichever layer the panel opened on (the window's, or the page's own).
        QPointer<ModalRoute> route = f.window->findChild<ModalRoute*>();
        QWidget* form = route ? route.data() : f.navigator()->currentPage();
        QVERIFY(form && form != root);
        auto* first = ui_test::field(form, field);
        // QTRY allows focus to be set after the form has finished showing.
        QTRY_COMPARE(QApplication::focusWidget(), first->editor());
        QVERIFY(first->editor()->isVisible());

        const QString before = first->text();
        QWindow* window = f.window->windowHandle();
        // Keys are sent to the QWindow, so they reach whatever holds focus rather than a widget
        // the test chose.
        for (const char c : {'A', 'n', 'a'}) QTest::keyClick(window, c);
        // Some names are set in their own case as they are typed (a product's).
        QCOMPARE(first->text().toLower(), (before + QStringLiteral("Ana")).toLower());
        // Saves an image of the window for each row, named by its data tag.
        ui_test::snapshot(f.window.get(), QStringLiteral("form_focus_") + QTest::currentDataTag());
        // A space goes to the field as well: it presses nothing.
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), first->editor());
        // A panel still open after the space shows its close button was not pressed; it is then
        // closed so the fixture tears down with no route pending.
        if (route) {
            QVERIFY(!route->isClosing());
            route->close();
        } else {
            // For a page, the form still being current shows the space did not pop it.
            QCOMPARE(f.navigator()->currentPage(), form);
        }
    }
};

QTEST_MAIN(TestFormFocus)
#include "tst_form_focus.moc"
