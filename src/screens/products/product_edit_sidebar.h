#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

struct Product;
class QWidget;

// The edit form of `product` in the stock side panel: true when it was saved,
// false when closed with "Fechar", none when dismissed or left unsaved.
QCoro::Task<std::optional<bool>> showProductEditSidebar(QWidget* context, Product product);
