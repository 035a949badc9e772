#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "models/payment_choice.h"
#include "models/pending_sale.h"
#include "models/sale.h"
#include "models/tone.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

class QDateTime;
class SalesProvider;
class TillJournal;

// What the CPF and e-mail sheet answers: the CPF's digits when the box was
// ticked (may be empty), the trimmed e-mail when ticked (may be empty).
struct CustomerDetails {
    std::optional<QString> cpf;
    std::optional<QString> email;
    bool proceed = true;
};

// An approved PIX that no finished sale carries yet, offered as a share.
struct ApprovedPix {
    QString paymentId;
    Money amount{};
};

// The provider page's task: one share of one sale.
struct ProviderRequest {
    std::optional<QString> email;
    QString description;
    QString externalReference;
    Money amount{};
    // Told the id and code of each PIX shown to the customer, so that one
    // paid after the page was left can still be found.
    std::function<void(const QString& paymentId, const QString& code)> onPaymentShown;
    // PIX already shown for this share of this sale (id, code): before a new
    // one is made they are read again, a paid one is taken and a pending one
    // shown again, so the customer never gets a second code to pay.
    QList<QPair<QString, QString>> earlierPix{};
};

// What the provider page answers: an approved payment, or none; or a PIX
// left on screen whose status the provider never told (kUnconfirmed): it
// may be paid, so it is neither charged again nor reported as failed.
struct ProviderApproval {
    static constexpr const char* kUnconfirmed = "unconfirmed";
    QString paymentId;
    QString status;  // "approved", or kUnconfirmed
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

// How long after it was sent a request whose answer was lost may still
// reach the backend: past the client's 60 s time-out, with room for a
// request still queued on its way.
inline constexpr std::chrono::milliseconds kCheckoutLateGrace = std::chrono::minutes(3);

// A finished sale as the seller is shown it before the cart is charged.
struct FinishedSaleSummary {
    qint64 saleId = 0;
    Money finalAmount{};
    QStringList lines;      // "2 × Arroz 5 kg", in the sale's order
    QStringList cartLines;  // the cart's, in the same form
    // How the cart stands to the sale, line by line (product and quantity).
    enum class Fit {
        Same,   // the very lines of the sale
        More,   // all of the sale and more: `addedLines` is the rest
        Less,   // part of the sale only: `missingLines` is what it lacks
        Other,  // some of each, or lines that could not be compared
    };
    Fit fit = Fit::Other;
    QStringList addedLines{};    // what the cart holds beyond the sale
    Money addedAmount{};         // their value at the cart's prices
    QStringList missingLines{};  // what the sale holds beyond the cart
    // The sale is a credit sale: nothing is charged for a difference here.
    bool credit = false;
};

// The seller's answer to "is this cart the purchase already finished?".
enum class SamePurchase {
    Same,              // clear the cart, charge nothing (the safe answer)
    ChargeDifference,  // the cart holds the sale plus more: charge only the added lines
    Other,             // another purchase: sell the whole cart
};

// A sale read back that may be the one a lost request of this till made.
struct ReadBackCandidate {
    qint64 saleId = 0;
    Money amount{};
    QString when;  // "dd/MM/yyyy HH:mm", empty when the backend did not say
};

// Several sales fit an entry of the journal that carries no reference of its
// attempt (written by an older version): any of them may be another till's.
struct AmbiguousReadBack {
    enum class Kind { Draft, CreditSale };
    Kind kind = Kind::Draft;
    QList<ReadBackCandidate> candidates;  // oldest first
};

// The screen's side of finishing a sale: its sheets, pages and messages.
class CheckoutUi {
public:
    virtual ~CheckoutUi() = default;
    virtual QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() = 0;
    virtual QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money total) = 0;
    // The payment sheet with the approved PIX that no sale carries offered
    // as shares; a sheet that cannot offer them shows the plain one.
    virtual QCoro::Task<std::optional<PaymentChoice>> choosePayments(Money total,
                                                                     QList<ApprovedPix> offered);
    virtual QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(
        ProviderRequest request) = 0;
    virtual void showMessage(const QString& text, Tone tone, int durationMs) = 0;
    // A message that stays until the seller closes it (money the customer
    // already paid is at stake); by default a long one of showMessage.
    virtual void showLastingMessage(const QString& text, Tone tone);
    // What the till's start found of an earlier run, in one message that
    // the seller closes ("Entendi"): true once the seller did, false when it
    // went unread (the screen gone). What it names as ended leaves the
    // journal only on true. By default a lasting message, taken as read.
    virtual QCoro::Task<bool> acknowledgeFindings(QStringList findings);
    // `receipt` is null when no receipt was asked for; `change` is the
    // change of a cash payment, owed to the customer.
    virtual void showSaleCompletedDialog(std::optional<OrderedJson> data,
                                         std::optional<QString> email, Money finalAmount,
                                         ReceiptDelivery* receipt, std::optional<Money> change) = 0;
    virtual void showFiadoSaleCompletedDialog(OrderedJson data) = 0;
    // An earlier sale of this till turned out finished while a cart waits:
    // true when the seller says the cart is that same purchase (the cart is
    // cleared, nothing is charged), false when it is another one. Opens on
    // the safe answer; a screen that cannot ask answers true.
    virtual QCoro::Task<bool> confirmSamePurchase(FinishedSaleSummary sale);
    // The same question with the cart's difference: "Cobrar a diferença"
    // is offered when the cart holds the sale plus more. Opens on the safe
    // answer; by default confirmSamePurchase's answer (Same or Other).
    virtual QCoro::Task<SamePurchase> askSamePurchase(FinishedSaleSummary sale);
    // The journal held a damaged entry of this customer (`text` says which):
    // true once the seller says the account was checked. By default the
    // text is shown and the answer is no: nothing is sent unchecked.
    virtual QCoro::Task<bool> confirmAccountChecked(QString text);
    // Several sales fit an entry without a reference: the one the seller
    // says is this till's, or none (the safe answer: nothing is taken or
    // cancelled and the entry is kept for later). Opens on the safe answer;
    // a screen that cannot ask answers none.
    virtual QCoro::Task<std::optional<qint64>> chooseReadBack(AmbiguousReadBack question);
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
    // What this till must settle later. Required: every attempt is written
    // there before it leaves (appContext gives the session's).
    TillJournal* journal = nullptr;
    // The signed-in user's id, or none.
    std::function<std::optional<qint64>()> userId;
    // Reloads the product list (the backend changed the stock).
    std::function<QCoro::Task<>()> reloadProducts;
    // The provider's record of a payment, or none when it cannot be read.
    std::function<QCoro::Task<std::optional<OrderedJson>>(QString paymentId)> providerPayment;
    // A customer's open credit sales; throws when they cannot be read.
    std::function<QCoro::Task<QList<PendingSale>>(qint64 customerId)> openCreditSales;
    // Every sale of a customer, paid-off credit sales included (its
    // history); throws when it cannot be read. None: a late copy is looked
    // for among the open credit sales only.
    std::function<QCoro::Task<QList<Sale>>(qint64 customerId)> customerSales;
    // The customer's available credit as the backend holds it; throws when
    // it cannot be read. None: not read.
    std::function<QCoro::Task<Money>(qint64 customerId)> availableCredit;
    // "Now", UTC (empty: the system clock), and how long after it was sent
    // a request whose answer was lost may still reach the backend: until
    // then a read that does not find it is not final.
    std::function<QDateTime()> now;
    std::chrono::milliseconds lateGrace{kCheckoutLateGrace};
};

