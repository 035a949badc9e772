#include "services/till_journal.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QUuid>
#include <system_error>

#include "services/preference_store.h"
#include "services/till_journal_p.h"
#include "utils/crash_point.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace till_journal_detail;

namespace {

// By file: a preference file moved elsewhere (another user, a test) is another till.
QHash<QString, std::shared_ptr<TillJournal>>& sharedJournals() {
    static QHash<QString, std::shared_ptr<TillJournal>> journals;
    return journals;
}

}  // namespace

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
    // The folder is never followed through a link, as for the preferences:
    // the payments would land wherever it points. The till then runs
    // unjournaled and says so.
    if (QFileInfo(folder).isSymLink()) {
        m_writeOk = false;
        if (!m_toldUnwritable)
            qWarning().noquote() << "❌ [TILL] A pasta do caixa é um link; não será usada:"
                                 << folder;
        tellUnwritable();
        return;
    }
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

void TillJournal::save() {
    // What was handed over in cash is told only with its draft.
    m_cash.removeIf([this](const CashTaken& c) { return !m_drafts.contains(c.saleId); });
    if (m_path.isEmpty()) return;
    if (!m_lock) lockThisTill();
    bool ok = false;
    if (m_lock) {
        const Contents contents{m_drafts,  m_unknownCreates, m_pix,  m_credits, m_knownCredit,
                                m_givenUp, m_debtPayments,   m_cash, m_holds,   m_cancels};
        if (pendingCount(contents) == 0 && m_knownCredit.isEmpty()) {
            const QString own = tillFilePath();
            ok = !present(own) || QFile::remove(own);
        } else {
            ok = writeOwnFile(journalBytes(contents));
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
    crash_point::reach("journal.written");
    // What gone tills left is now in this till's file.
    for (const std::shared_ptr<HeldFile>& h : std::as_const(m_held))
        if (h->remove) crash_point::reach("journal.takeover.before-remove");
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
