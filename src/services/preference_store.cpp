#include "services/preference_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

#include "platform/local_file.h"
#include "services/api_service.h"
#include "services/credential_store.h"
#include "services/preference_file.h"
#include "utils/app_exception.h"

namespace {

// Each kind has its own section of the file, so a value read back keeps the
// kind it was written with ("true" in [text] stays text).
QString groupOf(PreferenceKind kind) {
    switch (kind) {
        case PreferenceKind::Text:
            return QStringLiteral("text");
        case PreferenceKind::Integer:
            return QStringLiteral("int");
        case PreferenceKind::Boolean:
            return QStringLiteral("bool");
    }
    return {};
}

QString kindName(PreferenceKind kind) {
    switch (kind) {
        case PreferenceKind::Text:
            return QStringLiteral("um texto");
        case PreferenceKind::Integer:
            return QStringLiteral("um número inteiro");
        case PreferenceKind::Boolean:
            return QStringLiteral("um valor verdadeiro ou falso");
    }
    return {};
}

constexpr PreferenceKind allKinds[] = {PreferenceKind::Text, PreferenceKind::Integer,
                                       PreferenceKind::Boolean};

QString slotOf(PreferenceKind kind, const QString& key) {
    return groupOf(kind) + u'/' + key;
}

std::unique_ptr<PreferenceStore>& sharedStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

std::shared_ptr<CredentialStore>& defaultCredentials() {
    static std::shared_ptr<CredentialStore> credentials;
    return credentials;
}

// Stands in when no credential store was given: the token is never written
// anywhere, as on a machine whose store does not answer.
class NoCredentialStore : public CredentialStore {
public:
    QCoro::Task<CredentialResult> read(QString) override { co_return unavailable(); }
    QCoro::Task<CredentialResult> write(QString, QString) override { co_return unavailable(); }
    QCoro::Task<CredentialResult> remove(QString) override { co_return unavailable(); }

private:
    static CredentialResult unavailable() {
        return CredentialResult::unavailable(QStringLiteral("nenhum cofre configurado"));
    }
};

const QString authTokenKey = QString::fromLatin1(PreferenceKeys::authToken);

// What the user is told about the file, each text once per listener.
struct Notices {
    std::function<void(const QString&)> listener;
    QStringList pending;
    QStringList delivered;
};

Notices& notices() {
    static Notices n;
    return n;
}

void tellUser(const QString& text) {
    Notices& n = notices();
    if (n.delivered.contains(text) || n.pending.contains(text)) return;
    if (n.listener) {
        n.delivered.append(text);
        n.listener(text);
    } else {
        n.pending.append(text);
    }
}

}  // namespace

PreferenceStore::PreferenceStore(QString filePath, std::shared_ptr<CredentialStore> credentials)
    : m_filePath(std::move(filePath)),
      m_file(std::make_unique<PreferenceFile>()),
      m_credentials(std::move(credentials)) {
    // A FIFO in the file's place would block the start for good, so the file
    // (and its folder) is judged first, and it is read through one
    // non-blocking open judged again once open. One that cannot be used
    // leaves the store in memory for this run, on its defaults, and is
    // neither read nor written.
    QString refusal = usabilityProblem(m_filePath);
    if (refusal.isEmpty()) refusal = m_file->load(m_filePath);
    if (refusal.isEmpty()) return;
    m_refused = true;
    m_unsaved = true;
    qWarning().noquote()
        << QStringLiteral(
               "⚠️ [PREFERENCES] %1: preferências não lidas nem gravadas; valem "
               "só até o programa fechar")
               .arg(refusal);
    tellUser(refusedText(refusal));
}

PreferenceStore::~PreferenceStore() = default;

PreferenceStore& PreferenceStore::instance() {
    auto& store = sharedStore();
    if (!store) {
        std::shared_ptr<CredentialStore> credentials = defaultCredentials();
        if (!credentials) credentials = std::make_shared<NoCredentialStore>();
        store = std::make_unique<PreferenceStore>(defaultFilePath(), std::move(credentials));
    }
    return *store;
}

