/*
 * Form screen for creating a product grid: the shared record form plus a block of value fields.
 * The value rows live in `m_values` in the same order as their widgets in `m_rows`. Every add or
 * remove ends in `redrawValues`, which renumbers labels and object names, shows the remove buttons
 * only when there are at least two rows, and disables adding at `kMaxValues`. Each field is
 * validated against the whole list of texts, and saving collects the values and runs `createGrid`
 * through `runSave`.
 */
#include "screens/grids/grid_add_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/record_form_rules.h"
#include "providers/grids_provider.h"
#include "providers/provider_registry.h"
#include "screens/grids/grid_texts.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/labels.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

// Starts from the shared grid texts and replaces only the title, the banner and the save button's
// text.
RecordForm::Texts addTexts() {
    RecordForm::Texts t = gridFormTexts();
    t.title = QStringLiteral("Nova Grade");
    t.bannerIcon = QStringLiteral("grid_view");
    t.bannerHeading = QStringLiteral("Criar Nova Grade");
    t.bannerText = QStringLiteral(
        "Crie grades para organizar variações de produtos\n(Ex: Tamanhos, Cores, Modelos)");
    t.saveText = QStringLiteral("Criar Grade");
    return t;
}

}  // namespace

// `buildValuesBlock` must run before `_addValueField`, because adding a row uses `m_rows` and
// `redrawValues` uses `m_addValue`. The form opens with two empty values.
GridAddScreen::GridAddScreen(std::function<void()> onSuccess, QWidget* parent)
    : RecordForm(addTexts(), true, std::move(onSuccess), parent) {
    setObjectName(QStringLiteral("gridAddScreen"));
    insertBlock(buildValuesBlock());
    _addValueField();
    _addValueField();
    watchForLeaving();
}

// Creates `m_rows` and `m_addValue` and returns the block for `insertBlock`. The rows layout
// starts empty and is filled only by `_addValueField`.
QWidget* GridAddScreen::buildValuesBlock() {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("gridValuesBlock"));
    setVariant(block, Variant::Panel, Tone::Info);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(8);
    headingRow->addWidget(iconLabel(QStringLiteral("list"), AppTheme::infoDark, 22, block));
    headingRow->addWidget(
        plainLabel(
            QStringLiteral("Valores da Grade"),
            QStringLiteral("font-size: 16px; font-weight: 700; color: " QSS_ON_INFO_CONTAINER ";"),
            block),
        1);
    column->addLayout(headingRow);
    QLabel* explanation = plainLabel(
        QStringLiteral("Adicione os valores possíveis para esta grade (Ex: P, M, G, GG)"),
        QStringLiteral("font-size: 13px; color: " QSS_TEXT_NOTE ";"), block);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    column->addSpacing(4);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);

    m_addValue = new QPushButton(block);
    m_addValue->setObjectName(QStringLiteral("gridAddValueButton"));
    m_addValue->setCursor(Qt::PointingHandCursor);
    m_addValue->setMinimumHeight(44);
    m_addValue->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: " QSS_INFO_DARK
                       "; border: 1px solid " QSS_INFO_DARK ";"
                       " border-radius: 8px; font-size: 14px; font-weight: 600; padding: 0 16px; }"
                       "QPushButton:hover { background: %1; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_INFO_CONTAINER "; }"
                       "QPushButton:disabled { color: " QSS_TEXT_HINT "; border-color: " QSS_OUTLINE
                       "; }")
            .arg(tint(AppTheme::infoDark, 20)));
    connect(m_addValue, &QPushButton::clicked, this, [this] { _addValueField(); });
    column->addWidget(m_addValue);
    return block;
}

// Returns the fields in display order, the same order as `valueTexts`.
QList<CustomTextField*> GridAddScreen::valueFields() const {
    QList<CustomTextField*> fields;
    for (const ValueRow& row : m_values) fields.append(row.field);
    return fields;
}

// Returns null for a position out of range, and also when only one row exists, which is when
// `redrawValues` hides the button.
QToolButton* GridAddScreen::removeButton(int position) const {
    if (position < 0 || position >= m_values.size() || m_values.size() < 2) return nullptr;
    return m_values[position].remove;
}

QStringList GridAddScreen::valueTexts() const {
    QStringList texts;
    for (const ValueRow& row : m_values) texts.append(row.field->text());
    return texts;
}

// Runs the rules over every text at once and returns the entry at this field's current position.
// This works because `valueErrors` receives the texts in `m_values` order. A field not found in
// the list gets no error.
std::optional<QString> GridAddScreen::valueError(const CustomTextField* field) const {
    const QList<std::optional<QString>> errors = record_form::valueErrors(valueTexts());
    for (qsizetype i = 0; i < m_values.size(); ++i)
        if (m_values[i].field == field) return errors[i];
    return std::nullopt;
}

