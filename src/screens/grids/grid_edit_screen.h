#pragma once

#include "models/product_grid.h"
#include "screens/categories/record_form.h"

// The edit form of one grid: name, description and active flag only; a
// grid's values cannot be changed after it was created. An emptied
// description keeps the stored one (the copy cannot clear a value).
class GridEditScreen : public RecordForm {
    Q_OBJECT
public:
    explicit GridEditScreen(ProductGrid grid, std::function<void()> onSuccess = {},
                            QWidget* parent = nullptr);

    const ProductGrid& grid() const { return m_grid; }

    QCoro::Task<> _saveGrid();

protected:
    QCoro::Task<> save() override { return _saveGrid(); }

private:
    ProductGrid m_grid;
};