void PreferenceStore::setDefaultCredentialStore(std::shared_ptr<CredentialStore> credentials) {
    defaultCredentials() = std::move(credentials);
}

void PreferenceStore::setInstance(std::unique_ptr<PreferenceStore> store) {
    sharedStore() = std::move(store);
}

QString PreferenceStore::defaultFilePath() {
#ifdef Q_OS_WIN
    // %APPDATA%\Quorvel\preferences.ini.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                     QStringLiteral("preferences"))
        .fileName();
#else
    // ~/.config/Quorvel/preferences.ini, where the settings reader would put
    // it; worked out without one, which would open (and wait on) the file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvel/preferences.ini");
#endif
}

QString PreferenceStore::filePath() const {
    return m_filePath;
}

QString PreferenceStore::usabilityProblem(const QString& path) {
    // The folder is never followed through a link: the file, and the
    // owner-only mode the folder is given, would land wherever it points.
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isSymLink())
        return QStringLiteral("a pasta %1 é um link para outra pasta")
            .arg(QDir::toNativeSeparators(folder));
    removeLinkAt(path);
    const LocalFile::Check check = LocalFile::inspect(path, PreferenceFile::kMaxFileBytes);
    if (check.problem == LocalFile::Problem::NotRegular ||
        check.problem == LocalFile::Problem::TooLarge)
        return LocalFile::describe(path, check);
    return {};
}

bool PreferenceStore::contains(const QString& key) const {
    return kindOf(key).has_value();
}

std::optional<PreferenceKind> PreferenceStore::kindOf(const QString& key) const {
    for (PreferenceKind kind : allKinds)
        if (m_file->contains(slotOf(kind, key))) return kind;
    return std::nullopt;
}

QStringList PreferenceStore::keys() const {
    QStringList result;
    for (PreferenceKind kind : allKinds) result += m_file->childKeys(groupOf(kind));
    result.removeDuplicates();
    return result;
}

namespace {

[[noreturn]] void throwWrongKind(const QString& key, PreferenceKind wanted) {
    throw AppException(
        QStringLiteral("O valor guardado em \"%1\" não é %2").arg(key, kindName(wanted)));
}

}  // namespace

std::optional<QString> PreferenceStore::getString(const QString& key) const {
    const QString slot = slotOf(PreferenceKind::Text, key);
    if (!m_file->contains(slot)) {
        if (contains(key)) throwWrongKind(key, PreferenceKind::Text);
        return std::nullopt;
    }
    return m_file->value(slot).toString();
}

