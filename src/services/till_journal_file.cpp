#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/local_file.h"
#include "services/till_journal_p.h"

namespace till_journal_detail {

namespace {

// Numbers of the file are JSON numbers: ids and cents are whole and exact up
// to 2^53; anything else was not written by this program.
constexpr double kLargestWhole = 9007199254740992.0;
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
//   given_up_credit     [{customer_id, cents, notes, sent_at, resent, later_reads?}]
// ("?": written only when above 0; absent reads as 0)
//   debt_payments       [{customer_id, customer_name, sale_ids, cents, method, notes,
//                         reference, sent_at, given_up, resent, reads}]
//                       (till_journal_debt.cpp; the list only when not empty)
namespace key {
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
constexpr QLatin1String createdId{"created_id"};
constexpr QLatin1String saleId{"sale_id"};
constexpr QLatin1String told{"told"};
}  // namespace key

int laterReadsFrom(const QJsonObject& o) {
    return std::max(0, o.value(key::laterReads).toInt(0));
}

// An id written only once known: absent reads as 0, anything else that is
// not an id is not this program's.
std::optional<qint64> answeredIdFrom(const QJsonObject& o, QLatin1String name) {
    if (!o.contains(name)) return qint64(0);
    return idFrom(o.value(name));
}

// --- Writing ----------------------------------------------------------------

QJsonArray linesJson(const QList<TillJournal::Line>& lines) {
    QJsonArray list;
    for (const TillJournal::Line& l : lines)
        list.append(QJsonArray{double(l.productId), l.quantity});
    return list;
}

QString utcText(const QDateTime& when) {
    return when.toUTC().toString(Qt::ISODate);
}

QJsonArray idsJson(const QList<qint64>& ids) {
    QJsonArray list;
    for (qint64 id : ids) list.append(double(id));
    return list;
}

// --- Reading ----------------------------------------------------------------

std::optional<qint64> centsFrom(const QJsonValue& v) {
    return wholeFrom(v, 0);
}
// Absent reads as empty; another kind is not this program's.
std::optional<QString> textFrom(const QJsonValue& v) {
    if (v.isUndefined()) return QString();
    if (!v.isString()) return std::nullopt;
    return v.toString();
}
std::optional<QDateTime> utcFrom(const QJsonValue& v) {
    const std::optional<QString> text = textFrom(v);
    if (!text) return std::nullopt;
    return QDateTime::fromString(*text, Qt::ISODate).toUTC();
}

std::optional<QList<TillJournal::Line>> linesFrom(const QJsonValue& v) {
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

bool readCreate(const QJsonValue& v, TillJournal::Contents& into) {
    const QJsonObject o = v.toObject();
    const std::optional<qint64> user = idFrom(o.value(key::userId));
    const std::optional<qint64> cents = centsFrom(o.value(key::cents));
    const std::optional<QList<TillJournal::Line>> lines = linesFrom(o.value(key::lines));
    const std::optional<QString> reference = textFrom(o.value(key::reference));
    const std::optional<QDateTime> sentAt = utcFrom(o.value(key::sentAt));
    const std::optional<qint64> created = answeredIdFrom(o, key::createdId);
    if (!v.isObject() || !user || !cents || !lines || !reference || !sentAt || !created)
        return false;
    into.unknownCreates.append({*user, Money::fromCents(*cents), *lines, *reference, *sentAt,
                                laterReadsFrom(o), *created});
    return true;
}

bool readPix(const QJsonValue& v, TillJournal::Contents& into) {
    const QJsonObject o = v.toObject();
    const std::optional<QString> id = textFrom(o.value(key::id));
    const std::optional<QString> code = textFrom(o.value(key::code));
    const std::optional<qint64> cents = centsFrom(o.value(key::cents));
    const std::optional<QString> reference = textFrom(o.value(key::reference));
    const QJsonValue approved = o.value(key::approved);
    const std::optional<QDateTime> shownAt = utcFrom(o.value(key::shownAt));
    if (!v.isObject() || !id || id->isEmpty() || !code || !cents || !reference ||
        !approved.isBool() || !shownAt)
        return false;
    into.pix.append(
        {*id, *code, Money::fromCents(*cents), *reference, approved.toBool(), *shownAt});
    return true;
}

bool readCredit(const QJsonValue& v, TillJournal::Contents& into) {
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
    into.credits.append(
        {*customer, Money::fromCents(*cents), *notes, *sentAt, *saved, told.toBool(false)});
    return true;
}

bool readGivenUp(const QJsonValue& v, TillJournal::Contents& into) {
    TillJournal::Contents one;
    const QJsonValue resent = v.toObject().value(key::resent);
    if (!resent.isBool() || !readCredit(v, one)) return false;
    into.givenUp.append({one.credits.first(), resent.toBool(), laterReadsFrom(v.toObject())});
    return true;
}

// Each entry of the list under `name` through `read`; an entry it refuses,
// or a list that is not one, is counted.
template <typename Read>
void readList(const QJsonObject& root, QLatin1String name, FileRead& result, Read read) {
    const QJsonValue list = root.value(name);
    if (list.isUndefined()) return;
    if (!list.isArray()) {
        ++result.unreadEntries;
        return;
    }
    for (const QJsonValue& v : list.toArray())
        if (!read(v)) ++result.unreadEntries;
}

}  // namespace

QString checkAdvice() {
    return QStringLiteral(
        "Antes de cobrar de novo, confira no histórico de vendas as vendas em aberto e no Mercado "
        "Pago os PIX recebidos.");
}

std::optional<qint64> wholeFrom(const QJsonValue& v, double least) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < least || d > kLargestWhole)
        return std::nullopt;
    return qint64(d);
}

