/*
 * Keeps the till's pending records in member lists: sale drafts, creates whose outcome is not
 * known, PIX payments, unconfirmed and given-up credit sales, known credit sale ids, cash taken,
 * customer holds and cancels. Small methods read and change these lists. Readers run
 * adoptGoneTills() before looking at any list, while writers change the lists as they stand and
 * end with save(), many of them skipping it when nothing changed. m_writtenThisRun collects
 * references and cancel keys written during this run. UnconfirmedCredit::sameAttempt is the
 * identity that matches credit records across m_credits and m_givenUp.
 */
#include <QDateTime>
#include <algorithm>

#include "services/till_journal.h"
#include "services/till_journal_p.h"
#include "utils/attempt_reference.h"

using namespace till_journal_detail;

// Hands back a reference to the member list itself, not a copy, after adoptGoneTills() has run.
const QList<qint64>& TillJournal::drafts() {
    adoptGoneTills();
    return m_drafts;
}

// An id already listed is ignored with no save(), so this path adds each draft id at most once.
void TillJournal::addDraft(qint64 saleId) {
    if (m_drafts.contains(saleId)) return;
    m_drafts.append(saleId);
    save();
}

void TillJournal::removeDraft(qint64 saleId) {
    // removeAll returns how many entries it took out, so save() runs only when at least one went.
    if (m_drafts.removeAll(saleId) > 0) save();
}

// Sale ids of 0 or below are dropped. An earlier record for the same sale is replaced and the new
// one goes to the end, so this path keeps one record per sale.
void TillJournal::cashTaken(const CashTaken& cash) {
    if (cash.saleId <= 0) return;
    m_cash.removeIf([&](const CashTaken& c) { return c.saleId == cash.saleId; });
    m_cash.append(cash);
    save();
}

std::optional<TillJournal::CashTaken> TillJournal::cashTakenFor(qint64 saleId) {
    adoptGoneTills();
    // The first match in list order is returned.
    for (const CashTaken& c : std::as_const(m_cash))
        if (c.saleId == saleId) return c;
    return std::nullopt;
}

// Removes the settled sale and every draft that restCharged marked, then forgets those marks even
// when nothing was removed. Example: drafts [5, 7, 9] and m_restOf [7]; cartSettled(5) leaves [9],
// removed is 2, and save() runs.
void TillJournal::cartSettled(qint64 saleId) {
    qsizetype removed = m_drafts.removeAll(saleId);
    for (qint64 finished : std::as_const(m_restOf)) removed += m_drafts.removeAll(finished);
    m_restOf.clear();
    if (removed > 0) save();
}

void TillJournal::restCharged(qint64 saleId) {
    // Only an id that is already a draft is marked, and each id only once. No save() is called
    // here.
    if (m_drafts.contains(saleId) && !m_restOf.contains(saleId)) m_restOf.append(saleId);
}

bool TillJournal::writtenThisRun(const QString& reference) const {
    // An empty reference is never reported as written.
    return !reference.isEmpty() && m_writtenThisRun.contains(reference);
}

QList<qint64> TillJournal::draftsToSettle() {
    // Goes through drafts() so adoptGoneTills() runs, then drops the ids that restCharged marked
    // from the copy. The member list is left as it is.
    QList<qint64> drafts = this->drafts();
    drafts.removeIf([this](qint64 id) { return m_restOf.contains(id); });
    return drafts;
}

const QList<TillJournal::UnknownCreate>& TillJournal::unknownCreates() {
    adoptGoneTills();
    return m_unknownCreates;
}

void TillJournal::addUnknownCreate(const UnknownCreate& create) {
    // There is no duplicate check, so an equal create added twice is listed twice.
    // removeUnknownCreate then takes them out one at a time.
    if (!create.reference.isEmpty()) m_writtenThisRun.append(create.reference);
    m_unknownCreates.append(create);
    save();
}

void TillJournal::removeUnknownCreate(const UnknownCreate& create) {
    // indexOf compares with UnknownCreate's operator==, and only the first equal entry is removed.
    const qsizetype at = m_unknownCreates.indexOf(create);
    if (at < 0) return;
    m_unknownCreates.removeAt(at);
    save();
}

const QList<TillJournal::Pix>& TillJournal::pix() {
    adoptGoneTills();
    return m_pix;
}

std::optional<TillJournal::Pix> TillJournal::findPix(const QString& paymentId) {
    adoptGoneTills();
    for (const Pix& p : std::as_const(m_pix))
        if (p.paymentId == paymentId) return p;
    return std::nullopt;
}

