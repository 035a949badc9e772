// The folder as the till's memory: what other windows keep, read without
// taking it, and the records of entries taken over from a window that left.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

#include "services/till_journal.h"
#include "services/till_journal_p.h"
#include "utils/attempt_reference.h"

using namespace till_journal_detail;

namespace {

constexpr QLatin1String kRecordPart{".assumido."};
// A record is a few lines; anything far larger was not written here.
constexpr qint64 kMostRecordBytes = 256 * 1024;

QString customerOf(const QString& notes) {
    static const QString kBefore = QStringLiteral("Cliente: ");
    const qsizetype from = notes.indexOf(kBefore);
    if (from < 0) return QStringLiteral("um cliente");
    return attempt_reference::withoutReference(notes.mid(from + kBefore.size()));
}

// The key by which this window remembers having looked at an attempt.
QString creditKey(const TillJournal::UnconfirmedCredit& credit) {
    const QString reference = attempt_reference::of(credit.notes);
    return reference.isEmpty() ? credit.notes : reference;
}

QString draftKey(qint64 saleId) {
    return QStringLiteral("venda #%1").arg(saleId);
}

// "o caixa aberto às 10:32", by the local time its lock was made.
QString windowOpenedAt(const QDateTime& openedAt) {
    if (!openedAt.isValid()) return QStringLiteral("outro caixa");
    const QDateTime local = openedAt.toLocalTime();
    if (local.date() == QDate::currentDate())
        return QStringLiteral("o caixa aberto às %1").arg(local.toString(QStringLiteral("HH:mm")));
    return QStringLiteral("o caixa aberto em %1 às %2")
        .arg(local.toString(QStringLiteral("dd/MM/yyyy")), local.toString(QStringLiteral("HH:mm")));
}

QDateTime lockMadeAt(const QString& journalFile) {
    const QFileInfo lock(lockPathOf(journalFile));
    if (!lock.isFile() || lock.isSymLink()) return {};
    return lock.lastModified().toUTC();
}

// What records told here hold, of `told`, that the running windows' files
// did not list already and this window has not looked at: `keyOf` tells
// two entries apart as lookedAtElsewhere does.
template <typename Entry, typename KeyOf, typename Fits>
void addHeldByRecords(QList<QPair<QString, Entry>>& found, const QList<QPair<QString, Entry>>& told,
                      const QStringList& lookedAt, KeyOf keyOf, Fits fits) {
    for (const QPair<QString, Entry>& t : told) {
        const QString key = keyOf(t.second);
        const bool listed = std::any_of(found.cbegin(), found.cend(),
                                        [&](const auto& f) { return keyOf(f.second) == key; });
        if (fits(t.second) && !listed && !lookedAt.contains(key)) found.append(t);
    }
}

}  // namespace

bool TillJournal::takerRunning(const QString& tillId) const {
    static const QRegularExpression kTillId(QStringLiteral("^[0-9a-f]{32}$"));
    if (!kTillId.match(tillId).hasMatch()) return false;
    return heldByRunningTill(lockPathOf(stemOf(m_path) + u'.' + tillId + QStringLiteral(".json")));
}

QString TillJournal::windowOf(const QString& journalFile) const {
    return windowOpenedAt(lockMadeAt(journalFile));
}

QList<TillJournal::Elsewhere> TillJournal::elsewhere() {
    QList<Elsewhere> found;
    if (m_path.isEmpty()) return found;
    // A gone window's file becomes this till's first; what is left is kept
    // by windows still running (or could not be taken, and was told).
    adoptGoneTills();
    for (const QString& file : goneTillFiles()) {
        const QFileInfo info(file);
        // Read here, on the window's thread: a running till's file is a few
        // kilobytes; a larger one is a gone till's, taken over on a worker.
        if (info.isSymLink() || !info.isFile() || info.size() > kReadHereBytes) continue;
        FileRead read = readJournalFile(file);
        if (pendingCount(read.contents) == 0) continue;
        found.append({windowOf(file), std::move(read.contents)});
    }
    return found;
}