std::optional<qint64> idFrom(const QJsonValue& v) {
    return wholeFrom(v, 1);
}

bool readAnyEntry(const QJsonObject& entry, TillJournal::Contents& into) {
    if (entry.contains(key::approved)) return readPix(entry, into);
    if (entry.contains(key::resent)) return readGivenUp(entry, into);
    if (entry.contains(key::userId)) return readCreate(entry, into);
    if (entry.contains(key::customerId)) return readCredit(entry, into);
    return false;
}

void keepNewestKnown(QList<qint64>& ids) {
    while (ids.size() > kKnownCreditSales) ids.erase(std::min_element(ids.begin(), ids.end()));
}

QString stemOf(const QString& path) {
    return path.endsWith(QLatin1String(".json")) ? path.chopped(5) : path;
}
QString lockPathOf(const QString& journalFile) {
    return stemOf(journalFile) + QStringLiteral(".lock");
}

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
    return std::filesystem::symlink_status(fsPath(path), error).type() !=
           std::filesystem::file_type::not_found;
}

// Refused by its size, kind and version before anything is taken from it:
// a journal is a few kilobytes.
FileRead readJournalFile(const QString& path) {
    FileRead result;
    const QFileInfo info(path);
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
    if (bytes.trimmed().isEmpty()) {
        result.why = Unread::Empty;
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.why = Unread::Damaged;
        salvage(bytes, result);
        return result;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(key::version);
    if (!version.isUndefined() && wholeFrom(version, 0) != TillJournal::kVersion) {
        result.why = Unread::OtherVersion;
        result.version = version.isDouble() ? QString::number(version.toDouble())
                                            : version.toVariant().toString();
        return result;
    }
    TillJournal::Contents& c = result.contents;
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
    return result;
}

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
    for (const TillJournal::UnconfirmedCredit& c : contents.credits) {
        QJsonObject o;
        o.insert(key::customerId, double(c.customerId));
        o.insert(key::cents, double(c.finalAmount.cents()));
        o.insert(key::notes, c.notes);
        o.insert(key::sentAt, utcText(c.sentAt));
        if (c.savedId > 0) o.insert(key::saleId, double(c.savedId));
        if (c.told) o.insert(key::told, true);
        credits.append(o);
    }
    QJsonArray givenUp;
    for (const TillJournal::GivenUpCredit& g : contents.givenUp) {
        QJsonObject o;
        o.insert(key::customerId, double(g.sent.customerId));
        o.insert(key::cents, double(g.sent.finalAmount.cents()));
        o.insert(key::notes, g.sent.notes);
        o.insert(key::sentAt, utcText(g.sent.sentAt));
        o.insert(key::resent, g.resent);
        if (g.laterReads > 0) o.insert(key::laterReads, g.laterReads);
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
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

qsizetype pendingCount(const TillJournal::Contents& c) {
    return c.drafts.size() + c.unknownCreates.size() + c.pix.size() + c.credits.size() +
           c.givenUp.size() + c.debtPayments.size();
}

namespace {

// "2 vendas em aberto, 1 PIX": what of a file was kept, for the seller.
QString recoveredText(const TillJournal::Contents& c) {
    QStringList parts;
    auto count = [&](qsizetype n, const char* one, const char* many) {
        if (n == 1) parts << QString::fromUtf8(one);
        if (n > 1) parts << QString::fromUtf8(many).arg(n);
    };
    count(c.drafts.size(), "1 venda em aberto", "%1 vendas em aberto");
    count(c.unknownCreates.size(), "1 venda sem confirmação de criação",
          "%1 vendas sem confirmação de criação");
    count(c.pix.size(), "1 PIX", "%1 PIX");
    count(c.credits.size(), "1 venda fiada sem confirmação", "%1 vendas fiadas sem confirmação");
    count(c.givenUp.size(), "1 venda fiada dada como não registrada",
          "%1 vendas fiadas dadas como não registradas");
    count(c.debtPayments.size(), "1 pagamento de dívida sem confirmação",
          "%1 pagamentos de dívida sem confirmação");
    return parts.join(QStringLiteral(", "));
}

QString unreadReason(const FileRead& read) {
    switch (read.why) {
        case Unread::Empty:
            return QStringLiteral("o arquivo está vazio");
        case Unread::Damaged:
            return QStringLiteral("o conteúdo está danificado ou incompleto");
        case Unread::Unreadable:
            return QStringLiteral("o arquivo não pôde ser aberto para leitura");
        case Unread::NotAFile:
            return QStringLiteral("no lugar do arquivo há uma pasta ou outro tipo de item");
        case Unread::TooLarge:
            return QStringLiteral("o arquivo tem %1 MB, mais que o limite de %2 MB")
                .arg(QString::number(double(read.size) / (1024 * 1024), 'f', 1))
                .arg(TillJournal::kMaxFileBytes / (1024 * 1024));
        case Unread::OtherVersion:
            return QStringLiteral("ele foi gravado por outra versão do programa (versão %1)")
                .arg(read.version);
        case Unread::Link:
        case Unread::None:
            break;
    }
    return {};
}

QString keptAs(const QString& aside) {
    return aside.isEmpty()
               ? QStringLiteral("Ele não pôde ser renomeado e será deixado como está.")
               : QStringLiteral("Ele foi guardado como \"%1\".").arg(QFileInfo(aside).fileName());
}

// Ids seen in entries too broken to take, for the seller to look for.
QString fragmentsText(const FileRead& read) {
    QStringList parts;
    if (!read.pixFragments.isEmpty())
        parts << QStringLiteral("PIX ") + read.pixFragments.join(QStringLiteral(", "));
    if (!read.referenceFragments.isEmpty())
        parts << QStringLiteral("vendas fiadas de referência ") +
                     read.referenceFragments.join(QStringLiteral(", "));
    if (parts.isEmpty()) return {};
    return QStringLiteral(" Incompletos, e por isso não recuperados: ") +
           parts.join(QStringLiteral("; ")) +
           QStringLiteral(" (confira esses no Mercado Pago e no histórico de vendas).");
}

}  // namespace

// What the seller reads about a file that was not taken as it stood.
QString noticeFor(const QString& file, const QString& aside, const FileRead& read) {
    const QString name = QFileInfo(file).fileName();
    if (read.why == Unread::Link)
        return QStringLiteral(
                   "O arquivo de pendências do caixa \"%1\" era um atalho para outro arquivo e "
                   "não foi usado; o arquivo para onde ele aponta não foi lido nem alterado. %2 "
                   "%3")
            .arg(name, keptAs(aside), checkAdvice());
    const QString recovered = recoveredText(read.contents);
    const QString broken = fragmentsText(read);
    if (read.why != Unread::None && recovered.isEmpty() && broken.isEmpty())
        return QStringLiteral(
                   "As pendências do caixa gravadas em \"%1\" não puderam ser lidas (%2). Nada "
                   "pôde ser recuperado. %3 %4")
            .arg(name, unreadReason(read), keptAs(aside), checkAdvice());
    if (read.why != Unread::None)
        return QStringLiteral(
                   "As pendências do caixa gravadas em \"%1\" não puderam ser lidas por inteiro "
                   "(%2). %3%4 %5 %6")
            .arg(name, unreadReason(read),
                 recovered.isEmpty()
                     ? QStringLiteral("Nenhum item estava inteiro.")
                     : QStringLiteral("Foram recuperados os itens inteiros: ") + recovered +
                           QStringLiteral(", que serão conferidos como os demais."),
                 broken, keptAs(aside), checkAdvice());
    return QStringLiteral(
               "Parte das pendências do caixa gravadas em \"%1\" não pôde ser lida: %2 %3. %4 "
               "%5")
        .arg(name,
             read.unreadEntries == 1 ? QStringLiteral("1 item ilegível foi deixado de fora")
                                     : QStringLiteral("%1 itens ilegíveis foram deixados de fora")
                                           .arg(read.unreadEntries),
             recovered.isEmpty() ? QStringLiteral("e nada mais havia para recuperar")
                                 : QStringLiteral("e foram recuperados: ") + recovered,
             keptAs(aside), checkAdvice());
}

}  // namespace till_journal_detail
