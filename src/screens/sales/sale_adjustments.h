#pragma once

#include <QWidget>
#include <functional>

#include "utils/money.h"

class CustomTextField;

// An amount typed for a discount or surcharge, read as the shop writes
// money ("10,50", "10.50", "1.234,56"). What holds no amount (empty, a
// sign, letters, "1e2", a third decimal) reads as 0.
Money readSaleAmount(const QString& text);

// "Desconto e Acréscimo": the discount and surcharge of the whole sale.
// "Aplicar" hands both texts over and closes; "Cancelar" changes nothing.
class DiscountDialog : public QWidget {
    Q_OBJECT
public:
    using Apply = std::function<void(const QString& discount, const QString& surcharge)>;

    DiscountDialog(Money total, Money discount, Money surcharge, Apply onApply,
                   QWidget* parent = nullptr);

    QWidget* discountField() const;

private:
    Apply m_onApply;
    CustomTextField* m_discount;
    CustomTextField* m_surcharge;
};

// "Iniciar Nova Venda": asks before the cart is discarded. Closes with true
// on "Limpar e Iniciar Nova Venda". A credit customer's name, when given,
// is shown in a blue box.
class NewSaleSheet : public QWidget {
    Q_OBJECT
public:
    explicit NewSaleSheet(const QString& fiadoCustomerName, QWidget* parent = nullptr);
};
