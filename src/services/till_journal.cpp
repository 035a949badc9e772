#include "services/till_journal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "services/preference_store.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Enough to tell a lost credit sale from an older twin; older ones are
// long settled or long forgotten by the seller.
constexpr int kKnownCreditSales = 200;

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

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
//                         sent_at}]
//   pix                 [{id, code, cents, reference, approved, shown_at}]
//   unconfirmed_credit  [{customer_id, cents, notes, sent_at}]
//   known_credit        [sale id]
//   given_up_credit     [{customer_id, cents, notes, sent_at, resent}]
namespace key {
constexpr QLatin1String version{"version"};
constexpr QLatin1String drafts{"drafts"};
constexpr QLatin1String unknownCreates{"unknown_creates"};
constexpr QLatin1String pix{"pix"};
constexpr QLatin1String unconfirmedCredit{"unconfirmed_credit"};
constexpr QLatin1String knownCredit{"known_credit"};
constexpr QLatin1String givenUpCredit{"given_up_credit"};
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
}  // namespace key

// By file: a preference file moved elsewhere (another user, a test) is another till.
QHash<QString, std::shared_ptr<TillJournal>>& sharedJournals() {
    static QHash<QString, std::shared_ptr<TillJournal>> journals;
    return journals;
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
    if (!v.isObject() || !user || !cents || !lines || !reference || !sentAt) return false;
    into.unknownCreates.append({*user, Money::fromCents(*cents), *lines, *reference, *sentAt});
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
    if (!v.isObject() || !customer || !cents || !notes || !sentAt) return false;
    into.credits.append({*customer, Money::fromCents(*cents), *notes, *sentAt});
    return true;
}

bool readGivenUp(const QJsonValue& v, TillJournal::Contents& into) {
    TillJournal::Contents one;
    const QJsonValue resent = v.toObject().value(key::resent);
    if (!resent.isBool() || !readCredit(v, one)) return false;
    into.givenUp.append({one.credits.first(), resent.toBool()});
    return true;
}

// Why a file was not taken as it stood.
enum class Unread { None, Link, NotAFile, TooLarge, Unreadable, Empty, Damaged, OtherVersion };

struct FileRead {
    Unread why = Unread::None;
    qint64 size = 0;
    QString version;  // as the file gives it, for OtherVersion
    TillJournal::Contents contents;
    int unreadEntries = 0;
};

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
    result.size = info.size();
    if (result.size > TillJournal::kMaxFileBytes) {
        result.why = Unread::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.why = Unread::Unreadable;
        return result;
    }
    // Bounded again: the file may have grown since it was measured.
    const QByteArray bytes = file.read(TillJournal::kMaxFileBytes + 1);
    if (bytes.size() > TillJournal::kMaxFileBytes) {
        result.why = Unread::TooLarge;
        result.size = qMax<qint64>(result.size, bytes.size());
        return result;
    }
    if (bytes.trimmed().isEmpty()) {
        result.why = Unread::Empty;
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.why = Unread::Damaged;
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
    return result;
}

qsizetype pendingCount(const TillJournal::Contents& c) {
    return c.drafts.size() + c.unknownCreates.size() + c.pix.size() + c.credits.size() +
           c.givenUp.size();
}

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

const QString kCheckAdvice = QStringLiteral(
    "Antes de cobrar de novo, confira no histórico de vendas as vendas em aberto e no Mercado "
    "Pago os PIX recebidos.");

QString keptAs(const QString& aside) {
    return aside.isEmpty()
               ? QStringLiteral("Ele não pôde ser renomeado e será deixado como está.")
               : QStringLiteral("Ele foi guardado como \"%1\".").arg(QFileInfo(aside).fileName());
}