void TillJournal::pixShown(const QString& paymentId, const QString& code, Money amount,
                           const QString& reference) {
    // An empty id is ignored. An id already listed, whether shown or approved, is left untouched,
    // so showing the same PIX again neither resets approval nor changes its amount or time.
    if (paymentId.isEmpty()) return;
    if (std::any_of(m_pix.cbegin(), m_pix.cend(),
                    [&](const Pix& p) { return p.paymentId == paymentId; }))
        return;
    // Uses the clock held in m_now when one is set, otherwise the system clock in UTC.
    const QDateTime shownAt = m_now ? m_now().toUTC() : QDateTime::currentDateTimeUtc();
    m_pix.append({paymentId, code, amount, reference, false, shownAt});
    save();
}

void TillJournal::pixApproved(const QString& paymentId, Money amount, const QString& reference) {
    if (paymentId.isEmpty()) return;
    // A known entry that is already approved at the same amount needs no write. Otherwise it
    // becomes approved and takes the approved amount.
    for (Pix& p : m_pix) {
        if (p.paymentId != paymentId) continue;
        if (p.approved && p.amount == amount) return;
        p.approved = true;
        p.amount = amount;
        save();
        return;
    }
    // An id never shown is added as already approved with no code, stamped with the system clock
    // rather than m_now.
    m_pix.append({paymentId, QString(), amount, reference, true, QDateTime::currentDateTimeUtc()});
    save();
}

void TillJournal::forgetPix(const QString& paymentId) {
    // Comparing the sizes tells whether removeIf took anything, so save() runs only then.
    const qsizetype before = m_pix.size();
    m_pix.removeIf([&](const Pix& p) { return p.paymentId == paymentId; });
    if (m_pix.size() != before) save();
}

// Filters the result of pix(), so adoptGoneTills() runs once per call and the caller gets a copy.
QList<TillJournal::Pix> TillJournal::approvedPix() {
    QList<Pix> list;
    for (const Pix& p : pix())
        if (p.approved) list.append(p);
    return list;
}

QList<TillJournal::Pix> TillJournal::unapprovedPix() {
    QList<Pix> list;
    for (const Pix& p : pix())
        if (!p.approved) list.append(p);
    return list;
}

// Returns the customer's first credit in list order. setUnconfirmedCredit keeps other attempts, so
// one customer can have several credits.
std::optional<TillJournal::UnconfirmedCredit> TillJournal::unconfirmedCredit(qint64 customerId) {
    adoptGoneTills();
    for (const UnconfirmedCredit& c : std::as_const(m_credits))
        if (c.customerId == customerId) return c;
    return std::nullopt;
}

// Ignores savedId and told. Example: sends at 10:00:00.400 and 10:00:00.900 match, but sends at
// 10:00:00 and 10:00:01 do not.
bool TillJournal::UnconfirmedCredit::sameAttempt(const UnconfirmedCredit& other) const {
    // The file keeps whole seconds.
    return customerId == other.customerId && finalAmount == other.finalAmount &&
           notes == other.notes && sentAt.toSecsSinceEpoch() == other.sentAt.toSecsSinceEpoch();
}

void TillJournal::setUnconfirmedCredit(const UnconfirmedCredit& credit) {
    // Another attempt for the customer, never yet looked for, is kept.
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
    m_credits.append(credit);
    if (const QString reference = attempt_reference::of(credit.notes); !reference.isEmpty())
        m_writtenThisRun.append(reference);
    save();
}

void TillJournal::clearUnconfirmedCredit(const UnconfirmedCredit& credit) {
    const qsizetype before = m_credits.size();
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
    if (m_credits.size() != before) save();
}

// Moves the attempt from unconfirmed to given up. Any earlier given-up copy of the same attempt is
// dropped first, so it appears once, and the new entry starts with resent false.
void TillJournal::giveUpCredit(const UnconfirmedCredit& credit) {
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
    m_givenUp.removeIf([&](const GivenUpCredit& g) { return g.sent.sameAttempt(credit); });
    m_givenUp.append({credit, false});
    save();
}

QList<TillJournal::GivenUpCredit> TillJournal::givenUpCredits(qint64 customerId) {
    adoptGoneTills();
    // Not ended by the clock here: a clock put forward would end it at once.
    QList<GivenUpCredit> list;
    // Filters by customer only, so the list holds every given-up attempt of that customer, whether
    // resent or not.
    for (const GivenUpCredit& g : std::as_const(m_givenUp))
        if (g.sent.customerId == customerId) list.append(g);
    return list;
}

