/*
 * Checks the backend for a newer installer, downloads it into a private folder, vets it and
 * launches it. checkForUpdates, downloadUpdate and installUpdate each wrap an underscore worker in
 * attempt, which turns a thrown failure into a logged nullopt or false. downloadUpdate also hands
 * the caller its first failure message. The download follows redirects itself, one Transfer per
 * hop; a Transfer owns one reply and wakes the read loop through ReplyNews. A shared
 * DownloadControl lets cancelDownload, a deadline timer and a pace timer abort the reply. Bytes go
 * straight to disk, and the file is deleted unless the size, header and signature checks all pass.
 */
#include "services/update_service.h"

#include <qcoro/qcorotimer.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <cmath>
#include <limits>

#include "platform/installer_launcher.h"
#include "platform/installer_signature.h"
#include "platform/local_file.h"
#include "platform/package_info.h"
#include "services/app_config.h"
#include "services/http_client.h"
#include "utils/app_exception.h"
#include "utils/completer.h"
#include "utils/failure_detail.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kFilePrefix = QStringLiteral("Quorvel-Setup-");
const QString kFileSuffix = QStringLiteral(".exe");
const QString kFolderName = QStringLiteral("Quorvel-Updates");

// Megabytes with a decimal point whatever the locale: bytes / 1024 / 1024.
QString megabytes(qint64 bytes, int decimals) {
    // QString::number ignores the locale. Example: 5242880 bytes with 2 decimals gives "5.00".
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', decimals);
}

qint64 kilobytes(qint64 bytes) {
    // Rounds to the nearest kilobyte. Example: 1536 bytes gives 2.
    return qRound64(double(bytes) / 1024.0);
}

// The address for the console: no query (signed download links carry their
// credentials there), no fragment, no user.
QString loggable(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Wakes the download loop on any news from the reply. Several pieces of news
// before the loop runs again wake it once; it then reads the reply's state.
class ReplyNews {
public:
    // Only a waiter already inside next() is woken. News that comes between wakes needs no record,
    // because each waiter reads the reply's state before it waits again.
    void arrived() {
        if (m_waiting) m_waiting->complete(true);
    }
    // Each call makes a fresh waiter in place of the last one. The local shared_ptr keeps this
    // waiter alive across the suspension even if m_waiting is replaced meanwhile.
    QCoro::Task<bool> next() {
        m_waiting = std::make_shared<Completer<bool>>();
        const std::shared_ptr<Completer<bool>> waiting = m_waiting;
        co_return co_await waiting->future();
    }

private:
    std::shared_ptr<Completer<bool>> m_waiting;
};

}  // namespace

// What stops a download from outside its loop: the user, the deadline, a
// pace too slow. Each sets its flag and aborts the reply under way.
struct DownloadControl {
    // A QPointer goes null once the reply is deleted, so a late stop() does not touch a freed
    // reply.
    QPointer<QNetworkReply> reply;
    bool cancelled = false;
    bool pastDeadline = false;
    bool tooSlow = false;
    // received counts the body bytes written so far. receivedAtLastPace is its value at the
    // previous pace tick.
    qint64 received = 0;
    qint64 receivedAtLastPace = 0;

    // Takes a member pointer to one of the three flags, e.g. stop(&DownloadControl::cancelled).
    // The flag is set even when no reply is running, and the loop sees it at its next check. The
    // reply is aborted only while it is still running.
    void stop(bool DownloadControl::*why) {
        this->*why = true;
        if (reply && reply->isRunning()) reply->abort();
    }
    bool stopped() const { return cancelled || pastDeadline || tooSlow; }
};

