/*
 * Builds the category edit form on top of RecordForm. The constructor fills the name and
 * description fields and the active switch from the given category, and only then turns on the
 * leave guard. Saving builds a copy of the stored category from the trimmed name, the description
 * rule and the switch state. It then hands the model's update call, its error text and both
 * messages to runSave, which does the busy state and the feedback.
 */
#include "screens/categories/category_edit_screen.h"

#include "models/record_form_rules.h"
#include "providers/categories_provider.h"
#include "providers/provider_registry.h"
#include "screens/categories/category_texts.h"
#include "widgets/common/custom_text_field.h"

namespace {

RecordForm::Texts editTexts() {
    RecordForm::Texts t = categoryFormTexts();
    t.title = QStringLiteral("Editar Categoria");
    t.bannerIcon = QStringLiteral("edit");
    t.bannerHeading = QStringLiteral("Editar Categoria");
    t.bannerText = QStringLiteral("Atualize as informações da categoria");
    t.saveText = QStringLiteral("Salvar Alterações");
    return t;
}

}  // namespace

// The category's active flag goes to RecordForm, which sets the switch from it. The category
// itself is moved in after the base class is built.
CategoryEditScreen::CategoryEditScreen(Category category, std::function<void()> onSuccess,
                                       QWidget* parent)
    : RecordForm(editTexts(), category.isActive, std::move(onSuccess), parent),
      m_category(std::move(category)) {
    setObjectName(QStringLiteral("categoryEditScreen"));
    _nameController->setText(m_category.name);
    // A missing description shows as an empty field.
    _descriptionController->setText(m_category.description.value_or(QString()));
    // This is called after the fields already hold the stored values, so filling them is not
    // counted as typed work that must be asked about on leaving.
    watchForLeaving();
}

QCoro::Task<> CategoryEditScreen::_saveCategory() {
    // A click or Enter while a save runs, or any field failing its check, ends here and nothing is
    // sent.
    if (isBusy() || !validateFields()) co_return;
    const Category copy = CategoryExtension::copyWith(
        m_category, {.name = _nameController->text().trimmed(),
                     .description = record_form::descriptionOf(_descriptionController->text()),
                     .isActive = _isActive});
    auto* model = provider<CategoriesProvider>();
    // The model pointer and the copy are captured by value, so both lambdas still have their data
    // after this coroutine suspends at the await.
    SaveSteps steps{.call = [model, copy] { return model->updateCategory(copy); },
                    .error = [model] { return model->error(); },
                    .succeeded = QStringLiteral("Categoria atualizada com sucesso!"),
                    .failed = QStringLiteral("Erro ao atualizar categoria")};
    co_await runSave(std::move(steps));
}