// Marks every given-up attempt of the customer at exactly this final amount as resent. Entries
// already resent are skipped, so save() runs only on a real change. Example: attempts of 50.00,
// 50.00 and 30.00; creditResent(c, 50.00) marks the first two.
void TillJournal::creditResent(qint64 customerId, Money finalAmount) {
    bool changed = false;
    for (GivenUpCredit& g : m_givenUp) {
        if (g.sent.customerId != customerId || g.sent.finalAmount != finalAmount || g.resent)
            continue;
        g.resent = true;
        changed = true;
    }
    if (changed) save();
}

// Handles a given-up attempt that was saved as saleId after all. That attempt leaves m_givenUp and
// others of the same customer and amount become resent. The id joins the trimmed known list, and
// an answered copy with told set is added unless a credit already carries that savedId.
void TillJournal::givenUpTurnedUp(const UnconfirmedCredit& credit, qint64 saleId) {
    if (saleId <= 0) return;
    m_givenUp.removeIf([&](const GivenUpCredit& g) { return g.sent.sameAttempt(credit); });
    for (GivenUpCredit& g : m_givenUp)
        if (g.sent.customerId == credit.customerId && g.sent.finalAmount == credit.finalAmount)
            g.resent = true;
    if (!m_knownCredit.contains(saleId)) {
        m_knownCredit.append(saleId);
        keepNewestKnown(m_knownCredit);
    }
    bool kept = false;
    // Scans every credit: any credit saved under this id counts, whatever its attempt.
    for (const UnconfirmedCredit& c : std::as_const(m_credits)) kept = kept || c.savedId == saleId;
    if (!kept) {
        UnconfirmedCredit answered = credit;
        answered.savedId = saleId;
        answered.told = true;
        m_credits.append(answered);
    }
    save();
}

void TillJournal::twinLeftOpen(const UnconfirmedCredit& credit) {
    // Returns with no write when a twin entry for the attempt already exists, so repeated calls
    // change nothing.
    for (const GivenUpCredit& g : std::as_const(m_givenUp))
        if (g.sent.sameAttempt(credit) && g.twin) return;
    m_givenUp.removeIf([&](const GivenUpCredit& g) { return g.sent.sameAttempt(credit); });
    UnconfirmedCredit sent = credit;
    sent.savedId = 0;
    sent.told = false;
    // The replacement entry has resent true, no later reads and twin true, and savedId and told
    // are cleared on the attempt.
    m_givenUp.append({sent, true, 0, true});
    save();
}

void TillJournal::forgetGivenUpCredit(const UnconfirmedCredit& credit) {
    const qsizetype before = m_givenUp.size();
    m_givenUp.removeIf([&](const GivenUpCredit& g) { return g.sent.sameAttempt(credit); });
    if (m_givenUp.size() != before) save();
}

bool TillJournal::knowsCreditSale(qint64 saleId) {
    adoptGoneTills();
    return m_knownCredit.contains(saleId);
}

void TillJournal::addKnownCreditSale(qint64 saleId) {
    // Ids of 0 or below and ids already known are ignored. After an id is added, keepNewestKnown
    // trims the list to the largest ids.
    if (saleId <= 0 || m_knownCredit.contains(saleId)) return;
    m_knownCredit.append(saleId);
    keepNewestKnown(m_knownCredit);
    save();
}

QList<TillJournal::CustomerHold> TillJournal::holds(qint64 customerId, bool debt) {
    adoptGoneTills();
    QList<CustomerHold> list;
    // The debt flag keeps holds that come from debt payments apart from holds that come from
    // credit sales.
    for (const CustomerHold& h : std::as_const(m_holds))
        if (h.customerId == customerId && h.debt == debt) list.append(h);
    return list;
}

void TillJournal::holdChecked(qint64 customerId, bool debt) {
    // Drops every hold of that customer and kind, and the count that removeIf returns decides
    // whether to save.
    if (m_holds.removeIf([&](const CustomerHold& h) {
            return h.customerId == customerId && h.debt == debt;
        }) > 0)
        save();
}

bool TillJournal::isEmpty() {
    adoptGoneTills();
    // m_givenUp, m_knownCredit and m_cash are not checked here.
    return m_drafts.isEmpty() && m_unknownCreates.isEmpty() && m_pix.isEmpty() &&
           m_credits.isEmpty() && m_holds.isEmpty() && m_cancels.isEmpty();
}

namespace {
// Builds the marker for a sale's cancel, for example the prefix followed by 42 for sale 42.
// cancelSending stores it and cancelSentThisRun looks it up.
QString cancelKey(qint64 saleId) {
    return QStringLiteral("cancelamento #") + QString::number(saleId);
}
}  // namespace

QList<TillJournal::SaleCancel> TillJournal::cancels() {
    adoptGoneTills();
    return m_cancels;
}

