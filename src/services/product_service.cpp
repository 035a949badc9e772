#include "services/product_service.h"

#include <QDebug>

#include "services/api_service.h"
#include "utils/app_exception.h"

ProductService& ProductService::instance() {
    static ProductService _instance;
    return _instance;
}

QCoro::Task<QList<Product>> ProductService::searchProducts(QString query) {
    try {
        co_return co_await ApiService::getProducts(50, 0, query);
    } catch (...) {
        qWarning().noquote() << "Erro ao buscar produtos: " + exceptionText(std::current_exception());
        co_return QList<Product>{};
    }
}