QList<QPair<QString, TillJournal::UnconfirmedCredit>> TillJournal::creditsElsewhere(
    qint64 customerId) {
    QList<QPair<QString, UnconfirmedCredit>> found;
    for (const Elsewhere& other : elsewhere())
        for (const UnconfirmedCredit& credit : other.contents.credits)
            // One told to its seller stays only to ask about that window's own
            // next cart of the customer: its purchase is known there.
            if (credit.customerId == customerId && !credit.told &&
                !m_lookedAtElsewhere.contains(creditKey(credit)))
                found.append({other.window, credit});
    addHeldByRecords(found, m_toldCredits, m_lookedAtElsewhere, creditKey,
                     [&](const UnconfirmedCredit& c) { return c.customerId == customerId; });
    return found;
}

bool TillJournal::creditKnownOnlyByRecord(const UnconfirmedCredit& credit) {
    const QString key = creditKey(credit);
    if (!heldByRecord(key)) return false;
    for (const Elsewhere& other : elsewhere())
        for (const UnconfirmedCredit& kept : other.contents.credits)
            if (creditKey(kept) == key) return false;
    return true;
}

QList<QPair<QString, TillJournal::DebtPayment>> TillJournal::debtPaymentsElsewhere(
    qint64 customerId) {
    QList<QPair<QString, DebtPayment>> found;
    for (const Elsewhere& other : elsewhere())
        for (const DebtPayment& payment : other.contents.debtPayments) {
            // Given up, its seller was told it was not recorded: paying again is
            // what it was told to do, and that window watches for a late one.
            if (payment.customerId != customerId || payment.givenUp ||
                payment.found == DebtPayment::Found::NotRecorded ||
                payment.found == DebtPayment::Found::Shown)
                continue;
            if (m_lookedAtElsewhere.contains(payment.reference)) continue;
            found.append({other.window, payment});
        }
    addHeldByRecords(
        found, m_toldDebts, m_lookedAtElsewhere, [](const DebtPayment& p) { return p.reference; },
        [&](const DebtPayment& p) { return p.customerId == customerId; });
    return found;
}

bool TillJournal::heldByRecord(const QString& key) const {
    return std::any_of(m_recordHolds.cbegin(), m_recordHolds.cend(),
                       [&](const QStringList& keys) { return keys.contains(key); });
}

bool TillJournal::debtPaymentKnownOnlyByRecord(const DebtPayment& payment) {
    if (!heldByRecord(payment.reference)) return false;
    for (const Elsewhere& other : elsewhere())
        for (const DebtPayment& kept : other.contents.debtPayments)
            if (kept.reference == payment.reference) return false;
    return true;
}

QList<QPair<QString, qint64>> TillJournal::draftsElsewhere() {
    QList<QPair<QString, qint64>> found;
    for (const Elsewhere& other : elsewhere())
        for (qint64 id : other.contents.drafts)
            if (!m_lookedAtElsewhere.contains(draftKey(id))) found.append({other.window, id});
    addHeldByRecords(found, m_toldDrafts, m_lookedAtElsewhere, draftKey,
                     [](qint64) { return true; });
    // This till's own are settled as its own.
    found.removeIf([&](const QPair<QString, qint64>& f) { return m_drafts.contains(f.second); });
    return found;
}

QList<QPair<QString, TillJournal::Pix>> TillJournal::pixElsewhere() {
    QList<QPair<QString, Pix>> found;
    for (const Elsewhere& other : elsewhere())
        for (const Pix& p : other.contents.pix)
            if (!m_lookedAtElsewhere.contains(p.paymentId)) found.append({other.window, p});
    return found;
}

void TillJournal::lookedAtElsewhere(const QString& key) {
    if (!m_lookedAtElsewhere.contains(key)) m_lookedAtElsewhere.append(key);
}

void TillJournal::saleSettled() {
    dropSettledRecords();
}

