// Every way out of every form, by the keys and clicks a user gives: with
// something typed, "Descartar alterações?" comes first, opening on
// "Continuar editando" (Enter keeps the form); untouched, the form goes at
// once; "Descartar" lets it go.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QWindow>

#include "hang_wait.h"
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
#include "screens/categories/category_add_sidebar.h"
#include "screens/categories/category_edit_sidebar.h"
#include "screens/customers/credit_limit_dialog.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/grids/grid_add_sidebar.h"
#include "screens/grids/grid_edit_sidebar.h"
#include "screens/products/product_add_screen.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/product_edit_sidebar.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_form_sidebar.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "window_fixture.h"

using namespace ui_test;

namespace {

// How the user leaves the form.
enum class Way { Escape, Cancel, Back, Close, Backdrop };

// Returns the first push button under root that has exactly this text and is visible, or null. The
// QTRY loops poll it until a question appears or goes.
QPushButton* visibleButton(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

// A click as the window system delivers it, once the form is scrolled to show it.
void clickInWindow(QWidget* widget) {
    // Walks up to the nearest scroll area and scrolls it until the widget is in view. Otherwise
    // its centre could lie outside the window and the click would miss.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(widget);
            break;
        }
    QWidget* window = widget->window();
    // The click goes to the QWindow at the widget's centre, so whatever widget is on top at that
    // point receives it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// A stored customer used by the customer edit rows, with id 4 and a credit limit of 15000 cents.
Customer storedCustomer() {
    Customer c;
    c.id = 4;
    c.name = QStringLiteral("João da Silva");
    c.phone = QStringLiteral("11987654321");
    c.creditLimit = Money::fromCents(15000);
    c.isActive = true;
    return c;
}

// A stored user in JSON, parsed with OrderedJson::parse for the user edit row.
const QByteArray kSeller =
    "{\"id\":5,\"name\":\"Ana Souza\",\"email\":\"ana@loja.com\",\"user_type\":\"seller\","
    "\"user_level\":5}";

// Opens `form` over the stand-in page; the holder is what must go (the
// panel, the page or the dialog), the field what the user types into.
struct Opened {
    // QPointer becomes null when the widget is deleted. The tests wait on that to know the form
    // has gone.
    QPointer<QWidget> holder;
    QString field;
};

// Panels and dialogs are opened over page, and the window's ModalRoute is then taken as the
// holder. Screens are pushed on the navigator and are their own holder. An unknown form name
// returns an empty Opened, whose null holder fails the caller's check with the form's name.
Opened openForm(WindowFixture& f, QWidget* page, const QString& form) {
    Navigator* nav = f.navigator();
    const auto panel = [&f](const QString& field) {
        // Takes the first ModalRoute found under the window, so only one panel may be open at a
        // time.
        ModalRoute* route = f.window->findChild<ModalRoute*>();
        return Opened{route, field};
    };
    const auto pushed = [nav](QWidget* pageWidget, const QString& field) {
        // The returned task is kept only until this lambda returns.
        auto task = nav->push(pageWidget);
        Q_UNUSED(task);  // ends with the window
        return Opened{pageWidget, field};
    };
    if (form == u"novo produto") {
        auto task = showProductAddSidebar(page);
        Q_UNUSED(task);
        return panel(QStringLiteral("productSalePriceField"));
    }
    if (form == u"editar produto") {
        Product product;
        product.id = 12;
        product.name = QStringLiteral("Arroz 1 kg");
        product.salePrice = Money::fromCents(450);
        auto task = showProductEditSidebar(page, product);
        Q_UNUSED(task);
        return panel(QStringLiteral("productNameField"));
    }
    if (form == u"novo produto, página")
        return pushed(new ProductAddScreen(), QStringLiteral("productNameField"));
    if (form == u"nova categoria") {
        auto task = showCategoryAddSidebar(page);
        Q_UNUSED(task);
        return panel(QStringLiteral("categoryNameField"));
    }
    if (form == u"editar categoria") {
        Category category;
        category.id = 2;
        category.name = QStringLiteral("Bebidas");
        category.isActive = true;
        auto task = showCategoryEditSidebar(page, category);
        Q_UNUSED(task);
        return panel(QStringLiteral("categoryDescriptionField"));
    }
    if (form == u"nova grade") {
        auto task = showGridAddSidebar(page);
        Q_UNUSED(task);
        return panel(QStringLiteral("gridNameField"));
    }
    if (form == u"editar grade") {
        ProductGrid grid;
        grid.id = 3;
        grid.name = QStringLiteral("Tamanhos");
        grid.isActive = true;
        auto task = showGridEditSidebar(page, grid);
        Q_UNUSED(task);
        return panel(QStringLiteral("gridNameField"));
    }
    if (form == u"novo cliente") {
        // The two empty arguments are left at their defaults.
        openCustomerSidebar(page, std::nullopt, {}, {});
        return panel(QStringLiteral("customerNameField"));
    }
    if (form == u"editar cliente") {
        openCustomerSidebar(page, storedCustomer(), {}, {});
        return panel(QStringLiteral("customerNameField"));
    }
    if (form == u"novo cliente, página")
        return pushed(new CustomerFormScreen(), QStringLiteral("customerNameField"));
    if (form == u"editar cliente, página")
        return pushed(new CustomerFormScreen(storedCustomer()),
                      QStringLiteral("customerNameField"));
    if (form == u"novo usuário") {
        showUserFormSidebar(page, std::nullopt, {});
        return panel(QStringLiteral("userNameField"));
    }
    if (form == u"editar usuário") {
        // Parsed from kSeller, so the form opens on a stored seller.
        showUserFormSidebar(page, OrderedJson::parse(kSeller), {});
        return panel(QStringLiteral("userNameField"));
    }
    if (form == u"novo usuário, página")
        return pushed(new UserFormScreen(), QStringLiteral("userEmailField"));
    if (form == u"cadastro") return pushed(new RegisterScreen(), QStringLiteral("nameField"));
    if (form == u"cadastro, dados pessoais")
        return pushed(new RegisterStep1Screen(), QStringLiteral("nameField"));
    if (form == u"cadastro, assistente")
        return pushed(new RegisterWizardScreen(), QStringLiteral("nameField"));
    if (form == u"cadastro, dados da empresa")
        return pushed(new RegisterStep2Screen(), QStringLiteral("companyNameField"));
    if (form == u"limite de crédito") {
        // Opens the credit limit dialog with 50000 as its first argument.
        auto task = showCreditLimitDialog(50000, page);
        Q_UNUSED(task);
        return panel(QStringLiteral("creditLimitField"));
    }
    // Reached only for names not listed above.
    return {};
}

// The control that leaves by `way` in `form`; null for Escape and the backdrop.
QString controlFor(const QString& form, Way way) {
    // The second word, with commas removed, picks the control: "novo produto, página" gives
    // "produto," and then "produto". "limite de crédito" gives "de", which falls through to the
    // default.
    const QString kind = form.section(QLatin1Char(' '), 1, 1).remove(QLatin1Char(','));
    // Only Back uses this flag, to tell the product page from the product panel.
    const bool page = form.endsWith(u"página");
    if (way == Way::Cancel) {
        if (kind == u"produto") return QStringLiteral("productCancelButton");
        if (kind == u"categoria") return QStringLiteral("categoryCancelButton");
        if (kind == u"grade") return QStringLiteral("gridCancelButton");
        if (kind == u"cliente") return QStringLiteral("customerSidebarCancel");
        if (kind == u"usuário") return QStringLiteral("userFormCancelButton");
        // Covers "limite de crédito", whose kind is "de". It is also the only form left that has a
        // Cancel row.
        return QStringLiteral("creditLimitCancel");
    }
    if (way == Way::Close) {
        if (kind == u"produto") return QStringLiteral("stockPanelCloseButton");
        if (kind == u"cliente") return QStringLiteral("customerSidebarClose");
        // Close rows exist only for product, customer and user forms, so this line serves the user
        // forms.
        return QStringLiteral("userFormCloseButton");
    }
    if (way == Way::Back) {
        // Only the product page leaves by the strip's back button. The product panels have no Back
        // row.
        if (page && kind == u"produto") return QStringLiteral("titleStripBack");
        if (kind == u"categoria") return QStringLiteral("categoryFormBackButton");
        if (kind == u"grade") return QStringLiteral("gridFormBackButton");
        if (kind == u"cliente") return QStringLiteral("customerFormBackButton");
        return QStringLiteral("userFormBackButton");
    }
    return {};
}

}  // namespace

// Registers Way with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(Way)

class TestLeavingForms : public QObject {
    Q_OBJECT