std::optional<qint64> PreferenceStore::getInt(const QString& key) const {
    const QString slot = slotOf(PreferenceKind::Integer, key);
    if (!m_file->contains(slot)) {
        if (contains(key)) throwWrongKind(key, PreferenceKind::Integer);
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = m_file->value(slot).toString().toLongLong(&ok);
    if (!ok) throwWrongKind(key, PreferenceKind::Integer);
    return value;
}

std::optional<bool> PreferenceStore::getBool(const QString& key) const {
    const QString slot = slotOf(PreferenceKind::Boolean, key);
    if (!m_file->contains(slot)) {
        if (contains(key)) throwWrongKind(key, PreferenceKind::Boolean);
        return std::nullopt;
    }
    const QString text = m_file->value(slot).toString();
    if (text == u"true") return true;
    if (text == u"false") return false;
    throwWrongKind(key, PreferenceKind::Boolean);
}

void PreferenceStore::setString(const QString& key, const QString& value) {
    if (key == authTokenKey)
        throw AppException(QStringLiteral("O token de login não é gravado em texto puro"));
    write(key, PreferenceKind::Text, value);
}

void PreferenceStore::setInt(const QString& key, qint64 value) {
    write(key, PreferenceKind::Integer, QString::number(value));
}

void PreferenceStore::setBool(const QString& key, bool value) {
    write(key, PreferenceKind::Boolean, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void PreferenceStore::write(const QString& key, PreferenceKind kind, const QString& text) {
    for (PreferenceKind other : allKinds)
        if (other != kind) m_file->remove(slotOf(other, key));
    m_file->setValue(slotOf(kind, key), text);
    flush();
}

void PreferenceStore::remove(const QString& key) {
    if (!contains(key)) return;
    for (PreferenceKind kind : allKinds) m_file->remove(slotOf(kind, key));
    flush();
}

namespace {

// Only the owner's bits are kept: never widened, so a folder or file made
// read-only stays so.
void keepToOwner(const QString& path) {
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser;
    const QFileDevice::Permissions now = QFile::permissions(path);
    if (now & ~owner) QFile::setPermissions(path, now & owner);
}

}  // namespace

PreferenceStore::Batch::Batch(PreferenceStore& store) : m_store(store) {
    ++m_store.m_batchDepth;
}

PreferenceStore::Batch::~Batch() {
    if (--m_store.m_batchDepth > 0 || !m_store.m_flushPending) return;
    m_store.m_flushPending = false;
    m_store.flush();
}

void PreferenceStore::flush() {
    if (m_batchDepth > 0) {
        m_flushPending = true;
        return;
    }
    // Refused at the start: nothing goes to the disk in this run.
    if (m_refused) return;
    const QFileInfo file(m_filePath);
    const QString folder = file.absolutePath();
    // A link or a FIFO put in the folder's or the file's place since the
    // start refuses the write: the reader would follow it, or wait on it.
    if (QFileInfo(folder).isSymLink()) {
        reportUnsaved();
        return;
    }
    // The file names the signed-in user and company: other local users may
    // not read it. The folder is closed first, so the moment the new file
    // exists with the usual 0644 it is already out of their reach. That is
    // the program's own folder, a real one here (never a link's target).
    if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
    if (QFileInfo(folder).isDir()) keepToOwner(folder);
    // A link put in the file's place since it was read is removed before the
    // write (by the check), which would otherwise follow it. One that cannot
    // be removed refuses the write.
    if (!usabilityProblem(m_filePath).isEmpty() || QFileInfo(file.absoluteFilePath()).isSymLink()) {
        reportUnsaved();
        return;
    }
    const bool saved = m_file->save(m_filePath);
    const QFileInfo written(file.absoluteFilePath());
    if (written.exists() && !written.isSymLink()) keepToOwner(file.absoluteFilePath());
    // Failing the write would fail a sign-in the backend accepted; the
    // values stay in memory for this run instead.
    if (!saved) reportUnsaved();
}

QString PreferenceStore::unsavedText() {
    return QStringLiteral(
        "Não foi possível salvar as preferências neste computador. Você continua conectado até "
        "fechar o programa, mas precisará entrar novamente na próxima vez.");
}

QString PreferenceStore::refusedText(const QString& why) {
    return QStringLiteral(
               "As preferências deste computador não foram lidas: %1. O programa começou com as "
               "preferências padrão, que valem só até ele fechar.")
        .arg(why);
}

QString PreferenceStore::linkReplacedText() {
    return QStringLiteral(
        "O arquivo de preferências deste computador apontava para outro arquivo e foi "
        "substituído por um novo; o outro arquivo não foi alterado. As preferências voltaram ao "
        "padrão.");
}

void PreferenceStore::setUnsavedListener(std::function<void(const QString&)> listener) {
    Notices& n = notices();
    n.listener = std::move(listener);
    n.delivered.clear();
    if (!n.listener) return;
    const QStringList waiting = std::exchange(n.pending, {});
    for (const QString& text : waiting) tellUser(text);
}

void PreferenceStore::reportUnsaved() {
    if (m_unsaved) return;
    m_unsaved = true;
    qWarning().noquote()
        << QStringLiteral(
               "⚠️ [PREFERENCES] Não foi possível gravar as preferências em %1: "
               "valem só até o programa fechar")
               .arg(QDir::toNativeSeparators(filePath()));
    tellUser(unsavedText());
}

void PreferenceStore::removeLinkAt(const QString& path) {
    // A link in the file's place would have every write, and the owner-only
    // permissions, land on whatever it points to (another program's file, a
    // file planted for another user to read): the link goes, never its
    // target, and a plain file takes its place.
    if (!QFileInfo(path).isSymLink()) return;
    if (QFile::remove(path)) {
        qWarning().noquote() << QStringLiteral(
                                    "⚠️ [PREFERENCES] %1 era um link para outro arquivo: "
                                    "substituído por um arquivo novo")
                                    .arg(QDir::toNativeSeparators(path));
        tellUser(linkReplacedText());
    }
}

QCoro::Task<> PreferenceStore::clear() {
    co_await removeAuthToken();
    m_file->clear();
    flush();
}

void PreferenceStore::reload() {
    m_knownToken.reset();
    if (m_refused || !usabilityProblem(m_filePath).isEmpty()) return;
    m_file->load(m_filePath);
}

QCoro::Task<std::optional<QString>> PreferenceStore::readAuthToken() {
    if (std::optional<QString> plain = getString(authTokenKey)) {
        qDebug().noquote() << "🔐 [PREFERENCES] Token de login guardado sem proteção: movendo para "
                              "o cofre de credenciais";
        co_await saveAuthToken(*plain);
        co_return plain;
    }
    // The session keeps its token in the backend client, the one place it is
    // held in memory; nothing was stored for the next start.
    if (m_tokenForThisRunOnly) co_return ApiService::authToken();
    // A copy: QCoro moves out of a co_returned lvalue, which would empty the
    // member for the next read.
    if (m_knownToken) co_return std::optional<QString>(*m_knownToken);
    const CredentialResult result = co_await m_credentials->read(authTokenKey);
    if (result.isDone()) {
        m_knownToken = std::optional<QString>(result.secret);
        co_return result.secret;
    }
    if (result.isUnavailable()) {
        warnCredentialStoreUnavailable(result.error);
    } else {
        m_knownToken = std::optional<QString>();
    }
    co_return std::nullopt;
}

QCoro::Task<> PreferenceStore::saveAuthToken(QString token) {
    if (m_unsaved) {
        // The rest of the session is not on disk either: a token stored
        // alone would outlive a session the next start cannot restore.
        m_tokenForThisRunOnly = true;
        removePlainAuthToken();
        co_return;
    }
    const CredentialResult result = co_await m_credentials->write(authTokenKey, token);
    if (result.isDone()) {
        m_tokenForThisRunOnly = false;
        m_knownToken = std::optional<QString>(token);
    } else {
        // Never written in the clear instead: the session lasts until the
        // program ends and the next start asks for the login again.
        m_tokenForThisRunOnly = true;
        warnCredentialStoreUnavailable(result.error);
    }
    removePlainAuthToken();
}

QCoro::Task<> PreferenceStore::removeAuthToken() {
    m_tokenForThisRunOnly = false;
    removePlainAuthToken();
    const CredentialResult result = co_await m_credentials->remove(authTokenKey);
    if (result.isUnavailable()) {
        m_knownToken.reset();
        warnCredentialStoreUnavailable(result.error);
    } else {
        m_knownToken = std::optional<QString>();
    }
}

void PreferenceStore::removePlainAuthToken() {
    if (contains(authTokenKey)) remove(authTokenKey);
}

void PreferenceStore::warnCredentialStoreUnavailable(const QString& error) {
    if (m_warnedUnavailable) return;
    m_warnedUnavailable = true;
    qWarning().noquote()
        << QStringLiteral(
               "⚠️ [PREFERENCES] Cofre de credenciais do sistema indisponível "
               "(%1): a sessão vale só até o programa fechar")
               .arg(error.isEmpty() ? QStringLiteral("sem resposta") : error);
}
