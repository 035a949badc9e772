/*
 * Builds the new-category form on RecordForm with texts for creating. It saves by copying the
 * trimmed field values into a Category and passing the provider's create call, its error reader
 * and both messages to runSave.
 */
#include "screens/categories/category_add_screen.h"

#include "models/record_form_rules.h"
#include "providers/categories_provider.h"
#include "providers/provider_registry.h"
#include "screens/categories/category_texts.h"
#include "widgets/common/custom_text_field.h"

namespace {

// Starts from the shared category texts and overrides only the title, the banner and the save
// label.
RecordForm::Texts addTexts() {
    RecordForm::Texts t = categoryFormTexts();
    t.title = QStringLiteral("Nova Categoria");
    t.bannerIcon = QStringLiteral("category");
    t.bannerHeading = QStringLiteral("Criar Nova Categoria");
    t.bannerText = QStringLiteral("Organize seus produtos criando categorias personalizadas");
    t.saveText = QStringLiteral("Criar Categoria");
    return t;
}

}  // namespace

CategoryAddScreen::CategoryAddScreen(std::function<void()> onSuccess, QWidget* parent)
    : RecordForm(addTexts(), true, std::move(onSuccess), parent) {
    setObjectName(QStringLiteral("categoryAddScreen"));
    watchForLeaving();
}

QCoro::Task<> CategoryAddScreen::_saveCategory() {
    // Leaves without saving while isBusy() reports a save under way or when any field fails
    // validation.
    if (isBusy() || !validateFields()) co_return;
    Category category;
    category.name = _nameController->text().trimmed();
    category.description = record_form::descriptionOf(_descriptionController->text());
    category.isActive = _isActive;
    auto* model = provider<CategoriesProvider>();
    // The call lambda holds its own copy of the category built here, so edits to the fields during
    // the save don't change what is sent.
    SaveSteps steps{.call = [model, category] { return model->createCategory(category); },
                    .error = [model] { return model->error(); },
                    .succeeded = QStringLiteral("Categoria criada com sucesso!"),
                    .failed = QStringLiteral("Erro ao criar categoria")};
    co_await runSave(std::move(steps));
}
