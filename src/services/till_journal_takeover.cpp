#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QLockFile>
#include <QPromise>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "services/reply_worker.h"
#include "services/till_journal.h"
#include "services/till_journal_p.h"
#include "utils/attempt_reference.h"
#include "utils/outcome.h"

using namespace till_journal_detail;

namespace {

using LockOutcome = Outcome<std::unique_ptr<QLockFile>>;

}  // namespace

// A running till, known without taking anything, so that most reads (other
// tills open, none gone) never need the company's take-over lock.
bool till_journal_detail::heldByRunningTill(const QString& path) {
    std::error_code error;
    if (std::filesystem::symlink_status(fsPath(path), error).type() !=
        std::filesystem::file_type::regular)
        return false;
    QLockFile probe(path);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) return false;
    return probe.error() == QLockFile::LockFailedError &&
           probe.getLockInfo(nullptr, nullptr, nullptr);
}

struct TillJournal::TakeOver {
    // Finished when it ends, however it ends.
    QPromise<void> done;
};

namespace {

// The company's take-over lock is held for the few milliseconds a take-over
// takes: a till that finds it held waits that long, and one held far longer
// was left by a till that died holding it.
constexpr auto kTakeOverWait = std::chrono::milliseconds(200);
constexpr auto kTakeOverPoll = std::chrono::milliseconds(25);
constexpr auto kTakeOverStale = std::chrono::seconds(30);

std::filesystem::file_type kindOf(const QString& path) {
    std::error_code error;
    return std::filesystem::symlink_status(fsPath(path), error).type();
}

// A link in a lock's place is no lock a till holds (a running till's lock is
// the file it made itself and keeps open): the link goes, never what it
// points to, which is neither read nor written. Anything else but a file
// cannot be judged.
Outcome<void> clearLockPlace(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    switch (kindOf(path)) {
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::regular:
            return Outcome<void>::success();
        case std::filesystem::file_type::symlink: {
            std::error_code error;
            std::filesystem::remove(fsPath(path), error);
            if (!error) return Outcome<void>::success();
            return Outcome<void>::failure(
                QStringLiteral("a trava \"%1\" é um atalho que não pôde ser removido").arg(name));
        }
        default:
            return Outcome<void>::failure(
                QStringLiteral("no lugar da trava \"%1\" há uma pasta ou outro tipo de item")
                    .arg(name));
    }
}

// The lock of a gone till's file, taken; none when a running program holds
// it; a failure, with why, when that cannot be told. A lock that names its
// holder is Qt's to judge (stale only when that process is gone). One that
// names none (empty, garbled) is judged by the system's lock on it: a running
// holder keeps it locked, so removeStaleLockFile() only removes a dead one.
LockOutcome lockOfGoneTill(const QString& path) {
    if (const Outcome<void> place = clearLockPlace(path); !place.ok())
        return LockOutcome::failure(place.reason());
    const QString name = QFileInfo(path).fileName();
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) return LockOutcome::success(std::move(lock));
    if (lock->error() != QLockFile::LockFailedError)
        return LockOutcome::failure(
            QStringLiteral("a trava \"%1\" não pôde ser criada nem lida").arg(name));
    if (lock->getLockInfo(nullptr, nullptr, nullptr)) return LockOutcome::success(nullptr);
    if (lock->removeStaleLockFile() && lock->tryLock(0))
        return LockOutcome::success(std::move(lock));
    return LockOutcome::failure(
        QStringLiteral("a trava \"%1\" não diz qual programa a mantém, e ela não pôde ser "
                       "liberada: outro programa pode estar com ela")
            .arg(name));
}

// The company's take-over lock; none while another till takes over. It is
// never waited for here: a reader that waited would hold the till at every
// read for as long as another till takes over.
LockOutcome takeOverLock(const QString& path) {
    if (const Outcome<void> place = clearLockPlace(path); !place.ok())
        return LockOutcome::failure(place.reason());
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(kTakeOverStale);
    if (lock->tryLock(0)) return LockOutcome::success(std::move(lock));
    if (lock->error() == QLockFile::LockFailedError) return LockOutcome::success(nullptr);
    return LockOutcome::failure(
        QStringLiteral("a trava \"%1\" não pôde ser criada").arg(QFileInfo(path).fileName()));
}

// Read on a worker even by a reader that cannot wait for it.
bool tooLargeToReadHere(const QString& file) {
    const QFileInfo info(file);
    return !info.isSymLink() && info.isFile() && info.size() > kReadHereBytes &&
           info.size() <= TillJournal::kMaxFileBytes;
}

// The attempt's reference a credit sale carries at the end of its notes;
// empty for one sent by an older version.
QString referenceOf(const TillJournal::UnconfirmedCredit& credit) {
    return attempt_reference::of(credit.notes);
}