namespace {

// One GET of the download. The silence timer aborts it when nothing arrives
// for a while; the loop that reads it sleeps on its news.
class Transfer {
public:
    // The request goes out at once through manager.get. The silence window starts here and
    // restarts on headers or data, but not on finished.
    Transfer(QNetworkAccessManager& manager, const QNetworkRequest& request,
             std::chrono::milliseconds stall)
        : m_reply(manager.get(request)) {
        // Bounded, the network layer stops reading from the connection
        // until the program has taken what it holds; unbounded, a fast
        // server filled memory with most of the installer.
        m_reply->setReadBufferSize(UpdateService::kReadBufferBytes);
        m_silence.setSingleShot(true);
        m_silence.setInterval(stall);
        // m_stalled is set before the abort, so the caller can tell this abort from any other
        // network error.
        QObject::connect(&m_silence, &QTimer::timeout, &m_context, [this] {
            m_stalled = true;
            m_reply->abort();
        });
        // Any headers or data restart the silence window, then wake the loop.
        auto heard = [this] {
            m_silence.start();
            m_news.arrived();
        };
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, &m_context, heard);
        QObject::connect(m_reply, &QNetworkReply::readyRead, &m_context, heard);
        // finished only wakes the loop. After it there is no more silence to time.
        QObject::connect(m_reply, &QNetworkReply::finished, &m_context,
                         [this] { m_news.arrived(); });
        m_silence.start();
    }
    // The timer is stopped and the connections are cut before the abort, so the signals the abort
    // emits cannot reach a Transfer being destroyed. deleteLater is used because the reply may
    // still be inside one of its own signals.
    ~Transfer() {
        quiet();
        QObject::disconnect(m_reply, nullptr, &m_context, nullptr);
        if (m_reply->isRunning()) m_reply->abort();
        m_reply->deleteLater();
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    QNetworkReply* reply() const { return m_reply; }
    bool stalled() const { return m_stalled; }
    // The status attribute appears only once a response's headers are in. A reply that failed
    // before that has none.
    bool statusKnown() const {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }
    void quiet() { m_silence.stop(); }

    // Until the status line is in, or the reply ended without one.
    QCoro::Task<> headers() {
        while (!statusKnown() && !m_reply->isFinished()) co_await m_news.next();
    }
    QCoro::Task<> next() { co_await m_news.next(); }

private:
    QNetworkReply* m_reply;
    QObject m_context;  // ends the connections before the reply goes
    QTimer m_silence;
    ReplyNews m_news;
    bool m_stalled = false;
};

// 300 and 304 are not followed. Like any other status, they fall through to the non-200 failure.
bool isFollowedRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A download request sends nothing of the user's: no user name or password
// (even when an address carries them), no cookie, no cached login.
QNetworkRequest downloadRequest(const QUrl& url, const QByteArray& extraTrustedCaPem) {
    // Qt's own transfer timeout is switched off here. Redirects come back as a 3xx reply to be
    // judged by the caller, instead of being followed by the manager.
    QNetworkRequest request(url.adjusted(QUrl::RemoveUserInfo));
    request.setTransferTimeout(0);  // the silence timer counts silence, not length
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // The extra PEM certificates are added to the system list, not put in its place. PEM that
    // parses to no certificate leaves the system list alone.
    if (!extraTrustedCaPem.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                              QSslCertificate::fromData(extraTrustedCaPem, QSsl::Pem));
        request.setSslConfiguration(tls);
    }
    return request;
}

// What the seller reads of a download the network layer broke off, by the
// kind of failure. The layer's own words are English and may carry the
// address with its signed query: only the kind and the bare address go to
// the console.
QString transferFailureText(const QNetworkReply* reply) {
    // Only the numeric error code and the stripped address reach the log, never errorString().
    const QNetworkReply::NetworkError error = reply->error();
    qWarning().noquote() << QStringLiteral("❌ [UPDATE_SERVICE] Falha de rede (código %1) em %2")
                                .arg(int(error))
                                .arg(loggable(reply->url()));
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
            return QStringLiteral("não foi possível conectar ao servidor de download");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral(
                "não foi possível estabelecer uma conexão segura com o servidor de download");
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            return QStringLiteral("o servidor de download não respondeu a tempo");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("o servidor de download fechou a conexão antes do fim");
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
            return QStringLiteral("o servidor de download respondeu de forma inválida");
        default:
            break;
    }
    // After a status of 200 a content error is a body that could not be
    // read: a compressed installer that does not inflate.
    if (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        return QStringLiteral("o arquivo chegou num formato que não pôde ser lido");
    return QStringLiteral("a conexão com o servidor de download foi interrompida");
}

QString silenceText(std::chrono::milliseconds stall) {
    // Example: 30000 ms gives "30 s" and 1500 ms gives "1.5 s".
    return QStringLiteral("nenhum dado recebido em %1 s").arg(stall.count() / 1000.0);
}

QString noPublisherText() {
    return QStringLiteral("editor das atualizações não configurado (update/publisher)");
}