QStringList TillJournal::describe(const Contents& c) {
    QStringList lines;
    for (const UnconfirmedCredit& credit : c.credits) {
        if (credit.told) continue;
        if (credit.savedId > 0)
            lines << QStringLiteral(
                         "a venda fiada #%1 (%2) para %3, salva sem que o vendedor "
                         "visse")
                         .arg(credit.savedId)
                         .arg(credit.finalAmount.format(), customerOf(credit.notes));
        else
            lines << QStringLiteral("uma venda fiada de %1 para %2, sem confirmação do servidor")
                         .arg(credit.finalAmount.format(), customerOf(credit.notes));
    }
    for (const GivenUpCredit& given : c.givenUp)
        if (!given.resent)
            lines << QStringLiteral(
                         "uma venda fiada de %1 para %2 dada como não registrada, que "
                         "ainda pode chegar ao servidor")
                         .arg(given.sent.finalAmount.format(), customerOf(given.sent.notes));
    for (const UnknownCreate& create : c.unknownCreates)
        if (create.createdId == 0)
            lines << QStringLiteral("uma venda de %1 cuja criação não foi confirmada")
                         .arg(create.finalAmount.format());
    for (qint64 id : c.drafts)
        lines << QStringLiteral("a venda #%1, que pode já ter sido finalizada e paga").arg(id);
    for (const Pix& p : c.pix)
        lines << (p.approved ? QStringLiteral("um PIX pago de %1 (pagamento %2) que ainda não "
                                              "está em nenhuma venda")
                             : QStringLiteral("um PIX de %1 mostrado ao cliente (pagamento %2), "
                                              "que pode ter sido pago"))
                     .arg(p.amount.format(), p.paymentId);
    for (const DebtPayment& payment : c.debtPayments) {
        if (payment.found == DebtPayment::Found::Shown) continue;  // its seller saw it
        const QString customer =
            payment.customerName.isEmpty() ? QStringLiteral("um cliente") : payment.customerName;
        lines << (payment.found == DebtPayment::Found::Nothing && !payment.givenUp
                      ? QStringLiteral("um pagamento de %1 de %2, sem confirmação do servidor")
                      : QStringLiteral("um pagamento de %1 de %2"))
                     .arg(payment.amount.format(), customer);
    }
    for (const SaleCancel& cancel : c.cancels) {
        const bool pix = cancel.pixToRefund.isPositive();
        if (cancel.answered)
            lines << QStringLiteral("o cancelamento da venda #%1, feito sem que o vendedor visse")
                             .arg(cancel.saleId) +
                         (pix ? QStringLiteral(": devolva ao cliente o PIX de %1 pago nela")
                                    .arg(cancel.pixToRefund.format())
                              : QString());
        else
            lines << QStringLiteral("o cancelamento da venda #%1, sem confirmação do servidor")
                             .arg(cancel.saleId) +
                         (pix ? QStringLiteral(" (se ela estiver cancelada, devolva ao cliente o "
                                               "PIX de %1 pago nela)")
                                    .arg(cancel.pixToRefund.format())
                              : QString());
    }
    return lines;
}

