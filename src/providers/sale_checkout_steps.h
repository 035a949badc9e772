#pragma once

// The steps of finishing a sale, shared by the files that hold them: what
// the checkout says, how a finished sale is completed, how a creation, a
// finish and a credit sale are read back. Not for use outside the checkout.

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "models/pending_sale.h"
#include "providers/sale_checkout.h"
#include "services/till_journal.h"
#include "utils/ordered_json.h"
#include "utils/text_form_exception.h"

namespace sale_checkout_steps {

inline constexpr int kSuccessMs = 3000;
inline constexpr int kFailureMs = 5000;
inline constexpr int kPlainMs = 4000;

inline bool alive(const SaleCheckoutContext& c) {
    return !c.owner.isNull() && c.ui;
}

inline void say(const SaleCheckoutContext& c, const QString& text, Tone tone, int ms) {
    if (alive(c) && c.ui) c.ui->showMessage(text, tone, ms);
}

// The seller is told the outcome is being read back, not that it failed.
// Raised by the steps of a charge; the charge hands its text back as its
// value (what the seller is told), so that failures alone reach Outcome.
class OutcomePending : public std::exception {
public:
    explicit OutcomePending(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return "OutcomePending"; }

private:
    QString m_text;
};

// A failure read from an Outcome, raised again as it was: callers that
// catch it read the same kind, words and text form.
class StepFailure : public TextFormException {
public:
    explicit StepFailure(FailureReason reason) : m_reason(std::move(reason)) {}
    QString toString() const override { return m_reason.text; }
    FailureReason describe() const override { return m_reason; }
    const char* what() const noexcept override { return "StepFailure"; }

private:
    FailureReason m_reason;
};

// The till shows itself at work (the finish button held) for as long as
// one lives; one made while it already is changes nothing.
class Busy {
public:
    explicit Busy(SalesProvider* cart);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    QPointer<SalesProvider> m_cart;
};

// Reloads the products; its failure is not the sale's.
QCoro::Task<> reload(const SaleCheckoutContext& c);

// --- Sale creation (sale_checkout_create.cpp). ----------------------------
QCoro::Task<std::optional<TillJournal::UnknownCreate>> createSaleWithCpf(
    SaleCheckoutContext c, std::optional<QString> cpf);
QCoro::Task<> cancelCreatedTwins(SaleCheckoutContext c, TillJournal::UnknownCreate sent,
                                 qint64 kept);

// --- Credit sales read back (sale_credit_readback.cpp). -------------------
QCoro::Task<QList<PendingSale>> findCreditSales(SaleCheckoutContext c,
                                                TillJournal::UnconfirmedCredit sent);
QCoro::Task<QList<PendingSale>> findCreditRecord(SaleCheckoutContext c,
                                                 TillJournal::UnconfirmedCredit sent);
bool carriesReference(const QString& notes);
QCoro::Task<std::optional<PendingSale>> chooseCreditSale(SaleCheckoutContext c,
                                                         QList<PendingSale> found);
QCoro::Task<> undoTwins(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent, qint64 kept,
                        QList<PendingSale> twins);
// What the seller reads of a copy the backend made of a credit sale.
QString twinCancelledText(qint64 id, Money amount);
QString twinLeftOpenText(qint64 id, Money amount);
QCoro::Task<> checkCreditTwins(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent,
                               qint64 kept);
// The given-up purchase of the customer that turned up and was never saved
// again, if any.
QCoro::Task<std::optional<SaleCheckout::TurnedUpCredit>> settleGivenUpCredits(SaleCheckoutContext c,
                                                                              qint64 customerId);
// The completed sheet's record of a credit sale found by reading back, with
// the customer's credit as the backend holds it now.
QCoro::Task<OrderedJson> foundCreditData(SaleCheckoutContext c, PendingSale sale,
                                         QVariantMap customer, Money available, Money finalAmount);
enum class CreditCheck { Saved, NotSaved, NotYet, Unreadable };

// --- Other windows of the journal's folder (sale_elsewhere.cpp). ---------
// What another window left and this till took over, or that a window took
// from this one: told at a press, before anything is sent, and acknowledged
// once the seller has closed it.
QCoro::Task<> tellTakenOver(SaleCheckoutContext c);
extern const QString kCreditLeftAlone;
extern const QString kNotYetSeen;

}  // namespace sale_checkout_steps
