#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "utils/ordered_json.h"

class SalesProvider;

// What the CPF and e-mail sheet answers: the CPF's digits when the box was
// ticked (may be empty), the trimmed e-mail when ticked (may be empty).
struct CustomerDetails {
    std::optional<QString> cpf;
    std::optional<QString> email;
    bool proceed = true;
};

// One payment of the payment sheet: its label ("Dinheiro", "Cartão", "PIX",
// "Mercado Pago"), its amount and, for cash, what was received and the change.
struct ChosenPayment {
    QString method;
    double amount = 0;
    std::optional<double> amountPaid;
    std::optional<double> change;
};

struct PaymentChoice {
    QList<ChosenPayment> payments;
    bool hasMultiple = false;
    double totalAmount = 0;
};

// The provider page's task: one share of one sale.
struct ProviderRequest {
    std::optional<QString> email;
    QString description;
    QString externalReference;
    double amount = 0;
    // Told the id of each PIX shown to the customer, so that one paid after
    // the page was left can still be found.
    std::function<void(const QString& paymentId)> onPaymentShown;
};

// What the provider page answers: an approved payment, or none.
struct ProviderApproval {
    QString paymentId;
    QString status;  // "approved"
};

// How the receipt e-mail went; the completed sheet shows it as it changes.
class ReceiptDelivery : public QObject {
    Q_OBJECT
public:
    enum class State { Sending, Sent, NotConfirmed, Failed };
    using QObject::QObject;
    State state() const { return m_state; }
    QString failure() const { return m_failure; }
    void finish(State state, QString failure = {});
signals:
    void changed();

private:
    State m_state = State::Sending;
    QString m_failure;
};

// The screen's side of finishing a sale: its sheets, pages and messages.
class CheckoutUi {
public:
    enum class Tone { Plain, Success, Error, Warning };
    virtual ~CheckoutUi() = default;
    virtual QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() = 0;
    virtual QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(double total) = 0;
    virtual QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(ProviderRequest request) = 0;
    virtual void showMessage(const QString& text, Tone tone, int durationMs) = 0;
    // `receipt` is null when no receipt was asked for.
    virtual void showSaleCompletedDialog(std::optional<OrderedJson> data, std::optional<QString> email,
                                         double finalAmount, ReceiptDelivery* receipt) = 0;
    virtual void showFiadoSaleCompletedDialog(OrderedJson data) = 0;
};

// Provider payments approved for a backend sale whose finish then failed:
// the next attempt pays its "Mercado Pago" shares with them instead of
// charging the customer again. Kept for the whole run, like the cart's sale id.
class ProviderPaymentLedger {
public:
    static ProviderPaymentLedger& shared();
    void keep(qint64 saleId, double amount, const QString& paymentId);
    // An approved payment of exactly `amount` for the sale not in `taken`.
    std::optional<QString> find(qint64 saleId, double amount, const QStringList& taken) const;
    // A PIX shown for the sale and never seen approved: the customer may
    // have paid it after the page was left.
    void keepShown(qint64 saleId, double amount, const QString& paymentId);
    QStringList shown(qint64 saleId, double amount, const QStringList& taken) const;
    void forgetSale(qint64 saleId);
    int size() const;
    void clear() { m_payments.clear(); }

private:
    struct Kept {
        qint64 cents;
        QString paymentId;
        bool approved = true;
    };
    QHash<qint64, QList<Kept>> m_payments;
};

// Finishing a sale at the point of sale: the normal checkout (CPF and e-mail,
// payments, the backend sale, the provider share, finish_sale.php, clearing,
// reloading and the receipt) and the credit sale. Each run captures what it
// needs, so a finish that succeeds completes even when the screen is gone;
// the screen's side is reached only while `owner` is alive.
struct SaleCheckoutContext {
    SalesProvider* cart = nullptr;
    QPointer<QObject> owner;  // the screen; null once it is gone
    CheckoutUi* ui = nullptr;
    ProviderPaymentLedger* ledger = nullptr;
    // The signed-in user's id, or none.
    std::function<std::optional<qint64>()> userId;
    // Reloads the product list (the backend changed the stock).
    std::function<QCoro::Task<>()> reloadProducts;
    // Whether the provider approved the payment for exactly this share and sale.
    std::function<QCoro::Task<bool>(QString paymentId, double amount, QString externalReference)> confirmProviderPayment;
};

namespace SaleCheckout {
QCoro::Task<> finalizeSale(SaleCheckoutContext context);
QCoro::Task<> handleFiadoSale(SaleCheckoutContext context);

// The backend's payment code of a payment sheet label.
QString normalizePaymentMethod(const QString& label);
// The finish_sale.php entry of one payment of the sheet.
OrderedJson paymentEntry(const ChosenPayment& payment, bool hasMultiple,
                         const std::optional<QString>& providerPaymentId);
// The create_fiado_sale items of the cart.
OrderedJson fiadoItems(const SalesProvider& cart);
// The context of the app: the cart, products and signed-in user of the registry.
SaleCheckoutContext appContext(QObject* owner, CheckoutUi* ui);
}  // namespace SaleCheckout
