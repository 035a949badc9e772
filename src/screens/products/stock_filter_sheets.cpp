/*
 * Builds the two filter bottom sheets of the stock screens and the free functions that open them.
 * Each control writes straight into its provider (ProductsProvider or StockMovementsProvider) and
 * then calls redraw, which rebuilds the controls from the provider's current values, so the
 * widgets hold no filter state of their own. The stock sheet also redraws whenever
 * CategoriesProvider signals a change, so its drop-down follows the category list. The movement
 * sheet turns clicks and activation keys on its two read-only date fields into a call to a
 * replaceable DatePicker callback, and writes the chosen day back to the provider as text.
 */
#include "screens/products/stock_filter_sheets.h"
#include "widgets/theme/app_theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/categories_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/stock_movements_provider.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/date_picker.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"

namespace {

// Puts the heading on the left, a stretch, and the given button styled as a link at the right
// edge; the caller keeps the button so it can connect it.
QHBoxLayout* titleRow(const QString& title, QPushButton* action, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(plainLabel(title, Variant::Heading, parent));
    row->addStretch(1);
    setVariant(action, Variant::LinkButton);
    action->setCursor(Qt::PointingHandCursor);
    row->addWidget(action);
    return row;
}

// Both sheets get this same 52 px action button; the caller wires its click, which in both sheets
// only closes the sheet.
QPushButton* applyButton(QWidget* parent) {
    auto* apply = new QPushButton(QStringLiteral("Aplicar Filtros"), parent);
    apply->setObjectName(QStringLiteral("applyFiltersButton"));
    apply->setCursor(Qt::PointingHandCursor);
    apply->setDefault(true);
    apply->setMinimumHeight(52);
    setVariant(apply, Variant::ActionButton);
    return apply;
}

// Stacks a small hint label 4 px above the field in a box with no margins, so the space between
// fields comes only from the sheet's column.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(plainLabel(label, Variant::Hint, box));
    column->addWidget(field);
    return box;
}

// A drop-down in the sheets' outlined look: the style's own framed arrow box
// would cut into the rounded border, so it draws the arrow itself.
class OutlinedChoice : public IconArrowComboBox {
public:
    explicit OutlinedChoice(QWidget* parent) : IconArrowComboBox(32, parent) {}
};

}  // namespace

StockFilterSheet::StockFilterSheet(ProductsProvider* products, CategoriesProvider* categories,
                                   QWidget* parent)
    : QWidget(parent),
      m_products(products),
      m_categories(categories),
      m_category(new OutlinedChoice(this)),
      m_lowStock(new QCheckBox(QStringLiteral("Apenas com estoque baixo"), this)),
      m_outOfStock(new QCheckBox(QStringLiteral("Apenas sem estoque"), this)) {
    setObjectName(QStringLiteral("stockFilterSheet"));
    setVariant(this, Variant::OutlinedFields);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    auto* clear = new QPushButton(QStringLiteral("Limpar Filtros"), this);
    clear->setObjectName(QStringLiteral("clearFiltersButton"));
    column->addLayout(titleRow(QStringLiteral("Filtros de Estoque"), clear, this));
    column->addSpacing(16);
    m_category->setObjectName(QStringLiteral("categoryChoice"));
    m_category->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(labelled(QStringLiteral("Categoria"), m_category, this));
    column->addSpacing(16);
    m_lowStock->setObjectName(QStringLiteral("lowStockOnlyCheck"));
    m_outOfStock->setObjectName(QStringLiteral("outOfStockOnlyCheck"));
    column->addWidget(m_lowStock);
    column->addSpacing(8);
    column->addWidget(m_outOfStock);
    column->addSpacing(16);
    QPushButton* apply = applyButton(this);
    column->addWidget(apply);

    // Clears every product filter, redraws and closes the sheet; the movement sheet's clear button
    // leaves its sheet open.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_products->clearFilters();
        redraw();
        closeWithoutValue(this);
    });
    // Item 0 ("Todas as categorias") has no data, so its invalid QVariant becomes nullopt and
    // clears the category filter; any other item passes its stored id. activated comes only from a
    // user choice, not from the setCurrentIndex in redraw.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_category->itemData(index);
        m_products->filterByCategory(id.isValid() ? std::optional<qint64>(id.toLongLong())
                                                  : std::nullopt);
        redraw();
    });
    // The click toggles the provider's flag instead of copying the box's own state; redraw then
    // sets the check mark from the provider, so the two stay in step. The same holds for the
    // out-of-stock box below.
    connect(m_lowStock, &QCheckBox::clicked, this, [this] {
        m_products->toggleLowStockFilter();
        redraw();
    });
    connect(m_outOfStock, &QCheckBox::clicked, this, [this] {
        m_products->toggleOutOfStockFilter();
        redraw();
    });
    // Applying only closes the sheet, because every change has already gone to the provider.
    connect(apply, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    // Rebuilds the drop-down when the category list changes, keeping the selection held by the
    // product filter.
    connect(m_categories, &ChangeNotifier::changed, this, &StockFilterSheet::redraw);
    // First fill of the controls from the providers, before the sheet is shown.
    redraw();
    setFocusProxy(m_category);
    desktop_manners::submitOnEnter(this, apply);
}

