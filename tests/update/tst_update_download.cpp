// The installer's download, its checks in their order, and its start.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "await_task.h"
#include "installer_server.h"
#include "services/update_service.h"

namespace {

constexpr qint64 kMin = UpdateService::kMinimumInstallerBytes;

struct Outcome {
    std::optional<QString> file;
    QStringList errors;
    QList<QPair<qint64, qint64>> progress;
};

}  // namespace

class TestUpdateDownload : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    InstallerServer* m_server = nullptr;
    std::shared_ptr<FixedVerifier> m_verifier;
    std::shared_ptr<RecordingLauncher> m_launcher;
    QList<int> m_exits;

    QString folder() const { return m_dir.filePath(QStringLiteral("updates")); }

    UpdateService service(bool signatureValid = true) {
        m_verifier = std::make_shared<FixedVerifier>(signatureValid);
        m_launcher = std::make_shared<RecordingLauncher>();
        UpdateServiceOptions options;
        options.folder = folder();
        options.runningVersion = QStringLiteral("2.0.0");
        options.buildNumber = QStringLiteral("57");
        options.publisher = QStringLiteral("Quorvel Teste Ltda");
        options.verifier = m_verifier;
        options.launcher = m_launcher;
        options.stallTimeout = std::chrono::milliseconds(300);
        options.exitDelay = std::chrono::milliseconds(1);
        options.exit = [this](int code) { m_exits.append(code); };
        options.nowMs = [] { return qint64(1700000000123); };
        return UpdateService(options);
    }

    UpdateInfo info(const QString& version = QStringLiteral("2.1.0"), qint64 fileSize = 0) {
        UpdateInfo i;
        i.version = version;
        i.downloadUrl = m_server->url();
        i.fileSize = fileSize;
        return i;
    }

    Outcome download(UpdateService& s, const UpdateInfo& i) {
        Outcome out;
        out.file = awaitTask(s.downloadUpdate(
            i, [&](const QString& m) { out.errors.append(m); },
            [&](qint64 r, qint64 t) { out.progress.append({r, t}); }));
        return out;
    }

    QStringList leftFiles() const {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QDir(folder()).removeRecursively();
        m_server = new InstallerServer;
        m_exits.clear();
    }
    void cleanup() { delete m_server; }

    void productionDefaults() {
        const UpdateServiceOptions defaults;
        QCOMPARE(defaults.checkTimeout, std::chrono::milliseconds(10'000));
        QCOMPARE(defaults.stallTimeout, std::chrono::milliseconds(60'000));
        QCOMPARE(defaults.exitDelay, std::chrono::milliseconds(3'000));
        QCOMPARE(UpdateService().downloadFolder(),
                 QDir(QDir::tempPath()).filePath(QStringLiteral("Quorvel-Updates")));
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
        QTest::newRow("no content type") << 200 << QByteArray() << qint64(-1)
                                         << InstallerServer::body(kMin) << true
                                         << "Arquivo inválido (Content-Type: ). Provavelmente uma "
                                            "página de erro.";
        QTest::newRow("announced one byte short")
            << 200 << exe << kMin - 1 << InstallerServer::body(kMin - 1) << true
            << "Arquivo muito pequeno (5120 KB). Esperado pelo menos 5 MB.";
        QTest::newRow("cut short") << 200 << QByteArray("application/octet-stream") << kMin + 1024
                                   << InstallerServer::body(kMin / 2) << true
                                   << "Download incompleto: 2.50 MB de 5.00 MB";
        QTest::newRow("small without length") << 200 << exe << qint64(-1)
                                              << InstallerServer::body(100 * 1024) << true
                                              << "Arquivo muito pequeno (100 KB). Provavelmente "
                                                 "uma página de erro do servidor.";
        QTest::newRow("not a program") << 200 << exe << kMin << InstallerServer::body(kMin, "PK")
                                       << true << "Arquivo não é um executável válido do Windows.";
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
        if (announced >= 0) answer.contentLength = announced;
        answer.body = body;
        m_server->setAnswer(answer);

        UpdateService s = service(signatureValid);
        const Outcome out = download(s, info());
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{message});
        // Refused before writing, or deleted after: nothing is left either way.
        QCOMPARE(leftFiles(), QStringList());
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
        if (announce) answer.contentLength = kMin;
        m_server->setAnswer(answer);

        UpdateService s = service();
        // 15 % off the announced file size only warns.
        const Outcome out = download(s, info(QStringLiteral("2.1.0"), kMin * 115 / 100));
        QVERIFY(out.errors.isEmpty());
        const QString expected = folder() + QStringLiteral("/Quorvel-Setup-2.1.0.exe");
        QCOMPARE(out.file, std::optional<QString>(expected));
        QCOMPARE(QFileInfo(expected).size(), kMin);
        QVERIFY(!out.progress.isEmpty());
        QCOMPARE(out.progress.last().first, kMin);
        for (const auto& [received, total] : out.progress) QCOMPARE(total, announce ? kMin : 0);
        QCOMPARE(m_verifier->paths, QStringList{expected});
        QCOMPARE(m_verifier->publishers, QStringList{QStringLiteral("Quorvel Teste Ltda")});
        QVERIFY(QFile(folder()).permissions().testFlag(QFileDevice::ReadOwner));
        QVERIFY(!QFile(folder()).permissions().testFlag(QFileDevice::ReadOther));
    }

    // Safety refusals come before any request is sent.
    void refusedOffers_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("message");
        QTest::newRow("same version") << "2.0.0" << QString() << "X"
                                      << "A versão oferecida (2.0.0) não é mais recente que a "
                                         "instalada (2.0.0).";
        QTest::newRow("older version") << "1.9.9" << QString() << "X"
                                       << "A versão oferecida (1.9.9) não é mais recente que a "
                                          "instalada (2.0.0).";
        QTest::newRow("unreadable version") << "nova" << QString() << "X"
                                            << "A versão oferecida (nova) não é mais recente que "
                                               "a instalada (2.0.0).";
        QTest::newRow("plain http elsewhere")
            << "2.1.0" << "http://downloads.example.com/Quorvel-Setup.exe" << "X"
            << "Endereço de download recusado: use https://.";
        QTest::newRow("file address") << "2.1.0" << "file:///etc/passwd" << "X"
                                      << "Endereço de download recusado: use https://.";
        QTest::newRow("empty address") << "2.1.0" << "" << "X"
                                       << "Endereço de download recusado: use https://.";
    }
    void refusedOffers() {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(QString, message);
        UpdateService s = service();
        UpdateInfo i = info(version);
        if (!url.isNull()) i.downloadUrl = url;
        const Outcome out = download(s, i);
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{message});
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
    }

    // A server that stops sending fails after the silence, not never.
    void silentServerFails() {
        InstallerServer::Answer answer;
        answer.contentLength = kMin;
        answer.body = InstallerServer::body(1024);
        answer.hold = true;
        m_server->setAnswer(answer);
        UpdateService s = service();
        const Outcome out = download(s, info());
        QCOMPARE(out.file, std::nullopt);
        QCOMPARE(out.errors, QStringList{QStringLiteral(
                                 "Erro ao baixar atualização: Exception: nenhum dado recebido em "
                                 "0.3 s")});
    }

    void unreachableServerFails() {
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
        QDir().mkpath(folder());
        const QStringList names{QStringLiteral("Quorvel-Setup-1.0.0.exe"),
                                QStringLiteral("Quorvel-Setup-1.5.0-1700.exe"),
                                QStringLiteral("notes.txt"), QStringLiteral("Quorvel-Setup-1.0.0.msi")};
        for (const QString& name : names) {
            QFile f(QDir(folder()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFile outside(m_dir.filePath(QStringLiteral("Quorvel-Setup-0.9.exe")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();
        service().cleanupOldUpdates();
        QCOMPARE(leftFiles(),
                 (QStringList{QStringLiteral("Quorvel-Setup-1.0.0.msi"), QStringLiteral("notes.txt")}));
        QVERIFY(QFile::exists(outside.fileName()));
    }

    void fileNameKeepsAPlainCappedName_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "2.1.0" << "2.1.0";
        QTest::newRow("separators") << "../..\\x:y z/2.1" << "....xyz2.1";
        QTest::newRow("letters kept") << "2.1.0-beta_1" << "2.1.0-beta_1";
        QTest::newRow("non-ascii dropped") << "2.1.0-ção" << "2.1.0-o";
        QTest::newRow("capped") << QString(41, QLatin1Char('9')) << QString(40, QLatin1Char('9'));
        QTest::newRow("at cap") << QString(40, QLatin1Char('9')) << QString(40, QLatin1Char('9'));
    }
    void fileNameKeepsAPlainCappedName() {
        QFETCH(QString, version);
        QFETCH(QString, kept);
        QCOMPARE(UpdateService::fileNameVersion(version), kept);
        const QString path = service().installerPath(version);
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
        const QString first = *download(s, info()).file;
        const Outcome again = download(s, info());
        QCOMPARE(again.file, std::optional<QString>(first));

        // Something of that name that cannot be deleted (here a folder): the
        // new file takes the time-stamped name and the old entry stays.
        QVERIFY(QFile::remove(first));
        QVERIFY(QDir().mkpath(first));
        const Outcome sidestep = download(s, info());
        QCOMPARE(sidestep.file, std::optional<QString>(
                                    folder() + QStringLiteral("/Quorvel-Setup-2.1.0-1700000000123.exe")));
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
        QVERIFY(awaitTask(s.installUpdate(file)));
        QCOMPARE(m_launcher->programs, QStringList{file});
        QCOMPARE(m_launcher->arguments,
                 (QList<QStringList>{{QStringLiteral("/VERYSILENT"),
                                      QStringLiteral("/SUPPRESSMSGBOXES"),
                                      QStringLiteral("/NORESTART")}}));
        QCOMPARE(m_exits, QList<int>{0});
        QCOMPARE(m_verifier->paths, QStringList{file});
    }

    void installRefuses_data() {
        QTest::addColumn<qint64>("size");  // -1: no file
        QTest::addColumn<bool>("signatureValid");
        QTest::addColumn<bool>("launcherFails");
        QTest::newRow("missing file") << qint64(-1) << true << false;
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
        if (size >= 0) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(InstallerServer::body(size));
        }
        UpdateService s = service(signatureValid);
        m_launcher->fail = launcherFails;
        QVERIFY(!awaitTask(s.installUpdate(file)));
        QVERIFY(m_launcher->programs.isEmpty());
        QVERIFY(m_exits.isEmpty());
        if (size < kMin) QVERIFY(m_verifier->paths.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