// Written before the entries are taken: a till killed in between leaves the
// record and the gone file, and the next take-over records them again (told
// twice rather than never).
//
// A file found at this till's first look is most often its own from before
// a restart, and its seller hears of it in the start's findings; but it may
// be another window's, killed just before this one opened, and that window
// opened again while this one runs must learn where its entries went. So it
// is recorded too, and told only while this till runs (see below).
void TillJournal::recordTaking(const QString& file, const Contents& found) {
    if (m_recordTakes)
        for (const Pix& p : found.pix)
            if (!m_takenPix.contains(p.paymentId)) m_takenPix.append(p.paymentId);
    const QStringList lines = describe(found);
    if (lines.isEmpty()) return;
    const QDateTime now = (m_now ? m_now() : QDateTime::currentDateTime()).toUTC();
    QJsonObject root;
    root.insert(QStringLiteral("version"), kVersion);
    root.insert(QStringLiteral("from"), QFileInfo(file).fileName());
    root.insert(QStringLiteral("by"), m_tillId);
    if (!m_recordTakes) root.insert(QStringLiteral("first_look"), true);
    const QDateTime opened = lockMadeAt(tillFilePath());
    if (opened.isValid()) root.insert(QStringLiteral("by_opened_at"), opened.toString(Qt::ISODate));
    root.insert(QStringLiteral("at"), now.toString(Qt::ISODate));
    root.insert(QStringLiteral("entries"), QJsonArray::fromStringList(lines));
    QJsonArray drafts;
    for (qint64 id : found.drafts) drafts.append(double(id));
    if (!drafts.isEmpty()) root.insert(QStringLiteral("drafts"), drafts);
    // The taker may settle them and let them go before the window that sent
    // them is back: that window's next credit sale for the customer still
    // looks for them.
    QJsonArray credits;
    for (const UnconfirmedCredit& credit : found.credits)
        if (!credit.told) credits.append(creditJson(credit));
    if (!credits.isEmpty()) root.insert(QStringLiteral("credits"), credits);
    QList<DebtPayment> debts;
    for (const DebtPayment& payment : found.debtPayments)
        if (!payment.givenUp && payment.found != DebtPayment::Found::NotRecorded &&
            payment.found != DebtPayment::Found::Shown)
            debts.append(payment);
    writeDebtPayments(debts, root);
    QSaveFile out(stemOf(m_path) + kRecordPart + QUuid::createUuid().toString(QUuid::Id128) +
                  QStringLiteral(".json"));
    if (!out.open(QIODevice::WriteOnly)) return;
    out.setPermissions(kOwnerOnly);
    out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!out.commit())
        tell(QStringLiteral("Este caixa assumiu as pendências de um caixa que fechou sem "
                            "terminar, mas não conseguiu anotar isso na pasta do caixa: %1. "
                            "Avise quem usa os outros caixas deste computador.")
                 .arg(lines.join(QStringLiteral("; "))));
}

QList<TillJournal::TakenNotice> TillJournal::takenOverNotices(bool atStart) {
    QList<TakenNotice> notices;
    if (m_path.isEmpty()) return notices;
    adoptGoneTills();
    const QFileInfo base(m_path);
    const QDir folder = base.absoluteDir();
    const QString stem = QFileInfo(stemOf(m_path)).fileName();
    const QStringList names = folder.entryList({stem + kRecordPart + QStringLiteral("*.json")},
                                               QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (m_toldTaken.contains(path)) continue;
        const QFileInfo info(path);
        if (info.isSymLink() || info.size() > kMostRecordBytes) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QStringList lines;
        for (const QJsonValue& line : root.value(QStringLiteral("entries")).toArray())
            if (line.isString()) lines << line.toString();
        if (lines.isEmpty()) continue;
        const QString by = root.value(QStringLiteral("by")).toString();
        const bool ours = by == m_tillId;
        const bool firstLook = root.value(QStringLiteral("first_look")).toBool();
        // The taker's own seller heard of a first look's take in its start.
        if (ours && (atStart || firstLook)) {
            m_toldTaken.append(path);
            continue;
        }
        // Taken at a first look by a till no longer running: that till was
        // the one that went, opened again, and told its seller then (a window
        // that went meanwhile was told of it while the taker ran).
        const bool toldElsewhere = root.value(QStringLiteral("told")).toBool();
        if (!ours && firstLook && !toldElsewhere && !takerRunning(by)) {
            QFile::remove(path);
            continue;
        }
        const QString what = lines.join(QStringLiteral("; "));
        QString text;
        if (ours) {
            text = QStringLiteral(
                       "Este caixa assumiu as pendências de um caixa que fechou sem "
                       "terminar: %1. São compras de clientes atendidos naquele caixa: "
                       "não use esse PIX nem essas vendas em outra compra, e confira no "
                       "histórico de vendas antes de cobrar de novo.")
                       .arg(what);
        } else {
            const QDateTime opened = QDateTime::fromString(
                root.value(QStringLiteral("by_opened_at")).toString(), Qt::ISODate);
            text = QStringLiteral(
                       "Um caixa fechou sem terminar, e %1 assumiu as pendências dele: "
                       "%2. Elas são conferidas naquele caixa: não cobre nem registre de "
                       "novo essas compras aqui sem conferir lá ou no histórico de vendas.")
                       .arg(windowOpenedAt(opened), what);
        }
        TakenNotice notice{path, text, ours};
        if (!ours) {
            notice.window = windowOpenedAt(QDateTime::fromString(
                root.value(QStringLiteral("by_opened_at")).toString(), Qt::ISODate));
            for (const QJsonValue& id : root.value(QStringLiteral("drafts")).toArray())
                if (const std::optional<qint64> saleId = idFrom(id)) notice.drafts.append(*saleId);
            Contents held;
            for (const QJsonValue& credit : root.value(QStringLiteral("credits")).toArray())
                readCreditJson(credit, held);
            for (const QJsonValue& debt : root.value(QStringLiteral("debt_payments")).toArray())
                readDebtPayment(debt, held);
            notice.credits = held.credits;
            notice.debts = held.debtPayments;
            // Told before, in a run that ended: what it holds still holds here.
            if (toldElsewhere) holdFrom(notice);
        }
        notices.append(notice);
    }
    return notices;
}