void StockFilterSheet::redraw() {
    // Signals are blocked while the list is cleared and refilled, so its index changes during the
    // rebuild are not emitted.
    m_category->blockSignals(true);
    m_category->clear();
    m_category->addItem(QStringLiteral("Todas as categorias"));
    int selected = 0;
    // Each category is stored with its id as item data. When its id equals the product filter's
    // category, the item just added becomes the selection: a match on the first category gives
    // index 1, because index 0 is "all". With no filter or no match, the selection stays at 0.
    for (const Category& category : m_categories->categories()) {
        m_category->addItem(category.name, QVariant(category.id.value_or(0)));
        if (m_products->selectedCategoryId() && category.id == m_products->selectedCategoryId())
            selected = m_category->count() - 1;
    }
    m_category->setCurrentIndex(selected);
    m_category->blockSignals(false);
    // The check boxes are set from the provider, not toggled, so a redraw never changes a filter.
    m_lowStock->setChecked(m_products->showLowStockOnly());
    m_outOfStock->setChecked(m_products->showOutOfStockOnly());
}

MovementFilterSheet::MovementFilterSheet(StockMovementsProvider* movements, QWidget* parent)
    : QWidget(parent),
      m_movements(movements),
      m_type(new OutlinedChoice(this)),
      m_start(new QLineEdit(this)),
      m_end(new QLineEdit(this)),
      m_pickDate(defaultDatePicker()) {
    setObjectName(QStringLiteral("movementFilterSheet"));
    setVariant(this, Variant::OutlinedFields);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(0);
    auto* clear = new QPushButton(QStringLiteral("Limpar"), this);
    clear->setObjectName(QStringLiteral("clearMovementFiltersButton"));
    column->addLayout(titleRow(QStringLiteral("Filtros de Movimentações"), clear, this));
    column->addSpacing(16);
    m_type->setObjectName(QStringLiteral("movementTypeChoice"));
    m_type->setFocusPolicy(Qt::StrongFocus);
    // The first item has no data and stands for no type filter; each of the others carries the
    // code that filterByMovementType receives and that redraw looks for.
    m_type->addItem(QStringLiteral("Todos os tipos"));
    m_type->addItem(QStringLiteral("Entrada"), QStringLiteral("in"));
    m_type->addItem(QStringLiteral("Saída"), QStringLiteral("out"));
    m_type->addItem(QStringLiteral("Ajuste"), QStringLiteral("adjustment"));
    m_type->addItem(QStringLiteral("Transferência"), QStringLiteral("transfer"));
    column->addWidget(labelled(QStringLiteral("Tipo de Movimentação"), m_type, this));
    // Both date fields are read-only, so nothing can be typed into them. Each shows a trailing
    // calendar icon and is watched by this sheet's eventFilter, which opens the picker instead.
    for (QLineEdit* field : {m_start, m_end}) {
        field->setReadOnly(true);
        field->setCursor(Qt::PointingHandCursor);
        field->addAction(AppIcons::icon(QStringLiteral("calendar_today"), AppTheme::textSubtle, 18),
                         QLineEdit::TrailingPosition);
        field->installEventFilter(this);
    }
    m_start->setObjectName(QStringLiteral("startDateField"));
    m_end->setObjectName(QStringLiteral("endDateField"));
    column->addSpacing(16);
    column->addWidget(labelled(QStringLiteral("Data Inicial"), m_start, this));
    column->addSpacing(16);
    column->addWidget(labelled(QStringLiteral("Data Final"), m_end, this));
    column->addSpacing(24);
    QPushButton* apply = applyButton(this);
    column->addWidget(apply);
    column->addSpacing(24);

    // Clears the movement filters and redraws, leaving the sheet open.
    connect(clear, &QPushButton::clicked, this, [this] {
        m_movements->clearFilters();
        redraw();
    });
    // As in the stock sheet, item 0 has no data and clears the type filter, and the other items
    // pass their code.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        const QVariant code = m_type->itemData(index);
        m_movements->filterByMovementType(code.isValid() ? std::optional<QString>(code.toString())
                                                         : std::nullopt);
        redraw();
    });
    connect(apply, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    redraw();
    setFocusProxy(m_type);
    desktop_manners::submitOnEnter(this, apply);
}