// The program's own folder for installers, made private to this user. A
// folder of that name that is not ours (another user's, or a link) is refused.
QString prepareFolder(const QString& path) {
    // The link test comes first, so a link that points at a real directory is still refused. On
    // Unix the owner is checked after mkpath, so a folder made just now passes. The folder then
    // gets owner-only read, write and search rights.
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw AppException(QStringLiteral("pasta de atualizações inválida: %1").arg(path));
    if (!info.exists() && !QDir().mkpath(path))
        throw AppException(QStringLiteral("não foi possível criar a pasta %1").arg(path));
#ifdef Q_OS_UNIX
    if (QFileInfo(path).ownerId() != uint(::geteuid()))
        throw AppException(QStringLiteral("a pasta %1 pertence a outro usuário").arg(path));
#endif
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

UpdateService::UpdateService(UpdateServiceOptions options) : m_options(std::move(options)) {}

UpdateService::~UpdateService() = default;

// Each field from the platform is replaced only by a non-empty override from the options.
QCoro::Task<PackageInfo> UpdateService::running() const {
    PackageInfo package = co_await PackageInfo::fromPlatform();
    if (!m_options.runningVersion.isEmpty()) package.version = m_options.runningVersion;
    if (!m_options.buildNumber.isEmpty()) package.buildNumber = m_options.buildNumber;
    co_return package;
}

QString UpdateService::publisher() const {
    // An override in the options, once set, wins over AppConfig whatever its value.
    return m_options.publisher ? *m_options.publisher : AppConfig::updatePublisher();
}

// Made on first use, then kept in the options and reused by every later check.
InstallerSignatureVerifier& UpdateService::verifier() {
    if (!m_options.verifier) m_options.verifier = InstallerSignatureVerifier::createDefault();
    return *m_options.verifier;
}

InstallerLauncher& UpdateService::launcher() {
    if (!m_options.launcher) m_options.launcher = InstallerLauncher::createDefault();
    return *m_options.launcher;
}

QString UpdateService::downloadFolder() const {
    // A non-empty folder in the options wins. Otherwise the folder lies under the system temp
    // path.
    if (!m_options.folder.isEmpty()) return m_options.folder;
    return QDir(QDir::tempPath()).filePath(kFolderName);
}

// Keeps only ASCII letters, digits, '.', '-' and '_', so no path separator reaches the file name.
// Example: "v1.2 beta/3" gives "v1.2beta3", cut to kMaxVersionInFileName characters.
QString UpdateService::fileNameVersion(const QString& version) {
    QString kept;
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'_';
        if (ascii) kept.append(c);
    }
    return kept.left(kMaxVersionInFileName);
}

QString UpdateService::installerPath(const QString& version) const {
    return downloadFolder() + QLatin1Char('/') + kFilePrefix + fileNameVersion(version) +
           kFileSuffix;
}

namespace {

// A version text as a number: "v1.1.0" and "1.1.0" read alike; a text that
// does not start with a number reads as none. "2.1" and "2.1.0" are equal.
std::optional<QVersionNumber> readVersion(const QString& text) {
    // Example: "V1.2.0-rc" loses the 'V', reads as 1.2.0, and its "-rc" suffix plays no part.
    // "beta" reads as no version at all. normalized drops trailing zeros, so 2.1 equals 2.1.0.
    QString number = text.trimmed();
    if (number.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)) number.remove(0, 1);
    qsizetype suffix = 0;
    const QVersionNumber read = QVersionNumber::fromString(number, &suffix);
    if (read.isNull()) return std::nullopt;
    return read.normalized();
}

QString versionWithBuild(const QString& version, qint64 code) {
    // Example: ("1.2", 45) gives "1.2 build 45", and a code of 0 gives just "1.2".
    return code > 0 ? QStringLiteral("%1 build %2").arg(version).arg(code) : version;
}

}  // namespace

// Example: " 45 " gives 45, while "45a" or an empty text gives 0. A negative result is possible,
// but the callers count only codes above 0.
qint64 UpdateService::buildCode(const QString& buildNumber) {
    bool whole = false;
    const qint64 build = buildNumber.trimmed().toLongLong(&whole);
    return whole ? build : 0;
}

// An unreadable version on either side never counts as older, so the download goes ahead. Versions
// that differ decide alone. Equal versions are older only when both build numbers are known and
// the offered one is smaller. Example: 1.2 code 40 against 1.2.0 build "45" is older.
bool UpdateService::isPlainlyOlder(const QString& version, qint64 versionCode,
                                   const QString& running, const QString& runningBuild) {
    const std::optional<QVersionNumber> offered = readVersion(version);
    const std::optional<QVersionNumber> installed = readVersion(running);
    if (!offered || !installed) return false;
    const int order = QVersionNumber::compare(*offered, *installed);
    if (order != 0) return order < 0;
    const qint64 build = buildCode(runningBuild);
    return versionCode > 0 && build > 0 && versionCode < build;
}

