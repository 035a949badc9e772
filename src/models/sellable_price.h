#pragma once

#include <QString>

struct Product;
struct SaleItem;

// Prices the till can charge. A backend value of "NaN", 1e999, 1e16 or -3
// is no price, nor is a sale price the reply did not give as a number (absent,
// null, "", true, a list): counted as R$ 0,00 (or subtracted) it would make a
// cart's total wrong and go out as "unit_price": null. Such a product shows
// invalidPriceText() and never enters a cart.

// A finite amount, not negative, not above the typed-money ceiling
// (money::kMaxTypedCents).
bool isSellablePrice(double price);
// The product's sale price is such an amount.
bool hasSellablePrice(const Product& product);
// "Preço inválido", shown in place of the amount.
QString invalidPriceText();
// The sale price as the stock and sale screens show it, "R$ 19.90", or
// invalidPriceText() when the till cannot charge it.
QString salePriceText(const Product& product);
// "Preço inválido: o produto "<name>" não pode ser vendido. ..." for the
// seller who tried to add it.
QString unsellablePriceMessage(const QString& productName);
// The cart line of `quantity` units of `product` (its id, 0 when it has
// none, name, price, picture, barcode and SKU). A sale price that is no
// number goes in as no number (NaN), never as the 0 it reads as, so the cart
// refuses the line whoever hands it over, checked or not.
SaleItem saleItemOf(const Product& product, double quantity = 1);