// Only the two date fields are watched. A mouse button release, or Return, Enter or Space, on
// either one opens the picker for that field and returns true, so the line edit does not handle
// the event itself; every other event goes on as usual.
bool MovementFilterSheet::eventFilter(QObject* watched, QEvent* event) {
    const bool field = watched == m_start || watched == m_end;
    if (field && (event->type() == QEvent::MouseButtonRelease ||
                  (event->type() == QEvent::KeyPress &&
                   (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter ||
                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)))) {
        pick(watched == m_start);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Opens the picker at today, in a range that ends today, so no future day can be chosen. The
// QPointer lets the callback do nothing if the sheet was destroyed while the picker was open, and
// a cancelled pick (nullopt) changes nothing. The chosen day goes to the start or end date as
// zero-padded year-month-day text, and then the fields are redrawn.
void MovementFilterSheet::pick(bool start) {
    const QDate today = QDate::currentDate();
    QPointer<MovementFilterSheet> self(this);
    m_pickDate(this, today, QDate(2020, 1, 1), today, [self, start](std::optional<QDate> date) {
        if (!self || !date) return;
        const QString text = date->toString(QStringLiteral("yyyy-MM-dd"));
        if (start)
            self->m_movements->setStartDate(text);
        else
            self->m_movements->setEndDate(text);
        self->redraw();
    });
}

void MovementFilterSheet::redraw() {
    const std::optional<QString>& type = m_movements->movementType();
    int index = 0;
    for (int i = 1; i < m_type->count(); ++i)
        if (type && m_type->itemData(i).toString() == *type) index = i;
    m_type->setCurrentIndex(index);
    m_start->setText(m_movements->startDate().value_or(QString()));
    m_end->setText(m_movements->endDate().value_or(QString()));
}

MovementFilterSheet::DatePicker MovementFilterSheet::defaultDatePicker() {
    // The forms' picker: Portuguese month and day names, no week numbers.
    // The toolkit's bare calendar followed the system's language.
    return [](QWidget* context, QDate initial, QDate first, QDate last,
              std::function<void(std::optional<QDate>)> done) {
        // Wraps showDatePicker in a coroutine that hands its result, nullopt on cancel, to done.
        // The task is only held in a local and then dropped, so the caller does not wait; done
        // runs whenever the picker finishes.
        auto run = [](QWidget* context, QDate initial, QDate first, QDate last,
                      std::function<void(std::optional<QDate>)> done) -> QCoro::Task<> {
            const std::optional<QDate> date =
                co_await showDatePicker(context, initial, first, last);
            done(date);
        };
        auto running = run(context, initial, first, last, std::move(done));
        Q_UNUSED(running);
    };
}

// The sheet is created without a parent and passed to openModalBottomSheet with default options.
void showStockFilterSheet(QWidget* context) {
    openModalBottomSheet(
        new StockFilterSheet(provider<ProductsProvider>(), provider<CategoriesProvider>()),
        BottomSheetOptions{}, context);
}

// Like the stock sheet, except that this one may grow to the full height of the context
// (maxHeightFraction 1.0).
void showMovementFilterSheet(QWidget* context) {
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    openModalBottomSheet(new MovementFilterSheet(provider<StockMovementsProvider>()), options,
                         context);
}
