// Other windows of the journal's folder at a press: what was taken over
// from a window that left, told until acknowledged.
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "services/till_journal.h"

namespace sale_checkout_steps {

QCoro::Task<> tellTakenOver(SaleCheckoutContext c) {
    if (!alive(c)) co_return;
    const QList<TillJournal::TakenNotice> taken = c.journal->takenOverNotices(false);
    if (taken.isEmpty()) co_return;
    QStringList texts;
    for (const TillJournal::TakenNotice& notice : taken) texts.append(notice.text);
    co_await c.ui->acknowledgeFindings(texts);
    // The screen went before "Entendi": told again at the next press or start.
    if (!alive(c)) co_return;
    c.journal->takenOverTold(taken);
}

}  // namespace sale_checkout_steps