// What the seller reads about a file that was not taken as it stood.
QString noticeFor(const QString& file, const QString& aside, const FileRead& read) {
    const QString name = QFileInfo(file).fileName();
    if (read.why == Unread::Link)
        return QStringLiteral(
                   "O arquivo de pendências do caixa \"%1\" era um atalho para outro arquivo e "
                   "não foi usado; o arquivo para onde ele aponta não foi lido nem alterado. %2 "
                   "%3")
            .arg(name, keptAs(aside), kCheckAdvice);
    if (read.why != Unread::None)
        return QStringLiteral(
                   "As pendências do caixa gravadas em \"%1\" não puderam ser lidas (%2). Nada "
                   "pôde ser recuperado. %3 %4")
            .arg(name, unreadReason(read), keptAs(aside), kCheckAdvice);
    const QString recovered = recoveredText(read.contents);
    return QStringLiteral(
               "Parte das pendências do caixa gravadas em \"%1\" não pôde ser lida: %2 %3. %4 "
               "%5")
        .arg(name,
             read.unreadEntries == 1 ? QStringLiteral("1 item ilegível foi deixado de fora")
                                     : QStringLiteral("%1 itens ilegíveis foram deixados de fora")
                                           .arg(read.unreadEntries),
             recovered.isEmpty() ? QStringLiteral("e nada mais havia para recuperar")
                                 : QStringLiteral("e foram recuperados: ") + recovered,
             keptAs(aside), kCheckAdvice);
}

}  // namespace

struct TillJournal::HeldFile {
    QString path;
    std::unique_ptr<QLockFile> lock;
    // Removed once this till's own file carries what it held; a file set
    // aside or that could not be moved stays, held until this till ends.
    bool remove = false;
};

TillJournal::TillJournal(QString filePath) : m_path(std::move(filePath)) {
    if (m_path.isEmpty()) return;
    m_tillId = QUuid::createUuid().toString(QUuid::Id128);
    lockThisTill();
}

TillJournal::~TillJournal() = default;

TillJournal& TillJournal::forCompany(qint64 companyId) {
    const QString folder = QFileInfo(PreferenceStore::instance().filePath()).absolutePath();
    const QString path = folder + QStringLiteral("/caixa-%1.json").arg(companyId);
    std::shared_ptr<TillJournal>& journal = sharedJournals()[path];
    if (!journal) journal = std::make_shared<TillJournal>(path);
    return *journal;
}

void TillJournal::resetShared() {
    sharedJournals().clear();
}

QString TillJournal::tillFilePath() const {
    if (m_path.isEmpty()) return {};
    return stemOf(m_path) + u'.' + m_tillId + QStringLiteral(".json");
}

// The lock says that this till runs: while it is held, no other till takes
// this till's file. It is never taken for stale by its age, only when the
// process that held it is gone.
void TillJournal::lockThisTill() {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    auto lock = std::make_unique<QLockFile>(lockPathOf(tillFilePath()));
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return;
    }
    m_writeOk = false;
    if (!m_toldUnwritable)
        qWarning().noquote() << "❌ [TILL] Não foi possível marcar este caixa em" << folder;
    tellUnwritable();
}

bool TillJournal::checkWritable() {
    if (m_path.isEmpty()) return true;
    if (!m_lock) lockThisTill();
    if (m_lock && !m_writeOk) save();
    return m_lock && m_writeOk;
}

QStringList TillJournal::takeNotices() {
    return std::exchange(m_notices, {});
}

void TillJournal::tell(const QString& text) {
    qWarning().noquote() << "⚠️ [TILL]" << text;
    if (!m_notices.contains(text)) m_notices.append(text);
}

void TillJournal::tellUnwritable() {
    if (m_toldUnwritable) return;
    m_toldUnwritable = true;
    tell(QStringLiteral("As pendências do caixa não podem ser gravadas na pasta \"%1\". Elas valem "
                        "só enquanto o programa estiver aberto: se ele fechar no meio de uma "
                        "venda, confira essa venda no histórico de vendas antes de cobrar de novo.")
             .arg(QDir::toNativeSeparators(QFileInfo(m_path).absolutePath())));
}

