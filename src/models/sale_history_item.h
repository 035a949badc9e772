#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/tone.h"
#include "utils/date_time.h"
#include "utils/money.h"

class OrderedJson;

// The read-only records of one sales-listing reply: a sale with its lines and
// payments as list_sales.php gives them. They are snapshots: built from JSON
// only, never written back or changed, and kept apart from Sale, Payment and
// SaleItemComplete, whose defaults and tolerance differ.
//
// Reading is strict about kinds and tolerant about amounts: a whole number
// given as text or as a real, a text field holding another kind, a list
// holding something other than objects, or an unreadable date throws
// (JsonTypeError or FormatException), and the caller drops the whole reply;
// amounts read by the tolerant number rule, to the cent they show as, and
// never fail.

// One payment of a listed sale.
struct SaleHistoryPayment {
    QString paymentMethod = QStringLiteral("N/A");  // the stored code, "N/A" without one
    Money amount{};
    std::optional<Money> amountPaid{};  // cash handed over
    std::optional<Money> change{};      // change given back
    // The payment provider's id ("mercadopago_payment_id"): a PIX paid on
    // the provider page. Empty for any other payment.
    QString providerPaymentId{};

    static SaleHistoryPayment fromJson(const OrderedJson& map);
};

// One line of a listed sale.
struct SaleHistoryItemDetail {
    QString productName = QStringLiteral("Produto");
    qint64 quantity = 1;
    Money unitPrice{};
    Money totalPrice{};  // the backend's, never recomputed

    static SaleHistoryItemDetail fromJson(const OrderedJson& map);
};

// One sale of the listing.
struct SaleHistoryItem {
    qint64 id = 0;
    std::optional<QString> customerName{};
    std::optional<QString> customerCpf{};
    std::optional<QString> userName{};  // the seller
    Money finalAmount{};
    Money totalAmount{};  // gross
    Money discountAmount{};
    Money additionalAmount{};
    QString status = QStringLiteral("pending");
    // UTC when the text carried "Z" or an offset, local otherwise.
    DateTime saleDate{};
    QList<SaleHistoryItemDetail> items{};
    std::optional<QString> paymentMethod{};  // of the first payment
    QList<SaleHistoryPayment> payments{};
    // What listings tell of a sale on store credit, read leniently: without
    // them, or with a value of another kind, a sale reads as an ordinary one.
    bool credit = false;      // "is_fiado"
    QString paymentStatus{};  // "payment_status": "completed" once a credit sale is paid off

    static SaleHistoryItem fromJson(const OrderedJson& map);

    // The status compared after lower-casing.
    bool isPending() const;
    bool isCancelled() const;
    // On store credit: flagged so, or carrying the credit entry ("fiado")
    // among its payments.
    bool isCreditSale() const;
    // The money taken on it: its payments without the credit entry.
    Money receivedAmount() const;
    // Whether the backend took its goods out of stock, which a cancel puts
    // back: a finished sale did; a credit sale only once paid off; a draft
    // never.
    bool loweredStock() const;
};

// The label and tone of a sale status, shared by the history and the
// receipt: compared in lower case; an unknown status shows itself, neutral.
namespace sale_status {
QString text(const QString& status);
Tone tone(const QString& status);
// The tone of a sale's amount: success green, but a cancelled sale's amount
// is neutral, money that did not come in beside its red "Cancelada".
Tone amountTone(const QString& status);
}  // namespace sale_status
