// The category and grid forms driven offscreen over the fake backend: their
// checks, the bodies they send, the edit forms' copy of the record, the
// grid's value fields, and what a refused save leaves.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/provider_registry.h"
#include "screens/categories/category_add_screen.h"
#include "screens/categories/category_edit_screen.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/grids/grid_edit_screen.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/navigator.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

using namespace ui_test;

namespace {

// This is the same duplicate text that the value rule gives, as checked by the rule tests.
const QString kDuplicate = QStringLiteral("Valor duplicado");

// The program's window with the category and grid models, a form as its
// page and every message recorded.
class Forms : public WindowFixture {
public:
    // Logs in a user of the given type (owner by default) and registers the two models. It also
    // gives the fake backend canned replies: creating a category answers id 41, creating a grid
    // answers id 8, and updating category 5 or grid 3 succeeds. Tests swap single replies with
    // replace to script failures.
    explicit Forms(const QString& userType = QStringLiteral("owner")) {
        User user;
        user.id = 7;
        user.name = QStringLiteral("Dona Maria");
        user.email = QStringLiteral("dona@loja.com");
        user.userType = userType;
        auth()->setCurrentUser(user);
        ProviderRegistry::instance().registerProvider<CategoriesProvider>();
        ProviderRegistry::instance().registerProvider<GridsProvider>();
        backend().on("POST", QStringLiteral("categories.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":41}})"));
        backend().on("POST", QStringLiteral("grids.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":8}})"));
        backend().on("PUT", QStringLiteral("categories/5"),
                     FakeReply::json(200, R"({"success":true})"));
        backend().on("PUT", QStringLiteral("grids/3"), FakeReply::json(200, R"({"success":true})"));
    }
    FakeBackend& backend() { return session.backend; }

    // Shows `form` as the window's page, with a counting onSuccess given by the caller.
    template <typename Form>
    Form* show(Form* form) {
        navigator()->setRoot(form);
        window->show();
        // Returns nullptr if the window never gets exposed, so every caller QVERIFYs the result
        // before touching the form.
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        return form;
    }
    // Counts the POST requests the fake backend has received for the given path.
    int posts(const QString& path) { return backend().count("POST", path); }
};

// The id 5 matches the canned PUT route. createdAt is set and updatedAt is not, so an edit body
// carries the first and sends null for the second.
Category storedCategory() {
    Category c;
    c.id = 5;
    c.name = QStringLiteral("Bebidas");
    c.description = QStringLiteral("Sucos e refrigerantes");
    c.isActive = true;
    c.createdAt = DateTime::parse(QStringLiteral("2026-01-02 10:00:00"));
    return c;
}

// The id 3 matches the canned PUT route. The grid is stored inactive so the edit form opens with
// its switch off, and with no createdAt both times go out as null.
ProductGrid storedGrid() {
    ProductGrid g;
    g.id = 3;
    g.name = QStringLiteral("Tamanhos");
    g.description = QStringLiteral("Roupas adulto");
    g.isActive = false;
    return g;
}

}  // namespace

class TestRecordForms : public QObject {
    Q_OBJECT

private slots:
    // Sets up the look once, before any test builds a window.
    void initTestCase() { setUpLook(); }