    void leave(WindowFixture& f, const Opened& opened, const QString& form, Way way) {
        // Escape goes to the window handle, so the widget that has focus gets it, as it would from
        // a real keyboard.
        if (way == Way::Escape) {
            QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
        } else if (way == Way::Backdrop) {
            // Backdrop rows exist only for panels, whose holder is the ModalRoute. The click lands
            // at (5, 5) on its barrier, in a corner away from the panel.
            auto* route = qobject_cast<ModalRoute*>(opened.holder.data());
            QVERIFY(route);
            QTest::mouseClick(route->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            // The navigator's own back stands in the strip above the page.
            QWidget* control = nullptr;
            // Several widgets can share an object name, so the last visible one found is used.
            for (QWidget* w : f.window->findChildren<QWidget*>(controlFor(form, way)))
                if (w->isVisible()) control = w;
            // Prints the control's name when no visible control is found.
            QVERIFY2(control, qPrintable(controlFor(form, way)));
            clickInWindow(control);
        }
    }

    // The window over a stand-in stock page, signed in as the owner.
    static QWidget* setUp(WindowFixture& f) {
        User owner;
        owner.id = 7;
        owner.name = QStringLiteral("Dona Maria");
        owner.email = QStringLiteral("dona@loja.com");
        owner.userType = QStringLiteral("owner");
        f.auth()->setCurrentUser(owner);
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<GridsProvider>();
        registry.registerProvider<RegistrationProvider>();
        QWidget* page = standIn(QStringLiteral("stockPage"), QStringLiteral("Estoque"));
        f.navigator()->setRoot(page);
        f.window->resize(1366, 768);
        f.window->show();
        f.window->activateWindow();
        return QTest::qWaitForWindowActive(f.window.get()) ? page : nullptr;
    }

private slots:
    void initTestCase() {
        setUpLook();
        Motion::setAnimationsEnabled(false);
    }

    void everyWayOutAsksAboutTypedWork_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Way>("way");
        const QList<QPair<QString, QList<Way>>> forms = {
            {"novo produto", {Way::Escape, Way::Cancel, Way::Close, Way::Backdrop}},
            {"editar produto", {Way::Escape, Way::Cancel, Way::Close}},
            {"novo produto, página", {Way::Escape, Way::Cancel, Way::Back}},
            {"nova categoria", {Way::Escape, Way::Cancel, Way::Back, Way::Backdrop}},
            {"editar categoria", {Way::Escape, Way::Back}},
            {"nova grade", {Way::Escape, Way::Cancel, Way::Back}},
            {"editar grade", {Way::Escape, Way::Cancel}},
            {"novo cliente", {Way::Escape, Way::Cancel, Way::Close, Way::Backdrop}},
            {"editar cliente", {Way::Escape, Way::Cancel, Way::Close}},
            {"novo cliente, página", {Way::Escape, Way::Back}},
            {"editar cliente, página", {Way::Escape, Way::Back}},
            {"novo usuário", {Way::Escape, Way::Cancel, Way::Close}},
            {"editar usuário", {Way::Escape, Way::Close}},
            {"novo usuário, página", {Way::Escape, Way::Back}},
            {"limite de crédito", {Way::Escape, Way::Cancel}},
            {"cadastro", {Way::Escape}},
            {"cadastro, dados pessoais", {Way::Escape}},
            {"cadastro, assistente", {Way::Escape}},
            {"cadastro, dados da empresa", {Way::Escape}},
        };
        // Indexed by int(way), so the order of these names must follow the order of Way.
        const char* names[] = {"Escape", "Cancelar", "voltar", "✕", "fora do painel"};
        // Each form lists only the ways it offers, and each pair becomes one row named after the
        // form and the way.
        for (const auto& [form, ways] : forms)
            for (const Way way : ways)
                QTest::addRow("%s, %s", qPrintable(form), names[int(way)]) << form << way;
    }
    void everyWayOutAsksAboutTypedWork() {
        QFETCH(QString, form);
        QFETCH(Way, way);
        WindowFixture f;
        QWidget* page = setUp(f);
        QVERIFY(page);

        // Typed: the question, opening on its safe answer; Enter keeps the form.
        Opened opened = openForm(f, page, form);
        QVERIFY2(opened.holder, qPrintable(form));
        // Lets the form take the keyboard before typing, so the keys reach it.
        QCoreApplication::processEvents();  // the form takes the keyboard once shown
        type(opened.holder, opened.field, QStringLiteral("123"));
        leave(f, opened, form, way);
        QPushButton* stay = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (stay = visibleButton(f.window.get(), QStringLiteral("Continuar editando"))), kHangMs);
        // The question opens with focus on "Continuar editando", so the Enter sent below picks it.
        QCOMPARE(QApplication::focusWidget(), stay);
        QVERIFY(visibleButton(f.window.get(), QStringLiteral("Descartar")));
        if (way == Way::Escape) {
            // Snapshots are taken only on Escape rows, at three sizes. The last size is the one
            // setUp uses, so the rest of the test runs at that size again.
            for (const QSize size : {QSize(900, 600), QSize(1920, 1080), QSize(1366, 768)}) {
                f.window->resize(size);
                QCoreApplication::processEvents();
                snapshot(f.window.get(), QStringLiteral("leaving_%1_%2x%3")
                                             .arg(QString(form).replace(QLatin1Char(' '), u'_'))
                                             .arg(size.width())
                                             .arg(size.height()));
            }
        }
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(!visibleButton(f.window.get(), QStringLiteral("Continuar editando")));
        // Gives a wrong "leave" answer a turn to act before the form is checked.
        QCoreApplication::processEvents();  // an answer to leave would come now
        QVERIFY(opened.holder && opened.holder->isVisible());
        // The typed "123" survives choosing to keep editing.
        QCOMPARE(field(opened.holder, opened.field)->text(), QStringLiteral("123"));

