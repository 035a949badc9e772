#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/payment_method.h"
#include "models/pending_sale.h"

class CustomTextField;
class QComboBox;

namespace credit_account {
struct DebtPaymentCheck;
struct PaymentReport;
}  // namespace credit_account

// What the user chose to pay on a customer's open credit sales.
struct DebtPaymentChoice {
    Money amount{};  // above 0; may exceed the debt
    PaymentMethod method = PaymentMethod::Cash;
    QString notes;  // trimmed, may be empty
};

// The content of the "Pagar Vendas" sheet: the sales with what each still
// owes, the amount to receive, the method and a note. "Receber" closes it
// with the choice only when the amount, read as the shop writes money
// ("1.000" is R$ 1.000,00), is above 0; otherwise it stays open, silently.
class DebtPaymentSheet : public QWidget {
    Q_OBJECT
public:
    explicit DebtPaymentSheet(QList<PendingSale> sales, QWidget* parent = nullptr);

    Money totalDebt() const { return m_totalDebt; }
    // The choice the fields hold now, or none when "Receber" would not close.
    std::optional<DebtPaymentChoice> currentChoice() const;

private:
    void receive();

    Money m_totalDebt{};
    CustomTextField* m_amount = nullptr;
    QComboBox* m_method = nullptr;
    CustomTextField* m_notes = nullptr;
};

// Opens the sheet over the whole window height and waits: the choice, or
// none when it was cancelled.
QCoro::Task<std::optional<DebtPaymentChoice>> showDebtPaymentSheet(QList<PendingSale> sales,
                                                                   QWidget* context);

// The green floating message of a recorded payment, for 5 seconds.
void showPaymentProcessedMessage(QWidget* context, const credit_account::PaymentReport& report);

// A recorded payment that the account read afterwards shows twice
// (credit_account::paymentTwiceNotice): told in a long warning, nothing undone.
void showPaymentTwiceNotice(QWidget* context, const QString& text);

// "Confirmando o pagamento com o servidor...", which stands until the
// payment's fate is told (showDebtPaymentCheck takes it back).
QPointer<QWidget> showConfirmingPaymentMessage(QWidget* context);

// What a read of the account says of a payment whose outcome was unknown,
// in place of `standing`, the message that stood for it until then. When
// the account could not be read, the message offers `verify`, which reads
// it again, and is returned: it stands until the next check.
QPointer<QWidget> showDebtPaymentCheck(QWidget* context,
                                       const credit_account::DebtPaymentCheck& check,
                                       const QWidget* standing, std::function<void()> verify);
