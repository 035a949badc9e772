#pragma once

#include <QWidget>

struct Product;

// The content of the product details sheet: picture, name and SKU, sale
// price, current stock (red with "Estoque baixo" at or below the minimum),
// stock location and description when present, and the two actions. It shows
// the product as it was when opened. Its sheet closes with the chosen action.
class ProductDetailsSheet : public QWidget {
    Q_OBJECT
public:
    // The values the sheet closes with.
    static inline const QString kAddToCart = QStringLiteral("add_to_cart");
    static inline const QString kEdit = QStringLiteral("edit");

    explicit ProductDetailsSheet(const Product& product, QWidget* parent = nullptr);
};