// One attempt, wherever its copies were kept: by its reference, or all it
// holds when it has none (sent by an older version).
QString creditKey(const TillJournal::UnconfirmedCredit& credit) {
    const QString reference = referenceOf(credit);
    if (!reference.isEmpty())
        return QStringLiteral("%1 r %2").arg(credit.customerId).arg(reference);
    // The file keeps whole seconds.
    return QStringLiteral("%1 n %2 %3 ")
               .arg(credit.customerId)
               .arg(credit.finalAmount.cents())
               .arg(credit.sentAt.toSecsSinceEpoch()) +
           credit.notes;
}

// Takes over on a worker, not awaited: the readers meanwhile take nothing.
void takeOverLater(TillJournal& journal) {
    [](TillJournal* j) -> QCoro::Task<> {
        try {
            co_await j->takeOverGoneTills();
        } catch (const std::exception& e) {
            qWarning().noquote() << "❌ [TILL] Falha ao assumir pendências de caixas fechados:"
                                 << e.what();
        }
    }(&journal);
}

}  // namespace

QString TillJournal::takeOverLockPath() const {
    if (m_path.isEmpty()) return {};
    return stemOf(m_path) + QStringLiteral(".takeover.lock");
}

// The files of other tills of the company, and the earlier versions' one,
// not already held by this till.
QStringList TillJournal::goneTillFiles() const {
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
    files.removeIf([&](const QString& file) {
        return std::any_of(m_held.cbegin(), m_held.cend(),
                           [&](const auto& h) { return h->path == file; });
    });
    return files;
}

QStringList TillJournal::filesToTake() const {
    QStringList files = goneTillFiles();
    files.removeIf([](const QString& file) { return heldByRunningTill(lockPathOf(file)); });
    return files;
}

void TillJournal::adoptGoneTills() {
    // A file found at this till's first look was left before it ran (a
    // restart after a kill); one found later, by a window that left while
    // this one ran: that one's taking is recorded for it.
    const bool lookedBefore = std::exchange(m_lookedAtFolder, true);
    // A till without its own lock cannot write what it would take over; a
    // take-over on a worker takes these too.
    if (m_path.isEmpty() || !m_lock || m_takingOver) return;
    if (filesToTake().isEmpty()) return;
    bool onWorker = false;
    {
        const LockOutcome company = takeOverLock(takeOverLockPath());
        if (!company.ok()) {
            tellUnjudged(takeOverLockPath(), company.error());
            return;
        }
        // Another till is taking them over: what is left is looked at next
        // time, and the seller is told at the next start or sale.
        if (!company.value()) return;
        m_toldTakeOverBusy = false;
        // Listed again under the lock: another till may have taken some meanwhile.
        for (const QString& file : goneTillFiles()) {
            if (tooLargeToReadHere(file)) {
                onWorker = true;
                continue;
            }
            const std::shared_ptr<HeldFile> held = lockGoneFile(file);
            if (!held) continue;
            FileRead read = readJournalFile(file);
            m_recordTakes = lookedBefore;
            take(held, read);
        }
    }
    if (onWorker) takeOverLater(*this);
}

QCoro::Task<void> TillJournal::takeOverGoneTills() {
    const bool lookedBefore = std::exchange(m_lookedAtFolder, true);
    if (m_path.isEmpty() || !m_lock) co_return;
    if (m_takingOver) {
        const QFuture<void> done = m_takingOver->done.future();
        co_await done;
        co_return;
    }
    if (filesToTake().isEmpty()) co_return;
    const std::weak_ptr<int> alive = m_alive;
    auto state = std::make_shared<TakeOver>();
    state->done.start();
    m_takingOver = state;
    // However this ends, the readers take over again and those waiting go on.
    const auto ended = qScopeGuard([this, alive, state] {
        state->done.finish();
        if (!alive.expired()) m_takingOver.reset();
    });

    LockOutcome company = takeOverLock(takeOverLockPath());
    if (company.ok() && !company.value()) {
        // Another till's take-over lasts a few milliseconds: waited for once,
        // without holding this thread.
        ++m_takeOverWaits;
        for (auto waited = std::chrono::milliseconds(0);
             waited < kTakeOverWait && company.ok() && !company.value(); waited += kTakeOverPoll) {
            co_await QCoro::sleepFor(kTakeOverPoll);
            if (alive.expired()) co_return;
            company = takeOverLock(takeOverLockPath());
        }
    }
    if (!company.ok()) {
        tellUnjudged(takeOverLockPath(), company.error());
        co_return;
    }
    if (!company.value()) {
        tellTakeOverBusy();
        co_return;
    }
    m_toldTakeOverBusy = false;
    const std::unique_ptr<QLockFile> companyLock = std::move(company.value());
    QList<std::shared_ptr<HeldFile>> held;
    QStringList files;
    for (const QString& file : goneTillFiles()) {
        if (std::shared_ptr<HeldFile> h = lockGoneFile(file)) {
            held.append(std::move(h));
            files.append(file);
        }
    }
    if (held.isEmpty()) co_return;
    // Reading and parsing a file near the size limit takes a visible moment;
    // the entries are merged here, where the journal lives.
    std::function<QList<FileRead>()> work = [files] {
        QList<FileRead> reads;
        for (const QString& file : files) reads.append(readJournalFile(file));
        return reads;
    };
    QList<FileRead> reads = co_await ReplyWorker::compute(std::move(work));
    // Gone meanwhile: the files stay, still whole, for the next till.
    if (alive.expired()) co_return;
    m_recordTakes = lookedBefore;
    for (qsizetype i = 0; i < held.size() && i < reads.size(); ++i) take(held.at(i), reads[i]);
}

