#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

struct Category;
class QWidget;

// The edit form of `category` in the stock side panel: true when it was
// saved, none when the form was left or the panel dismissed.
QCoro::Task<std::optional<bool>> showCategoryEditSidebar(QWidget* context, Category category);