void TillJournal::holdFrom(const TakenNotice& notice) {
    if (m_recordHolds.contains(notice.record)) return;
    QStringList keys;
    for (qint64 id : notice.drafts) {
        m_toldDrafts.append({notice.window, id});
        keys << draftKey(id);
    }
    for (const UnconfirmedCredit& credit : notice.credits) {
        m_toldCredits.append({notice.window, credit});
        keys << creditKey(credit);
    }
    for (const DebtPayment& payment : notice.debts) {
        m_toldDebts.append({notice.window, payment});
        keys << payment.reference;
    }
    m_recordHolds.insert(notice.record, keys);
}

// A record stays until every sale and payment it holds has been looked at
// here and the press that looked has ended (saleSettled): a till killed
// before then, charging only the difference of a purchase already paid
// say, is told again at its next start.
void TillJournal::dropSettledRecords() {
    for (auto it = m_recordHolds.begin(); it != m_recordHolds.end();) {
        const bool settled =
            std::all_of(it.value().cbegin(), it.value().cend(),
                        [&](const auto& k) { return m_lookedAtElsewhere.contains(k); });
        if (!settled) {
            ++it;
            continue;
        }
        QFile::remove(it.key());
        it = m_recordHolds.erase(it);
    }
}

void TillJournal::takenOverTold(const QList<TakenNotice>& told) {
    for (const TakenNotice& notice : told) {
        if (!m_toldTaken.contains(notice.record)) m_toldTaken.append(notice.record);
        // The taker's own seller saw it in this run; the record stays for
        // the window that comes back.
        if (notice.ours) continue;
        holdFrom(notice);
        if (m_recordHolds.value(notice.record).isEmpty()) {
            QFile::remove(notice.record);
            m_recordHolds.remove(notice.record);
            continue;
        }
        // Told: a start after this one still tells it (this till may be
        // killed before its seller settles it), even once its taker closed.
        QFile file(notice.record);
        if (!file.open(QIODevice::ReadOnly)) continue;
        QJsonObject root = QJsonDocument::fromJson(file.read(kMostRecordBytes)).object();
        file.close();
        if (root.value(QStringLiteral("told")).toBool()) continue;
        root.insert(QStringLiteral("told"), true);
        QSaveFile out(notice.record);
        if (!out.open(QIODevice::WriteOnly)) continue;
        out.setPermissions(kOwnerOnly);
        out.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        out.commit();
    }
}
