// The debt payments' part of the till journal: what is kept of a payment
// sent over a customer's credit sales until a read shows its record.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <optional>
#include <utility>

#include "services/till_journal.h"
#include "services/till_journal_p.h"

using till_journal_detail::wholeFrom;

namespace {

namespace key {
constexpr QLatin1String debtPayments{"debt_payments"};
constexpr QLatin1String customerId{"customer_id"};
constexpr QLatin1String customerName{"customer_name"};
constexpr QLatin1String saleIds{"sale_ids"};
constexpr QLatin1String cents{"cents"};
constexpr QLatin1String method{"method"};
constexpr QLatin1String notes{"notes"};
constexpr QLatin1String reference{"reference"};
constexpr QLatin1String sentAt{"sent_at"};
constexpr QLatin1String givenUp{"given_up"};
constexpr QLatin1String resent{"resent"};
constexpr QLatin1String reads{"reads"};
constexpr QLatin1String found{"found"};
}  // namespace key

using Found = TillJournal::DebtPayment::Found;

// Absent while nothing is to be told: a file of an earlier version reads as it did.
constexpr std::pair<Found, QLatin1String> kFoundNames[] = {
    {Found::Recorded, QLatin1String("recorded")},
    {Found::NotRecorded, QLatin1String("not_recorded")},
    {Found::ArrivedLate, QLatin1String("arrived_late")},
    {Found::Shown, QLatin1String("shown")},
};

std::optional<Found> foundFrom(const QJsonValue& value) {
    if (value.isUndefined()) return Found::Nothing;
    for (const auto& [found, name] : kFoundNames)
        if (value.isString() && value.toString() == name) return found;
    return std::nullopt;
}

}  // namespace

bool TillJournal::readDebtPayment(const QJsonValue& value, Contents& into) {
    if (!value.isObject()) return false;
    const QJsonObject o = value.toObject();
    DebtPayment p;
    const std::optional<qint64> customer = wholeFrom(o.value(key::customerId), 1);
    const std::optional<qint64> cents = wholeFrom(o.value(key::cents), 1);
    const std::optional<qint64> reads = wholeFrom(o.value(key::reads), 0);
    const QJsonValue ids = o.value(key::saleIds);
    if (!customer || !cents || !reads || !ids.isArray()) return false;
    for (const QJsonValue& id : ids.toArray()) {
        const std::optional<qint64> saleId = wholeFrom(id, 1);
        if (!saleId) return false;
        p.saleIds.append(*saleId);
    }
    for (const QLatin1String text :
         {key::customerName, key::method, key::notes, key::reference, key::sentAt})
        if (!o.value(text).isString()) return false;
    for (const QLatin1String flag : {key::givenUp, key::resent})
        if (!o.value(flag).isBool()) return false;
    p.customerId = *customer;
    p.customerName = o.value(key::customerName).toString();
    p.amount = Money::fromCents(*cents);
    p.method = o.value(key::method).toString();
    p.notes = o.value(key::notes).toString();
    p.reference = o.value(key::reference).toString();
    p.sentAt = QDateTime::fromString(o.value(key::sentAt).toString(), Qt::ISODate).toUTC();
    p.givenUp = o.value(key::givenUp).toBool();
    p.resent = o.value(key::resent).toBool();
    p.readsSince = int(std::min<qint64>(*reads, 1'000'000));
    // A phase this program does not know: what to tell of it cannot be guessed.
    const std::optional<Found> found = foundFrom(o.value(key::found));
    if (!found) return false;
    p.found = *found;
    // Without its whole reference nothing could ever tell its record: one
    // cut short would match none, and the payment would be taken again.
    if (!till_journal_detail::isReference(p.reference)) return false;
    into.debtPayments.append(p);
    return true;
}

void TillJournal::writeDebtPayments(const QList<DebtPayment>& payments, QJsonObject& root) {
    // Absent while there are none: a file without them reads as it always did.
    if (payments.isEmpty()) return;
    QJsonArray list;
    for (const DebtPayment& p : payments) {
        QJsonArray ids;
        for (qint64 id : p.saleIds) ids.append(double(id));
        QJsonObject o;
        o.insert(key::customerId, double(p.customerId));
        o.insert(key::customerName, p.customerName);
        o.insert(key::saleIds, ids);
        o.insert(key::cents, double(p.amount.cents()));
        o.insert(key::method, p.method);
        o.insert(key::notes, p.notes);
        o.insert(key::reference, p.reference);
        o.insert(key::sentAt, p.sentAt.toUTC().toString(Qt::ISODate));
        o.insert(key::givenUp, p.givenUp);
        o.insert(key::resent, p.resent);
        o.insert(key::reads, p.readsSince);
        for (const auto& [found, name] : kFoundNames)
            if (p.found == found) o.insert(key::found, name);
        list.append(o);
    }
    root.insert(key::debtPayments, list);
}

