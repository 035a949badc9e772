#pragma once

#include <QString>

// Settings of the installation: read once from quorvel.ini beside the
// executable, falling back to the defaults compiled in at build time.
// Secrets here (the payment access token) are never logged. The file's place
// comes from the application object, so nothing may read these settings
// before it exists: doing so stops the program.
class AppConfig {
public:
    static QString apiRoot();
    static QString siteRoot();
    static QString supportEmail();
    static QString paymentApiRoot();
    static QString paymentAccessToken();
    static QString pixNotificationUrl();
    // Common name of the certificate that signs the vendor's installers
    // (update/publisher); empty refuses every downloaded installer.
    static QString updatePublisher();
    // The most an update download may bring when the offer names no size
    // (update/max_download_mb, 5 to 4096); a download past it is stopped.
    static qint64 updateMaxDownloadBytes();
    static constexpr qint64 kDefaultUpdateMaxDownloadBytes = qint64(256) * 1024 * 1024;
    // The longest an update download may take, in minutes
    // (update/download_deadline_min, 1 to 1440).
    static qint64 updateDownloadDeadlineMinutes();
    static constexpr qint64 kDefaultUpdateDownloadDeadlineMinutes = 60;
    // The slowest pace an update download may keep, in KB per second over
    // each minute (update/min_download_kbps, 1 to 102400); slower is stopped.
    static qint64 updateMinimumKbPerSecond();
    static constexpr qint64 kDefaultUpdateMinimumKbPerSecond = 8;

    // The largest reply body the backend client takes, in bytes: 64 MB, or
    // more when "api/max_reply_mb" asks for more (a smaller value is ignored).
    static qint64 maxReplyBytes();
    static constexpr qint64 kDefaultMaxReplyBytes = qint64(64) * 1024 * 1024;

    // Why quorvel.ini could not be used (unreadable or malformed, naming its
    // path), or empty. Reported at start; requests are refused with it.
    static QString fileProblem();

    // Empty when the API root may be used; otherwise why requests are refused.
    static QString apiRootProblem();
    static bool isApiRootAcceptable(const QString& root);

    // Tests and the stand-in backend point the client elsewhere.
    static void setApiRoot(const QString& root);
    static void setSiteRoot(const QString& root);
    static void setSupportEmail(const QString& email);
    static void setPaymentApiRoot(const QString& root);
    static void setPaymentAccessToken(const QString& token);
    static void setPixNotificationUrl(const QString& url);
    // Reads the settings again, from `path` instead of the file beside the
    // executable (tests: a broken file).
    static void loadFrom(const QString& path);
    static void setUpdatePublisher(const QString& publisher);
};
