#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

class QWidget;

// The new-product form in the stock side panel: true when a product was
// created, false when closed with "Fechar", none when dismissed.
QCoro::Task<std::optional<bool>> showProductAddSidebar(QWidget* context);
