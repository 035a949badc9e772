#include "services/update_service.h"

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
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <cmath>
#include <qcoro/qcorotimer.h>

#include "platform/installer_launcher.h"
#include "platform/installer_signature.h"
#include "platform/package_info.h"
#include "services/app_config.h"
#include "utils/app_exception.h"
#include "services/http_client.h"
#include "utils/completer.h"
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
    return QString::number(double(bytes) / 1024.0 / 1024.0, 'f', decimals);
}

qint64 kilobytes(qint64 bytes) { return qRound64(double(bytes) / 1024.0); }

// The address for the console: no query (signed download links carry their
// credentials there), no fragment, no user.
QString loggable(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString();
}

// Wakes the download loop on any news from the reply. Several pieces of news
// before the loop runs again wake it once; it then reads the reply's state.
class ReplyNews {
public:
    void arrived() {
        if (m_waiting) m_waiting->complete(true);
    }
    QCoro::Task<bool> next() {
        m_waiting = std::make_shared<Completer<bool>>();
        const std::shared_ptr<Completer<bool>> waiting = m_waiting;
        co_return co_await waiting->future();
    }

private:
    std::shared_ptr<Completer<bool>> m_waiting;
};

// The program's own folder for installers, made private to this user. A
// folder of that name that is not ours (another user's, or a link) is refused.
QString prepareFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        throw AppException(QStringLiteral("pasta de atualizações inválida: %1").arg(path));
    if (!info.exists() && !QDir().mkpath(path))
        throw AppException(QStringLiteral("não foi possível criar a pasta %1").arg(path));
#ifdef Q_OS_UNIX
    if (QFileInfo(path).ownerId() != uint(::geteuid()))
        throw AppException(QStringLiteral("a pasta %1 pertence a outro usuário").arg(path));
#endif
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    return path;
}

}  // namespace

UpdateService::UpdateService(UpdateServiceOptions options) : m_options(std::move(options)) {}

UpdateService::~UpdateService() = default;

QCoro::Task<PackageInfo> UpdateService::running() const {
    PackageInfo package = co_await PackageInfo::fromPlatform();
    if (!m_options.runningVersion.isEmpty()) package.version = m_options.runningVersion;
    if (!m_options.buildNumber.isEmpty()) package.buildNumber = m_options.buildNumber;
    co_return package;
}

QString UpdateService::publisher() const {
    return m_options.publisher ? *m_options.publisher : AppConfig::updatePublisher();
}

InstallerSignatureVerifier& UpdateService::verifier() {
    if (!m_options.verifier) m_options.verifier = InstallerSignatureVerifier::createDefault();
    return *m_options.verifier;
}

InstallerLauncher& UpdateService::launcher() {
    if (!m_options.launcher) m_options.launcher = InstallerLauncher::createDefault();
    return *m_options.launcher;
}

QString UpdateService::downloadFolder() const {
    if (!m_options.folder.isEmpty()) return m_options.folder;
    return QDir(QDir::tempPath()).filePath(kFolderName);
}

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

