#include "services/app_config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>
#include <optional>

#include "build_config.h"

namespace {

struct Values {
    QString apiRoot = QStringLiteral(QUORVEL_DEFAULT_API_ROOT);
    QString siteRoot = QStringLiteral(QUORVEL_DEFAULT_SITE_ROOT);
    QString supportEmail = QStringLiteral(QUORVEL_DEFAULT_SUPPORT_EMAIL);
    QString paymentApiRoot = QStringLiteral(QUORVEL_DEFAULT_MP_API_ROOT);
    QString paymentAccessToken = QStringLiteral(QUORVEL_DEFAULT_MP_ACCESS_TOKEN);
    QString pixNotificationUrl = QStringLiteral(QUORVEL_DEFAULT_MP_NOTIFICATION_URL);
    QString updatePublisher = QStringLiteral(QUORVEL_DEFAULT_UPDATE_PUBLISHER);
};

QString stripSlash(QString s) {
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

void readIni(Values& v, const QString& path) {
    if (!QFileInfo::exists(path)) return;
    QSettings ini(path, QSettings::IniFormat);
    auto take = [&](const char* key, QString& target, bool slash) {
        const QVariant value = ini.value(QLatin1String(key));
        if (value.isValid()) target = slash ? stripSlash(value.toString()) : value.toString().trimmed();
    };
    take("api/root", v.apiRoot, true);
    take("site/root", v.siteRoot, true);
    take("support/email", v.supportEmail, false);
    take("payment/api_root", v.paymentApiRoot, true);
    take("payment/access_token", v.paymentAccessToken, false);
    take("payment/pix_notification_url", v.pixNotificationUrl, false);
    take("update/publisher", v.updatePublisher, false);
}

std::optional<Values>& storage() {
    static std::optional<Values> values;
    return values;
}

Values& values() {
    auto& v = storage();
    if (!v) {
        v.emplace();
        v->apiRoot = stripSlash(v->apiRoot);
        v->siteRoot = stripSlash(v->siteRoot);
        if (QCoreApplication::instance())
            readIni(*v, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quorvel.ini")));
    }
    return *v;
}

}  // namespace

QString AppConfig::apiRoot() { return values().apiRoot; }
QString AppConfig::siteRoot() { return values().siteRoot; }
QString AppConfig::supportEmail() { return values().supportEmail; }
QString AppConfig::paymentApiRoot() { return values().paymentApiRoot; }
QString AppConfig::paymentAccessToken() { return values().paymentAccessToken; }
QString AppConfig::pixNotificationUrl() { return values().pixNotificationUrl; }
QString AppConfig::updatePublisher() { return values().updatePublisher; }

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

QString AppConfig::apiRootProblem() {
    const QString root = apiRoot();
    if (root.isEmpty())
        return QStringLiteral("Endereço do servidor não configurado (api/root em quorvel.ini).");
    if (!isApiRootAcceptable(root))
        return QStringLiteral("Endereço do servidor recusado: use https:// (api/root em quorvel.ini).");
    return {};
}

void AppConfig::setApiRoot(const QString& root) { values().apiRoot = stripSlash(root); }
void AppConfig::setSiteRoot(const QString& root) { values().siteRoot = stripSlash(root); }
void AppConfig::setSupportEmail(const QString& email) { values().supportEmail = email; }
void AppConfig::setUpdatePublisher(const QString& publisher) {
    values().updatePublisher = publisher.trimmed();
}