namespace {

// How far an attempt went: sent; given up, not yet told; given up, told and
// watched; its record found; that seen. One entry only ever moves up this
// scale.
int phaseOf(const TillJournal::DebtPayment& p) {
    if (p.found == Found::Shown) return 4;
    if (p.found == Found::Recorded || p.found == Found::ArrivedLate) return 3;
    if (!p.givenUp) return 0;
    return p.found == Found::NotRecorded ? 1 : 2;
}

}  // namespace

// Known by its reference: a till that died between writing its own file and
// removing the one it took over leaves the same entry in both, and a till
// that could not remove it went on from there. The copy that went further
// is kept, whichever file is read first: an earlier one would be told or
// paid again.
void TillJournal::adoptDebtPayments(const QList<DebtPayment>& found) {
    QHash<QString, qsizetype> kept;
    for (qsizetype i = 0; i < m_debtPayments.size(); ++i)
        kept.insert(m_debtPayments.at(i).reference, i);
    for (const DebtPayment& p : found) {
        const qsizetype at = kept.value(p.reference, -1);
        if (at < 0) {
            kept.insert(p.reference, m_debtPayments.size());
            m_debtPayments.append(p);
            continue;
        }
        DebtPayment& mine = m_debtPayments[at];
        const bool resent = mine.resent || p.resent;
        const int reads = std::max(mine.readsSince, p.readsSince);
        if (phaseOf(p) > phaseOf(mine)) mine = p;
        mine.resent = resent;
        if (mine.givenUp) mine.readsSince = reads;
    }
}

QList<TillJournal::DebtPayment> TillJournal::debtPayments(qint64 customerId) {
    adoptGoneTills();
    QList<DebtPayment> list;
    for (const DebtPayment& p : std::as_const(m_debtPayments))
        if (customerId == 0 || p.customerId == customerId) list.append(p);
    return list;
}

void TillJournal::putDebtPayment(const DebtPayment& payment) {
    const auto same =
        std::find_if(m_debtPayments.begin(), m_debtPayments.end(),
                     [&](const DebtPayment& p) { return p.reference == payment.reference; });
    if (same == m_debtPayments.end())
        m_debtPayments.append(payment);
    else
        *same = payment;
    save();
}

void TillJournal::debtSending(const DebtPayment& payment) {
    for (DebtPayment& p : m_debtPayments)
        if (p.customerId == payment.customerId && p.givenUp) p.resent = true;
    putDebtPayment(payment);
}

TillJournal::DebtPayment* TillJournal::debtEntry(const QString& reference) {
    for (DebtPayment& p : m_debtPayments)
        if (p.reference == reference) return &p;
    return nullptr;
}

void TillJournal::debtFound(const QString& reference, DebtPayment::Found found) {
    DebtPayment* p = debtEntry(reference);
    if (!p || p->found == found) return;
    p->found = found;
    save();
}

void TillJournal::debtGivenUp(const QString& reference) {
    DebtPayment* p = debtEntry(reference);
    if (!p) return;
    p->givenUp = true;
    p->readsSince = 0;
    p->found = Found::NotRecorded;
    save();
}

void TillJournal::debtLookedFor(const QString& reference) {
    DebtPayment* p = debtEntry(reference);
    if (!p) return;
    ++p->readsSince;
    save();
}

void TillJournal::debtSentAt(const QString& reference, const QDateTime& now) {
    DebtPayment* p = debtEntry(reference);
    if (!p || (p->sentAt.isValid() && p->sentAt <= now)) return;
    p->sentAt = now;
    save();
}

void TillJournal::debtSettled(const QString& reference) {
    const qsizetype before = m_debtPayments.size();
    m_debtPayments.removeIf([&](const DebtPayment& p) { return p.reference == reference; });
    if (m_debtPayments.size() != before) save();
}