// Gives 25% headroom over the declared size, capped by the ceiling. An unknown size gives the
// ceiling itself. Example: 40 MB gives 50 MB. An overflowing sum saturates before the cap.
qint64 UpdateService::downloadLimit(qint64 fileSize, qint64 ceiling) {
    if (fileSize <= 0) return ceiling;
    qint64 grown = 0;
    if (qAddOverflow(fileSize, fileSize / 4, &grown)) grown = std::numeric_limits<qint64>::max();
    return std::min(grown, ceiling);
}

void UpdateService::cancelDownload() {
    // Reaches only the download registered most recently. With none in flight it does nothing.
    if (m_control) m_control->stop(&DownloadControl::cancelled);
}

QString UpdateService::cancelledText() {
    return QStringLiteral("Download cancelado.");
}

bool UpdateService::isAcceptableDownloadUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// A hop must itself be acceptable and may never go from https down to http. An http origin, which
// can only be loopback, may move to https or to another loopback http address.
bool UpdateService::mayRedirect(const QUrl& from, const QUrl& to) {
    if (!isAcceptableDownloadUrl(to)) return false;
    return from.scheme().toLower() != QLatin1String("https") ||
           to.scheme().toLower() == QLatin1String("https");
}

void UpdateService::exitProgram() {
    // Uses the exit function from the options when one is given. Otherwise it ends the Qt event
    // loop with code 0.
    if (m_options.exit)
        m_options.exit(0);
    else
        QCoreApplication::exit(0);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdates() {
    // A successful check always yields an UpdateInfo, with hasUpdate saying whether it offers
    // anything. nullopt here means only that the check failed.
    Outcome<std::optional<UpdateInfo>> offer = co_await attempt(_fetchUpdateInfo());
    if (offer.ok()) co_return std::move(offer.value());
    qWarning().noquote() << QStringLiteral("Erro ao verificar atualização: %1").arg(offer.error());
    co_return std::nullopt;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::_fetchUpdateInfo() {
    const QString problem = AppConfig::apiRootProblem();
    if (!problem.isEmpty()) throw AppException(problem);
    const PackageInfo package = co_await running();
    // Both appended as they are: the backend reads them back as sent.
    const QUrl url(AppConfig::apiRoot() + QStringLiteral("/check_update.php?current_version=") +
                   package.version + QStringLiteral("&current_version_code=") +
                   QString::number(buildCode(package.buildNumber)));
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    const QByteArray method("GET");
    const HttpHeaders noHeaders;
    const QByteArray noBody;
    const HttpResult result =
        co_await HttpClient::send(method, url, noHeaders, noBody, m_options.checkTimeout);
    // Only a reply that arrived is read further. A transport failure is raised with its own text.
    if (result.kind != HttpResult::Kind::Replied) throw AppException(result.errorText);
    if (result.status != 200) throw AppException(QStringLiteral("HTTP %1").arg(result.status));
    QString parseError;
    const OrderedJson body = OrderedJson::parse(result.body, &parseError);
    if (!parseError.isEmpty()) throw AppException(parseError);
    // Anything but an object whose "success" reads true is refused before "data" is looked at.
    if (!body.isObject() || !body.value("success").toBool())
        throw AppException(QStringLiteral("resposta sem sucesso"));
    const OrderedJson data = body.value("data");
    if (!data.isObject()) throw AppException(QStringLiteral("\"data\" não é um objeto"));
    co_return UpdateInfo::fromJson(data);
}

void UpdateService::removeLeftoverInstallers() {
    // A default-built service has no options, so this cleans the default folder under the temp
    // path, not a folder configured elsewhere.
    UpdateService().cleanupOldUpdates();
}

void UpdateService::cleanupOldUpdates() {
    const QDir folder(downloadFolder());
    if (!folder.exists()) return;
    // A folder of that name that is not ours (a link, another user's) is
    // left alone: nothing of it is ours to delete.
    const QFileInfo place(folder.path());
    if (place.isSymLink()) return;
#ifdef Q_OS_UNIX
    // On Unix a folder owned by another user is skipped, just as a link is.
    if (place.ownerId() != uint(::geteuid())) return;
#endif
    if (!folder.isReadable()) {
        qWarning().noquote() << QStringLiteral("Erro ao limpar atualizações antigas: %1 ilegível")
                                    .arg(folder.path());
        return;
    }
    // Only this folder's own entries, and only earlier installers among them.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        if (path.contains(kFilePrefix) && path.endsWith(kFileSuffix)) QFile::remove(path);
    }
}

QCoro::Task<std::optional<QString>> UpdateService::downloadUpdate(UpdateInfo info,
                                                                  ErrorCallback onError,
                                                                  ProgressCallback onProgress) {
    // The caller hears of one failure only, the first.
    auto reported = std::make_shared<bool>(false);
    const ErrorCallback fail = [reported, onError](const QString& message) {
        if (*reported) return;
        *reported = true;
        qWarning().noquote() << QStringLiteral("❌ [UPDATE_SERVICE] %1").arg(message);
        if (onError) onError(message);
    };
    Outcome<std::optional<QString>> file =
        co_await attempt(_download(std::move(info), fail, std::move(onProgress)));
    if (file.ok()) co_return std::move(file.value());
    // The failure's own words, without the class name of its text form.
    fail(QStringLiteral("Erro ao baixar atualização: %1").arg(failureDetail(file.reason())));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> UpdateService::_download(UpdateInfo info, ErrorCallback fail,
                                                             ProgressCallback onProgress) {
    auto progress = [&](qint64 received, qint64 total) {
        if (onProgress) onProgress(received, total);
    };
    auto removeFile = [](const QString& path) { QFile::remove(path); };

    // StrictMode turns a malformed address into an invalid QUrl, which the address check below
    // refuses.
    const QUrl url(info.downloadUrl, QUrl::StrictMode);
    qInfo().noquote() << QStringLiteral("📥 [UPDATE_SERVICE] Baixando versão %1 de %2")
                             .arg(info.version, loggable(url));
    const PackageInfo package = co_await running();
    // Refused before any network use or file work.
    if (isPlainlyOlder(info.version, info.versionCode, package.version, package.buildNumber)) {
        // The build numbers tell the two apart only when the versions read alike.
        const bool sameVersion = readVersion(info.version) == readVersion(package.version);
        // Example: 1.2 code 40 against 1.2.0 build "45" prints "1.2 build 40" and "1.2.0 build
        // 45". 1.1 against 1.2 prints the bare versions.
        fail(QStringLiteral("A versão oferecida (%1) não é mais recente que a instalada (%2).")
                 .arg(sameVersion ? versionWithBuild(info.version, info.versionCode) : info.version,
                      sameVersion
                          ? versionWithBuild(package.version, buildCode(package.buildNumber))
                          : package.version));
        co_return std::nullopt;
    }
    if (!isAcceptableDownloadUrl(url)) {
        fail(QStringLiteral("Endereço de download recusado: use https://."));
        co_return std::nullopt;
    }
    // Without a publisher every installer is refused after its download:
    // refuse before it, and spare the user the wait.
    if (publisher().isEmpty()) {
        fail(QStringLiteral("Instalador recusado: %1.").arg(noPublisherText()));
        co_return std::nullopt;
    }
    // Throws AppException on a bad folder, which downloadUpdate reports.
    prepareFolder(downloadFolder());
    cleanupOldUpdates();

    QString target = installerPath(info.version);
    // When the old file cannot be deleted, the new one gets a millisecond timestamp in its name,
    // so it never writes over a file it could not remove.
    if (QFile::exists(target) && !QFile::remove(target)) {
        qWarning().noquote()
            << QStringLiteral("⚠️ [UPDATE_SERVICE] Não foi possível apagar %1").arg(target);
        const qint64 now =
            m_options.nowMs ? m_options.nowMs() : QDateTime::currentMSecsSinceEpoch();
        target = downloadFolder() + QLatin1Char('/') + kFilePrefix + fileNameVersion(info.version) +
                 QLatin1Char('-') + QString::number(now) + kFileSuffix;
    }
    // Example: a declared file_size of 40 MB with a 200 MB ceiling gives 50 MB.
    const qint64 limit = downloadLimit(
        info.fileSize, m_options.maxDownloadBytes.value_or(AppConfig::updateMaxDownloadBytes()));
    const QString tooLarge =
        QStringLiteral("Download interrompido: o arquivo passa do limite de %1 MB.")
            .arg(megabytes(limit, 2));

    // The user, the deadline and the pace stop the download from outside
    // the loop below; each is looked at after every wait.
    const auto control = std::make_shared<DownloadControl>();
    // m_control always holds the newest download. The guard clears it only while it is still this
    // one, so an older download that ends late cannot unregister a newer one.
    m_control = control;
    const auto forget = qScopeGuard([this, control] {
        if (m_control == control) m_control.reset();
    });
    // The deadline runs from here. It covers the redirects and the headers as well as the body.
    const std::chrono::milliseconds deadline = m_options.downloadDeadline.value_or(
        std::chrono::minutes(AppConfig::updateDownloadDeadlineMinutes()));
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, &deadlineTimer,
                     [control] { control->stop(&DownloadControl::pastDeadline); });
    deadlineTimer.start(deadline);
    const qint64 bytesPerSecond =
        m_options.minimumBytesPerSecond.value_or(AppConfig::updateMinimumKbPerSecond() * 1024);
    qint64 paceBytes = 0;  // the fewest bytes each pace window must bring
    // Bytes a window must bring equal bytesPerSecond × window in ms / 1000. Example: 10240 B/s
    // over a 5000 ms window needs 51200 bytes. An overflowing product saturates before the
    // division.
    if (qMulOverflow(bytesPerSecond, qint64(m_options.paceWindow.count()), &paceBytes))
        paceBytes = std::numeric_limits<qint64>::max();
    paceBytes /= 1000;
    QTimer paceTimer;
    // Each tick compares the bytes since the last tick with the minimum, then takes a new
    // snapshot.
    QObject::connect(&paceTimer, &QTimer::timeout, &paceTimer, [control, paceBytes] {
        if (control->received - control->receivedAtLastPace < paceBytes)
            control->stop(&DownloadControl::tooSlow);
        control->receivedAtLastPace = control->received;
    });
    // Picks one cause in a fixed order when several fired: cancel first, then the deadline, then
    // slowness.
    auto stoppedText = [&]() -> QString {
        if (control->cancelled) return cancelledText();
        if (control->pastDeadline) {
            const qint64 ms = deadline.count();
            // Example: 90000 ms gives "90 s", 60000 gives "1 minuto" and 300000 gives "5 minutos".
            const QString span = ms % 60000 != 0 ? QStringLiteral("%1 s").arg(ms / 1000.0)
                                 : ms == 60000   ? QStringLiteral("1 minuto")
                                                 : QStringLiteral("%1 minutos").arg(ms / 60000);
            return QStringLiteral(
                       "Download interrompido: passou do tempo limite de %1. Tente novamente ou "
                       "baixe pelo navegador.")
                .arg(span);
        }
        // Example: 10240 B/s prints "10", and 1536 B/s prints "1.5".
        return QStringLiteral(
                   "Download interrompido: a conexão está lenta demais (menos de %1 KB/s). "
                   "Tente novamente ou baixe pelo navegador.")
            .arg(QString::number(double(bytesPerSecond) / 1024.0, 'f',
                                 bytesPerSecond % 1024 == 0 ? 0 : 1));
    };

    // Redirects are followed here, hop by hop, so that each address is judged
    // before anything is sent to it; the manager would judge only the scheme.
    QNetworkAccessManager manager;
    QUrl current = url;
    std::unique_ptr<Transfer> transfer;
    // The first request runs with hops 0. Redirects are followed up to kMaxRedirects times, and
    // the next one fails.
    for (int hops = 0;; ++hops) {
        // The old hop's reply is aborted and released before the next request is sent.
        transfer.reset();
        transfer = std::make_unique<Transfer>(
            manager, downloadRequest(current, m_options.extraTrustedCaPem), m_options.stallTimeout);
        // stop() from any timer or from the user now aborts this hop's reply.
        control->reply = transfer->reply();
        co_await transfer->headers();
        // Stops are checked before the stall, so a cancel is reported as a cancel even if the
        // silence timer also fired.
        if (control->stopped()) {
            fail(stoppedText());
            co_return std::nullopt;
        }
        if (transfer->stalled()) throw AppException(silenceText(m_options.stallTimeout));
        // No status line means the request failed before any response.
        if (!transfer->statusKnown()) throw AppException(transferFailureText(transfer->reply()));
        const int status =
            transfer->reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!isFollowedRedirect(status)) break;
        // Qt looks up raw headers without regard to case.
        const QByteArray location = transfer->reply()->rawHeader("location").trimmed();
        if (location.isEmpty() || location.size() > kMaxLocationBytes) {
            // Nothing to follow: no address, or one no server would send
            // (the network layer may also have dropped a header that long).
            fail(QStringLiteral("Erro ao baixar: HTTP %1 sem um endereço de destino utilizável "
                                "(cabeçalho Location ausente ou longo demais).")
                     .arg(status));
            co_return std::nullopt;
        }
        // A relative Location is resolved against the current address. Example: "/files/a.exe"
        // keeps the current scheme and host.
        const QUrl next = current.resolved(QUrl::fromEncoded(location));
        qInfo().noquote() << QStringLiteral(
                                 "↪️ [UPDATE_SERVICE] HTTP %1: redirecionado para %2")
                                 .arg(status)
                                 .arg(loggable(next));
        // The limit is tested after the log line, so the refused address still shows on the
        // console.
        if (hops == kMaxRedirects) {
            fail(
                QStringLiteral("Erro ao baixar: mais de %1 redirecionamentos.").arg(kMaxRedirects));
            co_return std::nullopt;
        }
        if (!mayRedirect(current, next)) {
            fail(QStringLiteral("Endereço de download recusado: use https://."));
            co_return std::nullopt;
        }
        current = next;
    }
    QNetworkReply* reply = transfer->reply();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString type = QString::fromLatin1(reply->rawHeader("content-type"));
    const QByteArray lengthHeader = reply->rawHeader("content-length");
    // A missing or unparsable Content-Length reads as 0, meaning unknown, and the length checks
    // below skip it.
    const qint64 announced = lengthHeader.isEmpty() ? 0 : lengthHeader.trimmed().toLongLong();
    qInfo().noquote() << QStringLiteral(
                             "📡 [UPDATE_SERVICE] HTTP %1, Content-Type: %2, "
                             "Content-Length: %3")
                             .arg(status)
                             .arg(type)
                             .arg(announced);
    if (status == 404) {
        fail(QStringLiteral("Arquivo não encontrado no servidor. Por favor, baixe manualmente."));
        co_return std::nullopt;
    }
    if (status != 200) {
        fail(QStringLiteral("Erro ao baixar: HTTP %1").arg(status));
        co_return std::nullopt;
    }
    // Example: "application/x-msdownload" passes, while "text/html" or a missing header is
    // refused.
    if (!type.contains(QLatin1String("application/")) &&
        !type.contains(QLatin1String("octet-stream"))) {
        fail(QStringLiteral("Arquivo inválido (Content-Type: %1). Provavelmente uma página de "
                            "erro.")
                 .arg(type));
        co_return std::nullopt;
    }
    if (announced >= 1 && announced < kMinimumInstallerBytes) {
        fail(QStringLiteral("Arquivo muito pequeno (%1 KB). Esperado pelo menos 5 MB.")
                 .arg(kilobytes(announced)));
        co_return std::nullopt;
    }
    if (announced > limit) {
        fail(tooLarge);
        co_return std::nullopt;
    }

    QFile file(target);
    // Truncate empties any file at the target before writing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppException(QStringLiteral("não foi possível gravar %1: %2")
                               .arg(target, LocalFile::errorText(file.error())));
    // A partial installer is of no use to anyone: whatever ends the copy
    // early, a failure raised on the way included, takes the file with it.
    bool keep = false;
    // Runs on every way out, co_return and exceptions alike. Only the final success sets keep.
    const auto discard = qScopeGuard([&] {
        if (keep) return;
        file.close();
        removeFile(target);
    });
    // Each piece goes to the file as it comes: what the program holds of the
    // download at any time is one piece and the network layer's bounded buffer.
    paceTimer.start(m_options.paceWindow);
    while (true) {
        const QByteArray chunk = reply->read(kReadBufferBytes);
        if (!chunk.isEmpty()) {
            // Tested before the write, so the file never holds more than the limit. The
            // subtraction keeps received + size from overflowing.
            if (chunk.size() > limit - control->received) {
                fail(tooLarge);
                co_return std::nullopt;
            }
            if (file.write(chunk) != chunk.size())
                throw AppException(QStringLiteral("falha ao gravar %1: %2")
                                       .arg(target, LocalFile::errorText(file.error())));
            control->received += chunk.size();
            // total is the announced length, so it is 0 when the server gave none.
            progress(control->received, announced);
            continue;
        }
        // Leaves only when the reply is finished and drained. An aborted reply counts as finished,
        // so every stop ends the loop.
        if (reply->isFinished() && reply->bytesAvailable() == 0) break;
        co_await transfer->next();
    }
    const qint64 received = control->received;
    // Silence and pace timers are stopped first, so neither can fire during the checks that
    // follow.
    transfer->quiet();
    paceTimer.stop();
    deadlineTimer.stop();
    if (control->stopped()) {
        fail(stoppedText());
        co_return std::nullopt;
    }
    if (transfer->stalled()) throw AppException(silenceText(m_options.stallTimeout));
    // A server that closes before the announced length is a short file,
    // judged by the completeness check below; any other failure is raised.
    const bool cutShort = reply->error() == QNetworkReply::RemoteHostClosedError && announced > 0 &&
                          received < announced;
    if (reply->error() != QNetworkReply::NoError && !cutShort)
        throw AppException(transferFailureText(reply));
    file.flush();
    file.close();

    if (!QFile::exists(target)) co_return std::nullopt;
    // The size is read from disk, not from the byte counter.
    const qint64 size = QFileInfo(target).size();
    qInfo().noquote() << QStringLiteral(
                             "📦 [UPDATE_SERVICE] Recebido: %1 MB; esperado: %2 MB "
                             "(%3 bytes)")
                             .arg(megabytes(size, 2))
                             .arg(info.fileSizeMb)
                             .arg(info.fileSize);

    if (announced > 0 && size < announced) {
        fail(QStringLiteral("Download incompleto: %1 MB de %2 MB")
                 .arg(megabytes(size, 2), megabytes(announced, 2)));
        co_return std::nullopt;
    }
    // This holds even when no length was announced.
    if (size < kMinimumInstallerBytes) {
        fail(QStringLiteral("Arquivo muito pequeno (%1 KB). Provavelmente uma página de erro "
                            "do servidor.")
                 .arg(kilobytes(size)));
        co_return std::nullopt;
    }
    QByteArray head;
    {
        QFile reader(target);
        if (!reader.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("não foi possível ler %1").arg(target));
        head = reader.read(2);
    }
    // Every Windows executable starts with "MZ". The size check above ensures the file has at
    // least two bytes.
    if (head != QByteArrayLiteral("MZ")) {
        fail(QStringLiteral("Arquivo não é um executável válido do Windows."));
        co_return std::nullopt;
    }
    // A size gap is only logged, never refused. Example: 50,000,000 expected and 56,000,000
    // received is 12.0%, above 10%, so a warning is printed.
    if (info.fileSize > 0) {
        const qint64 difference = std::llabs(size - info.fileSize);
        const double percent = double(difference) * 100.0 / double(info.fileSize);
        qInfo().noquote() << QStringLiteral(
                                 "📏 [UPDATE_SERVICE] Diferença de tamanho: %1 MB "
                                 "(%2%)")
                                 .arg(megabytes(difference, 2), QString::number(percent, 'f', 1));
        if (percent > 10.0)
            qWarning().noquote() << QStringLiteral(
                "⚠️ [UPDATE_SERVICE] O arquivo baixado difere muito do "
                "tamanho esperado; o servidor pode estar enviando a versão "
                "errada.");
    }
    // Only a cancel is honoured during the check: the deadline and pace timers were stopped
    // earlier.
    const SignatureCheck check = co_await checkSignature(target);
    if (control->cancelled) {
        fail(cancelledText());
        co_return std::nullopt;
    }
    if (!check.valid) {
        fail(QStringLiteral("Instalador recusado: %1.").arg(check.problem));
        co_return std::nullopt;
    }
    qInfo().noquote() << QStringLiteral("✅ [UPDATE_SERVICE] Instalador verificado: %1").arg(target);
    keep = true;
    co_return target;
}