void TillJournal::tellTakeOverBusy() {
    if (m_toldTakeOverBusy) return;
    m_toldTakeOverBusy = true;
    tell(QStringLiteral("Outro caixa está assumindo as pendências de um caixa fechado… Enquanto "
                        "isso, o que aquele caixa deixou (um PIX pago, uma venda em aberto) não "
                        "aparece aqui. %1")
             .arg(checkAdvice()));
}

// The lock of a gone till's file, held; none when it is not to be taken
// (its till runs, it cannot be judged, another till took it meanwhile).
std::shared_ptr<TillJournal::HeldFile> TillJournal::lockGoneFile(const QString& file) {
    LockOutcome lock = lockOfGoneTill(lockPathOf(file));
    if (!lock.ok()) {
        tellUnjudged(file, lock.error());
        return nullptr;
    }
    // Held: its till still runs. What it keeps is its own to settle.
    if (!lock.value()) return nullptr;
    auto held = std::make_shared<HeldFile>();
    held->path = file;
    held->lock = std::move(lock.value());
    // Another till may have taken it over between the listing and the lock.
    if (!present(file)) return nullptr;
    return held;
}

void TillJournal::take(const std::shared_ptr<HeldFile>& held, FileRead& read) {
    const Contents& found = read.contents;
    // Which window took which entries: the window that comes back reads it.
    recordTaking(held->path, found);
    absorb(found);
    if (read.why == Unread::None && read.unreadEntries == 0 && read.notTaken == 0) {
        held->remove = true;
        m_held.append(held);
        save();
        return;
    }
    // Kept whole under another name; what could be read goes on here.
    const QString aside = setAside(held->path);
    if (aside.isEmpty()) m_held.append(held);
    if (pendingCount(found) > 0 || !found.knownCredit.isEmpty()) save();
    tell(noticeFor(held->path, aside, read));
}

