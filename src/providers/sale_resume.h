#pragma once

#include <QList>
#include <QString>

#include "models/sale_item.h"
#include "utils/money.h"

class OrderedJson;
class SalesProvider;

// A pending sale read back from get_sale.php, ready to become the cart.
// The cart is never tied to the sale it came from: finishing it creates a
// new sale.
struct ResumedSale {
    QString idText;         // the reply's "id" as written, for the messages
    QList<SaleItem> lines;  // in reply order, not merged yet
    Money discount;
    Money additionalAmount;

    // Reads the sale's data object. Every line is read before anything is
    // kept: a "product_id" other than a whole JSON number (or null), or a
    // "product_name" or "product_barcode" that is not text, throws. Quantity,
    // unit price, discount and surcharge read their text form as a number
    // with a point (quantity 1, the others 0 when unreadable). Throws
    // AppException "Dados da venda não encontrados ou inválidos" when the
    // object has no "id", and AppException "Preço inválido no item ..." when
    // a line's unit price is no money the till can charge (not a number,
    // negative or above the typed ceiling).
    static ResumedSale fromJson(const OrderedJson& data);
};

// Replaces the whole cart with the sale: its lines (merged by product), its
// discount and its surcharge; store-credit mode and the cart's sale id are
// left. Nothing here can fail halfway: the sale was read in full first.
void replaceCart(SalesProvider& cart, const ResumedSale& sale);
