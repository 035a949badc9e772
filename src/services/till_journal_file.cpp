/*
 * Turns journal contents into compact JSON and reads them back. journalBytes writes each list
 * under the keys below, leaving out zero-valued optional fields and some empty lists.
 * readJournalFile refuses links, non-files, oversized, blank or other-version files and hands
 * bytes that do not parse to salvage. Otherwise it reads list by list through readList, which
 * counts each refused entry and, through nameRefused, names it and holds its customer. Both paths
 * that yield contents end in keepTheFirst, which caps what is taken and names the rest.
 */
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/local_file.h"
#include "services/till_journal_p.h"
#include "utils/attempt_reference.h"
#include "utils/money.h"

namespace till_journal_detail {

namespace {

// Numbers of the file are JSON numbers: ids and cents are whole and exact up
// to 2^53; anything else was not written by this program.
constexpr double kLargestWhole = 9007199254740992.0;
// Upper bound on a line's quantity. linesFrom refuses anything above it.
constexpr double kLargestQuantity = 1e9;

// The file, version 1, one key per line of this table: what is written is
// what is read. A file without "version" is the earlier program's, which
// wrote the same keys.
//   version             1
//   drafts              [sale id]
//   unknown_creates     [{user_id, cents, lines: [[product id, quantity]], reference,
//                         sent_at, later_reads?, created_id?}]
//   pix                 [{id, code, cents, reference, approved, shown_at}]
//   unconfirmed_credit  [{customer_id, cents, notes, sent_at, sale_id?, told?}]
//   known_credit        [sale id]
//   given_up_credit     [{customer_id, cents, notes, sent_at, resent, later_reads?, twin?}]
// ("?": written only when above 0; absent reads as 0)
//   debt_payments       [{customer_id, customer_name, sale_ids, cents, method, notes,
//                         reference, sent_at, given_up, resent, reads}]
//                       (till_journal_debt.cpp; the list only when not empty)
//   cash_taken          [{sale_id, paid_cents, change_cents}] (only when not empty)
//   held_customers      [{customer_id, customer_name, cents, debt, reference}]
//                       (the list only when not empty)
//   cancels             [{sale_id, pix_cents, stock_lowered, answered}]
//                       (the list only when not empty)
namespace key {
// The same constant serves both writing and reading, so a key cannot differ between the two.
constexpr QLatin1String version{"version"};
constexpr QLatin1String drafts{"drafts"};
constexpr QLatin1String unknownCreates{"unknown_creates"};
constexpr QLatin1String pix{"pix"};
constexpr QLatin1String unconfirmedCredit{"unconfirmed_credit"};
constexpr QLatin1String knownCredit{"known_credit"};
constexpr QLatin1String givenUpCredit{"given_up_credit"};
constexpr QLatin1String debtPayments{"debt_payments"};
constexpr QLatin1String resent{"resent"};
constexpr QLatin1String userId{"user_id"};
constexpr QLatin1String customerId{"customer_id"};
constexpr QLatin1String cents{"cents"};
constexpr QLatin1String lines{"lines"};
constexpr QLatin1String id{"id"};
constexpr QLatin1String code{"code"};
constexpr QLatin1String reference{"reference"};
constexpr QLatin1String approved{"approved"};
constexpr QLatin1String shownAt{"shown_at"};
constexpr QLatin1String notes{"notes"};
constexpr QLatin1String sentAt{"sent_at"};
constexpr QLatin1String laterReads{"later_reads"};
constexpr QLatin1String twin{"twin"};
constexpr QLatin1String createdId{"created_id"};
constexpr QLatin1String saleId{"sale_id"};
constexpr QLatin1String told{"told"};
constexpr QLatin1String saleIds{"sale_ids"};
constexpr QLatin1String cashTaken{"cash_taken"};
constexpr QLatin1String paidCents{"paid_cents"};
constexpr QLatin1String changeCents{"change_cents"};
constexpr QLatin1String customerName{"customer_name"};
constexpr QLatin1String heldCustomers{"held_customers"};
constexpr QLatin1String debt{"debt"};
constexpr QLatin1String cancels{"cancels"};
constexpr QLatin1String pixCents{"pix_cents"};
constexpr QLatin1String stockLowered{"stock_lowered"};
constexpr QLatin1String answered{"answered"};
}  // namespace key

int laterReadsFrom(const QJsonObject& o) {
    // A value that is absent or not a whole number reads as 0, and a negative count is raised to
    // 0.
    return std::max(0, o.value(key::laterReads).toInt(0));
}

// An id written only once known: absent reads as 0, anything else that is
// not an id is not this program's.
std::optional<qint64> answeredIdFrom(const QJsonObject& o, QLatin1String name) {
    // Absent gives 0, meaning not yet answered. A value that is present but is not an id of 1 or
    // more gives nullopt, which makes the whole entry refused.
    if (!o.contains(name)) return qint64(0);
    return idFrom(o.value(name));
}

// --- Writing ----------------------------------------------------------------

QJsonArray linesJson(const QList<TillJournal::Line>& lines) {
    // Each line becomes a two-element array [product id, quantity], the form that linesFrom reads
    // back.
    QJsonArray list;
    for (const TillJournal::Line& l : lines)
        list.append(QJsonArray{double(l.productId), l.quantity});
    return list;
}

QString utcText(const QDateTime& when) {
    // Qt::ISODate writes no milliseconds, which is why sameAttempt compares whole seconds.
    return when.toUTC().toString(Qt::ISODate);
}

QJsonArray idsJson(const QList<qint64>& ids) {
    QJsonArray list;
    // Written as doubles because JSON numbers are doubles. Ids are exact up to 2^53, the bound
    // wholeFrom enforces when reading.
    for (qint64 id : ids) list.append(double(id));
    return list;
}

// --- Reading ----------------------------------------------------------------

std::optional<qint64> centsFrom(const QJsonValue& v) {
    // Cents may be 0 but not negative or fractional.
    return wholeFrom(v, 0);
}
// Absent reads as empty; another kind is not this program's.
std::optional<QString> textFrom(const QJsonValue& v) {
    if (v.isUndefined()) return QString();
    if (!v.isString()) return std::nullopt;
    return v.toString();
}
std::optional<QDateTime> utcFrom(const QJsonValue& v) {
    // Only a non-string refuses. Absent or non-ISO text still passes, as an invalid QDateTime.
    const std::optional<QString> text = textFrom(v);
    if (!text) return std::nullopt;
    return QDateTime::fromString(*text, Qt::ISODate).toUTC();
}

std::optional<QList<TillJournal::Line>> linesFrom(const QJsonValue& v) {
    // Each item must be exactly [id, quantity], with a finite quantity above 0 and at most
    // kLargestQuantity. One bad item refuses the whole list, and an empty list is accepted.
    // Example: [[3, 1.5]] gives one line, while [[3, 0]] or [[3]] refuse.
    if (!v.isArray()) return std::nullopt;
    QList<TillJournal::Line> lines;
    for (const QJsonValue& item : v.toArray()) {
        const QJsonArray pair = item.toArray();
        const std::optional<qint64> product = idFrom(pair.at(0));
        const QJsonValue quantity = pair.at(1);
        if (pair.size() != 2 || !product || !quantity.isDouble()) return std::nullopt;
        const double q = quantity.toDouble();
        if (!std::isfinite(q) || q <= 0 || q > kLargestQuantity) return std::nullopt;
        lines.append({*product, q});
    }
    return lines;
}

// A PIX id as the provider gives it. One with a NUL or a broken byte in it
// was damaged: asked for, it would name another payment or none.
bool isPixId(const QString& id) {
    // One to 64 letters, digits, underscores or hyphens, anchored at both ends.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Za-z_-]{1,64}$"));
    return form.match(id).hasMatch();
}

// The reference a credit sale's notes carry, whole; a mark of one that the
// damage cut short is no reference: it would match no record.
bool notesReferenceWhole(const QString& notes) {
    // Notes without the mark pass. Notes with it pass only when attempt_reference::of still finds
    // a reference in them.
    return !notes.contains(QLatin1String("(ref. ")) || !attempt_reference::of(notes).isEmpty();
}

bool readCreate(const QJsonValue& v, TillJournal::Contents& into) {
    // Every field is parsed before the object check, and any failure refuses the whole entry.
    // Reference and sent_at may be absent, and created_id reads as 0 when absent.
    const QJsonObject o = v.toObject();
    const std::optional<qint64> user = idFrom(o.value(key::userId));
    const std::optional<qint64> cents = centsFrom(o.value(key::cents));
    const std::optional<QList<TillJournal::Line>> lines = linesFrom(o.value(key::lines));
    const std::optional<QString> reference = textFrom(o.value(key::reference));
    const std::optional<QDateTime> sentAt = utcFrom(o.value(key::sentAt));
    const std::optional<qint64> created = answeredIdFrom(o, key::createdId);
    if (!v.isObject() || !user || !cents || !lines || !reference || !sentAt || !created)
        return false;
    // Older versions wrote none; one of another form was damaged.
    if (!reference->isEmpty() && !isReference(*reference)) return false;
    into.unknownCreates.append({*user, Money::fromCents(*cents), *lines, *reference, *sentAt,
                                laterReadsFrom(o), *created});
    return true;
}

bool readPix(const QJsonValue& v, TillJournal::Contents& into) {
    // approved must be a real boolean and the id must pass isPixId. Code and reference may be
    // absent and then read as empty.
    const QJsonObject o = v.toObject();
    const std::optional<QString> id = textFrom(o.value(key::id));
    const std::optional<QString> code = textFrom(o.value(key::code));
    const std::optional<qint64> cents = centsFrom(o.value(key::cents));
    const std::optional<QString> reference = textFrom(o.value(key::reference));
    const QJsonValue approved = o.value(key::approved);
    const std::optional<QDateTime> shownAt = utcFrom(o.value(key::shownAt));
    if (!v.isObject() || !id || !isPixId(*id) || !code || !cents || !reference ||
        !approved.isBool() || !shownAt)
        return false;
    into.pix.append(
        {*id, *code, Money::fromCents(*cents), *reference, approved.toBool(), *shownAt});
    return true;
}

bool readCredit(const QJsonValue& v, TillJournal::Contents& into) {
    // told may be absent, reading as false, or a boolean. sale_id reads as 0 when absent. The
    // notes' reference must be whole.
    const QJsonObject o = v.toObject();
    const std::optional<qint64> customer = idFrom(o.value(key::customerId));
    const std::optional<qint64> cents = centsFrom(o.value(key::cents));
    const std::optional<QString> notes = textFrom(o.value(key::notes));
    const std::optional<QDateTime> sentAt = utcFrom(o.value(key::sentAt));
    const std::optional<qint64> saved = answeredIdFrom(o, key::saleId);
    const QJsonValue told = o.value(key::told);
    if (!v.isObject() || !customer || !cents || !notes || !sentAt || !saved ||
        !(told.isUndefined() || told.isBool()))
        return false;
    if (!notesReferenceWhole(*notes)) return false;
    into.credits.append(
        {*customer, Money::fromCents(*cents), *notes, *sentAt, *saved, told.toBool(false)});
    return true;
}

bool readCash(const QJsonValue& v, TillJournal::Contents& into) {
    // Needs a sale id of 1 or more and two amounts in whole cents of 0 or more.
    const QJsonObject o = v.toObject();
    const std::optional<qint64> sale = idFrom(o.value(key::saleId));
    const std::optional<qint64> paid = centsFrom(o.value(key::paidCents));
    const std::optional<qint64> change = centsFrom(o.value(key::changeCents));
    if (!v.isObject() || !sale || !paid || !change) return false;
    into.cash.append({*sale, Money::fromCents(*paid), Money::fromCents(*change)});
    return true;
}

bool readCancel(const QJsonValue& v, TillJournal::Contents& into) {
    // stock_lowered and answered must both be booleans; an absent one refuses the entry.
    const QJsonObject o = v.toObject();
    const std::optional<qint64> sale = idFrom(o.value(key::saleId));
    const std::optional<qint64> pix = centsFrom(o.value(key::pixCents));
    const QJsonValue stock = o.value(key::stockLowered);
    const QJsonValue answered = o.value(key::answered);
    if (!v.isObject() || !sale || !pix || !stock.isBool() || !answered.isBool()) return false;
    into.cancels.append({*sale, Money::fromCents(*pix), stock.toBool(), answered.toBool()});
    return true;
}

bool readGivenUp(const QJsonValue& v, TillJournal::Contents& into) {
    // Reads the same object through readCredit into a scratch Contents. A given-up entry therefore
    // obeys the credit rules, plus a required boolean resent and an optional boolean twin. first()
    // has an element because readCredit appended one before returning true.
    TillJournal::Contents one;
    const QJsonValue resent = v.toObject().value(key::resent);
    const QJsonValue twin = v.toObject().value(key::twin);
    if (!resent.isBool() || !(twin.isUndefined() || twin.isBool()) || !readCredit(v, one))
        return false;
    into.givenUp.append(
        {one.credits.first(), resent.toBool(), laterReadsFrom(v.toObject()), twin.toBool(false)});
    return true;
}

// What the seller can look up of an entry the reader refused: its PIX id or
// its attempt's reference, as it stands, unprintable bytes escaped.
void nameRefused(QLatin1String list, const QJsonValue& v, FileRead& result) {
    const QJsonObject o = v.toObject();
    const auto named = [&](QLatin1String field) {
        const QJsonValue value = o.value(field);
        return value.isString() ? escapedName(value.toString().toUtf8()) : QString();
    };
    // Whom and how much, where the entry still tells: the seller checks
    // that customer's account, not a reference alone.
    const auto withWhom = [&](const QString& name, const QString& customer) {
        QStringList said;
        if (!customer.isEmpty()) said << customer;
        // Only an amount of at least one cent is told; a zero amount is left out.
        if (const std::optional<qint64> cents = wholeFrom(o.value(key::cents), 1))
            said << Money::fromCents(*cents).format();
        return said.isEmpty()
                   ? name
                   : name + QStringLiteral(" (") + said.join(QStringLiteral(", ")) + u')';
    };
    // A name as the seller reads it: what the damage left unprintable goes.
    const auto readable = [](const QString& name) {
        QString kept;
        for (const QChar ch : name)
            if (ch.isPrint()) kept += ch;
        return kept.simplified();
    };
    // Its customer, where it still tells one: held until the seller checked.
    const auto hold = [&](const QString& customer, const QString& reference, bool debt) {
        // Needs a customer id of 1 or more. Cents that fail to read count as 0, and a hold equal
        // to one already listed is not added again.
        const std::optional<qint64> id = idFrom(o.value(key::customerId));
        if (!id) return;
        const std::optional<qint64> cents = wholeFrom(o.value(key::cents), 0);
        TillJournal::CustomerHold held{*id, customer.trimmed(), Money::fromCents(cents.value_or(0)),
                                       debt, reference};
        if (!result.contents.holds.contains(held)) result.contents.holds.append(held);
    };
    // The list the entry came from decides what is named: a PIX id, the reference in a credit's
    // notes, a create's reference, or a debt payment's reference with its customer.
    if (list == key::pix) {
        if (const QString id = named(key::id); !id.isEmpty()) nameOnce(result.pixFragments, id);
    } else if (list == key::unconfirmedCredit || list == key::givenUpCredit) {
        const QString notes = o.value(key::notes).toString();
        // Takes the last mark, skips its six characters and drops a closing parenthesis. Example:
        // notes "Cliente: C (ref. r1)" give reference "r1" and customer "C".
        const qsizetype mark = notes.lastIndexOf(QLatin1String("(ref. "));
        if (mark < 0) return;
        QString reference = notes.mid(mark + 6);
        if (reference.endsWith(u')')) reference.chop(1);
        static const QLatin1String kCustomer("Cliente: ");
        const qsizetype from = notes.indexOf(kCustomer);
        // A customer tag that comes after the mark, or no tag at all, gives no customer.
        const QString customer =
            readable(from < 0 || from > mark
                         ? QString()
                         : notes.mid(from + kCustomer.size(), mark - from - kCustomer.size()));
        nameOnce(result.referenceFragments, withWhom(escapedName(reference.toUtf8()), customer));
        hold(customer, escapedName(reference.toUtf8()), false);
    } else if (list == key::unknownCreates) {
        if (const QString reference = named(key::reference); !reference.isEmpty())
            nameOnce(result.createFragments, reference);
    } else if (list == key::debtPayments) {
        const QString reference = named(key::reference);
        if (!reference.isEmpty())
            nameOnce(result.debtFragments,
                     withWhom(reference, readable(o.value(key::customerName).toString())));
        // A debt payment's customer is held even when its reference is empty.
        hold(readable(o.value(key::customerName).toString()), reference, true);
    }
}

// Each entry of the list under `name` through `read`; an entry it refuses,
// or a list that is not one, is counted, and named where it can be.
template <typename Read>
void readList(const QJsonObject& root, QLatin1String name, FileRead& result, Read read) {
    const QJsonValue list = root.value(name);
    // An absent list is fine. A present list that is not an array counts as one unread entry, with
    // nothing named.
    if (list.isUndefined()) return;
    if (!list.isArray()) {
        ++result.unreadEntries;
        return;
    }
    for (const QJsonValue& v : list.toArray()) {
        if (read(v)) continue;
        ++result.unreadEntries;
        nameRefused(name, v, result);
    }
}

}  // namespace

// Example: 12.0 with least 1 gives 12. 12.5, -1, 2^53 + 2 or the string "12" give nullopt. A least
// of 0 admits 0.
std::optional<qint64> wholeFrom(const QJsonValue& v, double least) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < least || d > kLargestWhole)
        return std::nullopt;
    return qint64(d);
}

