#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

class QWidget;

// The new-category form in the stock side panel: true when one was saved,
// none when the form was left or the panel dismissed.
QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context);
