#pragma once

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class CategoriesProvider;
class ProductsProvider;
class StockMovementsProvider;

// The stock filter sheet "Filtros de Estoque": the category and the two stock
// flags of ProductsProvider. Every change goes to the model at once; the
// sheet keeps no values of its own and redraws from the models.
class StockFilterSheet : public QWidget {
    Q_OBJECT
public:
    StockFilterSheet(ProductsProvider* products, CategoriesProvider* categories,
                     QWidget* parent = nullptr);

private:
    void redraw();

    ProductsProvider* m_products;
    CategoriesProvider* m_categories;
    QComboBox* m_category;
    QCheckBox* m_lowStock;
    QCheckBox* m_outOfStock;
};

// The stock-movement filter sheet "Filtros de Movimentações": type and dates
// of StockMovementsProvider; each change reloads the movements at once.
class MovementFilterSheet : public QWidget {
    Q_OBJECT
public:
    // Asks for a date between `first` and `last`, starting at `initial`;
    // none when cancelled. Tests put their own.
    using DatePicker = std::function<void(QWidget* context, QDate initial, QDate first, QDate last,
                                          std::function<void(std::optional<QDate>)> done)>;

    explicit MovementFilterSheet(StockMovementsProvider* movements, QWidget* parent = nullptr);

    void setDatePicker(DatePicker picker) { m_pickDate = std::move(picker); }
    // The forms' date picker (widgets/common/date_picker).
    static DatePicker defaultDatePicker();

private:
    void redraw();
    void pick(bool start);
    bool eventFilter(QObject* watched, QEvent* event) override;

    StockMovementsProvider* m_movements;
    QComboBox* m_type;
    QLineEdit* m_start;
    QLineEdit* m_end;
    DatePicker m_pickDate;
};

void showStockFilterSheet(QWidget* context);
void showMovementFilterSheet(QWidget* context);