std::optional<qint64> idFrom(const QJsonValue& v) {
    // Ids start at 1.
    return wholeFrom(v, 1);
}

bool readAnyEntry(const QJsonObject& entry, TillJournal::Contents& into) {
    // A debt payment has a customer and a "resent" too: read as a credit
    // sale given up, it would be taken again.
    if (entry.contains(key::saleIds)) return TillJournal::readDebtPayment(entry, into);
    // After the debt check, each key is one that only one kind of entry has: approved for a PIX,
    // resent for a given-up credit, user_id for a create, stock_lowered for a cancel. customer_id
    // alone means an unconfirmed credit, so it is checked last. Anything else is refused.
    if (entry.contains(key::approved)) return readPix(entry, into);
    if (entry.contains(key::resent)) return readGivenUp(entry, into);
    if (entry.contains(key::userId)) return readCreate(entry, into);
    if (entry.contains(key::stockLowered)) return readCancel(entry, into);
    if (entry.contains(key::customerId)) return readCredit(entry, into);
    return false;
}

void keepNewestKnown(QList<qint64>& ids) {
    // Keeps the kKnownCreditSales largest ids. Example with a limit of 3 and ids [9, 2, 7, 5, 8]:
    // nth_element on a copy puts 7 at the cut, and ids below 7 go, leaving [9, 7, 8] in their
    // original order. Ids equal to the cut are all kept.
    if (ids.size() <= kKnownCreditSales) return;
    // The least id kept, found once: erasing the least one by one would take
    // as long as the square of a long list.
    QList<qint64> order = ids;
    const auto least = order.end() - kKnownCreditSales;
    std::nth_element(order.begin(), least, order.end());
    const qint64 kept = *least;
    ids.removeIf([kept](qint64 id) { return id < kept; });
}