void TillJournal::cancelSending(const SaleCancel& cancel) {
    if (cancel.saleId <= 0) return;
    // One cancel per sale: an earlier one is replaced. The key is added only once, so sending
    // again does not grow m_writtenThisRun.
    m_cancels.removeIf([&](const SaleCancel& c) { return c.saleId == cancel.saleId; });
    m_cancels.append(cancel);
    const QString key = cancelKey(cancel.saleId);
    if (!m_writtenThisRun.contains(key)) m_writtenThisRun.append(key);
    save();
}

void TillJournal::cancelAnswered(qint64 saleId) {
    // Only the first unanswered cancel of the sale is marked answered and saved. A cancel that is
    // already answered causes no write.
    for (SaleCancel& c : m_cancels)
        if (c.saleId == saleId && !c.answered) {
            c.answered = true;
            save();
            return;
        }
}

void TillJournal::cancelShown(qint64 saleId) {
    // Removes the cancel outright, whether it was answered or not.
    if (m_cancels.removeIf([&](const SaleCancel& c) { return c.saleId == saleId; }) > 0) save();
}

bool TillJournal::cancelSentThisRun(qint64 saleId) const {
    return m_writtenThisRun.contains(cancelKey(saleId));
}

void TillJournal::createAnswered(const UnknownCreate& create, qint64 saleId) {
    if (saleId <= 0) return;
    bool known = false;
    // Every stored create equal to this one gets the id. If none matches, an answered copy is
    // appended. The id also becomes a draft, added only once, and save() runs whenever the id is
    // above 0.
    for (UnknownCreate& c : m_unknownCreates) {
        if (!(c == create)) continue;
        c.createdId = saleId;
        known = true;
    }
    if (!known) {
        UnknownCreate answered = create;
        answered.createdId = saleId;
        m_unknownCreates.append(answered);
    }
    if (!m_drafts.contains(saleId)) m_drafts.append(saleId);
    save();
}

void TillJournal::saleFinished(qint64 saleId, const QStringList& carriedPix) {
    // One write: a stop between forgetting the PIX and keeping the draft
    // would offer a PIX the sale already carries to the next sale.
    const qsizetype before = m_pix.size();
    // Example: carriedPix [A], m_pix [A, B], and sale 12 not yet a draft. m_pix becomes [B],
    // drafts gain 12, and a single save() covers both changes.
    m_pix.removeIf([&](const Pix& p) { return carriedPix.contains(p.paymentId); });
    const bool added = saleId > 0 && !m_drafts.contains(saleId);
    if (added) m_drafts.append(saleId);
    if (added || m_pix.size() != before) save();
}

void TillJournal::creditAnswered(const UnconfirmedCredit& credit, qint64 saleId) {
    if (saleId <= 0) return;
    bool known = false;
    // Every matching attempt gets the sale id. Unlike givenUpTurnedUp, told is left as it is and
    // the given-up list keeps its entries.
    for (UnconfirmedCredit& c : m_credits) {
        if (!c.sameAttempt(credit)) continue;
        c.savedId = saleId;
        known = true;
    }
    if (!known) {
        UnconfirmedCredit answered = credit;
        answered.savedId = saleId;
        m_credits.append(answered);
    }
    if (!m_knownCredit.contains(saleId)) {
        m_knownCredit.append(saleId);
        keepNewestKnown(m_knownCredit);
    }
    // Given-up attempts of that customer and amount were sent again.
    for (GivenUpCredit& g : m_givenUp)
        if (g.sent.customerId == credit.customerId && g.sent.finalAmount == credit.finalAmount)
            g.resent = true;
    save();
}

// Credits with a savedId above 0 are the ones that creditAnswered or givenUpTurnedUp tied to a
// sale.
QList<TillJournal::UnconfirmedCredit> TillJournal::answeredCredits() {
    adoptGoneTills();
    QList<UnconfirmedCredit> list;
    for (const UnconfirmedCredit& c : std::as_const(m_credits))
        if (c.savedId > 0) list.append(c);
    return list;
}

// Removes the finished drafts and every credit that is the same attempt as one acknowledged. A
// single save() covers both when anything went.
void TillJournal::findingsAcknowledged(const QList<qint64>& finishedSales,
                                       const QList<UnconfirmedCredit>& savedCredits) {
    qsizetype removed = 0;
    for (qint64 id : finishedSales) removed += m_drafts.removeAll(id);
    removed += m_credits.removeIf([&](const UnconfirmedCredit& c) {
        return std::any_of(savedCredits.cbegin(), savedCredits.cend(),
                           [&](const UnconfirmedCredit& s) { return c.sameAttempt(s); });
    });
    if (removed > 0) save();
}
