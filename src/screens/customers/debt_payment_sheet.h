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
struct PaymentReport;
}  // namespace credit_account
namespace debt_payment {
struct Finding;
}  // namespace debt_payment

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
// Above the total debt it asks first, opening on "Corrigir valor".
class DebtPaymentSheet : public QWidget {
    Q_OBJECT
public:
    explicit DebtPaymentSheet(QList<PendingSale> sales, QWidget* parent = nullptr);

    Money totalDebt() const { return m_totalDebt; }
    // The choice the fields hold now, or none when "Receber" would not close.
    std::optional<DebtPaymentChoice> currentChoice() const;

private:
    void receive();
    QCoro::Task<> askOverpay(DebtPaymentChoice choice);

    Money m_totalDebt{};
    CustomTextField* m_amount = nullptr;
    QComboBox* m_method = nullptr;
    CustomTextField* m_notes = nullptr;
    bool m_asking = false;
};

// Opens the sheet over the whole window height and waits: the choice, or
// none when it was cancelled.
QCoro::Task<std::optional<DebtPaymentChoice>> showDebtPaymentSheet(QList<PendingSale> sales,
                                                                   QWidget* context);

// The green floating message of a recorded payment, for 5 seconds.
void showPaymentProcessedMessage(QWidget* context, const credit_account::PaymentReport& report);

// A recorded payment whose reference the account read afterwards shows on
// more records than it made (debt_payment::copiesText): told in a long
// warning, nothing undone.
void showPaymentTwiceNotice(QWidget* context, const QString& text);

// "Confirmando o pagamento com o servidor...", which stands until the
// payment's fate is told (showDebtPaymentFindings takes it back).
QPointer<QWidget> showConfirmingPaymentMessage(QWidget* context);

// Whether the findings hold something to tell (not only payments given up
// and still looked for).
bool tellsSomething(const QList<debt_payment::Finding>& findings);
// What a read of the account says of the customer's journaled payments, in
// place of `standing`, the message that stood for one until then. One still
// unconfirmed (not yet seen, or the account unread) gets a message that
// offers `verify`, which reads again, and is returned: it stands until the
// next check.
QPointer<QWidget> showDebtPaymentFindings(QWidget* context,
                                          const QList<debt_payment::Finding>& findings,
                                          const QWidget* standing, std::function<void()> verify);