bool isReference(const QString& text) {
    // Exactly twelve lowercase hexadecimal digits.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

QString escapedName(QByteArrayView bytes) {
    QString name;
    // Printable ASCII other than space and backslash stays as it is. Every other byte, including
    // space, backslash and each byte of a multi-byte UTF-8 character, becomes \xNN in lowercase
    // hex. Example: the bytes "a b" give "a\x20b".
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7f && byte != '\\')
            name += QLatin1Char(c);
        else
            name += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return name;
}

void nameOnce(QStringList& list, const QString& name) {
    // Skips empty and duplicate names, and adds nothing once the list holds kMostNamesTold names.
    if (!name.isEmpty() && !list.contains(name) && list.size() < kMostNamesTold) list.append(name);
}

void keepTheFirst(FileRead& read) {
    TillJournal::Contents& c = read.contents;
    keepNewestKnown(c.knownCredit);
    // One budget shared across the lists: each list takes whatever room is left. What a list
    // cannot take is counted in notTaken and, up to kMostNamesTold, named. Example with a room of
    // 5: 3 approved PIX and 4 debt payments keep 3 and 2. Cash records and holds fall outside the
    // budget.
    qsizetype room = TillJournal::kMostEntriesTaken;
    // Taken in this order: what holds money the customer paid first.
    const auto keep = [&](auto& list, auto nameOf) {
        const qsizetype taken = std::min(room, list.size());
        room -= taken;
        for (qsizetype i = taken; i < list.size() && read.notTakenNames.size() < kMostNamesTold;
             ++i)
            read.notTakenNames.append(nameOf(list.at(i)));
        read.notTaken += list.size() - taken;
        list.resize(taken);
    };
    // A PIX the customer paid holds money; one only shown holds none yet,
    // however many of them a file lists first.
    QList<TillJournal::Pix> shown;
    QList<TillJournal::Pix>& paid = c.pix;
    for (const TillJournal::Pix& p : std::as_const(paid))
        if (!p.approved) shown.append(p);
    paid.removeIf([](const TillJournal::Pix& p) { return !p.approved; });
    const auto pixName = [](const TillJournal::Pix& p) {
        return QStringLiteral("PIX ") + p.paymentId;
    };
    keep(paid, pixName);
    keep(c.debtPayments, [](const TillJournal::DebtPayment& p) {
        return QStringLiteral("pagamento de dívida de referência ") + p.reference;
    });
    const auto creditName = [](const TillJournal::UnconfirmedCredit& credit) {
        const QString reference = attempt_reference::of(credit.notes);
        return reference.isEmpty()
                   ? QStringLiteral("venda fiada de %1").arg(credit.finalAmount.format())
                   : QStringLiteral("venda fiada de referência ") + reference;
    };
    keep(c.credits, creditName);
    keep(c.givenUp, [&](const TillJournal::GivenUpCredit& g) { return creditName(g.sent); });
    keep(c.unknownCreates, [](const TillJournal::UnknownCreate& create) {
        return create.reference.isEmpty()
                   ? QStringLiteral("venda de %1").arg(create.finalAmount.format())
                   : QStringLiteral("venda de referência ") + create.reference;
    });
    // Shown PIX get only the room left after creates. They are appended back after the approved
    // ones, so a read journal lists approved PIX first.
    keep(shown, pixName);
    paid += shown;
    // Drafts and cancels come last and get whatever room remains.
    keep(c.drafts, [](qint64 id) { return QStringLiteral("venda #%1").arg(id); });
    keep(c.cancels, [](const TillJournal::SaleCancel& cancel) {
        return QStringLiteral("cancelamento da venda #%1").arg(cancel.saleId);
    });
}