    // The forms open as pages of their own too ("/category/add", "/grid/add"):
    // their save asks "manage_categories" as well and sends nothing without it.
    void saveOfAFormOpenedAsAPageAsksTheRight_data() {
        QTest::addColumn<bool>("grid");
        QTest::newRow("new category") << false;
        QTest::newRow("new grid") << true;
    }
    // A seller fills in a valid form and saves. The save must stop at the right check with its
    // message, leave the form idle, and send no POST to either path.
    void saveOfAFormOpenedAsAPageAsksTheRight() {
        QFETCH(bool, grid);
        Forms f(QStringLiteral("seller"));
        // Both arms of the conditional need one type, so the grid screen is cast to RecordForm*,
        // and the category screen converts to it implicitly.
        RecordForm* form = grid ? static_cast<RecordForm*>(f.show(new GridAddScreen))
                                : f.show(new CategoryAddScreen);
        QVERIFY(form);
        type(form->nameField(), QStringLiteral("Tamanhos"));
        // A grid also needs one value to pass its own checks, so the missing right is the only
        // thing left to stop the save.
        if (grid) type(form, "gridValueField1", QStringLiteral("P"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(f.lastMessage(),
                     QStringLiteral("Sem permissão para gerenciar categorias e grades"));
        QVERIFY(!form->isBusy());
        QCOMPARE(f.posts(QStringLiteral("categories.php")) + f.posts(QStringLiteral("grids.php")),
                 0);
    }

    // A new category trims its name, and a description of spaces only goes out as null. Turning
    // the switch off sends is_active false, and both time fields are null. The model then holds
    // the record with the id from the reply.
    void newCategorySendsTrimmedFieldsAndCallsOnSuccessOnce() {
        Forms f;
        int successes = 0;
        auto* form = f.show(new CategoryAddScreen([&] { ++successes; }));
        QVERIFY(form);
        QCOMPARE(child<QLabel>(form, "categoryFormTitle")->text(),
                 QStringLiteral("Nova Categoria"));
        QVERIFY(form->activeSwitch()->isChecked());
        type(form, "categoryNameField", QStringLiteral("  Bebidas  "));
        type(form, "categoryDescriptionField", QStringLiteral("    "));
        QTest::mouseClick(form->activeSwitch(), Qt::LeftButton);
        QCOMPARE(child<QLabel>(form, "categoryStatusText")->text(),
                 QStringLiteral("Categoria inativa - não aparecerá nas opções"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // Checked right after the click, before the fake reply is handled: the form turns busy and
        // locks cancel while the request is in flight.
        QVERIFY(form->isBusy());
        QVERIFY(!form->cancelButton()->isEnabled());
        QTRY_COMPARE(successes, 1);
        QCOMPARE(f.posts(QStringLiteral("categories.php")), 1);
        QCOMPARE(
            f.backend().last().body,
            QByteArray(
                R"({"name":"Bebidas","description":null,"is_active":false,"created_at":null,"updated_at":null})"));
        QCOMPARE(f.lastMessage(), QStringLiteral("Categoria criada com sucesso!"));
        QCOMPARE(f.lastColour(), AppTheme::primary);
        const QList<Category>& held = provider<CategoriesProvider>()->categories();
        QCOMPARE(held.size(), 1);
        // The stored id comes from the canned reply, not from the form.
        QCOMPARE(held[0].id, std::optional<qint64>(41));
        QCOMPARE(held[0].isActive, false);
        snapshot(f.window.get(), QStringLiteral("category_add"));
    }

    void invalidInputSendsNothing() {
        Forms f;
        auto* form = f.show(new CategoryAddScreen([] {}));
        QVERIFY(form);
        // " x " trims to one letter and the description is one past its limit. Both errors are
        // expected, so every field is checked, not just the first failing one.
        type(form, "categoryNameField", QStringLiteral(" x "));
        type(form, "categoryDescriptionField", QString(501, 'd'));
        // Nothing is checked while typing.
        QCOMPARE(errorOf(form, "categoryNameField"), QString());
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QCOMPARE(errorOf(form, "categoryNameField"),
                 QStringLiteral("Nome deve ter pelo menos 2 caracteres"));
        QCOMPARE(errorOf(form, "categoryDescriptionField"),
                 QStringLiteral("Descrição deve ter no máximo 500 caracteres"));
        QVERIFY(!form->isBusy());
        // Lets queued events run, so a request started late would still show up in the count.
        QTest::qWait(0);
        QCOMPARE(f.backend().requests().size(), 0);
    }

    void enterSavesFromTheNameField() {
        Forms f;
        int successes = 0;
        auto* form = f.show(new CategoryAddScreen([&] { ++successes; }));
        QVERIFY(form);
        type(form, "categoryNameField", QStringLiteral("Limpeza"));
        // Return in the name field's editor starts the same save as the button.
        QTest::keyClick(form->nameField()->editor(), Qt::Key_Return);
        QTRY_COMPARE(successes, 1);
        QCOMPARE(f.posts(QStringLiteral("categories.php")), 1);
    }

    // The backend answers success false with its own message, but the shown text repeats the fixed
    // wording rather than that message. The form keeps what was typed, unlocks cancel and skips
    // onSuccess. With the reply swapped, the same form saves on the second try.
    void aRefusedSaveKeepsTheFormAndCanBeTriedAgain() {
        Forms f;
        f.backend().replace("POST", QStringLiteral("categories.php"),
                            FakeReply::json(200, R"({"success":false,"message":"Já existe"})"));
        int successes = 0;
        auto* form = f.show(new CategoryAddScreen([&] { ++successes; }));
        QVERIFY(form);
        type(form, "categoryNameField", QStringLiteral("Bebidas"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        QCOMPARE(f.lastMessage(),
                 QStringLiteral("Erro ao criar categoria: Erro ao criar categoria"));
        QCOMPARE(f.lastColour(), AppTheme::danger);
        QCOMPARE(form->nameField()->text(), QStringLiteral("Bebidas"));
        QVERIFY(form->cancelButton()->isEnabled());
        QCOMPARE(successes, 0);

        f.backend().replace("POST", QStringLiteral("categories.php"),
                            FakeReply::json(200, R"({"success":true,"data":{"id":2}})"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(successes, 1);
    }

    // Editing copies the stored record into the form. An emptied description sends the stored one
    // back, and the name is trimmed. The body also keeps the id and the stored created_at, which
    // is written as ISO text with milliseconds.
    void editKeepsTheStoredDescriptionWhenEmptied() {
        Forms f;
        int successes = 0;
        auto* form = f.show(new CategoryEditScreen(storedCategory(), [&] { ++successes; }));
        QVERIFY(form);
        QCOMPARE(child<QLabel>(form, "categoryFormTitle")->text(),
                 QStringLiteral("Editar Categoria"));
        QCOMPARE(form->nameField()->text(), QStringLiteral("Bebidas"));
        QCOMPARE(form->descriptionField()->text(), QStringLiteral("Sucos e refrigerantes"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("Salvar Alterações"));
        type(form, "categoryNameField", QStringLiteral(" Bebidas geladas "));
        type(form, "categoryDescriptionField", QString());
        QTest::mouseClick(form->activeSwitch(), Qt::LeftButton);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(successes, 1);
        QCOMPARE(f.backend().count("PUT", QStringLiteral("categories/5")), 1);
        QCOMPARE(
            f.backend().last().body,
            QByteArray(
                R"({"id":5,"name":"Bebidas geladas","description":"Sucos e refrigerantes","is_active":false,"created_at":"2026-01-02T10:00:00.000","updated_at":null})"));
        QCOMPARE(f.lastMessage(), QStringLiteral("Categoria atualizada com sucesso!"));
    }

    void aFormWithoutCallbackClosesItsPageWithTrue() {
        Forms f;
        f.navigator()->setRoot(standIn(QStringLiteral("below"), QStringLiteral("below")));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* form = new GridEditScreen(storedGrid());
        QVariant result;
        bool done = false;
        auto waiter = [&]() -> QCoro::Task<> {
            result = co_await f.navigator()->push(form);
            done = true;
        };
        // Holding the task in running keeps the coroutine alive until the push resolves and sets
        // done.
        auto running = waiter();
        QTRY_VERIFY(form->isVisible());
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QCOMPARE(result, QVariant(true));
        QCOMPARE(f.lastMessage(), QStringLiteral("Grade atualizada com sucesso!"));
    }

    // Cancel pops the page without a value, so the awaited push gives an invalid QVariant. It also
    // sends nothing to the backend.
    void cancelLeavesWithoutAValue() {
        Forms f;
        f.navigator()->setRoot(standIn(QStringLiteral("below"), QStringLiteral("below")));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* form = new CategoryAddScreen;
        // The result starts as a string, so staying unchanged is told apart from becoming an
        // invalid QVariant.
        QVariant result = QStringLiteral("unset");
        bool done = false;
        auto waiter = [&]() -> QCoro::Task<> {
            result = co_await f.navigator()->push(form);
            done = true;
        };
        auto running = waiter();
        QTRY_VERIFY(form->isVisible());
        QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(!result.isValid());
        QCOMPARE(f.backend().requests().size(), 0);
    }

    // The grid form starts with two value fields, each with a remove button. Removing the first
    // relabels the one left as "Valor 1" and keeps its text "M". A lone field has no remove
    // button: removeButton(0) is null and the old button is hidden.
    void gridValueFieldsGrowToTwentyAndShrinkToOne() {
        Forms f;
        auto* form = f.show(new GridAddScreen([] {}));
        QVERIFY(form);
        QCOMPARE(form->valueFields().size(), 2);
        QCOMPARE(form->valueFields()[1]->label(), QStringLiteral("Valor 2"));
        QVERIFY(form->removeButton(0)->isVisible());
        QVERIFY(form->removeButton(1)->isVisible());

        type(form->valueFields()[1], QStringLiteral("M"));
        QTest::mouseClick(form->removeButton(0), Qt::LeftButton);
        QCOMPARE(form->valueFields().size(), 1);
        QCOMPARE(form->valueFields()[0]->label(), QStringLiteral("Valor 1"));
        QCOMPARE(form->valueFields()[0]->text(), QStringLiteral("M"));
        QVERIFY(!form->removeButton(0));
        QVERIFY(!child<QToolButton>(form, "gridRemoveValueButton1")->isVisible());

        QPushButton* add = form->addValueButton();
        // One field plus 19 clicks reaches the cap of 20, after which the button is disabled and
        // shows the maximum text.
        for (int i = 0; i < 19; ++i) QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(form->valueFields().size(), 20);
        QCOMPARE(form->valueFields()[19]->label(), QStringLiteral("Valor 20"));
        QCOMPARE(add->text(), QStringLiteral("Máximo de 20 valores atingido"));
        QVERIFY(!add->isEnabled());
        // Calling the method directly, past the disabled button, still adds nothing, so the cap
        // holds in the method itself.
        form->_addValueField();
        QCOMPARE(form->valueFields().size(), 20);

        // Removing the fifth of 20 leaves 19, renumbers the field that moves into its place, and
        // enables the add button again.
        QTest::mouseClick(form->removeButton(4), Qt::LeftButton);
        QCOMPARE(form->valueFields().size(), 19);
        QCOMPARE(form->valueFields()[4]->label(), QStringLiteral("Valor 5"));
        QVERIFY(add->isEnabled());
        QCOMPARE(add->text(), QStringLiteral("Adicionar Valor"));
    }

    // The values " P " and "M" plus a third, empty field go out as ["P","M"]: trimmed, with the
    // empty field left out, in field order. With the switch untouched, is_active stays true.
    void newGridSendsItsValuesInFieldOrder() {
        Forms f;
        int successes = 0;
        auto* form = f.show(new GridAddScreen([&] { ++successes; }));
        QVERIFY(form);
        type(form, "gridNameField", QStringLiteral("Tamanhos"));
        type(form->valueFields()[0], QStringLiteral(" P "));
        type(form->valueFields()[1], QStringLiteral("M"));
        QTest::mouseClick(form->addValueButton(), Qt::LeftButton);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(successes, 1);
        QCOMPARE(
            f.backend().last().body,
            QByteArray(
                R"({"name":"Tamanhos","description":null,"is_active":true,"created_at":null,"updated_at":null,"values":["P","M"]})"));
        QCOMPARE(f.lastMessage(), QStringLiteral("Grade criada com sucesso!"));
        QCOMPARE(provider<GridsProvider>()->grids().size(), 1);
        snapshot(f.window.get(), QStringLiteral("grid_add"));
    }

    void duplicateValuesAreMarkedAndNothingIsSent() {
        Forms f;
        auto* form = f.show(new GridAddScreen([] {}));
        QVERIFY(form);
        type(form, "gridNameField", QStringLiteral("Cores"));
        type(form->valueFields()[0], QStringLiteral("Azul"));
        type(form->valueFields()[1], QStringLiteral("  azul "));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // Both the original and its copy are marked, and the form stays idle with nothing sent.
        QCOMPARE(errorOf(form, "gridValueField1"), kDuplicate);
        QCOMPARE(errorOf(form, "gridValueField2"), kDuplicate);
        QVERIFY(!form->isBusy());

        // Mended, the marks go with the next save.
        type(form->valueFields()[1], QStringLiteral("Verde"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // The marks are cleared at the start of the next save, before its request goes out.
        QCOMPARE(errorOf(form, "gridValueField1"), QString());
        QTRY_COMPARE(f.posts(QStringLiteral("grids.php")), 1);
    }

    void aGridWithoutValuesIsNotSent() {
        Forms f;
        int successes = 0;
        auto* form = f.show(new GridAddScreen([&] { ++successes; }));
        QVERIFY(form);
        type(form, "gridNameField", QStringLiteral("Cores"));
        // A value of spaces only counts as none. The save stops with a warning in the warning
        // colour and sends no POST.
        type(form->valueFields()[0], QStringLiteral("   "));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QCOMPARE(f.lastMessage(), QStringLiteral("Adicione pelo menos um valor para a grade"));
        QCOMPARE(f.lastColour(), AppTheme::warning);
        QVERIFY(!form->isBusy());
        QTest::qWait(0);
        QCOMPARE(f.posts(QStringLiteral("grids.php")), 0);
        QCOMPARE(successes, 0);
    }

    // The grid edit form shows only the name and description text fields, plus a notice that
    // values can't be edited here. Its switch and status text follow the stored inactive record.
    // An emptied description sends the stored one back, and the body has no values key.
    void gridEditChangesNoValuesAndKeepsItsDescription() {
        Forms f;
        int successes = 0;
        auto* form = f.show(new GridEditScreen(storedGrid(), [&] { ++successes; }));
        QVERIFY(form);
        QVERIFY(form->findChildren<CustomTextField*>().size() == 2);
        QVERIFY(
            child<QLabel>(form, "gridValuesNoticeText")
                ->text()
                .startsWith(QStringLiteral("Os valores da grade não podem ser editados aqui.")));
        QVERIFY(!form->activeSwitch()->isChecked());
        QCOMPARE(child<QLabel>(form, "gridStatusText")->text(),
                 QStringLiteral("Grade inativa - não aparecerá nas opções"));
        type(form, "gridDescriptionField", QString());
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(successes, 1);
        QCOMPARE(
            f.backend().last().body,
            QByteArray(
                R"({"id":3,"name":"Tamanhos","description":"Roupas adulto","is_active":false,"created_at":null,"updated_at":null})"));
        snapshot(f.window.get(), QStringLiteral("grid_edit"));
    }

    void aFailedUpdateShowsTheModelsError() {
        Forms f;
        // A closed connection makes the update fail in the model. Its error follows the fixed
        // prefix, and no exception text may leak into the message.
        f.backend().replace("PUT", QStringLiteral("grids/3"), FakeReply::closeConnection());
        auto* form = f.show(new GridEditScreen(storedGrid(), [] {}));
        QVERIFY(form);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!form->isBusy());
        // QVERIFY2 prints the actual message if the check fails.
        QVERIFY2(f.lastMessage().startsWith(QStringLiteral("Erro ao atualizar grade: ")) &&
                     !f.lastMessage().contains(QStringLiteral("Exception")),
                 qPrintable(f.lastMessage()));

        // A plain "no" from the backend leaves no error text: the fallback.
        f.backend().replace("PUT", QStringLiteral("grids/3"),
                            FakeReply::json(200, R"({"success":false})"));
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // A refusal without a message shows the bare fallback text, with no prefix or colon.
        QTRY_COMPARE(f.lastMessage(), QStringLiteral("Erro ao atualizar grade"));
        QTRY_VERIFY(!form->isBusy());
    }
};

QTEST_MAIN(TestRecordForms)
#include "tst_record_forms.moc"
