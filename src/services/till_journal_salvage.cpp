// A journal that does not read as a whole (cut by a crash, a bad sector,
// a stray write) still holds whole entries: a paid PIX, an open draft, a
// credit sale to look for. They are taken from it, each only when it reads
// as this program writes it, so a damaged file never forgets money nor
// invents an entry from half of one.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include "services/till_journal_p.h"
#include "utils/attempt_reference.h"

namespace till_journal_detail {

namespace {

// An entry is a few hundred bytes; anything far larger is not one.
constexpr qsizetype kLargestEntry = 64 * 1024;
// An id or a reference is far shorter: what runs longer is named cut.
constexpr qsizetype kLongestName = 64;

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
    QSet<qint64> taken(into.cbegin(), into.cend());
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
                id && !taken.contains(*id)) {
                taken.insert(*id);
                into.append(*id);
            }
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

// The references of the entries taken, each as its notes end with it.
QSet<QString> referencesOf(const TillJournal::Contents& c) {
    QSet<QString> references;
    for (const TillJournal::UnconfirmedCredit& credit : c.credits)
        references.insert(attempt_reference::of(credit.notes));
    for (const TillJournal::GivenUpCredit& g : c.givenUp)
        references.insert(attempt_reference::of(g.sent.notes));
    for (const TillJournal::DebtPayment& p : c.debtPayments) references.insert(p.reference);
    return references;
}

// The text from `begin` to the first of `ends` (not counting one escaped by
// a backslash), at most kLongestName bytes; `whole` says whether it ended
// there. Damage may leave a NUL or a broken byte inside: kept, to be named.
QByteArray textUntil(const QByteArray& bytes, qsizetype begin, QByteArrayView ends, bool& whole) {
    qsizetype i = begin;
    bool escaped = false;
    whole = false;
    for (; i < bytes.size() && i - begin < kLongestName; ++i) {
        const char c = bytes.at(i);
        if (!escaped && ends.contains(c)) {
            whole = true;
            break;
        }
        escaped = !escaped && c == '\\';
    }
    return bytes.mid(begin, i - begin);
}

// A PIX id as the seller can type it: a JSON escape (\u0000) read as the
// byte it stands for, then every unprintable byte escaped.
QString pixIdName(const QByteArray& raw) {
    const QJsonDocument decoded = QJsonDocument::fromJson("[\"" + raw + "\"]");
    if (decoded.isArray() && decoded.array().at(0).isString())
        return escapedName(decoded.array().at(0).toString().toUtf8());
    return escapedName(raw);
}

// The PIX ids of entries too broken to take, read from the bytes: an id
// with a NUL or broken UTF-8 in it is named too, escaped.
void namePixFragments(const QByteArray& bytes, FileRead& read) {
    const QSet<QString> taken = pixIdsOf(read.contents);
    static const QByteArray idKey = QByteArrayLiteral("\"id\"");
    for (qsizetype at = bytes.indexOf(idKey); at >= 0; at = bytes.indexOf(idKey, at + 1)) {
        qsizetype i = at + idKey.size();
        while (i < bytes.size() && isSpace(bytes.at(i))) ++i;
        if (i >= bytes.size() || bytes.at(i) != ':') continue;
        ++i;
        while (i < bytes.size() && isSpace(bytes.at(i))) ++i;
        if (i >= bytes.size() || bytes.at(i) != '"') continue;
        bool whole = false;
        const QByteArray raw = textUntil(bytes, i + 1, "\"", whole);
        if (raw.isEmpty() || (whole && taken.contains(QString::fromUtf8(raw)))) continue;
        QString name = pixIdName(raw);
        if (!whole) name += QStringLiteral(" (incompleto)");
        nameOnce(read.pixFragments, name);
    }
}

// The attempt references of credit sales and debt payments too broken to
// take; one the damage cut short is named as it stands, never matched.
void nameReferenceFragments(const QByteArray& bytes, FileRead& read) {
    const QSet<QString> taken = referencesOf(read.contents);
    static const QByteArray mark = QByteArrayLiteral("(ref. ");
    for (qsizetype at = bytes.indexOf(mark); at >= 0; at = bytes.indexOf(mark, at + 1)) {
        bool whole = false;
        const QByteArray raw = textUntil(bytes, at + mark.size(), ")\"", whole);
        whole = whole && bytes.at(at + mark.size() + raw.size()) == ')';
        const QString reference = QString::fromUtf8(raw);
        if (whole && isReference(reference) && taken.contains(reference)) continue;
        QString name = escapedName(raw);
        if (!whole || !isReference(reference)) name += QStringLiteral(" (incompleta)");
        // A debt payment's notes come after its method, which a credit
        // sale has not.
        const qsizetype from = std::max<qsizetype>(0, at - kLargestEntry);
        const QByteArrayView before = QByteArrayView(bytes).sliced(from, at - from);
        const qsizetype entry = before.lastIndexOf('{');
        const bool debt = entry >= 0 && before.sliced(entry).contains("\"method\"");
        nameOnce(debt ? read.debtFragments : read.referenceFragments, name);
    }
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
    namePixFragments(bytes, read);
    nameReferenceFragments(bytes, read);
}

}  // namespace till_journal_detail
