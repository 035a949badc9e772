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

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || c == '_';
}

// Whether an object this program writes opens at `at`: a brace, then one of
// its keys ("name", then a colon). A string as written never holds these
// bytes (the quote would have ended it), so where they stand inside what
// reads as a string, a quote the damage left stray or took away put the
// reading out of step there. Looks only as far as the key's end.
bool opensEntry(const QByteArray& bytes, qsizetype at) {
    const qsizetype size = bytes.size();
    qsizetype i = at + 1;
    while (i < size && isSpace(bytes.at(i))) ++i;
    if (i >= size || bytes.at(i) != '"') return false;
    const qsizetype name = ++i;
    while (i < size && isNameByte(bytes.at(i))) ++i;
    if (i == name || i >= size || bytes.at(i) != '"') return false;
    ++i;
    while (i < size && isSpace(bytes.at(i))) ++i;
    return i < size && bytes.at(i) == ':';
}

// An entry holds no object, and the file nests them two deep: deeper is
// no journal's, and what was opened is forgotten.
constexpr qsizetype kDeepest = 64;

// Every object that opens as this program writes one and holds no other
// object (an entry holds lists, never an object) is read as an entry. One
// pass over the bytes, strings followed so that a brace in a customer's
// name is not one; each entry's start puts the reading back in step, so a
// quote or a brace the damage left stray costs only the entry it fell in.
// The entries read are apart from each other, so the work, like the pass,
// grows in line with the file: a file of braces or marks costs no more than
// a journal of its size, and no entry is left unread for lack of time.
void salvageEntries(const QByteArray& bytes, TillJournal::Contents& into) {
    struct Open {
        qsizetype at;
        bool entry;         // opens as one of this program's objects
        bool holdsObjects;  // then it is no entry
    };
    QList<Open> open;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (inString) {
            if (escaped) {
                escaped = false;
                continue;
            }
            if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            } else if (c == '{' && opensEntry(bytes, i)) {
                // Out of step: this is where an entry opens.
                inString = false;
                --i;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (open.size() >= kDeepest) open.clear();
            if (!open.isEmpty()) open.last().holdsObjects = true;
            open.append({i, opensEntry(bytes, i), false});
        } else if (c == '}' && !open.isEmpty()) {
            const Open closed = open.takeLast();
            const qsizetype length = i - closed.at + 1;
            if (!closed.entry || closed.holdsObjects || length > kLargestEntry) continue;
            const QJsonDocument entry = QJsonDocument::fromJson(bytes.mid(closed.at, length));
            if (entry.isObject()) readAnyEntry(entry.object(), into);
        }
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
// take; one the damage cut short is named as it stands, never matched. Each
// is told apart by the entry it stands in, read in the same pass as the
// marks: looking back from each mark would take as long as the marks times
// an entry's size.
void nameReferenceFragments(const QByteArray& bytes, FileRead& read) {
    const QSet<QString> taken = referencesOf(read.contents);
    static const QByteArray mark = QByteArrayLiteral("(ref. ");
    static const QByteArray method = QByteArrayLiteral("\"method\"");
    // The last brace before the mark, and whether a method follows it.
    qsizetype entry = -1;
    bool hasMethod = false;
    qsizetype scanned = 0;
    QSet<QByteArray> seen;
    for (qsizetype at = bytes.indexOf(mark); at >= 0; at = bytes.indexOf(mark, at + 1)) {
        read.fragmentBytesRead += at - scanned;
        for (; scanned < at; ++scanned) {
            const char c = bytes.at(scanned);
            if (c == '{') {
                entry = scanned;
                hasMethod = false;
            } else if (c == '"' && !hasMethod && scanned + method.size() <= at &&
                       QByteArrayView(bytes).sliced(scanned, method.size()) == method) {
                hasMethod = true;
            }
        }
        // A debt payment's notes come after its method, which a credit
        // sale has not.
        const bool debt = entry >= 0 && at - entry <= kLargestEntry && hasMethod;
        QStringList& names = debt ? read.debtFragments : read.referenceFragments;
        if (names.size() >= kMostNamesTold) continue;
        bool whole = false;
        const QByteArray raw = textUntil(bytes, at + mark.size(), ")\"", whole);
        read.fragmentBytesRead += raw.size() + 1;
        whole = whole && bytes.at(at + mark.size() + raw.size()) == ')';
        // The same text met again (a file of one mark repeated) is named
        // already: only what is new is looked at.
        const QByteArray key = raw + (whole ? "|w" : "|c") + (debt ? "d" : "r");
        if (seen.contains(key)) continue;
        seen.insert(key);
        const QString reference = QString::fromUtf8(raw);
        if (whole && isReference(reference) && taken.contains(reference)) continue;
        QString name = escapedName(raw);
        if (!whole || !isReference(reference)) name += QStringLiteral(" (incompleta)");
        nameOnce(names, name);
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
