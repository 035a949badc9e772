// A journal that does not read as a whole (cut by a crash, a bad sector,
// a stray write) still holds whole entries: a paid PIX, an open draft, a
// credit sale to look for. They are taken from it, each only when it reads
// as this program writes it, so a damaged file never forgets money nor
// invents an entry from half of one.
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "services/till_journal_p.h"

namespace till_journal_detail {

namespace {

// An entry is a few hundred bytes; anything far larger is not one.
constexpr qsizetype kLargestEntry = 64 * 1024;
// Enough to name in a notice; more is a file that was never a journal.
constexpr int kMostFragmentsTold = 10;

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Where the list `"name": [` opens after `from`: the first element's offset,
// or -1.
qsizetype listStart(const QByteArray& bytes, QByteArrayView name, qsizetype from) {
    const QByteArray quoted = '"' + name.toByteArray() + '"';
    for (qsizetype at = bytes.indexOf(quoted, from); at >= 0; at = bytes.indexOf(quoted, at + 1)) {
        qsizetype i = at + quoted.size();
        while (i < bytes.size() && isSpace(bytes.at(i))) ++i;
        if (i >= bytes.size() || bytes.at(i) != ':') continue;
        ++i;
        while (i < bytes.size() && isSpace(bytes.at(i))) ++i;
        if (i < bytes.size() && bytes.at(i) == '[') return i + 1;
    }
    return -1;
}

// The sale ids of every list named `name`. A number is taken only when a
// comma or the list's end follows it: one the damage cut short ("1234" left
// as "12") would name another sale.
void salvageIds(const QByteArray& bytes, QByteArrayView name, QList<qint64>& into) {
    for (qsizetype at = listStart(bytes, name, 0); at >= 0; at = listStart(bytes, name, at)) {
        qsizetype i = at;
        while (i < bytes.size()) {
            while (i < bytes.size() && isSpace(bytes.at(i))) ++i;
            const qsizetype begin = i;
            while (i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes.at(i))) ||
                                        QByteArrayView("eE.+-").contains(bytes.at(i))))
                ++i;
            const QByteArray token = bytes.mid(begin, i - begin);
            while (i < bytes.size() && isSpace(bytes.at(i))) ++i;
            if (i >= bytes.size() || (bytes.at(i) != ',' && bytes.at(i) != ']')) break;
            bool ok = false;
            const double number = token.toDouble(&ok);
            if (const std::optional<qint64> id = ok ? idFrom(number) : std::nullopt;
                id && !into.contains(*id))
                into.append(*id);
            if (bytes.at(i) == ']') break;
            ++i;
        }
    }
}

// Where the object opening at `begin` closes, strings followed so that a
// brace in a customer's name is not one; -1 when it does not close within
// an entry's size. Work done is taken from `budget`.
qsizetype objectEnd(const QByteArray& bytes, qsizetype begin, qsizetype& budget) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    const qsizetype last = qMin(bytes.size(), begin + kLargestEntry);
    for (qsizetype i = begin; i < last; ++i) {
        if (--budget < 0) return -1;
        const char c = bytes.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// Every object that starts as this program writes one (a brace, then a
// key) and reads as an entry. Each start is read afresh, so a quote or a
// brace the damage left stray costs only the entry it fell in; a start
// that reads as an entry is passed over whole. The work is bounded: a file
// of braces is not a journal.
void salvageEntries(const QByteArray& bytes, TillJournal::Contents& into) {
    qsizetype budget = 8 * bytes.size() + kLargestEntry;
    for (qsizetype at = bytes.indexOf('{'); at >= 0; at = bytes.indexOf('{', at + 1)) {
        qsizetype key = at + 1;
        while (key < bytes.size() && isSpace(bytes.at(key))) ++key;
        if (key >= bytes.size() || bytes.at(key) != '"') continue;
        const qsizetype end = objectEnd(bytes, at, budget);
        if (budget < 0) return;
        if (end < 0) continue;
        const QJsonDocument entry = QJsonDocument::fromJson(bytes.mid(at, end - at + 1));
        budget -= end - at + 1;
        if (entry.isObject() && readAnyEntry(entry.object(), into)) at = end;
    }
}

QSet<QString> pixIdsOf(const TillJournal::Contents& c) {
    QSet<QString> ids;
    for (const TillJournal::Pix& p : c.pix) ids.insert(p.paymentId);
    return ids;
}

bool notesCarry(const QList<TillJournal::UnconfirmedCredit>& credits, const QString& reference) {
    return std::any_of(credits.cbegin(), credits.cend(),
                       [&](const auto& c) { return c.notes.contains(reference); });
}

}  // namespace

void salvage(const QByteArray& bytes, FileRead& read) {
    TillJournal::Contents& c = read.contents;
    salvageIds(bytes, "drafts", c.drafts);
    salvageIds(bytes, "known_credit", c.knownCredit);
    salvageEntries(bytes, c);
    read.salvaged = true;

    // What is left of entries too broken to take: named for the seller to
    // look for by hand.
    const QString text = QString::fromUtf8(bytes);
    static const QRegularExpression pixId(
        QStringLiteral(R"re("id"\s*:\s*"([0-9A-Za-z_-]{1,64})")re"));
    const QSet<QString> taken = pixIdsOf(c);
    for (auto it = pixId.globalMatch(text); it.hasNext();) {
        const QString id = it.next().captured(1);
        if (!taken.contains(id) && !read.pixFragments.contains(id) &&
            read.pixFragments.size() < kMostFragmentsTold)
            read.pixFragments.append(id);
    }
    static const QRegularExpression reference(QStringLiteral(R"(\(ref\. ([0-9a-f]{12})\))"));
    QList<TillJournal::UnconfirmedCredit> credits = c.credits;
    for (const TillJournal::GivenUpCredit& g : std::as_const(c.givenUp)) credits.append(g.sent);
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (!notesCarry(credits, match.captured(0)) &&
            !read.referenceFragments.contains(match.captured(1)) &&
            read.referenceFragments.size() < kMostFragmentsTold)
            read.referenceFragments.append(match.captured(1));
    }
}

}  // namespace till_journal_detail
