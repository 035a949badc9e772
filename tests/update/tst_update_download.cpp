// The installer's download, its checks in their order, and its start.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <limits>

#include "await_task.h"
#include "installer_server.h"
#include "services/app_config.h"
#include "services/update_service.h"

namespace {

// Drives UpdateService through the installer download, redirect handling, size and time limits,
// file naming, cleanup and launch against a local InstallerServer. Each case asserts the exact
// user-facing message a failure produces and checks that nothing is left in the updates folder
// afterwards. Every slot builds its service through service(), trustingOptions() or
// patientService(), which put in a FixedVerifier, a fixed clock and, in service(), a
// RecordingLauncher and a recording exit hook. It then calls download(), which gathers errors and
// progress into an Outcome. kMin is the service's smallest accepted installer, and the messages
// below read it as 5 MB.
constexpr qint64 kMin = UpdateService::kMinimumInstallerBytes;

// What one download ended with: file holds the installer path only on success, errors every
// message passed to the error callback, and progress every (received, total) pair in the order
// reported.
struct Outcome {
    std::optional<QString> file;
    QStringList errors;
    QList<QPair<qint64, qint64>> progress;
};

}  // namespace

// QtTest runs each private slot as a case, with init() before and cleanup() after it, and runs
// slots that have a _data twin once per row; per-slot state lives in the members below and is
// rebuilt for each case.
class TestUpdateDownload : public QObject {
    Q_OBJECT

private:
    // Shared by every slot and removed with its contents when the fixture is destroyed; the
    // updates folder and the ini files of the ceiling test both live inside it.
    QTemporaryDir m_dir;
    // Owned here: created in init(), deleted in cleanup(), and replaced mid-slot where a port with
    // nothing listening is needed, so cleanup() always deletes the current one.
    InstallerServer* m_server = nullptr;
    // Replaced on every service(), trustingOptions() and patientService() call, so it refers to
    // the verifier of the most recently built service; its paths and publishers record what that
    // service asked it to check.
    std::shared_ptr<FixedVerifier> m_verifier;
    // Set only by service(); trustingOptions() leaves the options' launcher unset, so slots built
    // on it must not read this.
    std::shared_ptr<RecordingLauncher> m_launcher;
    // Exit codes handed to the service's exit hook instead of ending the test process; cleared in
    // init().
    QList<int> m_exits;

    // The per-slot download folder; init() deletes it, so each slot starts with it absent.
    QString folder() const { return m_dir.filePath(QStringLiteral("updates")); }

    // The options of a service that trusts every signature, for the tests
    // that set only their own limits on top.
    UpdateServiceOptions trustingOptions() {
        // Answers true for every file, so services built here can fail only on the limits a slot
        // sets on top.
        m_verifier = std::make_shared<FixedVerifier>(true);
        UpdateServiceOptions options;
        options.folder = folder();
        options.runningVersion = QStringLiteral("2.0.0");
        options.publisher = QStringLiteral("Quorvel Teste Ltda");
        options.verifier = m_verifier;
        return options;
    }