void TillJournal::adoptGoneTills() {
    // A till without its own lock cannot write what it would take over.
    if (m_path.isEmpty() || !m_lock) return;
    const QFileInfo base(m_path);
    const QString stem = QFileInfo(stemOf(m_path)).fileName();
    QStringList files;
    if (present(m_path)) files << m_path;
    static const QRegularExpression tillPart(QStringLiteral("^\\.([0-9a-f]{32})\\.json$"));
    const QDir folder = base.absoluteDir();
    const QStringList names =
        folder.entryList({stem + QStringLiteral(".*.json")},
                         QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = tillPart.match(name.mid(stem.size()));
        if (match.hasMatch() && match.captured(1) != m_tillId) files << folder.filePath(name);
    }
    for (const QString& file : std::as_const(files)) {
        const bool held = std::any_of(m_held.cbegin(), m_held.cend(),
                                      [&](const auto& h) { return h->path == file; });
        if (!held) adopt(file);
    }
}

void TillJournal::adopt(const QString& file) {
    auto held = std::make_shared<HeldFile>();
    held->path = file;
    held->lock = std::make_unique<QLockFile>(lockPathOf(file));
    held->lock->setStaleLockTime(0);
    // Held: its till still runs. What it keeps is its own to settle.
    if (!held->lock->tryLock(0)) return;
    // Another till may have taken it over between the listing and the lock.
    if (!present(file)) return;

    FileRead read = readJournalFile(file);
    const Contents& found = read.contents;
    for (qint64 id : found.drafts)
        if (!m_drafts.contains(id)) m_drafts.append(id);
    // A till that died between writing its own file and removing the one it
    // took over leaves the same entries in both: each is kept once, known by
    // its attempt (reference and time), as drafts and PIX are by their ids.
    for (const UnknownCreate& create : found.unknownCreates)
        if (!m_unknownCreates.contains(create)) m_unknownCreates.append(create);
    for (const Pix& p : found.pix) {
        const auto same = std::find_if(m_pix.begin(), m_pix.end(), [&](const Pix& mine) {
            return mine.paymentId == p.paymentId;
        });
        if (same == m_pix.end())
            m_pix.append(p);
        else if (p.approved && !same->approved)
            *same = p;
    }
    for (const UnconfirmedCredit& credit : found.credits) {
        const bool kept =
            std::any_of(m_credits.cbegin(), m_credits.cend(),
                        [&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
        if (!kept) m_credits.append(credit);
    }
    for (const GivenUpCredit& given : found.givenUp) {
        const bool kept = std::any_of(m_givenUp.cbegin(), m_givenUp.cend(), [&](const auto& g) {
            return g.sent.sameAttempt(given.sent);
        });
        if (!kept) m_givenUp.append(given);
    }
    for (qint64 id : found.knownCredit)
        if (!m_knownCredit.contains(id)) m_knownCredit.append(id);
    while (m_knownCredit.size() > kKnownCreditSales) m_knownCredit.removeFirst();

    if (read.why == Unread::None && read.unreadEntries == 0) {
        held->remove = true;
        m_held.append(held);
        save();
        return;
    }
    // Kept whole under another name; what could be read goes on here.
    const QString aside = setAside(file);
    if (aside.isEmpty()) m_held.append(held);
    if (pendingCount(found) > 0 || !found.knownCredit.isEmpty()) save();
    tell(noticeFor(file, aside, read));
}

// Moves `file` (a link itself, never what it points to) to a name with the
// time; the new path, or empty when it could not be moved.
QString TillJournal::setAside(const QString& file) {
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    const QString base =
        file + QStringLiteral(".ilegivel-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; present(aside) && n < 100; ++n) aside = base + u'-' + QString::number(n);
    std::error_code error;
    if (!present(aside)) std::filesystem::rename(fsPath(file), fsPath(aside), error);
    if (present(aside) && !error && !present(file)) return aside;
    qWarning().noquote() << "❌ [TILL] Não foi possível guardar à parte" << file;
    return {};
}

void TillJournal::save() {
    if (m_path.isEmpty()) return;
    if (!m_lock) lockThisTill();
    bool ok = false;
    if (m_lock) {
        if (pendingCount({m_drafts, m_unknownCreates, m_pix, m_credits, {}, m_givenUp}) == 0 &&
            m_knownCredit.isEmpty()) {
            const QString own = tillFilePath();
            ok = !present(own) || QFile::remove(own);
        } else {
            QJsonArray creates;
            for (const UnknownCreate& c : std::as_const(m_unknownCreates)) {
                QJsonObject o;
                o.insert(key::userId, double(c.userId));
                o.insert(key::cents, double(c.finalAmount.cents()));
                o.insert(key::lines, linesJson(c.lines));
                o.insert(key::reference, c.reference);
                o.insert(key::sentAt, utcText(c.sentAt));
                creates.append(o);
            }
            QJsonArray pix;
            for (const Pix& p : std::as_const(m_pix)) {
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
            for (const UnconfirmedCredit& c : std::as_const(m_credits)) {
                QJsonObject o;
                o.insert(key::customerId, double(c.customerId));
                o.insert(key::cents, double(c.finalAmount.cents()));
                o.insert(key::notes, c.notes);
                o.insert(key::sentAt, utcText(c.sentAt));
                credits.append(o);
            }
            QJsonArray givenUp;
            for (const GivenUpCredit& g : std::as_const(m_givenUp)) {
                QJsonObject o;
                o.insert(key::customerId, double(g.sent.customerId));
                o.insert(key::cents, double(g.sent.finalAmount.cents()));
                o.insert(key::notes, g.sent.notes);
                o.insert(key::sentAt, utcText(g.sent.sentAt));
                o.insert(key::resent, g.resent);
                givenUp.append(o);
            }
            QJsonObject root;
            root.insert(key::version, kVersion);
            root.insert(key::drafts, idsJson(m_drafts));
            root.insert(key::unknownCreates, creates);
            root.insert(key::pix, pix);
            root.insert(key::unconfirmedCredit, credits);
            root.insert(key::knownCredit, idsJson(m_knownCredit));
            root.insert(key::givenUpCredit, givenUp);
            ok = writeOwnFile(QJsonDocument(root).toJson(QJsonDocument::Compact));
        }
    }
    m_writeOk = ok;
    if (!ok) {
        if (!m_toldUnwritable)
            qWarning().noquote() << "❌ [TILL] Não foi possível gravar as pendências do caixa em"
                                 << tillFilePath();
        tellUnwritable();
        return;
    }
    m_toldUnwritable = false;
    // What gone tills left is now in this till's file.
    m_held.removeIf([](const std::shared_ptr<HeldFile>& h) {
        return h->remove && (!present(h->path) || QFile::remove(h->path));
    });
}

// Written whole beside the file and moved over it: a crash leaves the old
// file or the new one. The move replaces a link in the file's place, never
// what the link points to; such a link is first moved aside and the seller
// told.
bool TillJournal::writeOwnFile(const QByteArray& bytes) {
    const QString own = tillFilePath();
    const QFileInfo info(own);
    if (info.isSymLink() || (present(own) && !info.isFile())) {
        const QString aside = setAside(own);
        FileRead link;
        link.why = info.isSymLink() ? Unread::Link : Unread::NotAFile;
        tell(noticeFor(own, aside, link));
        if (aside.isEmpty()) return false;
    }
    QTemporaryFile temp(own + QStringLiteral(".XXXXXX"));
    if (!temp.open()) return false;
    // Payment ids and codes are the shop's business: this user only.
    temp.setPermissions(kOwnerOnly);
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return false;
#ifdef Q_OS_UNIX
    if (::fsync(temp.handle()) != 0) return false;
#endif
    temp.close();
    std::error_code error;
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(own), error);
    if (error) return false;
    temp.setAutoRemove(false);
    return true;
}

const QList<qint64>& TillJournal::drafts() {
    adoptGoneTills();
    return m_drafts;
}

void TillJournal::addDraft(qint64 saleId) {
    if (m_drafts.contains(saleId)) return;
    m_drafts.append(saleId);
    save();
}

void TillJournal::removeDraft(qint64 saleId) {
    if (m_drafts.removeAll(saleId) > 0) save();
}

const QList<TillJournal::UnknownCreate>& TillJournal::unknownCreates() {
    adoptGoneTills();
    return m_unknownCreates;
}

void TillJournal::addUnknownCreate(const UnknownCreate& create) {
    m_unknownCreates.append(create);
    save();
}

void TillJournal::removeUnknownCreate(const UnknownCreate& create) {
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
    if (paymentId.isEmpty()) return;
    if (std::any_of(m_pix.cbegin(), m_pix.cend(),
                    [&](const Pix& p) { return p.paymentId == paymentId; }))
        return;
    const QDateTime shownAt = m_now ? m_now().toUTC() : QDateTime::currentDateTimeUtc();
    m_pix.append({paymentId, code, amount, reference, false, shownAt});
    save();
}

void TillJournal::pixApproved(const QString& paymentId, Money amount, const QString& reference) {
    if (paymentId.isEmpty()) return;
    for (Pix& p : m_pix) {
        if (p.paymentId != paymentId) continue;
        if (p.approved && p.amount == amount) return;
        p.approved = true;
        p.amount = amount;
        save();
        return;
    }
    m_pix.append({paymentId, QString(), amount, reference, true, QDateTime::currentDateTimeUtc()});
    save();
}

void TillJournal::forgetPix(const QString& paymentId) {
    const qsizetype before = m_pix.size();
    m_pix.removeIf([&](const Pix& p) { return p.paymentId == paymentId; });
    if (m_pix.size() != before) save();
}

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

std::optional<TillJournal::UnconfirmedCredit> TillJournal::unconfirmedCredit(qint64 customerId) {
    adoptGoneTills();
    for (const UnconfirmedCredit& c : std::as_const(m_credits))
        if (c.customerId == customerId) return c;
    return std::nullopt;
}

bool TillJournal::UnconfirmedCredit::sameAttempt(const UnconfirmedCredit& other) const {
    // The file keeps whole seconds.
    return customerId == other.customerId && finalAmount == other.finalAmount &&
           notes == other.notes && sentAt.toSecsSinceEpoch() == other.sentAt.toSecsSinceEpoch();
}

void TillJournal::setUnconfirmedCredit(const UnconfirmedCredit& credit) {
    // Another attempt for the customer, never yet looked for, is kept.
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
    m_credits.append(credit);
    save();
}

void TillJournal::clearUnconfirmedCredit(const UnconfirmedCredit& credit) {
    const qsizetype before = m_credits.size();
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
    if (m_credits.size() != before) save();
}

void TillJournal::giveUpCredit(const UnconfirmedCredit& credit) {
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return c.sameAttempt(credit); });
    m_givenUp.removeIf([&](const GivenUpCredit& g) { return g.sent.sameAttempt(credit); });
    m_givenUp.append({credit, false});
    save();
}

QList<TillJournal::GivenUpCredit> TillJournal::givenUpCredits(qint64 customerId) {
    adoptGoneTills();
    // Past a day no request is still on its way.
    const QDateTime now = m_now ? m_now().toUTC() : QDateTime::currentDateTimeUtc();
    const qsizetype before = m_givenUp.size();
    m_givenUp.removeIf([&](const GivenUpCredit& g) {
        return g.sent.sentAt.isValid() && g.sent.sentAt.secsTo(now) > kGivenUpCreditHorizonSecs;
    });
    if (m_givenUp.size() != before) save();
    QList<GivenUpCredit> list;
    for (const GivenUpCredit& g : std::as_const(m_givenUp))
        if (g.sent.customerId == customerId) list.append(g);
    return list;
}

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
    if (saleId <= 0 || m_knownCredit.contains(saleId)) return;
    m_knownCredit.append(saleId);
    while (m_knownCredit.size() > kKnownCreditSales) m_knownCredit.removeFirst();
    save();
}

bool TillJournal::isEmpty() {
    adoptGoneTills();
    return m_drafts.isEmpty() && m_unknownCreates.isEmpty() && m_pix.isEmpty() &&
           m_credits.isEmpty();
}
