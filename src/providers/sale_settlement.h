#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "services/till_journal.h"
#include "utils/ordered_json.h"

struct SaleCheckoutContext;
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

// The fingerprint of the draft create_sale.php would make for the cart.
TillJournal::UnknownCreate fingerprint(const SalesProvider& cart, qint64 userId);

// The pending draft a create_sale.php with this fingerprint may have made,
// not one of `excluded`: none when there is none; throws when the sales
// cannot be read.
QCoro::Task<std::optional<qint64>> findDraft(TillJournal::UnknownCreate create,
                                             QList<qint64> excluded);

// What the settling before a new sale decided.
enum class Next {
    Proceed,       // go on with the sheets
    Stop,          // something could not be read or undone: nothing is sent
    CartFinished,  // the cart's own sale was already finished (`finished` holds it)
};
QCoro::Task<Next> settleBeforeSale(const SaleCheckoutContext& c, OrderedJson* finished);

// The provider payment ids carried by a sale record's payments.
QStringList providerIdsOf(const OrderedJson& sale);

}  // namespace SaleSettlement