    // A generous silence by default: a loaded machine can hold a healthy
    // download up for a moment; the test of the silence sets its own.
    UpdateService service(bool signatureValid = true,
                          std::chrono::milliseconds stall = std::chrono::milliseconds(10'000)) {
        m_verifier = std::make_shared<FixedVerifier>(signatureValid);
        m_launcher = std::make_shared<RecordingLauncher>();
        UpdateServiceOptions options;
        options.folder = folder();
        options.runningVersion = QStringLiteral("2.0.0");
        // versionRule compares the offered versionCode against this build: 56 is refused, 58 goes
        // ahead.
        options.buildNumber = QStringLiteral("57");
        options.publisher = QStringLiteral("Quorvel Teste Ltda");
        options.verifier = m_verifier;
        options.launcher = m_launcher;
        options.stallTimeout = stall;
        // One millisecond instead of the production three seconds, so the exit hook runs while
        // installStartsTheInstallerSilentlyThenEnds is still waiting.
        options.exitDelay = std::chrono::milliseconds(1);
        options.exit = [this](int code) { m_exits.append(code); };
        // A fixed clock: the time-stamped fallback name in secondDownloadReplacesOrSidesteps is
        // built from it, giving the -1700000000123 suffix.
        options.nowMs = [] { return qint64(1700000000123); };
        return UpdateService(options);
    }

    // As service(), with a minute of silence allowed.
    UpdateService patientService() {
        UpdateServiceOptions options = trustingOptions();
        // Long enough for the network layer to take a Location header of a megabyte; redirects()
        // picks this service for those rows.
        options.stallTimeout = std::chrono::milliseconds(60'000);
        return UpdateService(options);
    }

    // A fileSize of 0 means no size is offered, so downloadLimit falls back to the ceiling alone,
    // as the no-size rows of sizeLimit show.
    UpdateInfo info(const QString& version = QStringLiteral("2.1.0"), qint64 fileSize = 0) {
        UpdateInfo i;
        i.version = version;
        // url() without a path names the served installer, whose path the requested lists of
        // redirects() and httpsRedirects() expect as the final request.
        i.downloadUrl = m_server->url();
        i.fileSize = fileSize;
        return i;
    }

    // Runs one download to its end: both callbacks append to out by reference, so out has to stay
    // alive until awaitTask hands back the resulting path.
    Outcome download(UpdateService& s, const UpdateInfo& i) {
        Outcome out;
        out.file = awaitTask(s.downloadUpdate(
            i, [&](const QString& m) { out.errors.append(m); },
            [&](qint64 r, qint64 t) {
                out.progress.append({r, t});
            }));
        return out;
    }

    // Hidden entries are listed too, so a hidden partial file would still fail the emptiness
    // checks; sorting by name keeps comparisons against literal lists stable.
    QStringList leftFiles() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        // The temporary directory outlives every slot, so whatever an earlier slot left in the
        // folder is removed first.
        QDir(folder()).removeRecursively();
        // A fresh server per slot gives each case its own port, answers and request log.
        m_server = new InstallerServer;
        m_exits.clear();
    }
    void cleanup() { delete m_server; }

    // Pins the production defaults that the test services override: three timeouts, the folder
    // under the system temp path, the redirect cap of five and the download ceiling.
    void productionDefaults() {
        const UpdateServiceOptions defaults;
        QCOMPARE(defaults.checkTimeout, std::chrono::milliseconds(10'000));
        QCOMPARE(defaults.stallTimeout, std::chrono::milliseconds(60'000));
        QCOMPARE(defaults.exitDelay, std::chrono::milliseconds(3'000));
        QCOMPARE(UpdateService().downloadFolder(),
                 QDir(QDir::tempPath()).filePath(QStringLiteral("Quorvel-Updates")));
        QCOMPARE(UpdateService::kMaxRedirects, 5);
        // 256 * 1024 * 1024 = 268435456 bytes, the value the ceiling setting falls back to below.
        QCOMPARE(AppConfig::updateMaxDownloadBytes(), qint64(256) * 1024 * 1024);
    }

    // update/max_download_mb in quorvel.ini: a number of megabytes from 5 to
    // 4096; anything else keeps the default.
    void downloadCeilingSetting_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<qint64>("bytes");
        const qint64 mb = 1024 * 1024;
        // No key at all keeps the default without a warning.
        QTest::newRow("absent") << QByteArray("[update]\npublisher=X\n") << 256 * mb;
        QTest::newRow("300") << QByteArray("[update]\nmax_download_mb=300\n") << 300 * mb;
        QTest::newRow("lowest") << QByteArray("[update]\nmax_download_mb=5\n") << 5 * mb;
        // Both bounds are inclusive: 5 and 4096 are taken, while 4 and 4097 fall back to the
        // default, as does text that is not a number.
        QTest::newRow("below") << QByteArray("[update]\nmax_download_mb=4\n") << 256 * mb;
        QTest::newRow("highest") << QByteArray("[update]\nmax_download_mb=4096\n") << 4096 * mb;
        QTest::newRow("above") << QByteArray("[update]\nmax_download_mb=4097\n") << 256 * mb;
        QTest::newRow("text") << QByteArray("[update]\nmax_download_mb=muito\n") << 256 * mb;
    }
    void downloadCeilingSetting() {
        QFETCH(QByteArray, ini);
        QFETCH(qint64, bytes);
        // A file per row: QSettings keeps what it read of a path whose size
        // and time have not changed.
        const QString path = m_dir.filePath(
            QStringLiteral("quorvel-%1.ini").arg(QString::fromLatin1(QTest::currentDataTag())));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
        file.close();
        // Exactly the rows whose value is refused expect the default with the key present; they
        // must log the warning, and ignoreMessage both silences it and fails the row if it never
        // comes.
        if (bytes == AppConfig::kDefaultUpdateMaxDownloadBytes && ini.contains("max_download_mb"))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("max_download_mb ignorado")));
        // The settings are held as shared state, so the value is read before the reload below
        // replaces it.
        AppConfig::loadFrom(path);
        const qint64 read = AppConfig::updateMaxDownloadBytes();
        // Reloads from a path that is never written before comparing, because QCOMPARE returns
        // early on a mismatch and must not leave this row's ceiling loaded for later slots.
        AppConfig::loadFrom(m_dir.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(read, bytes);
    }

    // Each refusal in the order the checks run, with its message and whether
    // anything is left on disk.
    void checksInOrder_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<qint64>("announced");  // -1: no Content-Length
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signatureValid");
        QTest::addColumn<QString>("message");

        // Rows go from the earliest check to the latest, and each is built to pass the checks
        // before its own: the html page, for example, carries a full kMin body so only its type
        // can refuse it.
        const QByteArray exe = "application/x-msdownload";
        QTest::newRow("404") << 404 << QByteArray("text/html") << qint64(-1) << QByteArray("x")
                             << true
                             << "Arquivo não encontrado no servidor. Por favor, baixe manualmente.";
        QTest::newRow("500") << 500 << exe << qint64(-1) << QByteArray("x") << true
                             << "Erro ao baixar: HTTP 500";
        QTest::newRow("html page") << 200 << QByteArray("text/html; charset=utf-8") << qint64(-1)
                                   << InstallerServer::body(kMin) << true
                                   << "Arquivo inválido (Content-Type: text/html; charset=utf-8). "
                                      "Provavelmente uma página de erro.";
        QTest::newRow("no content type")
            << 200 << QByteArray() << qint64(-1) << InstallerServer::body(kMin) << true
            << "Arquivo inválido (Content-Type: ). Provavelmente uma "
               "página de erro.";
        // kMin - 1 bytes is 5119.999 KB, shown rounded as 5120 in the message.
        QTest::newRow("announced one byte short")
            << 200 << exe << kMin - 1 << InstallerServer::body(kMin - 1) << true
            << "Arquivo muito pequeno (5120 KB). Esperado pelo menos 5 MB.";
        // Announces kMin + 1024 but sends only half of kMin; the '*' stands for the MB count
        // actually written, which depends on what the network layer delivered before the close.
        QTest::newRow("cut short")
            << 200 << QByteArray("application/octet-stream") << kMin + 1024
            << InstallerServer::body(kMin / 2) << true << "Download incompleto: * MB de 5.00 MB";
        // 100 KiB without a length: with no announced size to compare, it is caught on the
        // received size and gets its own wording.
        QTest::newRow("small without length")
            << 200 << exe << qint64(-1) << InstallerServer::body(100 * 1024) << true
            << "Arquivo muito pequeno (100 KB). Provavelmente "
               "uma página de erro do servidor.";
        // Full size but built with the "PK" argument instead of the default, so only the
        // executable check can refuse it.
        QTest::newRow("not a program") << 200 << exe << kMin << InstallerServer::body(kMin, "PK")
                                       << true << "Arquivo não é um executável válido do Windows.";
        // Every other check passes; only the verifier's false answer refuses it.
        QTest::newRow("unsigned") << 200 << exe << kMin << InstallerServer::body(kMin) << false
                                  << "Instalador recusado: assinatura digital ausente ou inválida.";
    }
    void checksInOrder() {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, body);
        QFETCH(bool, signatureValid);
        QFETCH(QString, message);
        InstallerServer::Answer answer;
        answer.status = status;
        answer.contentType = type;
        // A negative row value leaves contentLength unset, so the server sends no length header.
        if (announced >= 0) answer.contentLength = announced;
        answer.body = body;
        m_server->setAnswer(answer);

        // signatureValid feeds the FixedVerifier, so only the unsigned row fails there.
        UpdateService s = service(signatureValid);
        const Outcome out = download(s, info());
        QCOMPARE(out.file, std::nullopt);
        // A '*' marks the part of the message that varies from run to run; the text before and
        // after it must match exactly.
        if (message.contains(QLatin1Char('*'))) {
            // What reached the disk before the connection fell: the network
            // layer drops what it had not handed over yet.
            QCOMPARE(out.errors.size(), 1);
            const QString head = message.section(QLatin1Char('*'), 0, 0);
            const QString tail = message.section(QLatin1Char('*'), 1);
            QVERIFY2(out.errors.first().startsWith(head) && out.errors.first().endsWith(tail),
                     qPrintable(out.errors.first()));
            QVERIFY(!out.progress.isEmpty());
            // No progress report ever claims more than the body the server held.
            QVERIFY(out.progress.last().first <= qint64(body.size()));
        } else {
            QCOMPARE(out.errors, QStringList{message});
        }
        // Refused before writing, or deleted after: nothing is left either way.
        QCOMPARE(leftFiles(), QStringList());
        // Rows refused on status, type or an announced size below kMin must report no progress, as
        // they end before any body is taken; the 500 row, for example, has an application type but
        // fails on its status.
        if (status != 200 || !type.contains("application") || (announced > 0 && announced < kMin))
            QVERIFY(out.progress.isEmpty());
    }

    void acceptedDownloadReportsEveryChunk_data() {
        QTest::addColumn<bool>("announce");
        QTest::newRow("Content-Length") << true;
        QTest::newRow("no Content-Length") << false;
    }
    void acceptedDownloadReportsEveryChunk() {
        QFETCH(bool, announce);
        InstallerServer::Answer answer;
        answer.contentType = "application/octet-stream";
        answer.body = InstallerServer::body(kMin);
        // Both rows send the same kMin body and differ only in whether its length is announced.
        if (announce) answer.contentLength = kMin;
        m_server->setAnswer(answer);

        UpdateService s = service();
        // 15 % off the announced file size only warns.
        const Outcome out = download(s, info(QStringLiteral("2.1.0"), kMin * 115 / 100));
        QVERIFY(out.errors.isEmpty());
        // The saved name is built from the offered version, not from the file name in the URL.
        const QString expected = folder() + QStringLiteral("/Quorvel-Setup-2.1.0.exe");
        QCOMPARE(out.file, std::optional<QString>(expected));
        QCOMPARE(QFileInfo(expected).size(), kMin);
        QVERIFY(!out.progress.isEmpty());
        QCOMPARE(out.progress.last().first, kMin);
        // Every report carries the announced length as its total, or 0 when the server sent none.
        for (const auto& [received, total] : out.progress) QCOMPARE(total, announce ? kMin : 0);
        // The finished file is verified exactly once, against the configured publisher.
        QCOMPARE(m_verifier->paths, QStringList{expected});
        QCOMPARE(m_verifier->publishers, QStringList{QStringLiteral("Quorvel Teste Ltda")});
        // The folder ends up readable by its owner but not by others.
        QVERIFY(QFile(folder()).permissions().testFlag(QFileDevice::ReadOwner));
        QVERIFY(!QFile(folder()).permissions().testFlag(QFileDevice::ReadOther));
    }

    // Safety refusals come before any request is sent.
    void refusedOffers_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain http elsewhere") << "2.1.0"
                                              << "http://downloads.example.com/Quorvel-Setup.exe"
                                              << "X"
                                              << "Endereço de download recusado: use https://.";
        QTest::newRow("file address") << "2.1.0"
                                      << "file:///etc/passwd"
                                      << "X"
                                      << "Endereço de download recusado: use https://.";
        QTest::newRow("empty address") << "2.1.0"
                                       << ""
                                       << "X"
                                       << "Endereço de download recusado: use https://.";
    }
    void refusedOffers() {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(QString, message);
        UpdateService s = service();
        UpdateInfo i = info(version);
        // A non-null address from the row replaces the test server's, so no row's request could
        // reach m_server.
        if (!url.isNull()) i.downloadUrl = url;
        const Outcome out = download(s, i);
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{message});
        // Zero requests: the address is judged before any connection is made, the empty one
        // included.
        QCOMPARE(m_server->requestCount(), 0);
    }

    void noPublisherConfiguredRefusesEveryInstaller() {
        InstallerServer::Answer answer;
        answer.contentLength = kMin;
        answer.body = InstallerServer::body(kMin);
        m_server->setAnswer(answer);
        UpdateServiceOptions options;
        options.folder = folder();
        options.runningVersion = QStringLiteral("2.0.0");
        // An empty publisher refuses every installer before any request, and without consulting
        // the verifier.
        options.publisher = QString();
        auto verifier = std::make_shared<FixedVerifier>(true);
        options.verifier = verifier;
        UpdateService s(options);
        const Outcome out = download(s, info());
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{QStringLiteral(
                                 "Instalador recusado: editor das atualizações não configurado "
                                 "(update/publisher).")});
        QVERIFY(verifier->paths.isEmpty());
        QCOMPARE(leftFiles(), QStringList());
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Redirects are followed, at most five, each hop judged before anything
    // is sent to it; the last answer is the one checked.
    void redirects_data() {
        QTest::addColumn<QStringList>("hops");  // "<path> <status> <location>"; "~" is this server
        QTest::addColumn<QString>("message");   // empty: the installer arrives
        QTest::addColumn<QStringList>("requested");
        const QString file = QStringLiteral("/Quorvel-Setup.exe");
        // The '~' is replaced by the server's base address in redirects(), so this target is
        // absolute on the same server.
        QTest::newRow("301") << QStringList{"/a 301 ~/Quorvel-Setup.exe"} << QString()
                             << QStringList{"/a", file};
        // Covers an absolute path, an absolute URL and a bare name; the bare name given by /c
        // resolves against the root to the installer path.
        QTest::newRow("302, 307 and 308, relative")
            << QStringList{"/a 302 /b", "/b 307 ~/c", "/c 308 Quorvel-Setup.exe"} << QString()
            << QStringList{"/a", "/b", "/c", file};
        QTest::newRow("303") << QStringList{"/a 303 /Quorvel-Setup.exe"} << QString()
                             << QStringList{"/a", file};
        // Five redirects are followed: six requests in all, the last of them served.
        QTest::newRow("five hops")
            << QStringList{"/1 302 /2", "/2 302 /3", "/3 302 /4", "/4 302 /5", "/5 302 " + file}
            << QString() << QStringList{"/1", "/2", "/3", "/4", "/5", file};
        // The sixth redirect is refused: /6 is requested, but its target is not, so there are six
        // requests and no file.
        QTest::newRow("six hops") << QStringList{"/1 302 /2", "/2 302 /3", "/3 302 /4",
                                                 "/4 302 /5", "/5 302 /6", "/6 302 " + file}
                                  << "Erro ao baixar: mais de 5 redirecionamentos."
                                  << QStringList{"/1", "/2", "/3", "/4", "/5", "/6"};
        // The same count catches a loop: after /a and /b three times, the next hop would be the
        // sixth redirect.
        QTest::newRow("loop") << QStringList{"/a 302 /b", "/b 302 /a"}
                              << "Erro ao baixar: mais de 5 redirecionamentos."
                              << QStringList{"/a", "/b", "/a", "/b", "/a", "/b"};
        // The http hop to another host is judged before it is asked, so only /a reaches the
        // server.
        QTest::newRow("hop to plain http elsewhere")
            << QStringList{"/a 302 http://downloads.example.com/Quorvel-Setup.exe"}
            << "Endereço de download recusado: use https://." << QStringList{"/a"};
        QTest::newRow("hop to a file")
            << QStringList{"/a 301 file:///etc/passwd"}
            << "Endereço de download recusado: use https://." << QStringList{"/a"};
        // Nothing after the status: redirects() turns this hop into a plain answer with no
        // Location header.
        QTest::newRow("no Location")
            << QStringList{"/a 301 "}
            << "Erro ao baixar: HTTP 301 sem um endereço de destino utilizável (cabeçalho "
               "Location ausente ou longo demais)."
            << QStringList{"/a"};
        // Named for what it is, not taken for a plain error status: the
        // network layer drops a header of 1 MiB, one of 100 KiB is refused here.
        QTest::newRow("Location of 100 KiB")
            << QStringList{"/a 302 ~/" + QString(100 * 1024, QLatin1Char('a'))}
            << "Erro ao baixar: HTTP 302 sem um endereço de destino utilizável (cabeçalho "
               "Location ausente ou longo demais)."
            << QStringList{"/a"};
        // Both long rows add more than 64 KiB to the hops, so redirects() gives them the patient
        // service.
        QTest::newRow("Location of 1 MiB")
            << QStringList{"/a 302 ~/" + QString(1024 * 1024, QLatin1Char('a'))}
            << "Erro ao baixar: HTTP 302 sem um endereço de destino utilizável (cabeçalho "
               "Location ausente ou longo demais)."
            << QStringList{"/a"};
        // The redirect's target answers 404, and that final answer decides the message, not the
        // 302 before it.
        QTest::newRow("the last answer is judged")
            << QStringList{"/a 302 /gone", "/gone 404 "}
            << "Arquivo não encontrado no servidor. Por favor, baixe manualmente."
            << QStringList{"/a", "/gone"};
    }
    void redirects() {
        QFETCH(QStringList, hops);
        QFETCH(QString, message);
        QFETCH(QStringList, requested);
        InstallerServer::Answer installer;
        installer.contentLength = kMin;
        installer.body = InstallerServer::body(kMin);
        m_server->setAnswer(installer);
        // The base address with an empty path, put in for '~' in hop targets.
        const QString here = m_server->url(QString());
        for (const QString& hop : hops) {
            // Splits on spaces into path, status and target; a trailing space leaves parts[2]
            // empty, which is how the no-Location and 404 rows say there is no target.
            const QStringList parts = hop.split(QLatin1Char(' '));
            const int status = parts[1].toInt();
            QString location = parts[2];
            location.replace(QLatin1Char('~'), here);
            // A 404 hop gets an explicit zero length and an html type.
            if (status == 404) {
                InstallerServer::Answer missing;
                missing.status = 404;
                missing.contentType = "text/html";
                missing.contentLength = 0;  // an end the client cannot mistake for a lost reply
                m_server->setAnswer(parts[0], missing);
            } else if (location.isEmpty()) {
                InstallerServer::Answer bare;
                bare.status = status;
                bare.contentType = "text/html";
                bare.contentLength = 0;
                m_server->setAnswer(parts[0], bare);
            } else {
                m_server->redirect(parts[0], status, location);
            }
        }
        // The network layer takes seconds over a header of a megabyte: a
        // silence longer than that lets the answer be judged.
        const bool longHeader = hops.join(QString()).size() > 64 * 1024;
        UpdateService s = longHeader ? patientService() : service();
        UpdateInfo offer = info();
        // The download starts at the first hop's path rather than at the installer.
        offer.downloadUrl = m_server->url(hops.first().section(QLatin1Char(' '), 0, 0));
        const Outcome out = download(s, offer);
        QStringList asked = m_server->requestedPaths();
        // Qt's network layer may send a GET again by itself when the server
        // closes the connection over a header it cannot take (seen under
        // load): the same path twice, never the redirect's target.
        if (longHeader) asked.removeDuplicates();
        // The exact order shows that each hop was asked in turn and that a refused hop's target
        // never was.
        QCOMPARE(asked, requested);
        if (message.isEmpty()) {
            QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join(QLatin1Char('|'))));
            QCOMPARE(out.file,
                     std::optional<QString>(folder() + QStringLiteral("/Quorvel-Setup-2.1.0.exe")));
            QCOMPARE(QFileInfo(*out.file).size(), kMin);
        } else {
            QCOMPARE(out.errors, QStringList{message});
            QCOMPARE(out.file, std::nullopt);
            QCOMPARE(leftFiles(), QStringList());
        }
    }

    // Hops over https, with the certificate checked on each: a local server
    // with a certificate made here, trusted only when the test says so.
    void httpsRedirects_data() {
        QTest::addColumn<QString>("chain");  // "plain" and "tls" hops, the last one serving
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QString>("message");  // empty: the installer arrives; "*": a TLS failure
        // The first word names the server that answers /start, the second the one that serves the
        // installer.
        QTest::newRow("to https") << "plain tls" << true << QString();
        QTest::newRow("https to https") << "tls tls" << true << QString();
        QTest::newRow("https, certificate not trusted") << "plain tls" << false << "*";
        QTest::newRow("https back to plain http")
            << "tls plain" << true << "Endereço de download recusado: use https://.";
    }
    void httpsRedirects() {
        QFETCH(QString, chain);
        QFETCH(bool, trusted);
        QFETCH(QString, message);
        // Writes a certificate authority and a server certificate under the test directory; an
        // empty result fails the slot with the reason given.
        const std::optional<InstallerServer::Tls> tls = InstallerServer::makeTls(m_dir.path());
        QVERIFY2(tls, "openssl is needed to make the test certificate");
        // A second, TLS server on its own port, alive only for this slot; m_server stays the plain
        // one.
        InstallerServer secure(&*tls);
        InstallerServer::Answer installer;
        installer.contentLength = kMin;
        installer.body = InstallerServer::body(kMin);
        m_server->setAnswer(installer);
        secure.setAnswer(installer);
        const QStringList hops = chain.split(QLatin1Char(' '));
        // With "tls tls", first and last are the same server, so /start redirects to that server's
        // own installer path.
        InstallerServer& first = hops[0] == QLatin1String("tls") ? secure : *m_server;
        InstallerServer& last = hops[1] == QLatin1String("tls") ? secure : *m_server;
        first.redirect(QStringLiteral("/start"), 302, last.url());

        UpdateServiceOptions options = trustingOptions();
        options.stallTimeout = std::chrono::milliseconds(3000);
        // The test authority joins the trusted set only in trusted rows; without it, the handshake
        // with the local certificate fails.
        if (trusted) options.extraTrustedCaPem = tls->caPem;
        UpdateService s(options);
        UpdateInfo offer = info();
        offer.downloadUrl = first.url(QStringLiteral("/start"));
        const Outcome out = download(s, offer);
        if (message.isEmpty()) {
            QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join(QLatin1Char('|'))));
            QVERIFY(out.file);
            // The installer path was the last thing asked of the serving server.
            QCOMPARE(last.requestedPaths().last(), QStringLiteral("/Quorvel-Setup.exe"));
            return;
        }
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors.size(), 1);
        if (message == QLatin1String("*")) {
            QCOMPARE(out.errors.first(),
                     QStringLiteral("Erro ao baixar atualização: não foi possível estabelecer uma "
                                    "conexão segura com o servidor de download"));
            QCOMPARE(secure.requestCount(), 0);  // nothing was sent over the untrusted link
        } else {
            QCOMPARE(out.errors.first(), message);
            QCOMPARE(last.requestCount(), 0);  // the refused hop was not asked
        }
        QCOMPARE(leftFiles(), QStringList());
    }

    // Nothing of the user's travels with a download: a cookie set on the way
    // and a name and password in an address stay behind.
    void redirectSendsNoCredential() {
        InstallerServer::Answer installer;
        installer.contentLength = kMin;
        installer.body = InstallerServer::body(kMin);
        m_server->setAnswer(installer);
        QString target = m_server->url();
        // Puts a user name and password into the address of the redirect target.
        target.replace(QStringLiteral("http://"), QStringLiteral("http://fulano:segredo@"));
        // The redirect also sets a cookie, which a client that keeps cookies would send with the
        // next request.
        m_server->redirect(QStringLiteral("/a"), 302, target,
                           {{"Set-Cookie", "sessao=abc123; Path=/"}});
        UpdateService s = service();
        UpdateInfo offer = info();
        offer.downloadUrl = m_server->url(QStringLiteral("/a"));
        const Outcome out = download(s, offer);
        QVERIFY2(out.file, qPrintable(out.errors.join(QLatin1Char('|'))));
        // Two requests, the redirect and the installer, and each head is checked below.
        QCOMPARE(m_server->requestCount(), 2);
        for (const QByteArray& head : m_server->requestHeads()) {
            const QByteArray lower = head.toLower();
            // Matching after a line break limits the search to header lines, and lowercasing
            // catches any spelling of the header names.
            QVERIFY2(!lower.contains("\r\ncookie:") && !lower.contains("\r\nauthorization:"),
                     head.constData());
        }
    }

    // The download stops as soon as it passes the offer's size and a
    // quarter, or the installation's ceiling when no size is offered; nothing
    // of it stays on disk.
    void sizeLimit_data() {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("ceiling");
        QTest::addColumn<qint64>("announced");  // -1: no Content-Length
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<bool>("hold");        // the server keeps sending: only the limit ends it
        QTest::addColumn<QString>("message");  // empty: accepted
        // The margin over an offered size of kMin is a quarter more: 5 + 1.25 = 6.25 MB, the
        // figure in the message.
        const qint64 limit = kMin + kMin / 4;
        // A 64 MiB ceiling, far above these limits, so the offered size decides in the rows that
        // use it.
        const qint64 big = qint64(64) * 1024 * 1024;
        const QString offered = QStringLiteral(
            "Download interrompido: o arquivo passa do limite "
            "de 6.25 MB.");
        // hold keeps the server sending, so only the limit can end these two rows with this
        // message.
        QTest::newRow("past the offered size, no length")
            << kMin << big << qint64(-1) << 2 * kMin << true << offered;
        QTest::newRow("past the offered size, announced")
            << kMin << big << 2 * kMin << 2 * kMin << true << offered;
        // One byte over the margin fails, even though the server ends normally.
        QTest::newRow("one byte past the margin")
            << kMin << big << qint64(-1) << limit + 1 << false << offered;
        // Exactly at the margin passes: the limit itself is allowed.
        QTest::newRow("at the margin") << kMin << big << qint64(-1) << limit << false << QString();
        // 15 % above the offered size lies inside the 25 % margin.
        QTest::newRow("15 % over the offered size")
            << kMin << big << kMin * 115 / 100 << kMin * 115 / 100 << false << QString();
        // With no size offered, the ceiling of kMin + 1000 rules; it prints as 5.00 MB because
        // 1000 bytes is under a hundredth of a MB.
        QTest::newRow("no size offered: past the ceiling")
            << qint64(0) << kMin + 1000 << qint64(-1) << 2 * kMin << true
            << QStringLiteral("Download interrompido: o arquivo passa do limite de 5.00 MB.");
        QTest::newRow("no size offered: at the ceiling")
            << qint64(0) << kMin + 1000 << qint64(-1) << kMin + 1000 << false << QString();
        // The offered size and a quarter overflowed 64 bits: every download
        // was refused with a negative limit.
        QTest::newRow("offered size near the 64-bit top")
            << std::numeric_limits<qint64>::max() - 1 << big << kMin << kMin << false << QString();
        QTest::newRow("offered size at the 64-bit top, no length")
            << std::numeric_limits<qint64>::max() << big << qint64(-1) << kMin << false
            << QString();
        // An offered size above the installation's ceiling is capped by it.
        QTest::newRow("offered size above the ceiling")
            << qint64(512) * 1024 * 1024 << kMin + 1000 << qint64(-1) << 2 * kMin << true
            << QStringLiteral("Download interrompido: o arquivo passa do limite de 5.00 MB.");
        // The announced 2 * kMin is already over the limit, so sizeLimit() expects no progress at
        // all.
        QTest::newRow("offered size above the ceiling, announced")
            << qint64(512) * 1024 * 1024 << kMin + 1000 << 2 * kMin << 2 * kMin << true
            << QStringLiteral("Download interrompido: o arquivo passa do limite de 5.00 MB.");
    }

    // Every limit is worked out without overflow, and never above the ceiling.
    void downloadLimitArithmetic_data() {
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("ceiling");
        QTest::addColumn<qint64>("limit");
        const qint64 mb = 1024 * 1024;
        const qint64 top = std::numeric_limits<qint64>::max();
        // No size and a negative size both leave the ceiling alone as the limit.
        QTest::newRow("no size") << qint64(0) << 256 * mb << 256 * mb;
        QTest::newRow("negative size") << qint64(-5) << 256 * mb << 256 * mb;
        // 8 MiB and a quarter is 8 + 2 = 10 MiB, under the ceiling.
        QTest::newRow("a quarter more") << 8 * mb << 256 * mb << 10 * mb;
        // 250 MiB and a quarter would be 312.5 MiB, so the 256 MiB ceiling wins.
        QTest::newRow("a quarter more passes the ceiling") << 250 * mb << 256 * mb << 256 * mb;
        // Adding a quarter to a size this close to the top would pass the 64-bit range; the
        // ceiling is the answer.
        QTest::newRow("near the 64-bit top") << top - 10 << 256 * mb << 256 * mb;
        QTest::newRow("at the 64-bit top") << top << 4096 * mb << 4096 * mb;
        // With both at the top, the limit is the top itself and does not wrap to a negative value.
        QTest::newRow("at the 64-bit top, top ceiling") << top << top << top;
    }
    void downloadLimitArithmetic() {
        QFETCH(qint64, fileSize);
        QFETCH(qint64, ceiling);
        QFETCH(qint64, limit);
        QCOMPARE(UpdateService::downloadLimit(fileSize, ceiling), limit);
    }

    // A server that sends a byte now and then kept a download (and the
    // modal dialog) going for ever: the deadline and the pace end it, and
    // nothing of it stays on disk.
    void slowDownloadsEnd_data() {
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<qint64>("announced");  // -1: no Content-Length
        QTest::addColumn<QString>("message");
        const QString deadline = QStringLiteral(
            "Download interrompido: passou do tempo limite de 0.4 s. Tente novamente ou baixe "
            "pelo navegador.");
        const QString pace = QStringLiteral(
            "Download interrompido: a conexão está lenta demais (menos de 1024 KB/s). Tente "
            "novamente ou baixe pelo navegador.");
        // A floor of one byte per second leaves the 400 ms deadline to end these rows.
        QTest::newRow("past the deadline") << 400 << qint64(1) << kMin << deadline;
        QTest::newRow("past the deadline, no length") << 400 << qint64(1) << qint64(-1) << deadline;
        // An hour's deadline leaves the pace check to end these rows; 1 MiB per second is the
        // floor the message prints as 1024 KB/s.
        QTest::newRow("below the pace") << 3'600'000 << qint64(1024 * 1024) << kMin << pace;
        QTest::newRow("below the pace, no length")
            << 3'600'000 << qint64(1024 * 1024) << qint64(-1) << pace;
    }
    void slowDownloadsEnd() {
        QFETCH(int, deadlineMs);
        QFETCH(qint64, bytesPerSecond);
        QFETCH(qint64, announced);
        QFETCH(QString, message);
        InstallerServer::Answer answer;
        if (announced >= 0) answer.contentLength = announced;
        answer.body = InstallerServer::body(1024);
        answer.trickleMs = 20;  // well inside the silence allowed
        m_server->setAnswer(answer);
        UpdateServiceOptions options = trustingOptions();
        // Five seconds of silence, longer than both the 400 ms deadline and the 200 ms pace
        // window, so a stall does not end the rows first.
        options.stallTimeout = std::chrono::milliseconds(5'000);
        options.downloadDeadline = std::chrono::milliseconds(deadlineMs);
        options.minimumBytesPerSecond = bytesPerSecond;
        // Pace is measured over 200 ms windows, many of which pass before the 15 s bound.
        options.paceWindow = std::chrono::milliseconds(200);
        UpdateService s(options);
        // A download nothing ends would hang the test: the server goes after
        // a while, which ends it with another message.
        QTimer bound;
        bound.setSingleShot(true);
        // The server is the connection's context, and the timer lives on this slot's stack, so it
        // is destroyed before it could fire in a later slot.
        connect(&bound, &QTimer::timeout, m_server, [this] {
            for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>()) socket->abort();
        });
        bound.start(15'000);
        const Outcome out = download(s, info());
        QCOMPARE(out.errors, QStringList{message});
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(leftFiles(), QStringList());
        // Progress was reported before the stop, so the download was under way and not refused up
        // front.
        QVERIFY(!out.progress.isEmpty());
    }

    // The user's "Cancelar": the download ends at once with its own message,
    // nothing stays on disk, and the signature is never checked.
    void cancelStopsTheDownload_data() {
        QTest::addColumn<qint64>("announced");  // -1: no Content-Length
        QTest::newRow("size known") << 2 * kMin;
        QTest::newRow("size unknown") << qint64(-1);
    }
    void cancelStopsTheDownload() {
        QFETCH(qint64, announced);
        InstallerServer::Answer answer;
        if (announced >= 0) answer.contentLength = announced;
        // 64 KiB trickled in 20 ms steps, so the body is still arriving across several progress
        // reports.
        answer.body = InstallerServer::body(64 * 1024);
        answer.trickleMs = 20;
        m_server->setAnswer(answer);
        UpdateService s = service();
        Outcome out;
        out.file = awaitTask(s.downloadUpdate(
            info(), [&](const QString& m) { out.errors.append(m); },
            [&](qint64 r, qint64 t) {
                out.progress.append({r, t});
                // Cancels from inside the progress callback, on the second report; exactly two
                // reports are expected, so none follows the cancel.
                if (out.progress.size() == 2) s.cancelDownload();
            }));
        QCOMPARE(out.errors, QStringList{UpdateService::cancelledText()});
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.progress.size(), 2);
        QCOMPARE(leftFiles(), QStringList());
        // Never verified: the file was gone before any signature check.
        QVERIFY(m_verifier->paths.isEmpty());
        s.cancelDownload();  // nothing under way: nothing happens
    }

    // A download the program did not live to finish (killed part-way)
    // leaves its installer; the next start removes it.
    void partialInstallerGoesAtNextStart() {
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // QDir::tempPath() follows TMPDIR on Unix-like systems, which moves the production
        // download folder under the test directory; the startsWith check confirms it.
        qputenv("TMPDIR", m_dir.path().toLocal8Bit());
        // Restores TMPDIR however the slot ends, including the early return of a failing QVERIFY,
        // so later slots see the original temp path.
        const auto restore = qScopeGuard([oldTemp] {
            if (oldTemp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", oldTemp);
        });
        // A default-built service, so this is the production folder and not folder().
        const QString folder = UpdateService().downloadFolder();
        QVERIFY(folder.startsWith(m_dir.path()));
        QVERIFY(QDir().mkpath(folder));
        QFile partial(QDir(folder).filePath(QStringLiteral("Quorvel-Setup-2.1.0.exe")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(InstallerServer::body(4096));
        partial.close();
        // Static: it is called with no service instance and sweeps the production folder.
        UpdateService::removeLeftoverInstallers();
        QVERIFY(!partial.exists());
    }
    void sizeLimit() {
        QFETCH(qint64, fileSize);
        QFETCH(qint64, ceiling);
        QFETCH(qint64, announced);
        QFETCH(qint64, sent);
        QFETCH(bool, hold);
        QFETCH(QString, message);
        InstallerServer::Answer answer;
        if (announced >= 0) answer.contentLength = announced;
        answer.body = InstallerServer::body(sent);
        // hold keeps the connection open after the body, so only the limit or the five-second
        // stall can end it.
        answer.hold = hold;
        m_server->setAnswer(answer);
        UpdateServiceOptions options = trustingOptions();
        options.maxDownloadBytes = ceiling;
        // A held download that the limit does not stop ends here, with another message.
        options.stallTimeout = std::chrono::milliseconds(5'000);
        UpdateService s(options);
        const Outcome out = download(s, info(QStringLiteral("2.1.0"), fileSize));
        // The same limit the service works out, used to bound every progress report below.
        const qint64 limit = UpdateService::downloadLimit(fileSize, ceiling);
        if (message.isEmpty()) {
            QVERIFY2(out.errors.isEmpty(), qPrintable(out.errors.join(QLatin1Char('|'))));
            QVERIFY(out.file);
            QCOMPARE(QFileInfo(*out.file).size(), sent);
            return;
        }
        QCOMPARE(out.errors, QStringList{message});
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(leftFiles(), QStringList());
        // No report exceeds the limit: the download stops at it rather than after the whole body.
        for (const auto& [received, total] : out.progress) QVERIFY(received <= limit);
        if (announced > limit) QVERIFY(out.progress.isEmpty());  // refused before writing
        // Refused downloads are never verified.
        QVERIFY(m_verifier->paths.isEmpty());
    }

    // A mistaken offer of an older build is refused before any request; the
    // same version with a higher build goes ahead.
    void versionRule_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");  // empty: the download is asked for
        // Offers are compared with running version 2.0.0 and build 57 from service() before any
        // request is made.
        QTest::newRow("older version") << "1.9.9" << qint64(0)
                                       << "A versão oferecida (1.9.9) não é mais recente que a "
                                          "instalada (2.0.0).";
        QTest::newRow("same version, lower build")
            << "2.0.0" << qint64(56)
            << "A versão oferecida (2.0.0 build 56) não é mais recente que a instalada (2.0.0 "
               "build 57).";
        QTest::newRow("same version, higher build") << "2.0.0" << qint64(58) << QString();
        // A build of 0 means no build was offered, so the same version goes ahead.
        QTest::newRow("same version, no build") << "2.0.0" << qint64(0) << QString();
        // A leading v does not stop the version from being read.
        QTest::newRow("v prefix") << "v2.1.0" << qint64(0) << QString();
        QTest::newRow("unreadable: the backend decides") << "nova" << qint64(0) << QString();
    }
    void versionRule() {
        QFETCH(QString, version);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        // A 404 with zero length ends any download that goes ahead, quickly and with a known
        // message, so the request count alone tells the two cases apart.
        InstallerServer::Answer missing;
        missing.status = 404;
        missing.contentType = "text/html";
        missing.contentLength = 0;
        m_server->setAnswer(missing);
        UpdateService s = service();
        UpdateInfo offer = info(version);
        offer.versionCode = code;
        const Outcome out = download(s, offer);
        QCOMPARE(out.file, std::nullopt);
        if (message.isEmpty()) {
            QCOMPARE(m_server->requestCount(), 1);
            QCOMPARE(out.errors, QStringList{QStringLiteral(
                                     "Arquivo não encontrado no servidor. Por favor, baixe "
                                     "manualmente.")});
        } else {
            QCOMPARE(m_server->requestCount(), 0);
            QCOMPARE(out.errors, QStringList{message});
        }
    }

    // A server that stops sending fails after the silence, not never, and
    // takes with it what it had sent.
    void silentServerFails() {
        InstallerServer::Answer answer;
        answer.contentLength = kMin;
        answer.body = InstallerServer::body(1024);
        // After 1024 of the kMin announced bytes, the server sends nothing more and keeps the
        // connection open.
        answer.hold = true;
        m_server->setAnswer(answer);
        // 300 ms of silence allowed, printed as 0.3 s in the message.
        UpdateService s = service(true, std::chrono::milliseconds(300));
        const Outcome out = download(s, info());
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{QStringLiteral(
                                 "Erro ao baixar atualização: nenhum dado recebido em 0.3 s")});
        QCOMPARE(leftFiles(), QStringList());  // the part that came is of no use
    }

    // Every failure of the download reads as the seller's Portuguese, by
    // its kind: never a class name ("Exception: "), never the network
    // layer's English ("Connection refused", "Decompression failed: ").
    void failureTexts_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection refused")
            << "refused"
            << "Erro ao baixar atualização: não foi possível conectar ao servidor de download";
        QTest::newRow("silence") << "silence"
                                 << "Erro ao baixar atualização: nenhum dado recebido em 0.3 s";
        QTest::newRow("compressed body that does not inflate")
            << "inflate"
            << "Erro ao baixar atualização: o arquivo chegou num formato que não pôde ser lido";
        const QString noAddress = QStringLiteral(
            "Erro ao baixar: HTTP %1 sem um endereço de destino utilizável (cabeçalho Location "
            "ausente ou longo demais).");
        QTest::newRow("302 with an empty Location") << "302" << noAddress.arg(302);
        QTest::newRow("301 with an empty Location, its body up to the close")
            << "301" << noAddress.arg(301);
        QTest::newRow("307 with an empty Location, the connection kept open")
            << "307" << noAddress.arg(307);
    }
    void failureTexts() {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        // The address is taken before the refused row replaces the server, so it points at the
        // deleted server's port.
        UpdateInfo i = info();
        InstallerServer::Answer answer;
        answer.contentLength = kMin;
        answer.body = InstallerServer::body(kMin);
        if (cause == QLatin1String("refused")) {
            delete m_server;
            m_server = new InstallerServer;
        } else if (cause == QLatin1String("silence")) {
            answer.body = InstallerServer::body(1024);
            answer.hold = true;
        } else if (cause == QLatin1String("inflate")) {
            // Declared gzip, but 64 bytes of 'x' that cannot be inflated.
            answer.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
            answer.contentLength = 64;
            answer.body = QByteArray(64, 'x');
        } else {
            answer.status = cause.toInt();
            answer.contentType = "text/html";
            // The 302 sends no body; the 301 and 307 send a short one.
            answer.body = answer.status == 302 ? QByteArray() : QByteArray("moved");
            answer.contentLength = answer.body.size();
            // The 301 has no length, so its body ends only when the server closes the connection.
            if (answer.status == 301) answer.contentLength.reset();
            // The 307 keeps the connection open after its body.
            answer.hold = answer.status == 307;
            // In all three rows, a Location header is present but empty.
            answer.headers.append(qMakePair(QByteArray("Location"), QByteArray()));
        }
        m_server->setAnswer(answer);
        // 300 ms of silence: the silence row fails in 0.3 s, and no row waits longer.
        UpdateService s = service(true, std::chrono::milliseconds(300));
        const Outcome out = download(s, i);
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{message});
        QCOMPARE(leftFiles(), QStringList());
    }

    void unreachableServerFails() {
        // Taken from the server about to be deleted, so the download finds nothing listening; only
        // the message's shared prefix is checked.
        const QString url = m_server->url();
        delete m_server;
        m_server = new InstallerServer;
        UpdateService s = service();
        UpdateInfo i = info();
        i.downloadUrl = url;
        const Outcome out = download(s, i);
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors.size(), 1);
        QVERIFY2(out.errors.first().startsWith(QStringLiteral("Erro ao baixar atualização: ")),
                 qPrintable(out.errors.first()));
    }

    // Earlier installers go; other files in the folder, and files of the
    // same name outside it, stay.
    void cleanupTouchesOnlyOldInstallersInItsFolder() {
        // Two .exe files with the setup prefix, one with an extra suffix, are to go; a text file
        // and an .msi with the same prefix must stay.
        QDir().mkpath(folder());
        const QStringList names{QStringLiteral("Quorvel-Setup-1.0.0.exe"),
                                QStringLiteral("Quorvel-Setup-1.5.0-1700.exe"),
                                QStringLiteral("notes.txt"),
                                QStringLiteral("Quorvel-Setup-1.0.0.msi")};
        for (const QString& name : names) {
            QFile f(QDir(folder()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The same name pattern outside the folder: only the updates folder is swept.
        QFile outside(m_dir.filePath(QStringLiteral("Quorvel-Setup-0.9.exe")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();
        service().cleanupOldUpdates();
        // In leftFiles() name order, the uppercase initial sorts before the lowercase one.
        QCOMPARE(leftFiles(), (QStringList{QStringLiteral("Quorvel-Setup-1.0.0.msi"),
                                           QStringLiteral("notes.txt")}));
        QVERIFY(QFile::exists(outside.fileName()));
    }

    void fileNameKeepsAPlainCappedName_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "2.1.0"
                               << "2.1.0";
        // Slashes, the backslash, the colon and the space are dropped while the dots are kept:
        // ../..\x:y z/2.1 becomes ....xyz2.1, which holds no separator.
        QTest::newRow("separators") << "../..\\x:y z/2.1"
                                    << "....xyz2.1";
        QTest::newRow("letters kept") << "2.1.0-beta_1"
                                      << "2.1.0-beta_1";
        // Characters outside ASCII are removed, and the plain ones around them stay.
        QTest::newRow("non-ascii dropped") << "2.1.0-ção"
                                           << "2.1.0-o";
        // 41 nines are cut to 40, and exactly 40 stay as they are.
        QTest::newRow("capped") << QString(41, QLatin1Char('9')) << QString(40, QLatin1Char('9'));
        QTest::newRow("at cap") << QString(40, QLatin1Char('9')) << QString(40, QLatin1Char('9'));
    }
    void fileNameKeepsAPlainCappedName() {
        QFETCH(QString, version);
        QFETCH(QString, kept);
        QCOMPARE(UpdateService::fileNameVersion(version), kept);
        const QString path = service().installerPath(version);
        // Whatever the version, the path lies directly in the download folder.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(),
                 QStringLiteral("Quorvel-Setup-") + kept + QStringLiteral(".exe"));
    }

    // The same version twice replaces the file; when the old one cannot be
    // deleted, the new one takes a time-stamped name.
    void secondDownloadReplacesOrSidesteps() {
        InstallerServer::Answer answer;
        answer.contentLength = kMin;
        answer.body = InstallerServer::body(kMin);
        m_server->setAnswer(answer);
        UpdateService s = service();
        // The second download returns the same name and replaces the file.
        const QString first = *download(s, info()).file;
        const Outcome again = download(s, info());
        QCOMPARE(again.file, std::optional<QString>(first));

        // Something of that name that cannot be deleted (here a folder): the
        // new file takes the time-stamped name and the old entry stays.
        QVERIFY(QFile::remove(first));
        // A directory at the installer's path cannot be removed as a file.
        QVERIFY(QDir().mkpath(first));
        const Outcome sidestep = download(s, info());
        // The fallback name is the version followed by the clock value from service()'s nowMs.
        QCOMPARE(sidestep.file,
                 std::optional<QString>(folder() +
                                        QStringLiteral("/Quorvel-Setup-2.1.0-1700000000123.exe")));
        QVERIFY(QFileInfo(first).isDir());
    }

    void installStartsTheInstallerSilentlyThenEnds() {
        QDir().mkpath(folder());
        const QString file = folder() + QStringLiteral("/Quorvel-Setup-2.1.0.exe");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(InstallerServer::body(kMin));
        f.close();
        UpdateService s = service();
        // installUpdate verifies the file again before launching it; the verifier sees the path
        // once.
        QVERIFY(awaitTask(s.installUpdate(file)));
        QCOMPARE(m_launcher->programs, QStringList{file});
        // The three silent switches are passed as separate arguments, not as one string.
        QCOMPARE(m_launcher->arguments, (QList<QStringList>{{QStringLiteral("/VERYSILENT"),
                                                             QStringLiteral("/SUPPRESSMSGBOXES"),
                                                             QStringLiteral("/NORESTART")}}));
        // The exit hook ran once, with code 0, after the 1 ms delay.
        QCOMPARE(m_exits, QList<int>{0});
        QCOMPARE(m_verifier->paths, QStringList{file});
    }

    // The command line the Windows launcher hands to the installer reads back
    // as the same arguments (CommandLineToArgvW's rules).
    void windowsCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        // Arguments without a space, tab or quote are joined as they are.
        QTest::newRow("silent switches")
            << QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART"}
            << "/VERYSILENT /SUPPRESSMSGBOXES /NORESTART";
        // A space makes the whole argument go in quotes.
        QTest::newRow("blank") << QStringList{"/DIR=C:\\Program Files\\Quorvel"}
                               << "\"/DIR=C:\\Program Files\\Quorvel\"";
        // An empty argument becomes a pair of quotes, so it still counts as an argument.
        QTest::newRow("empty") << QStringList{"a", "", "b"} << "a \"\" b";
        // Inner quotes are escaped with a backslash inside the outer quotes.
        QTest::newRow("quote") << QStringList{"say \"oi\""} << "\"say \\\"oi\\\"\"";
        // A backslash that precedes a quote is doubled and the quote gets its own escape, so a,
        // backslash, quote, b reads back unchanged.
        QTest::newRow("backslash before a quote") << QStringList{"a\\\"b"} << "\"a\\\\\\\"b\"";
        // A trailing backslash inside quotes is doubled so it does not escape the closing quote.
        QTest::newRow("trailing backslash, quoted")
            << QStringList{"C:\\a dir\\"} << "\"C:\\a dir\\\\\"";
        // Backslashes matter only before a quote, so an unquoted argument keeps them single.
        QTest::newRow("backslashes alone stay") << QStringList{"C:\\dir\\"} << "C:\\dir\\";
        // A tab, like a space, needs quotes.
        QTest::newRow("tab") << QStringList{"a\tb"} << "\"a\tb\"";
    }
    void windowsCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QCOMPARE(InstallerLauncher::windowsCommandLine(arguments), line);
    }

    void installRefuses_data() {
        QTest::addColumn<qint64>("size");  // -1: no file
        QTest::addColumn<bool>("signatureValid");
        QTest::addColumn<bool>("launcherFails");
        QTest::newRow("missing file") << qint64(-1) << true << false;
        // 4 MiB, under the kMin minimum.
        QTest::newRow("4 MB") << qint64(4 * 1024 * 1024) << true << false;
        QTest::newRow("one byte short") << kMin - 1 << true << false;
        QTest::newRow("bad signature") << kMin << false << false;
        QTest::newRow("cannot start") << kMin << true << true;
    }
    void installRefuses() {
        QFETCH(qint64, size);
        QFETCH(bool, signatureValid);
        QFETCH(bool, launcherFails);
        QDir().mkpath(folder());
        const QString file = folder() + QStringLiteral("/Quorvel-Setup-2.1.0.exe");
        // A size of -1 leaves no file at all.
        if (size >= 0) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(InstallerServer::body(size));
        }
        UpdateService s = service(signatureValid);
        // Set after service(), which replaces m_launcher with a fresh one.
        m_launcher->fail = launcherFails;
        QVERIFY(!awaitTask(s.installUpdate(file)));
        QVERIFY(m_launcher->programs.isEmpty());
        QVERIFY(m_exits.isEmpty());
        // A file under kMin, or a missing one, is refused before the verifier is asked; the other
        // rows may consult it.
        if (size < kMin) QVERIFY(m_verifier->paths.isEmpty());
    }
};

// Runs the slots under a QCoreApplication with no GUI; the .moc include below compiles the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