// With no publisher, the verifier is never called, and the returned check carries the reason.
QCoro::Task<SignatureCheck> UpdateService::checkSignature(QString path) {
    const QString expected = publisher();
    if (expected.isEmpty()) {
        SignatureCheck check;
        check.problem = noPublisherText();
        co_return check;
    }
    co_return co_await verifier().verify(path, expected);
}

QCoro::Task<bool> UpdateService::installUpdate(QString file) {
    const Outcome<bool> started = co_await attempt(_install(std::move(file)));
    if (started.ok()) co_return started.value();
    qWarning().noquote() << QStringLiteral("Erro ao instalar atualização: %1").arg(started.error());
    co_return false;
}

// The size and signature are checked again here, on whatever file is passed in, not just one from
// _download.
QCoro::Task<bool> UpdateService::_install(QString file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        qWarning().noquote() << QStringLiteral("Arquivo de instalação não existe");
        co_return false;
    }
    if (info.size() < kMinimumInstallerBytes) {
        qWarning().noquote() << QStringLiteral(
                                    "Arquivo de instalação muito pequeno ou "
                                    "corrompido: %1 bytes (esperado pelo menos 5 MB)")
                                    .arg(info.size());
        co_return false;
    }
    const SignatureCheck check = co_await checkSignature(file);
    if (!check.valid) {
        qWarning().noquote()
            << QStringLiteral("Assinatura do instalador recusada: %1").arg(check.problem);
        co_return false;
    }
    qInfo().noquote()
        << QStringLiteral("Iniciando instalação de: %1 (%2 bytes)").arg(file).arg(info.size());
    // The installer is started with silent flags and no restart. The program exits only after
    // exitDelay has passed.
    const qint64 pid =
        launcher().start(file, {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                QStringLiteral("/NORESTART")});
    qInfo().noquote() << QStringLiteral("Instalador iniciado com PID: %1").arg(pid);
    co_await QCoro::sleepFor(m_options.exitDelay);
    exitProgram();
    co_return true;
}