// A till that died between writing its own file and removing the one it
// took over leaves the same entries in both, each copy as far as its till
// took it: each entry is kept once, the copy that went further, whichever
// file is read first. Each is looked up by a hashed key: a gone till's file
// may hold up to kMostEntriesTaken of each kind.
void TillJournal::absorb(const Contents& found) {
    QSet<qint64> drafts(m_drafts.cbegin(), m_drafts.cend());
    for (qint64 id : found.drafts)
        if (!drafts.contains(id)) {
            drafts.insert(id);
            m_drafts.append(id);
        }
    // A cancel answered in one copy went further than one still on its way.
    for (const SaleCancel& cancel : found.cancels) {
        const auto same =
            std::find_if(m_cancels.begin(), m_cancels.end(),
                         [&](const SaleCancel& c) { return c.saleId == cancel.saleId; });
        if (same == m_cancels.end())
            m_cancels.append(cancel);
        else
            same->answered = same->answered || cancel.answered;
    }
    for (const CashTaken& cash : found.cash)
        if (std::none_of(m_cash.cbegin(), m_cash.cend(),
                         [&](const CashTaken& c) { return c.saleId == cash.saleId; }))
            m_cash.append(cash);

    QHash<QString, qsizetype> createAt;
    for (qsizetype i = 0; i < m_unknownCreates.size(); ++i)
        if (!m_unknownCreates.at(i).reference.isEmpty())
            createAt.insert(m_unknownCreates.at(i).reference, i);
    for (const UnknownCreate& create : found.unknownCreates) {
        qsizetype at = -1;
        if (!create.reference.isEmpty()) {
            at = createAt.value(create.reference, -1);
        } else {
            // Only older versions wrote none: few, and known by all they hold.
            const auto same = std::find(m_unknownCreates.cbegin(), m_unknownCreates.cend(), create);
            if (same != m_unknownCreates.cend()) at = same - m_unknownCreates.cbegin();
        }
        if (at >= 0) {
            UnknownCreate& mine = m_unknownCreates[at];
            mine.laterReads = std::max(mine.laterReads, create.laterReads);
            // An answered copy went further.
            if (mine.createdId == 0) mine.createdId = create.createdId;
            continue;
        }
        if (!create.reference.isEmpty()) createAt.insert(create.reference, m_unknownCreates.size());
        m_unknownCreates.append(create);
    }

    QHash<QString, qsizetype> pixAt;
    for (qsizetype i = 0; i < m_pix.size(); ++i) pixAt.insert(m_pix.at(i).paymentId, i);
    for (const Pix& p : found.pix) {
        const qsizetype at = pixAt.value(p.paymentId, -1);
        if (at < 0) {
            pixAt.insert(p.paymentId, m_pix.size());
            m_pix.append(p);
        } else if (p.approved && !m_pix.at(at).approved) {
            m_pix[at] = p;
        }
    }

    // Given up in one copy and still looked for in the other: given up. An
    // answered copy went further than both (a given-up one that turned up
    // is kept answered): its sale is known and never saved again.
    QSet<QString> answered;
    for (const UnconfirmedCredit& c : std::as_const(m_credits))
        if (c.savedId > 0) answered.insert(creditKey(c));
    for (const UnconfirmedCredit& c : found.credits)
        if (c.savedId > 0) answered.insert(creditKey(c));
    m_givenUp.removeIf(
        [&](const GivenUpCredit& g) { return answered.contains(creditKey(g.sent)); });
    QHash<QString, qsizetype> givenAt;
    for (qsizetype i = 0; i < m_givenUp.size(); ++i)
        givenAt.insert(creditKey(m_givenUp.at(i).sent), i);
    for (const GivenUpCredit& given : found.givenUp) {
        const QString key = creditKey(given.sent);
        if (answered.contains(key)) continue;
        const qsizetype at = givenAt.value(key, -1);
        if (at < 0) {
            givenAt.insert(key, m_givenUp.size());
            m_givenUp.append(given);
            continue;
        }
        GivenUpCredit& mine = m_givenUp[at];
        mine.resent = mine.resent || given.resent;
        mine.laterReads = std::max(mine.laterReads, given.laterReads);
        mine.twin = mine.twin || given.twin;
    }
    // A copy left open stands beside its answered attempt, which stays.
    for (const GivenUpCredit& given : std::as_const(m_givenUp))
        if (given.twin) givenAt.remove(creditKey(given.sent));
    m_credits.removeIf([&](const UnconfirmedCredit& c) { return givenAt.contains(creditKey(c)); });
    QHash<QString, qsizetype> creditAt;
    for (qsizetype i = 0; i < m_credits.size(); ++i) creditAt.insert(creditKey(m_credits.at(i)), i);
    for (const UnconfirmedCredit& credit : found.credits) {
        const QString key = creditKey(credit);
        if (givenAt.contains(key)) continue;
        if (const qsizetype at = creditAt.value(key, -1); at >= 0) {
            // The copy that went further wins: answered, then told.
            UnconfirmedCredit& mine = m_credits[at];
            if (mine.savedId == 0) mine.savedId = credit.savedId;
            mine.told = mine.told || credit.told;
            continue;
        }
        creditAt.insert(key, m_credits.size());
        m_credits.append(credit);
    }

    adoptDebtPayments(found.debtPayments);
    for (const CustomerHold& hold : found.holds)
        if (!m_holds.contains(hold)) m_holds.append(hold);
    QSet<qint64> known(m_knownCredit.cbegin(), m_knownCredit.cend());
    for (qint64 id : found.knownCredit)
        if (!known.contains(id)) {
            known.insert(id);
            m_knownCredit.append(id);
        }
    keepNewestKnown(m_knownCredit);
}

void TillJournal::tellUnjudged(const QString& file, const QString& why) {
    if (m_toldUnjudged.contains(file)) return;
    m_toldUnjudged.append(file);
    qWarning().noquote() << "❌ [TILL] Não foi possível conferir" << file << ':' << why;
    if (file == takeOverLockPath()) {
        tell(QStringLiteral("As pendências de caixas já fechados não puderam ser conferidas (%1). "
                            "Feche e abra o programa de novo; se o aviso voltar, peça ajuda ao "
                            "suporte. %2")
                 .arg(why, checkAdvice()));
        return;
    }
    tell(QStringLiteral("As pendências de caixa gravadas em \"%1\" não foram conferidas por este "
                        "caixa: não foi possível saber se o caixa que as gravou ainda está aberto "
                        "(%2). Se nenhum outro caixa estiver aberto, feche e abra o programa de "
                        "novo; se o aviso voltar, peça ajuda ao suporte. %3")
             .arg(QFileInfo(file).fileName(), why, checkAdvice()));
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
