#pragma once

#include <QColor>
#include <QWidget>

class Money;
class QHBoxLayout;

// "Limite de Crédito Excedido": asks the seller whether a cart change that
// takes a credit sale above the customer's available credit goes ahead. It
// closes with kContinue ("Continuar Venda") or kRemove ("Remover Itens").
class CreditLimitSheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString kContinue = QStringLiteral("continue");
    static inline const QString kRemove = QStringLiteral("remove");

    CreditLimitSheet(const QString& customerName, Money finalAmount, Money available,
                     QWidget* parent = nullptr);

    // A row with `label` at the left and `value` at the right in `colour`,
    // both at 14 points; the value bold when asked, else medium.
    static QWidget* _buildValueRow(const QString& label, const QString& value, const QColor& colour,
                                   bool bold = false, QWidget* parent = nullptr);
};