bool UpdateService::isNewerVersion(const QString& version, const QString& running) {
    qsizetype suffix = 0;
    const QVersionNumber offered = QVersionNumber::fromString(version.trimmed(), &suffix);
    if (offered.isNull()) return false;
    return QVersionNumber::compare(offered, QVersionNumber::fromString(running)) > 0;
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

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdates() {
    Outcome<std::optional<UpdateInfo>> offer = co_await attempt(_fetchUpdateInfo());
    if (offer.ok()) co_return std::move(offer.value());
    qWarning().noquote() << QStringLiteral("Erro ao verificar atualização: %1").arg(offer.error());
    co_return std::nullopt;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::_fetchUpdateInfo() {
    const QString problem = AppConfig::apiRootProblem();
    if (!problem.isEmpty()) throw AppException(problem);
    const PackageInfo package = co_await running();
    bool whole = false;
    const qint64 build = package.buildNumber.trimmed().toLongLong(&whole);
    // Both appended as they are: the backend reads them back as sent.
    const QUrl url(AppConfig::apiRoot() + QStringLiteral("/check_update.php?current_version=") +
                   package.version + QStringLiteral("&current_version_code=") +
                   QString::number(whole ? build : 0));
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    const QByteArray method("GET");
    const HttpHeaders noHeaders;
    const QByteArray noBody;
    const HttpResult result =
        co_await HttpClient::send(method, url, noHeaders, noBody, m_options.checkTimeout);
    if (result.kind != HttpResult::Kind::Replied) throw AppException(result.errorText);
    if (result.status != 200)
        throw AppException(QStringLiteral("HTTP %1").arg(result.status));
    QString parseError;
    const OrderedJson body = OrderedJson::parse(result.body, &parseError);
    if (!parseError.isEmpty()) throw AppException(parseError);
    if (!body.isObject() || !body.value("success").toBool())
        throw AppException(QStringLiteral("resposta sem sucesso"));
    const OrderedJson data = body.value("data");
    if (!data.isObject()) throw AppException(QStringLiteral("\"data\" não é um objeto"));
    co_return UpdateInfo::fromJson(data);
}

void UpdateService::cleanupOldUpdates() {
    const QDir folder(downloadFolder());
    if (!folder.exists()) return;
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
    fail(QStringLiteral("Erro ao baixar atualização: %1").arg(file.error()));
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> UpdateService::_download(UpdateInfo info, ErrorCallback fail,
                                                             ProgressCallback onProgress) {
    auto progress = [&](qint64 received, qint64 total) {
        if (onProgress) onProgress(received, total);
    };
    auto removeFile = [](const QString& path) { QFile::remove(path); };

    const QUrl url(info.downloadUrl, QUrl::StrictMode);
    qInfo().noquote() << QStringLiteral("📥 [UPDATE_SERVICE] Baixando versão %1 de %2")
                             .arg(info.version, loggable(url));
    const PackageInfo package = co_await running();
    if (!isNewerVersion(info.version, package.version)) {
        fail(QStringLiteral("A versão oferecida (%1) não é mais recente que a instalada (%2).")
                 .arg(info.version, package.version));
        co_return std::nullopt;
    }
    if (!isAcceptableDownloadUrl(url)) {
        fail(QStringLiteral("Endereço de download recusado: use https://."));
        co_return std::nullopt;
    }
    prepareFolder(downloadFolder());
    cleanupOldUpdates();

    QString target = installerPath(info.version);
    if (QFile::exists(target) && !QFile::remove(target)) {
        qWarning().noquote()
            << QStringLiteral("⚠️ [UPDATE_SERVICE] Não foi possível apagar %1").arg(target);
        const qint64 now =
            m_options.nowMs ? m_options.nowMs() : QDateTime::currentMSecsSinceEpoch();
        target = downloadFolder() + QLatin1Char('/') + kFilePrefix +
                 fileNameVersion(info.version) + QLatin1Char('-') + QString::number(now) +
                 kFileSuffix;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(0);  // our own wait below counts silence, not length
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        manager.get(request), [](QNetworkReply* r) {
            if (r->isRunning()) r->abort();
            r->deleteLater();
        });
    QObject context;  // ends the connections below with this frame
    ReplyNews news;
    bool stalled = false;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(m_options.stallTimeout);
    QObject::connect(&silence, &QTimer::timeout, reply.get(), [&stalled, r = reply.get()] {
        stalled = true;
        r->abort();
    });
    auto heard = [&silence, &news] {
        silence.start();
        news.arrived();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, heard);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &context, heard);
    QObject::connect(reply.get(), &QNetworkReply::finished, &context,
                     [&news] { news.arrived(); });
    silence.start();

    auto statusKnown = [&] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    };
    while (!statusKnown() && !reply->isFinished()) co_await news.next();
    if (stalled)
        throw AppException(QStringLiteral("nenhum dado recebido em %1 s")
                               .arg(m_options.stallTimeout.count() / 1000.0));
    if (!statusKnown()) throw AppException(reply->errorString());

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString type = QString::fromLatin1(reply->rawHeader("content-type"));
    const QByteArray lengthHeader = reply->rawHeader("content-length");
    const qint64 announced = lengthHeader.isEmpty() ? 0 : lengthHeader.trimmed().toLongLong();
    qInfo().noquote() << QStringLiteral("📡 [UPDATE_SERVICE] HTTP %1, Content-Type: %2, "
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

    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppException(QStringLiteral("não foi possível gravar %1: %2")
                               .arg(target, file.errorString()));
    qint64 received = 0;
    while (true) {
        const QByteArray chunk = reply->readAll();
        if (!chunk.isEmpty()) {
            if (file.write(chunk) != chunk.size())
                throw AppException(QStringLiteral("falha ao gravar %1: %2")
                                       .arg(target, file.errorString()));
            received += chunk.size();
            progress(received, announced);
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0) break;
        if (reply->bytesAvailable() == 0) co_await news.next();
    }
    silence.stop();
    if (stalled)
        throw AppException(QStringLiteral("nenhum dado recebido em %1 s")
                               .arg(m_options.stallTimeout.count() / 1000.0));
    // A server that closes before the announced length is a short file,
    // judged by the completeness check below; any other failure is raised.
    const bool cutShort = reply->error() == QNetworkReply::RemoteHostClosedError &&
                          announced > 0 && received < announced;
    if (reply->error() != QNetworkReply::NoError && !cutShort)
        throw AppException(reply->errorString());
    file.flush();
    file.close();

    if (!QFile::exists(target)) co_return std::nullopt;
    const qint64 size = QFileInfo(target).size();
    qInfo().noquote() << QStringLiteral("📦 [UPDATE_SERVICE] Recebido: %1 MB; esperado: %2 MB "
                                        "(%3 bytes)")
                             .arg(megabytes(size, 2))
                             .arg(info.fileSizeMb)
                             .arg(info.fileSize);

    if (announced > 0 && size < announced) {
        fail(QStringLiteral("Download incompleto: %1 MB de %2 MB")
                 .arg(megabytes(size, 2), megabytes(announced, 2)));
        removeFile(target);
        co_return std::nullopt;
    }
    if (size < kMinimumInstallerBytes) {
        fail(QStringLiteral("Arquivo muito pequeno (%1 KB). Provavelmente uma página de erro "
                            "do servidor.")
                 .arg(kilobytes(size)));
        removeFile(target);
        co_return std::nullopt;
    }
    QByteArray head;
    {
        QFile reader(target);
        if (!reader.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("não foi possível ler %1").arg(target));
        head = reader.read(2);
    }
    if (head != QByteArrayLiteral("MZ")) {
        fail(QStringLiteral("Arquivo não é um executável válido do Windows."));
        removeFile(target);
        co_return std::nullopt;
    }
    if (info.fileSize > 0) {
        const qint64 difference = std::llabs(size - info.fileSize);
        const double percent = double(difference) * 100.0 / double(info.fileSize);
        qInfo().noquote() << QStringLiteral("📏 [UPDATE_SERVICE] Diferença de tamanho: %1 MB "
                                            "(%2%)")
                                 .arg(megabytes(difference, 2), QString::number(percent, 'f', 1));
        if (percent > 10.0)
            qWarning().noquote()
                << QStringLiteral("⚠️ [UPDATE_SERVICE] O arquivo baixado difere muito do "
                                  "tamanho esperado; o servidor pode estar enviando a versão "
                                  "errada.");
    }
    const SignatureCheck check = co_await checkSignature(target);
    if (!check.valid) {
        fail(QStringLiteral("Instalador recusado: %1.").arg(check.problem));
        removeFile(target);
        co_return std::nullopt;
    }
    qInfo().noquote() << QStringLiteral("✅ [UPDATE_SERVICE] Instalador verificado: %1")
                             .arg(target);
    co_return target;
}

QCoro::Task<SignatureCheck> UpdateService::checkSignature(QString path) {
    const QString expected = publisher();
    if (expected.isEmpty()) {
        SignatureCheck check;
        check.problem = QStringLiteral("editor das atualizações não configurado (update/publisher)");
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

QCoro::Task<bool> UpdateService::_install(QString file) {
    const QFileInfo info(file);
    if (!info.exists()) {
        qWarning().noquote() << QStringLiteral("Arquivo de instalação não existe");
        co_return false;
    }
    if (info.size() < kMinimumInstallerBytes) {
        qWarning().noquote() << QStringLiteral("Arquivo de instalação muito pequeno ou "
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
    qInfo().noquote() << QStringLiteral("Iniciando instalação de: %1 (%2 bytes)")
                             .arg(file)
                             .arg(info.size());
    const qint64 pid = launcher().start(
        file, {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
               QStringLiteral("/NORESTART")});
    qInfo().noquote() << QStringLiteral("Instalador iniciado com PID: %1").arg(pid);
    co_await QCoro::sleepFor(m_options.exitDelay);
    if (m_options.exit)
        m_options.exit(0);
    else
        QCoreApplication::exit(0);
    co_return true;
}

