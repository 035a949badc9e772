#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "models/product.h"

// The point of sale's product search: up to 50 products matching a text,
// straight from the server, without touching ProductsProvider. One shared
// instance; it holds no state.
class ProductService {
public:
    static ProductService& instance();

    // Never fails: any failure is logged and answers an empty list.
    QCoro::Task<QList<Product>> searchProducts(QString query);

private:
    ProductService() = default;
};
