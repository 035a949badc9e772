#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

#include "services/till_journal.h"
#include "utils/ordered_json.h"

struct SaleCheckoutContext;
struct FinishedSaleSummary;
class SalesProvider;

// Reading back what the backend holds after a request whose outcome is
// unknown, and settling what the till left behind before a new sale: drafts
// of earlier carts (finished, still pending, cancelled or gone) and sale
// creations whose answer never came.
namespace SaleSettlement {

enum class SaleState { Completed, Pending, Cancelled, Gone, Unreadable };
struct SaleRead {
    SaleState state = SaleState::Unreadable;
    OrderedJson sale;  // the backend's record when it was read
    QString failure;   // the read's failure when Unreadable
};
// get_sale.php, with "not found" told apart from "could not read".
QCoro::Task<SaleRead> readSale(qint64 saleId);
// Cancels a draft; when the answer tells nothing, reads it back.
QCoro::Task<SaleRead> cancelDraft(qint64 saleId);

// The fingerprint of the draft create_sale.php would make for the cart
// (no reference or time yet).
TillJournal::UnknownCreate fingerprint(const SalesProvider& cart, qint64 userId);
// Same user, amount and lines, whatever the reference and time.
bool sameFingerprint(const TillJournal::UnknownCreate& a, const TillJournal::UnknownCreate& b);

// The draft's notes: the fixed text with the attempt's reference after it.
QString draftNotes(const QString& reference);

// The pending drafts a create_sale.php of this attempt made (more than one
// when the request was delivered twice), oldest first, none of `excluded`:
// matched by the attempt's reference in the notes, and by user, amount and
// lines. Throws when the sales cannot be read.
QCoro::Task<QList<qint64>> findDrafts(TillJournal::UnknownCreate create, QList<qint64> excluded);

// "Now" of the context, UTC.
QDateTime nowOf(const SaleCheckoutContext& c);
// True once the attempt of `reference`, sent at `sentAt`, can no longer be
// on its way (an unknown time counts as long past). One this run sent is
// timed on the run's monotonic clock, so a clock moved while it is in
// flight neither passes nor stretches its grace.
bool pastGrace(const SaleCheckoutContext& c, const QString& reference, const QDateTime& sentAt);

// What the settling before a new sale decided.
enum class Next {
    Proceed,       // go on with the sheets
    Stop,          // something could not be read or undone: nothing is sent
    CartFinished,  // the cart's own sale was already finished (`finished` holds it)
};
QCoro::Task<Next> settleBeforeSale(const SaleCheckoutContext& c, OrderedJson* finished);

// The finished sale `sale` (the backend's record; its lines may be missing)
// beside the cart, as the seller is asked about it: both sets of lines and
// how the cart stands to the sale.
FinishedSaleSummary summarize(qint64 saleId, const OrderedJson& sale, const SalesProvider& cart);
// Leaves in the cart only what it holds beyond the finished sale: the
// added units, and the discount and surcharge beyond the sale's.
void keepDifference(SalesProvider& cart, const OrderedJson& sale);

// The provider payment ids carried by a sale record's payments.
QStringList providerIdsOf(const OrderedJson& sale);
// The PIX the journal keeps as paid for `saleId` that its finished record
// does not carry (paid at a second try while the first finish was on its
// way): the customer's money over the sale, never to be offered to another
// customer. Their ids, and the sentence that tells the seller to refund
// them; the caller lets them go once the seller has read it.
struct PixBeside {
    QStringList ids;
    QString refund;
};
PixBeside pixPaidBeside(const SaleCheckoutContext& c, qint64 saleId);
// A sale of this till found cancelled: the PIX it carries were taken by its
// finish (a draft carries none), so they leave the journal and are never
// offered to another sale. What the seller must hear (refund them), or
// empty when it carries none this till kept.
QString pixOfCancelledSale(const SaleCheckoutContext& c, qint64 saleId, const OrderedJson& sale);

// What the journal kept of the cash handed over for the sale, as the seller
// reads it after a stop ("Pago em dinheiro: R$ 10,28. Troco: R$ 2,50 ...");
// empty when it kept none. Starts with a space, to follow a sentence.
QString cashNote(TillJournal* journal, qint64 saleId);

}  // namespace SaleSettlement
