#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <system_error>

#include "services/till_journal.h"
#include "services/till_journal_p.h"

using namespace till_journal_detail;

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
