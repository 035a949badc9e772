#include "services/app_config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>
#include <memory>
#include <optional>

#include "build_config.h"
#include "platform/ini_copy.h"
#include "platform/local_file.h"

namespace {

struct Values {
    QString apiRoot = QStringLiteral(QUORVEL_DEFAULT_API_ROOT);
    QString siteRoot = QStringLiteral(QUORVEL_DEFAULT_SITE_ROOT);
    QString supportEmail = QStringLiteral(QUORVEL_DEFAULT_SUPPORT_EMAIL);
    QString paymentApiRoot = QStringLiteral(QUORVEL_DEFAULT_MP_API_ROOT);
    QString paymentAccessToken = QStringLiteral(QUORVEL_DEFAULT_MP_ACCESS_TOKEN);
    QString pixNotificationUrl = QStringLiteral(QUORVEL_DEFAULT_MP_NOTIFICATION_URL);
    qint64 maxReplyBytes = AppConfig::kDefaultMaxReplyBytes;
    QString fileProblem;
    QString updatePublisher = QStringLiteral(QUORVEL_DEFAULT_UPDATE_PUBLISHER);
    qint64 updateMaxDownloadBytes = AppConfig::kDefaultUpdateMaxDownloadBytes;
    qint64 updateDownloadDeadlineMinutes = AppConfig::kDefaultUpdateDownloadDeadlineMinutes;
    qint64 updateMinimumKbPerSecond = AppConfig::kDefaultUpdateMinimumKbPerSecond;
};

QString stripSlash(QString s) {
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

// QSettings reads almost anything as ini text and drops what it cannot use
// without a word; a line that is neither a section, a key with its value nor
// a comment is taken as a damaged file rather than silently ignored.
int firstMalformedLine(const QByteArray& text) {
    int number = 0;
    for (const QByteArray& rawLine : text.split('\n')) {
        ++number;
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            if (!line.endsWith(']')) return number;
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq <= 0) return number;
    }
    return 0;
}

// Far more than any installation's settings: a larger file is no settings file.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Why the file read cannot be used, naming it; empty when it can, and when
// there is none.
QString problemOf(const QString& path, const LocalFile::Contents& file) {
    switch (file.check.problem) {
        case LocalFile::Problem::None:
        case LocalFile::Problem::Missing:
            break;
        case LocalFile::Problem::Unreadable:
            return QStringLiteral("Não foi possível ler o arquivo de configuração %1 (%2).")
                .arg(QDir::toNativeSeparators(path), file.check.detail);
        case LocalFile::Problem::NotRegular:
        case LocalFile::Problem::TooLarge:
            return QStringLiteral("Arquivo de configuração recusado: %1.")
                .arg(LocalFile::describe(path, file.check));
    }
    const QByteArray& text = file.bytes;
    if (text.contains('\0'))
        return QStringLiteral("O arquivo de configuração %1 está corrompido.")
            .arg(QDir::toNativeSeparators(path));
    if (const int line = firstMalformedLine(text))
        return QStringLiteral("O arquivo de configuração %1 está mal formado (linha %2).")
            .arg(QDir::toNativeSeparators(path))
            .arg(line);
    return {};
}

void readIni(Values& v, const QString& path) {
    // Opened once, without blocking, and judged once open: a FIFO, a device
    // (a link to /dev/zero) or a huge file is refused before anything is
    // read, as it would block the start or fill the memory. Only the bytes
    // read there are parsed; the path is never opened again, so nothing put
    // in its place meanwhile is waited on.
    const LocalFile::Contents file = LocalFile::read(path, kMaxFileBytes);
    if (file.check.problem == LocalFile::Problem::Missing) return;
    v.fileProblem = problemOf(path, file);
    std::unique_ptr<const QSettings> ini;
    if (v.fileProblem.isEmpty()) {
        ini = IniCopy::read(file.bytes);
        if (!ini)
            v.fileProblem =
                QStringLiteral(
                    "Não foi possível ler o arquivo de configuração %1 (a pasta temporária "
                    "não pôde ser usada).")
                    .arg(QDir::toNativeSeparators(path));
        else if (ini->status() != QSettings::NoError)
            v.fileProblem = QStringLiteral("O arquivo de configuração %1 está mal formado.")
                                .arg(QDir::toNativeSeparators(path));
    }
    if (!v.fileProblem.isEmpty()) {
        qCritical().noquote() << "❌ [CONFIG]" << v.fileProblem;
        return;
    }
    const auto value = [&ini](const char* key) { return ini->value(QLatin1String(key)); };
    auto take = [&](const char* key, QString& target, bool slash) {
        const QVariant found = value(key);
        if (found.isValid())
            target = slash ? stripSlash(found.toString()) : found.toString().trimmed();
    };
    take("api/root", v.apiRoot, true);
    take("site/root", v.siteRoot, true);
    take("support/email", v.supportEmail, false);
    take("payment/api_root", v.paymentApiRoot, true);
    take("payment/access_token", v.paymentAccessToken, false);
    take("payment/pix_notification_url", v.pixNotificationUrl, false);
    const QVariant replyLimit = value("api/max_reply_mb");
    if (replyLimit.isValid()) {
        bool ok = false;
        const qint64 mb = replyLimit.toString().trimmed().toLongLong(&ok);
        // A limit may only be raised: a smaller one would refuse the replies
        // the program is built to take. The range is checked before the
        // product, which a huge number would overflow.
        if (ok && mb <= 64 * 1024 && mb * 1024 * 1024 >= AppConfig::kDefaultMaxReplyBytes)
            v.maxReplyBytes = mb * 1024 * 1024;
        else
            qWarning().noquote()
                << "⚠️ [CONFIG] api/max_reply_mb ignorado (use um número de 64 a 65536):"
                << replyLimit.toString();
    }
    take("update/publisher", v.updatePublisher, false);
    const QVariant downloadLimit = value("update/max_download_mb");
    if (downloadLimit.isValid()) {
        bool ok = false;
        const qint64 mb = downloadLimit.toString().trimmed().toLongLong(&ok);
        // Below 5 MB no installer could pass the size check at all.
        if (ok && mb >= 5 && mb <= 4096)
            v.updateMaxDownloadBytes = mb * 1024 * 1024;
        else
            qWarning().noquote()
                << "⚠️ [CONFIG] update/max_download_mb ignorado (use um número de 5 a 4096):"
                << downloadLimit.toString();
    }
    auto wholeInRange =
        [&](const char* key, qint64 low, qint64 high, qint64& target) {
            const QVariant found = value(key);
            if (!found.isValid()) return;
            bool ok = false;
            const qint64 number = found.toString().trimmed().toLongLong(&ok);
            if (ok && number >= low && number <= high)
                target = number;
            else
                qWarning().noquote()
                    << QStringLiteral("⚠️ [CONFIG] %1 ignorado (use um número de %2 a %3): %4")
                           .arg(QLatin1String(key))
                           .arg(low)
                           .arg(high)
                           .arg(found.toString());
        };
    wholeInRange("update/download_deadline_min", 1, 24 * 60, v.updateDownloadDeadlineMinutes);
    wholeInRange("update/min_download_kbps", 1, 100 * 1024, v.updateMinimumKbPerSecond);
}

Values defaults() {
    Values v;
    v.apiRoot = stripSlash(v.apiRoot);
    v.siteRoot = stripSlash(v.siteRoot);
    return v;
}

std::optional<Values>& storage() {
    static std::optional<Values> values;
    return values;
}

Values& values() {
    auto& v = storage();
    if (!v) {
        // Without the application object the file beside the executable
        // cannot be found, and defaults read now would stay for the run.
        if (!QCoreApplication::instance())
            qFatal("AppConfig: configuração lida antes de existir o objeto da aplicação");
        v = defaults();
        readIni(
            *v,
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorvel.ini")));
    }
    return *v;
}

}  // namespace

QString AppConfig::apiRoot() {
    return values().apiRoot;
}
QString AppConfig::siteRoot() {
    return values().siteRoot;
}
QString AppConfig::supportEmail() {
    return values().supportEmail;
}
QString AppConfig::paymentApiRoot() {
    return values().paymentApiRoot;
}
QString AppConfig::paymentAccessToken() {
    return values().paymentAccessToken;
}
QString AppConfig::pixNotificationUrl() {
    return values().pixNotificationUrl;
}
QString AppConfig::updatePublisher() {
    return values().updatePublisher;
}
qint64 AppConfig::updateMaxDownloadBytes() {
    return values().updateMaxDownloadBytes;
}
qint64 AppConfig::updateDownloadDeadlineMinutes() {
    return values().updateDownloadDeadlineMinutes;
}
qint64 AppConfig::updateMinimumKbPerSecond() {
    return values().updateMinimumKbPerSecond;
}

bool AppConfig::isApiRootAcceptable(const QString& root) {
    const QUrl url(root);
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    // Plain HTTP only to this computer: the stand-in backend used in development.
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

qint64 AppConfig::maxReplyBytes() {
    return values().maxReplyBytes;
}
QString AppConfig::fileProblem() {
    return values().fileProblem;
}

QString AppConfig::apiRootProblem() {
    if (!values().fileProblem.isEmpty()) return values().fileProblem;
    const QString root = apiRoot();
    if (root.isEmpty())
        return QStringLiteral("Endereço do servidor não configurado (api/root em quorvel.ini).");
    if (!isApiRootAcceptable(root))
        return QStringLiteral(
            "Endereço do servidor recusado: use https:// (api/root em quorvel.ini).");
    return {};
}

void AppConfig::setApiRoot(const QString& root) {
    values().apiRoot = stripSlash(root);
}
void AppConfig::setSiteRoot(const QString& root) {
    values().siteRoot = stripSlash(root);
}
void AppConfig::setSupportEmail(const QString& email) {
    values().supportEmail = email;
}
void AppConfig::setPaymentApiRoot(const QString& root) {
    values().paymentApiRoot = stripSlash(root);
}
void AppConfig::setPaymentAccessToken(const QString& token) {
    values().paymentAccessToken = token;
}
void AppConfig::setPixNotificationUrl(const QString& url) {
    values().pixNotificationUrl = url;
}
void AppConfig::setUpdatePublisher(const QString& publisher) {
    values().updatePublisher = publisher.trimmed();
}

void AppConfig::loadFrom(const QString& path) {
    Values v = defaults();
    readIni(v, path);
    storage() = std::move(v);
}