        // Asked again, "Descartar" lets the form go.
        leave(f, opened, form, way);
        QPushButton* discard = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (discard = visibleButton(f.window.get(), QStringLiteral("Descartar"))), kHangMs);
        QTest::mouseClick(discard, Qt::LeftButton);
        // The holder is deleted once the form goes, which makes the QPointer null.
        QTRY_VERIFY_WITH_TIMEOUT(!opened.holder, kHangMs);
        QVERIFY(f.window->isVisible());

        // Untouched: it goes at once, asking nothing.
        opened = openForm(f, page, form);
        QVERIFY(opened.holder);
        QCoreApplication::processEvents();
        leave(f, opened, form, way);
        QTRY_VERIFY_WITH_TIMEOUT(!opened.holder, kHangMs);
        QVERIFY(!visibleButton(f.window.get(), QStringLiteral("Descartar")));
        QCOMPARE(f.navigator()->currentPage(), page);
    }

    // What counts as work: a choice or a switch made by hand, a text typed
    // back to what it was in the product edit form (it tracks every edit);
    // not an empty value row added, nor a switch turned back.
    void whatCountsAsWork_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("done");
        QTest::addColumn<bool>("asks");
        QTest::newRow("another access level chosen") << "editar usuário"
                                                     << "level" << true;
        QTest::newRow("status switched") << "editar categoria"
                                         << "switch" << true;
        QTest::newRow("status switched and back") << "editar categoria"
                                                  << "switch twice" << false;
        QTest::newRow("empty value row added") << "nova grade"
                                               << "add value" << false;
        QTest::newRow("name typed back as stored") << "editar produto"
                                                   << "retype" << true;
    }
    void whatCountsAsWork() {
        QFETCH(QString, form);
        QFETCH(QString, done);
        QFETCH(bool, asks);
        WindowFixture f;
        QWidget* page = setUp(f);
        QVERIFY(page);
        Opened opened = openForm(f, page, form);
        QVERIFY(opened.holder);
        QCoreApplication::processEvents();
        if (done == u"level") {
            auto* level = child<QComboBox>(opened.holder, QStringLiteral("userTypeSelector"));
            level->setFocus();
            // One Down press picks the next access level in the combo box.
            QTest::keyClick(level, Qt::Key_Down);
        } else if (done.startsWith(u"switch")) {
            auto* status = child<QWidget>(opened.holder, QStringLiteral("categoryActiveSwitch"));
            clickInWindow(status);
            // A second click turns the switch back, and the data row expects no question.
            if (done == u"switch twice") clickInWindow(status);
        } else if (done == u"add value") {
            clickInWindow(child<QWidget>(opened.holder, QStringLiteral("gridAddValueButton")));
            // The new row's field appears after the click. Its name ends in 3, and the data row
            // expects no question.
            QTRY_VERIFY(opened.holder->findChild<QWidget*>(QStringLiteral("gridValueField3")));
        } else {
            // The name ends as "Arroz 1 kg", the name openForm stored, yet the row still expects
            // the question.
            type(opened.holder, QStringLiteral("productNameField"), QStringLiteral("Arroz"));
            type(opened.holder, QStringLiteral("productNameField"), QStringLiteral("Arroz 1 kg"));
        }
        // Escape is the way out for every case here.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Escape);
        if (!asks) {
            QTRY_VERIFY_WITH_TIMEOUT(!opened.holder, kHangMs);
            QVERIFY(!visibleButton(f.window.get(), QStringLiteral("Descartar")));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(visibleButton(f.window.get(), QStringLiteral("Descartar")),
                                 kHangMs);
        // When the question is shown, the form is still open behind it.
        QVERIFY(opened.holder);
    }
};

QTEST_MAIN(TestLeavingForms)
#include "tst_leaving_forms.moc"
