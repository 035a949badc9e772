#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/package_info.h"
#include "services/update_info.h"

class InstallerLauncher;
class QUrl;
class InstallerSignatureVerifier;
struct SignatureCheck;
struct DownloadControl;

// What the update service works with; the defaults are the program's own.
// Tests put in short waits, their own folder, checker, launcher and exit.
struct UpdateServiceOptions {
    std::chrono::milliseconds checkTimeout{10'000};
    // A download that receives nothing for this long fails.
    std::chrono::milliseconds stallTimeout{60'000};
    // The longest a whole download may take, redirects included; none: the
    // installation's setting (update/download_deadline_min).
    std::optional<std::chrono::milliseconds> downloadDeadline;
    // The fewest bytes a second a download must bring, judged over each pace
    // window once its body has begun; none: the installation's setting
    // (update/min_download_kbps). A server that trickles is stopped.
    std::optional<qint64> minimumBytesPerSecond;
    std::chrono::milliseconds paceWindow{60'000};
    // Between the installer's start and the program's end.
    std::chrono::milliseconds exitDelay{3'000};
    QString folder;                    // empty: the program's own folder in the temporary directory
    QString runningVersion;            // empty: this build's
    QString buildNumber;               // empty: this build's
    std::optional<QString> publisher;  // none: the installation's setting
    // The most a download may bring when the offer names no size; none: the
    // installation's setting.
    std::optional<qint64> maxDownloadBytes;
    // A root certificate (PEM) trusted for downloads beside the system's:
    // tests serve https from this computer with a certificate of their own.
    QByteArray extraTrustedCaPem;
    std::shared_ptr<InstallerSignatureVerifier> verifier;  // null: the platform's
    std::shared_ptr<InstallerLauncher> launcher;           // null: the platform's
    std::function<void(int)> exit;                         // null: ends the event loop
    std::function<qint64()> nowMs;                         // null: the clock
};

// Asks the backend whether a newer version exists, downloads the installer it
// names into a folder of the program's own with a row of checks, and starts
// it silently, after which the program ends. It keeps no state between calls.
class UpdateService {
public:
    using ErrorCallback = std::function<void(const QString& message)>;
    using ProgressCallback = std::function<void(qint64 received, qint64 total)>;

    static constexpr qint64 kMinimumInstallerBytes = 5 * 1024 * 1024;
    // Release hosts and their CDNs redirect once or twice; more is a loop.
    static constexpr int kMaxRedirects = 5;
    // Longest version text kept in an installer's file name.
    static constexpr qsizetype kMaxVersionInFileName = 40;
    // What the network layer may hold of a download before the program has
    // written it to disk: the installer never sits whole in memory.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    // A redirect's address longer than this is refused, not followed.
    static constexpr qsizetype kMaxLocationBytes = 8 * 1024;

    explicit UpdateService(UpdateServiceOptions options = {});
    ~UpdateService();

    // The backend's answer, or none on any failure (logged).
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdates();
    // The verified installer file, or none; failures go to `onError` (at most once).
    QCoro::Task<std::optional<QString>> downloadUpdate(UpdateInfo info, ErrorCallback onError,
                                                       ProgressCallback onProgress);
    // Stops the download under way, if any: it ends with cancelledText()
    // through its error callback and no file, and leaves nothing on disk.
    void cancelDownload();
    static QString cancelledText();
    // False when the installer was not started; true once it runs and the
    // program has been asked to end.
    QCoro::Task<bool> installUpdate(QString file);
    // Deletes installers of earlier downloads from the program's folder.
    void cleanupOldUpdates();
    // The same for the program's own folder, at start: a download cut short
    // by the program's end (killed part-way) leaves its file behind.
    static void removeLeftoverInstallers();

    // The folder installers are downloaded to.
    QString downloadFolder() const;
    // "<folder>/Quorvel-Setup-<version>.exe", the version reduced to ASCII
    // letters, digits, '.', '-' and '_' and capped in length.
    QString installerPath(const QString& version) const;
    static QString fileNameVersion(const QString& version);
    // The build number as the check request sends it: a whole number, or 0.
    static qint64 buildCode(const QString& buildNumber);
    // Whether the offer (version text, version code) is plainly older than
    // the running (version text, build number), both read as the check
    // request sends them. The backend alone decides that an update exists;
    // this only keeps a mistaken offer from going back. Anything unreadable,
    // and a code of 0 (none), decides nothing.
    static bool isPlainlyOlder(const QString& version, qint64 versionCode, const QString& running,
                               const QString& runningBuild);
    // Where a download may come from: https, or plain http to this computer
    // (the stand-in backend).
    static bool isAcceptableDownloadUrl(const QUrl& url);
    // Whether a redirect from `from` may be followed to `to`: an acceptable
    // address, and never from https back to plain http.
    static bool mayRedirect(const QUrl& from, const QUrl& to);
    // The most bytes a download may bring: the offer's "file_size" and a
    // quarter more (a 15 % difference only warns), never more than `ceiling`
    // (update/max_download_mb), which also applies when the offer names no
    // size. Computed without overflow for any 64-bit size.
    static qint64 downloadLimit(qint64 fileSize, qint64 ceiling);
    // Ends the program as a started installer does (the options' exit).
    void exitProgram();

private:
    // The platform's version information, or what the options put in its place.
    QCoro::Task<PackageInfo> running() const;
    QString publisher() const;
    InstallerSignatureVerifier& verifier();
    InstallerLauncher& launcher();
    // The installer's signature against the configured publisher.
    QCoro::Task<SignatureCheck> checkSignature(QString path);
    // The bodies of the three steps above; each throws what the step reports.
    QCoro::Task<std::optional<UpdateInfo>> _fetchUpdateInfo();
    QCoro::Task<std::optional<QString>> _download(UpdateInfo info, ErrorCallback fail,
                                                  ProgressCallback onProgress);
    QCoro::Task<bool> _install(QString file);

    UpdateServiceOptions m_options;
    // The download under way, for cancelDownload().
    std::shared_ptr<DownloadControl> m_control;
};