QString stemOf(const QString& path) {
    // Only a trailing ".json" is dropped. Example: "till.json" gives "till", while "till.dat"
    // stays as it is; lockPathOf then appends ".lock".
    return path.endsWith(QLatin1String(".json")) ? path.chopped(5) : path;
}
QString lockPathOf(const QString& journalFile) {
    return stemOf(journalFile) + QStringLiteral(".lock");
}

// On Windows the path goes through wide characters, elsewhere through QFile::encodeName's local
// 8-bit encoding.
std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// There, as a file, a folder or a link (even one pointing nowhere).
bool present(const QString& path) {
    std::error_code error;
    // symlink_status does not follow a link. An error other than not-found yields type none, which
    // counts as present.
    return std::filesystem::symlink_status(fsPath(path), error).type() !=
           std::filesystem::file_type::not_found;
}

// Refused by its size, kind and version before anything is taken from it:
// a journal is a few kilobytes.
FileRead readJournalFile(const QString& path) {
    FileRead result;
    const QFileInfo info(path);
    // QFileInfo looks first: a link is refused without being followed, and anything but a regular
    // file is refused.
    if (info.isSymLink()) {
        result.why = Unread::Link;
        return result;
    }
    if (!info.isFile()) {
        result.why = Unread::NotAFile;
        return result;
    }
    // Opened without blocking and judged again once open: a FIFO put in the
    // file's place since it was looked at would hold the start for good.
    const LocalFile::Contents read = LocalFile::read(path, TillJournal::kMaxFileBytes);
    // Reports the larger of the two sizes, so a file that grew between the look and the read shows
    // its bigger size.
    result.size = qMax(read.check.size, info.size());
    switch (read.check.problem) {
        case LocalFile::Problem::None:
            break;
        case LocalFile::Problem::TooLarge:
            result.why = Unread::TooLarge;
            return result;
        case LocalFile::Problem::NotRegular:
            result.why = Unread::NotAFile;
            return result;
        case LocalFile::Problem::Missing:
        case LocalFile::Problem::Unreadable:
            result.why = Unread::Unreadable;
            return result;
    }
    const QByteArray& bytes = read.bytes;
    // A file holding only whitespace counts as empty, not as damaged.
    if (bytes.trimmed().isEmpty()) {
        result.why = Unread::Empty;
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Bytes that do not parse, or that parse to something other than an object, go to salvage.
    // keepTheFirst then applies the same caps to what salvage found.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.why = Unread::Damaged;
        salvage(bytes, result);
        keepTheFirst(result);
        return result;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(key::version);
    // A missing version is read as the earlier program's file. Any present version that is not
    // exactly kVersion is refused, a non-number included, and its text is kept. Example: 2 gives
    // "2", and "1" written as a string also refuses.
    if (!version.isUndefined() && wholeFrom(version, 0) != TillJournal::kVersion) {
        result.why = Unread::OtherVersion;
        result.version = version.isDouble() ? QString::number(version.toDouble())
                                            : version.toVariant().toString();
        return result;
    }
    TillJournal::Contents& c = result.contents;
    // Each list is read on its own, so a bad entry in one list does not stop the others.
    readList(root, key::drafts, result, [&](const QJsonValue& v) {
        const std::optional<qint64> id = idFrom(v);
        if (id) c.drafts.append(*id);
        return bool(id);
    });
    readList(root, key::unknownCreates, result,
             [&](const QJsonValue& v) { return readCreate(v, c); });
    readList(root, key::pix, result, [&](const QJsonValue& v) { return readPix(v, c); });
    readList(root, key::unconfirmedCredit, result,
             [&](const QJsonValue& v) { return readCredit(v, c); });
    readList(root, key::knownCredit, result, [&](const QJsonValue& v) {
        const std::optional<qint64> id = idFrom(v);
        if (id) c.knownCredit.append(*id);
        return bool(id);
    });
    readList(root, key::givenUpCredit, result,
             [&](const QJsonValue& v) { return readGivenUp(v, c); });
    readList(root, key::debtPayments, result,
             [&](const QJsonValue& v) { return TillJournal::readDebtPayment(v, c); });
    readList(root, key::cashTaken, result, [&](const QJsonValue& v) { return readCash(v, c); });
    readList(root, key::cancels, result, [&](const QJsonValue& v) { return readCancel(v, c); });
    readList(root, key::heldCustomers, result, [&](const QJsonValue& v) {
        const QJsonObject o = v.toObject();
        const std::optional<qint64> id = idFrom(o.value(key::customerId));
        const std::optional<qint64> cents = wholeFrom(o.value(key::cents), 0);
        const QJsonValue debt = o.value(key::debt);
        const QJsonValue name = o.value(key::customerName);
        const QJsonValue reference = o.value(key::reference);
        if (!v.isObject() || !id || !cents || !debt.isBool() || !name.isString() ||
            !reference.isString())
            return false;
        const TillJournal::CustomerHold held{*id, name.toString(), Money::fromCents(*cents),
                                             debt.toBool(), reference.toString()};
        // Duplicate holds count as read but are stored once. Past kMostEntriesTaken, entries still
        // count as read but are dropped.
        if (!c.holds.contains(held) && c.holds.size() < TillJournal::kMostEntriesTaken)
            c.holds.append(held);
        return true;
    });
    keepTheFirst(result);
    return result;
}

QJsonObject creditJson(const TillJournal::UnconfirmedCredit& c) {
    QJsonObject o;
    o.insert(key::customerId, double(c.customerId));
    o.insert(key::cents, double(c.finalAmount.cents()));
    o.insert(key::notes, c.notes);
    o.insert(key::sentAt, utcText(c.sentAt));
    // sale_id and told are written only when set, matching the readers, which take their absence
    // as 0 and false.
    if (c.savedId > 0) o.insert(key::saleId, double(c.savedId));
    if (c.told) o.insert(key::told, true);
    return o;
}

bool readCreditJson(const QJsonValue& v, TillJournal::Contents& into) {
    // Gives callers outside this file readCredit, so credits written by creditJson are read back
    // under the same rules.
    return readCredit(v, into);
}

// The core lists are written even when empty. Cash, cancels and holds are written only when they
// have entries, and debt payments as writeDebtPayments decides. Ids and cents go in as doubles,
// which are exact within wholeFrom's 2^53 bound.
QByteArray journalBytes(const TillJournal::Contents& contents) {
    QJsonArray creates;
    for (const TillJournal::UnknownCreate& c : contents.unknownCreates) {
        QJsonObject o;
        o.insert(key::userId, double(c.userId));
        o.insert(key::cents, double(c.finalAmount.cents()));
        o.insert(key::lines, linesJson(c.lines));
        o.insert(key::reference, c.reference);
        o.insert(key::sentAt, utcText(c.sentAt));
        if (c.laterReads > 0) o.insert(key::laterReads, c.laterReads);
        if (c.createdId > 0) o.insert(key::createdId, double(c.createdId));
        creates.append(o);
    }
    QJsonArray pix;
    for (const TillJournal::Pix& p : contents.pix) {
        QJsonObject o;
        o.insert(key::id, p.paymentId);
        o.insert(key::code, p.code);
        o.insert(key::cents, double(p.amount.cents()));
        o.insert(key::reference, p.reference);
        o.insert(key::approved, p.approved);
        o.insert(key::shownAt, utcText(p.shownAt));
        pix.append(o);
    }
    QJsonArray credits;
    for (const TillJournal::UnconfirmedCredit& c : contents.credits) credits.append(creditJson(c));
    QJsonArray givenUp;
    for (const TillJournal::GivenUpCredit& g : contents.givenUp) {
        QJsonObject o;
        o.insert(key::customerId, double(g.sent.customerId));
        o.insert(key::cents, double(g.sent.finalAmount.cents()));
        o.insert(key::notes, g.sent.notes);
        o.insert(key::sentAt, utcText(g.sent.sentAt));
        o.insert(key::resent, g.resent);
        if (g.laterReads > 0) o.insert(key::laterReads, g.laterReads);
        if (g.twin) o.insert(key::twin, true);
        givenUp.append(o);
    }
    QJsonObject root;
    root.insert(key::version, TillJournal::kVersion);
    root.insert(key::drafts, idsJson(contents.drafts));
    root.insert(key::unknownCreates, creates);
    root.insert(key::pix, pix);
    root.insert(key::unconfirmedCredit, credits);
    root.insert(key::knownCredit, idsJson(contents.knownCredit));
    root.insert(key::givenUpCredit, givenUp);
    TillJournal::writeDebtPayments(contents.debtPayments, root);
    if (!contents.cash.isEmpty()) {
        QJsonArray cash;
        for (const TillJournal::CashTaken& c : contents.cash) {
            QJsonObject o;
            o.insert(key::saleId, double(c.saleId));
            o.insert(key::paidCents, double(c.paid.cents()));
            o.insert(key::changeCents, double(c.change.cents()));
            cash.append(o);
        }
        root.insert(key::cashTaken, cash);
    }
    if (!contents.cancels.isEmpty()) {
        QJsonArray cancels;
        for (const TillJournal::SaleCancel& c : contents.cancels) {
            QJsonObject o;
            o.insert(key::saleId, double(c.saleId));
            o.insert(key::pixCents, double(c.pixToRefund.cents()));
            o.insert(key::stockLowered, c.stockLowered);
            o.insert(key::answered, c.answered);
            cancels.append(o);
        }
        root.insert(key::cancels, cancels);
    }
    if (!contents.holds.isEmpty()) {
        QJsonArray holds;
        for (const TillJournal::CustomerHold& h : contents.holds) {
            QJsonObject o;
            o.insert(key::customerId, double(h.customerId));
            o.insert(key::customerName, h.customerName);
            o.insert(key::cents, double(h.amount.cents()));
            o.insert(key::debt, h.debt);
            o.insert(key::reference, h.reference);
            holds.append(o);
        }
        root.insert(key::heldCustomers, holds);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Counts every list except known credit ids and cash records.
qsizetype pendingCount(const TillJournal::Contents& c) {
    return c.drafts.size() + c.unknownCreates.size() + c.pix.size() + c.credits.size() +
           c.givenUp.size() + c.debtPayments.size() + c.holds.size() + c.cancels.size();
}

}  // namespace till_journal_detail
