#pragma once

#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// The new-grid form in the stock side panel: true when one was saved, none
// when the form was left or the panel dismissed.
QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context);
