/*
 * Asks ApiService for products matching the query with the arguments 50 and 0. When the attempt
 * succeeds it returns that list; otherwise it logs a warning and returns an empty list.
 */
#include "services/product_service.h"

#include <QDebug>

#include "services/api_service.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"

ProductService& ProductService::instance() {
    static ProductService _instance;
    return _instance;
}

QCoro::Task<QList<Product>> ProductService::searchProducts(QString query) {
    Outcome<QList<Product>> found = co_await attempt(ApiService::getProducts(50, 0, query));
    if (found.ok()) co_return std::move(found.value());
    qWarning().noquote() << "Erro ao buscar produtos: " + found.error();
    co_return QList<Product>{};
}
