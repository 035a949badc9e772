// The update check and the installer it offers. The stand-in offers one
// release (QUORVEL_DEV_UPDATE_VERSION, 1.1.0 by default) to every client
// running an older version, and serves its installer: the file named by
// QUORVEL_DEV_UPDATE_INSTALLER, or else 5 MiB of unsigned filler that starts
// like a Windows program (the client refuses it at the signature check).
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QVersionNumber>

#include "route_helpers.h"

namespace devbackend::update_routes {

namespace {

QString offeredVersion() {
    // The value is trimmed, so a blank or whitespace-only setting also falls back to the default.
    const QString configured = qEnvironmentVariable("QUORVEL_DEV_UPDATE_VERSION").trimmed();
    return configured.isEmpty() ? QStringLiteral("1.1.0") : configured;
}

// Reads the configured file in full on every call. If that file cannot be opened, a 500 is raised,
// which makes both the update check and the download fail. With no file configured, a zeroed 5 MiB
// buffer is returned with its first two bytes set.
QByteArray installerBytes() {
    const QString path = qEnvironmentVariable("QUORVEL_DEV_UPDATE_INSTALLER");
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) return file.readAll();
        throw HttpError{500, QStringLiteral("Instalador configurado ilegível")};
    }
    QByteArray filler(5 * 1024 * 1024, '\0');
    filler[0] = 'M';
    filler[1] = 'Z';
    return filler;
}

// current_version only has to be present. has_update comes from QVersionNumber ordering, for
// example offered 1.1.0 against running 1.0.9 gives true, and equal versions give false.
ApiReply checkUpdate(ApiRequest& request) {
    if (!request.hasQuery(QStringLiteral("current_version")))
        throw HttpError{400, QStringLiteral("Informe current_version")};
    const QString running = request.queryValue(QStringLiteral("current_version"));
    const QString offered = offeredVersion();
    const bool newer = QVersionNumber::compare(QVersionNumber::fromString(offered),
                                               QVersionNumber::fromString(running)) > 0;
    // The size is taken from the same bytes that download serves, so file_size matches the served
    // body. For the 5 MiB buffer, file_size_mb rounds to 5.
    const qint64 size = installerBytes().size();
    // download_url uses request.origin and the same file name that download expects, so a URL from
    // this reply resolves there as long as the offered version stays unchanged.
    QJsonObject data{
        {QStringLiteral("version"), offered},
        {QStringLiteral("version_code"), 2},
        {QStringLiteral("release_date"), QStringLiteral("2025-03-14")},
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("download_url"), request.origin +
                                             QStringLiteral("/downloads/Quorvel-Setup-") + offered +
                                             QStringLiteral(".exe")},
        {QStringLiteral("file_size"), size},
        {QStringLiteral("file_size_mb"), qRound64(double(size) / 1024.0 / 1024.0)},
        {QStringLiteral("is_required"), false},
        {QStringLiteral("changelog"), QJsonArray{QStringLiteral("Correções de estabilidade"),
                                                 QStringLiteral("Melhorias no ponto de venda")}},
        {QStringLiteral("changelog_html"), QJsonValue::Null},
        {QStringLiteral("release_notes_url"), QJsonValue::Null},
        {QStringLiteral("has_update"), newer},
        {QStringLiteral("current_version"), running},
        {QStringLiteral("message"), newer ? QStringLiteral("Nova versão disponível")
                                          : QStringLiteral("Você está na versão mais recente")},
        {QStringLiteral("title"), QJsonValue::Null},
    };
    return ApiReply::ok(data);
}

// Only the exact file name of the currently offered version is served; any other name gets a 404.
// Changing the configured version makes previously issued URLs stop working.
ApiReply download(ApiRequest& request) {
    const QString expected =
        QStringLiteral("Quorvel-Setup-") + offeredVersion() + QStringLiteral(".exe");
    if (request.args.value(0) != expected)
        throw HttpError{404, QStringLiteral("Arquivo não encontrado")};
    return ApiReply::raw(installerBytes(), "application/x-msdownload");
}

}  // namespace

// Both routes are public and need no backend state. The "{}" segment becomes args[0] for download.
void registerRoutes(RouteTable& routes, Backend&) {
    routes.add("GET", QStringLiteral("check_update.php"), Access::Public, checkUpdate);
    routes.add("GET", QStringLiteral("/downloads/{}"), Access::Public, download);
}

}  // namespace devbackend::update_routes