namespace SaleCheckout {
// A new reference of one attempt of this till (12 hex digits, random).
QString newAttemptReference();
// The fixed note with the attempt's reference after it:
// "Rascunho de venda (ref. 0123456789ab)".
QString withReference(const QString& fixedNote, const QString& reference);

QCoro::Task<> finalizeSale(SaleCheckoutContext context);
QCoro::Task<> handleFiadoSale(SaleCheckoutContext context);

// The finish_sale.php entry of one payment of the sheet.
OrderedJson paymentEntry(const ChosenPayment& payment, bool hasMultiple,
                         const std::optional<QString>& providerPaymentId);
// The create_fiado_sale items of the cart.
OrderedJson fiadoItems(const SalesProvider& cart);
// The context of the app: the cart, products and signed-in user of the registry.
SaleCheckoutContext appContext(QObject* owner, CheckoutUi* ui);

// The approved PIX the seller can use for a sale of `total`: in order, as
// long as together they do not pass it.
QList<ApprovedPix> pixThatFit(Money total, const QList<ApprovedPix>& offered);
// The payments of a sale paid partly by PIX already approved: those first,
// then what the payment sheet chose for the rest (none when they pay it all).
PaymentChoice withApprovedPix(const QList<ApprovedPix>& used,
                              const std::optional<PaymentChoice>& rest, Money total);

// A credit sale given up as not recorded that turned up late and was never
// saved again: the customer's cart may be that very purchase.
struct TurnedUpCredit {
    qint64 customerId = 0;
    PendingSale sale;
    Money amount{};  // the purchase's amount, whatever was paid on it since
};

// The watch over requests whose answer was lost, run when the till starts
// and before every finish: credit sales given up as not recorded that turned
// up late (a copy still open is cancelled, one already paid is named with
// what to do), credit sales and sale creations whose outcome is unknown,
// looked for by their reference. The seller is told what was found. Returns
// the given-up purchases that turned up and were never saved again.
// `atStart`: the till has just opened; credit sales and sale creations whose
// outcome is unknown, and drafts finished meanwhile, are looked for too and
// told (the next press settles them for its own customer or cart, asking
// whether the cart is that purchase).
QCoro::Task<QList<TurnedUpCredit>> settleWatch(SaleCheckoutContext context, bool atStart = false);

// Reads what the till left unsettled with the provider (PIX shown and since
// paid or dropped): the approved PIX that no sale carries, for the seller.
QCoro::Task<QList<ApprovedPix>> refreshPix(SaleCheckoutContext context);
// "Há 1 pagamento PIX aprovado (R$ 22,50) que ainda não está em nenhuma venda..."
QString unclaimedPixNotice(const QList<ApprovedPix>& approved);
}  // namespace SaleCheckout
