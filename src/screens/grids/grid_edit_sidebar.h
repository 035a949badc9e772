#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

struct ProductGrid;
class QWidget;

// The edit form of `grid` in the stock side panel: true when it was saved,
// none when the form was left or the panel dismissed.
QCoro::Task<std::optional<bool>> showGridEditSidebar(QWidget* context, ProductGrid grid);
