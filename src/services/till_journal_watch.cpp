// The journal's side of the watch over requests whose answer was lost: the
// lists the checkout walks at every settlement and the reads it counts.
#include "services/till_journal.h"

// laterReads is left out of the comparison, so an entry still matches the create it was recorded
// from after its read count has grown.
bool TillJournal::UnknownCreate::operator==(const UnknownCreate& other) const {
    return userId == other.userId && finalAmount == other.finalAmount && lines == other.lines &&
           reference == other.reference && sentAt == other.sentAt;
}

// Returns a copy of the list, taken only after adoptGoneTills has run.
QList<TillJournal::UnconfirmedCredit> TillJournal::unconfirmedCredits() {
    adoptGoneTills();
    return m_credits;
}

QList<TillJournal::GivenUpCredit> TillJournal::givenUpCredits() {
    adoptGoneTills();
    return m_givenUp;
}

// Bumps the read count of the first entry that matches and saves. A create with no match changes
// nothing and saves nothing.
void TillJournal::lookedForCreate(const UnknownCreate& create) {
    for (UnknownCreate& c : m_unknownCreates) {
        if (!(c == create)) continue;
        ++c.laterReads;
        save();
        return;
    }
}

// Matches on sameAttempt of the sent credit, not full equality. Only the first match is counted.
void TillJournal::lookedForGivenUpCredit(const UnconfirmedCredit& credit) {
    for (GivenUpCredit& g : m_givenUp) {
        if (!g.sent.sameAttempt(credit)) continue;
        ++g.laterReads;
        save();
        return;
    }
}

// Pulls each valid sentAt that is later than now back to now. Invalid times stay as they are.
// Example: sentAt 10:05 with now 10:00 becomes 10:00. Saves once, only if something moved, and
// returns whether it did.
bool TillJournal::clampFutureTimes(const QDateTime& now) {
    adoptGoneTills();
    bool changed = false;
    auto clamp = [&](QDateTime& sentAt) {
        if (!sentAt.isValid() || sentAt <= now) return;
        sentAt = now;
        changed = true;
    };
    for (UnknownCreate& c : m_unknownCreates) clamp(c.sentAt);
    for (UnconfirmedCredit& c : m_credits) clamp(c.sentAt);
    for (GivenUpCredit& g : m_givenUp) clamp(g.sent.sentAt);
    if (changed) save();
    return changed;
}
