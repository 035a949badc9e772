#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/sale_item.h"

class CustomTextField;
class QPushButton;

// "Editar Quantidade": a new whole quantity for one cart line. "Confirmar"
// or Enter hands the text to the screen, which answers whether the dialog
// may close; "Cancelar" closes it with nothing changed.
class QuantityDialog : public QWidget {
    Q_OBJECT
public:
    using Confirm = std::function<QCoro::Task<bool>(QString text)>;

    QuantityDialog(const SaleItem& line, Confirm onConfirm, QWidget* parent = nullptr);

    QWidget* field() const;
    CustomTextField* quantityField() const { return m_field; }

    // A whole number above 0 in decimal digits, optionally signed, blanks
    // around it allowed; anything else gives none.
    static std::optional<qint64> readQuantity(const QString& text);

private:
    void confirm();
    static QCoro::Task<> runConfirm(QPointer<QuantityDialog> self, Confirm onConfirm, QString text);

    Confirm m_onConfirm;
    CustomTextField* m_field;
    QPushButton* m_confirm;
    bool m_busy = false;
};
