#include "platform/url_opener.h"

#include <QDesktopServices>

#include "utils/app_exception.h"

namespace {
std::unique_ptr<UrlOpener>& current() {
    static std::unique_ptr<UrlOpener> opener;
    return opener;
}
}  // namespace

UrlOpener::~UrlOpener() = default;

UrlOpener& UrlOpener::instance() {
    if (!current()) current() = std::make_unique<DesktopUrlOpener>();
    return *current();
}

void UrlOpener::setInstance(std::unique_ptr<UrlOpener> opener) {
    current() = std::move(opener);
}

bool DesktopUrlOpener::canLaunch(const QUrl& url) {
    // Only web and mail addresses: anything else (a file, a program) is not
    // something a link of the program should start.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()) return false;
    if (scheme == u"mailto") return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

void DesktopUrlOpener::openUrl(const QUrl& url) {
    if (!canLaunch(url) || !QDesktopServices::openUrl(url))
        throw AppException(QStringLiteral("Não foi possível abrir o endereço no navegador"));
}
