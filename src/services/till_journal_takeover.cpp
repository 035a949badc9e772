#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "services/till_journal.h"
#include "services/till_journal_p.h"
#include "utils/attempt_reference.h"
#include "utils/outcome.h"

using namespace till_journal_detail;

namespace {

using LockOutcome = Outcome<std::unique_ptr<QLockFile>>;

// The company's take-over lock is held for the few milliseconds a take-over
// takes: a till that finds it held waits that long, and one held far longer
// was left by a till that died holding it.
constexpr auto kTakeOverWait = std::chrono::milliseconds(200);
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

// True when a running program holds the lock at `path` and says so in it: a
// running till, known without taking anything, so that most reads (other
// tills open, none gone) never need the company's take-over lock.
bool heldByRunningTill(const QString& path) {
    if (kindOf(path) != std::filesystem::file_type::regular) return false;
    QLockFile probe(path);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) return false;
    return probe.error() == QLockFile::LockFailedError &&
           probe.getLockInfo(nullptr, nullptr, nullptr);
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

// The company's take-over lock; none while another till takes over.
LockOutcome takeOverLock(const QString& path) {
    if (const Outcome<void> place = clearLockPlace(path); !place.ok())
        return LockOutcome::failure(place.reason());
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(kTakeOverStale);
    if (lock->tryLock(kTakeOverWait)) return LockOutcome::success(std::move(lock));
    if (lock->error() == QLockFile::LockFailedError) return LockOutcome::success(nullptr);
    return LockOutcome::failure(
        QStringLiteral("a trava \"%1\" não pôde ser criada").arg(QFileInfo(path).fileName()));
}

// The attempt's reference a credit sale carries at the end of its notes;
// empty for one sent by an older version.
QString referenceOf(const TillJournal::UnconfirmedCredit& credit) {
    return attempt_reference::of(credit.notes);
}

// One attempt, wherever its copies were kept: by its reference, or all it
// holds when it has none.
bool sameCredit(const TillJournal::UnconfirmedCredit& a, const TillJournal::UnconfirmedCredit& b) {
    const QString reference = referenceOf(a);
    if (reference.isEmpty()) return a.sameAttempt(b);
    return a.customerId == b.customerId && reference == referenceOf(b);
}
bool sameCreate(const TillJournal::UnknownCreate& a, const TillJournal::UnknownCreate& b) {
    return a.reference.isEmpty() ? a == b : a.reference == b.reference;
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

void TillJournal::adoptGoneTills() {
    // A till without its own lock cannot write what it would take over.
    if (m_path.isEmpty() || !m_lock) return;
    QStringList files = goneTillFiles();
    files.removeIf([](const QString& file) { return heldByRunningTill(lockPathOf(file)); });
    if (files.isEmpty()) return;

    const LockOutcome company = takeOverLock(takeOverLockPath());
    if (!company.ok()) {
        tellUnjudged(takeOverLockPath(), company.error());
        return;
    }
    // Another till is taking them over: what is left is looked at next time.
    if (!company.value()) return;
    // Listed again under the lock: another till may have taken some meanwhile.
    for (const QString& file : goneTillFiles()) adopt(file);
}

void TillJournal::adopt(const QString& file) {
    auto held = std::make_shared<HeldFile>();
    held->path = file;
    LockOutcome lock = lockOfGoneTill(lockPathOf(file));
    if (!lock.ok()) {
        tellUnjudged(file, lock.error());
        return;
    }
    // Held: its till still runs. What it keeps is its own to settle.
    if (!lock.value()) return;
    held->lock = std::move(lock.value());
    // Another till may have taken it over between the listing and the lock.
    if (!present(file)) return;

    FileRead read = readJournalFile(file);
    const Contents& found = read.contents;
    absorb(found);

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

// A till that died between writing its own file and removing the one it
// took over leaves the same entries in both, each copy as far as its till
// took it: each entry is kept once, the copy that went further.
void TillJournal::absorb(const Contents& found) {
    for (qint64 id : found.drafts)
        if (!m_drafts.contains(id)) m_drafts.append(id);
    for (const UnknownCreate& create : found.unknownCreates)
        if (std::none_of(m_unknownCreates.cbegin(), m_unknownCreates.cend(),
                         [&](const UnknownCreate& c) { return sameCreate(c, create); }))
            m_unknownCreates.append(create);
    for (const Pix& p : found.pix) {
        const auto same = std::find_if(m_pix.begin(), m_pix.end(), [&](const Pix& mine) {
            return mine.paymentId == p.paymentId;
        });
        if (same == m_pix.end())
            m_pix.append(p);
        else if (p.approved && !same->approved)
            *same = p;
    }
    // Given up in one copy and still looked for in the other: given up.
    for (const GivenUpCredit& given : found.givenUp) {
        const auto same = std::find_if(m_givenUp.begin(), m_givenUp.end(), [&](const auto& g) {
            return sameCredit(g.sent, given.sent);
        });
        if (same == m_givenUp.end())
            m_givenUp.append(given);
        else
            same->resent = same->resent || given.resent;
        m_credits.removeIf([&](const UnconfirmedCredit& c) { return sameCredit(c, given.sent); });
    }
    for (const UnconfirmedCredit& credit : found.credits) {
        const bool kept =
            std::any_of(m_credits.cbegin(), m_credits.cend(),
                        [&](const UnconfirmedCredit& c) { return sameCredit(c, credit); }) ||
            std::any_of(m_givenUp.cbegin(), m_givenUp.cend(),
                        [&](const GivenUpCredit& g) { return sameCredit(g.sent, credit); });
        if (!kept) m_credits.append(credit);
    }
    adoptDebtPayments(found.debtPayments);
    for (qint64 id : found.knownCredit)
        if (!m_knownCredit.contains(id)) m_knownCredit.append(id);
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