// Does nothing once `kMaxValues` rows exist. The new label is numbered from the current count, so
// with two rows it reads "Valor 3". The validator captures the field pointer, not a position, so
// it stays correct after other rows are removed.
void GridAddScreen::_addValueField() {
    if (m_values.size() >= kMaxValues) return;
    // Once `m_rows` sits in the block's column, its parent widget is the block. The screen itself
    // is only a fallback.
    QWidget* holder = m_rows->parentWidget() ? m_rows->parentWidget() : this;
    auto* row = new QWidget(holder);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* field = new CustomTextField(
        CustomTextField::Options{.label = QStringLiteral("Valor %1").arg(m_values.size() + 1),
                                 .hint = QStringLiteral("Ex: P, Azul, Modelo A..."),
                                 .prefixIcon = QStringLiteral("label")},
        row);
    field->setValidator([this, field](const QString&) { return valueError(field); });
    line->addWidget(field, 1, Qt::AlignTop);
    auto* remove = new QToolButton(row);
    remove->setToolTip(QStringLiteral("Remover valor"));
    remove->setAccessibleName(QStringLiteral("Remover valor"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(
        AppIcons::icon(QStringLiteral("remove_circle_outline"), AppTheme::dangerStrong, 24));
    remove->setIconSize(QSize(24, 24));
    remove->setFixedSize(40, 40);
    remove->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 20px; }"
                       "QToolButton:hover, QToolButton:focus { background: %1; }")
            .arg(tint(AppTheme::dangerStrong, 31)));
    // Level with the field's outline, above the room kept for its message.
    auto* buttonColumn = new QVBoxLayout;
    buttonColumn->setContentsMargins(0, 8, 0, 0);
    buttonColumn->addWidget(remove);
    buttonColumn->addStretch(1);
    line->addLayout(buttonColumn);
    // The position is looked up from the row pointer at click time, because removals shift
    // positions. For example, after the second of three rows is removed, the former third row is
    // at index 1.
    connect(remove, &QToolButton::clicked, this, [this, row] {
        for (qsizetype i = 0; i < m_values.size(); ++i)
            if (m_values[i].row == row) return _removeValueField(int(i));
    });
    m_rows->addWidget(row);
    // The row is appended only after its widgets are wired up, so `redrawValues` sees it in its
    // final place.
    m_values.append({row, field, remove});
    redrawValues();
}

// Refuses to remove the last remaining row or an out-of-range position. If focus was inside the
// removed row, it moves to the row now at the same position, or to the last row. For example,
// removing position 2 of three leaves two rows and focuses index `min(2, 1)` = 1.
void GridAddScreen::_removeValueField(int position) {
    if (m_values.size() <= 1 || position < 0 || position >= m_values.size()) return;
    const ValueRow gone = m_values.takeAt(position);
    const bool hadFocus = gone.row->isAncestorOf(QApplication::focusWidget());
    gone.row->hide();
    gone.row->deleteLater();
    redrawValues();
    if (hadFocus) m_values[std::min<qsizetype>(position, m_values.size() - 1)].field->setFocus();
}

// Renumbers every row from 1 after any change. A label is reset only when its text differs. When
// the list is full, the add button is disabled and its icon removed; otherwise it is re-enabled
// with its normal text and icon.
void GridAddScreen::redrawValues() {
    const bool several = m_values.size() > 1;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const ValueRow& row = m_values[i];
        row.field->setObjectName(QStringLiteral("gridValueField%1").arg(i + 1));
        const QString label = QStringLiteral("Valor %1").arg(i + 1);
        if (row.field->label() != label) row.field->setLabel(label);
        row.remove->setObjectName(QStringLiteral("gridRemoveValueButton%1").arg(i + 1));
        row.remove->setVisible(several);
    }
    const bool full = m_values.size() >= kMaxValues;
    m_addValue->setEnabled(!full);
    m_addValue->setText(full ? QStringLiteral("Máximo de 20 valores atingido")
                             : QStringLiteral("Adicionar Valor"));
    m_addValue->setIcon(full ? QIcon()
                             : AppIcons::icon(QStringLiteral("add"), AppTheme::infoDark, 20));
}

// Returns early while a save is running or when any field fails validation. If `collectValues`
// leaves nothing, it warns and stops. The grid and the values are captured by value, so the save
// uses this snapshot even if the form changes while it is awaited.
QCoro::Task<> GridAddScreen::_saveGrid() {
    if (isBusy() || !validateFields()) co_return;
    const QStringList values = record_form::collectValues(valueTexts());
    if (values.isEmpty()) {
        showWarningMessage(this, QStringLiteral("Adicione pelo menos um valor para a grade"));
        co_return;
    }
    ProductGrid grid;
    grid.name = _nameController->text().trimmed();
    grid.description = record_form::descriptionOf(_descriptionController->text());
    grid.isActive = _isActive;
    auto* model = provider<GridsProvider>();
    SaveSteps steps{.call = [model, grid, values] { return model->createGrid(grid, values); },
                    .error = [model] { return model->error(); },
                    .succeeded = QStringLiteral("Grade criada com sucesso!"),
                    .failed = QStringLiteral("Erro ao criar grade")};
    co_await runSave(std::move(steps));
}
