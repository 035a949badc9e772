/*
 * Builds the edit form of one grid on the shared record form. It uses the grid texts with edit
 * wording, adds a notice that values are not edited here, and fills the fields from the stored
 * grid. Saving checks the fields, then builds a copy of the grid with the trimmed name, the
 * converted description and the active flag. runSave then gets the update call, the model's error
 * reader and the two messages.
 */
#include "screens/grids/grid_edit_screen.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>

#include "models/record_form_rules.h"
#include "providers/grids_provider.h"
#include "providers/provider_registry.h"
#include "screens/grids/grid_texts.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/labels.h"

namespace {

// Starts from the texts shared by both grid forms and replaces only the title, the banner and the
// save button's wording.
RecordForm::Texts editTexts() {
    RecordForm::Texts t = gridFormTexts();
    t.title = QStringLiteral("Editar Grade");
    t.bannerIcon = QStringLiteral("edit");
    t.bannerHeading = QStringLiteral("Editar Grade");
    t.bannerText = QStringLiteral("Atualize as informações da grade");
    t.saveText = QStringLiteral("Salvar Alterações");
    return t;
}

// An info panel placed above the form. Its icon is aligned to the top so that it stays beside the
// first line when the text wraps.
QWidget* valuesNotice() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("gridValuesNotice"));
    setVariant(box, Variant::Panel, Tone::Info);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("info"), AppTheme::infoDark, 24, box), 0, Qt::AlignTop);
    QLabel* text = plainLabel(
        QStringLiteral("Os valores da grade não podem ser editados aqui. Para gerenciar valores, "
                       "entre nas configurações da grade."),
        QStringLiteral("font-size: 13px; color: " QSS_ON_INFO_CONTAINER ";"), box);
    text->setObjectName(QStringLiteral("gridValuesNoticeText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

}  // namespace

// The grid's active flag seeds the base form's status. The name and description are set only after
// the base is built, and watchForLeaving is called last, once the fields hold the stored values.
GridEditScreen::GridEditScreen(ProductGrid grid, std::function<void()> onSuccess, QWidget* parent)
    : RecordForm(editTexts(), grid.isActive, std::move(onSuccess), parent),
      m_grid(std::move(grid)) {
    setObjectName(QStringLiteral("gridEditScreen"));
    insertBlock(valuesNotice());
    _nameController->setText(m_grid.name);
    // A grid with no stored description starts with an empty field.
    _descriptionController->setText(m_grid.description.value_or(QString()));
    watchForLeaving();
}

QCoro::Task<> GridEditScreen::_saveGrid() {
    // Does nothing while a save is already running or when a field fails validation.
    if (isBusy() || !validateFields()) co_return;
    const ProductGrid copy =
        m_grid.copyWith({.name = _nameController->text().trimmed(),
                         .description = record_form::descriptionOf(_descriptionController->text()),
                         .isActive = _isActive});
    auto* model = provider<GridsProvider>();
    // The lambdas hold the model pointer and the finished copy by value, so runSave can call them
    // after this function has moved on.
    SaveSteps steps{.call = [model, copy] { return model->updateGrid(copy); },
                    .error = [model] { return model->error(); },
                    .succeeded = QStringLiteral("Grade atualizada com sucesso!"),
                    .failed = QStringLiteral("Erro ao atualizar grade")};
    co_await runSave(std::move(steps));
}
