#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "fake_credential_store.h"
#include "services/app_config.h"
#include "services/preference_store.h"

namespace {

// Puts a FIFO and a regular file in turn at `path`, each by a rename, as fast
// as it can, while a reader reads it. Both are kept under names of their own
// and linked in each time, so the FIFO is always the same one: a reader that
// still waits on it once the reading stopped making progress is let go by
// opening its other end, and the race fails instead of hanging.
class SwapRace {
public:
    SwapRace(const QString& folder, QString path, const QByteArray& text)
        : m_path(QFile::encodeName(path)),
          m_regular(QFile::encodeName(folder + QStringLiteral("/regular.keep"))),
          m_fifo(QFile::encodeName(folder + QStringLiteral("/fifo.keep"))),
          m_step(QFile::encodeName(folder + QStringLiteral("/step"))) {
        QFile file(QFile::decodeName(m_regular));
        m_ready = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        file.close();
        m_ready = m_ready && ::mkfifo(m_fifo.constData(), 0600) == 0 && put(m_regular);
    }
    ~SwapRace() { stop(); }
    SwapRace(const SwapRace&) = delete;
    SwapRace& operator=(const SwapRace&) = delete;

    bool ready() const { return m_ready; }

    void start() {
        m_swapper = std::thread([this] {
            bool fifo = true;
            while (!m_stopping.load()) {
                if (put(fifo ? m_fifo : m_regular)) m_swaps.fetch_add(1);
                fifo = !fifo;
            }
        });
        m_watch = std::thread([this] { watch(); });
    }

    // Called by the reader after each read.
    void progressed() { m_progress.fetch_add(1); }
    // A read waited on the FIFO and had to be let go.
    bool blocked() const { return m_blocked.load(); }
    long swaps() const { return m_swaps.load(); }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_done.notify_all();
        if (m_swapper.joinable()) m_swapper.join();
        if (m_watch.joinable()) m_watch.join();
    }

private:
    bool put(const QByteArray& from) {
        return ::link(from.constData(), m_step.constData()) == 0 &&
               ::rename(m_step.constData(), m_path.constData()) == 0;
    }

    // Only a read that never returns stops the progress for this long: each
    // one takes well under a millisecond.
    void watch() {
        std::unique_lock lock(m_mutex);
        long seen = m_progress.load();
        while (!m_blocked) {
            if (m_done.wait_for(lock, std::chrono::seconds(20),
                                [this] { return m_stopping.load(); }))
                return;
            const long now = m_progress.load();
            if (now == seen) m_blocked = true;
            seen = now;
        }
        do {
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        } while (!m_done.wait_for(lock, std::chrono::milliseconds(20),
                                  [this] { return m_stopping.load(); }));
    }

    QByteArray m_path;
    QByteArray m_regular;
    QByteArray m_fifo;
    QByteArray m_step;
    bool m_ready = false;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_blocked = false;
    std::atomic<long> m_progress = 0;
    std::atomic<long> m_swaps = 0;
    std::thread m_swapper;
    std::thread m_watch;
};

// Each refusal of the FIFO is reported on the console; thousands of them
// would bury the test's own lines.
QtMessageHandler g_previous = nullptr;
void dropRefusals(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("[CONFIG]")) || text.contains(QLatin1String("[PREFERENCES]")))
        return;
    g_previous(type, context, text);
}

}  // namespace

// The settings file is read through one non-blocking open that judges what
// it opened. A reader that opened the path again after that judgement (to
// parse it) waited for good on a FIFO renamed into its place meanwhile.
class TestSettingsFileRace : public QObject {
    Q_OBJECT

private slots:
    void aFifoSwappedInNeverBlocksAReader_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("reads");
        QTest::newRow("configuration") << "configuration" << 40000;
        QTest::newRow("preferences at start") << "preferences" << 30000;
        QTest::newRow("preferences read again") << "reload" << 30000;
    }
    void aFifoSwappedInNeverBlocksAReader() {
        QFETCH(QString, reader);
        QFETCH(int, reads);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const bool configuration = reader == u"configuration";
        const QString path = dir.filePath(configuration ? QStringLiteral("quorvel.ini")
                                                        : QStringLiteral("preferences.ini"));
        const QByteArray text = configuration ? QByteArray("[api]\nroot=https://race.example/api\n")
                                              : QByteArray("[text]\nuser_name=Ana\n");
        SwapRace race(dir.path(), path, text);
        QVERIFY(race.ready());

        std::unique_ptr<PreferenceStore> kept;
        if (reader == u"reload") {
            kept = std::make_unique<PreferenceStore>(path, std::make_shared<FakeCredentialStore>());
            QCOMPARE(kept->getString(QStringLiteral("user_name")), QStringLiteral("Ana"));
        }
        g_previous = qInstallMessageHandler(dropRefusals);
        auto restore = qScopeGuard([&] {
            race.stop();
            qInstallMessageHandler(g_previous);
            if (configuration) AppConfig::loadFrom(QString());
        });

        // Each read either took the whole file or refused the FIFO; reading
        // nothing at all and carrying on with the defaults is neither.
        int taken = 0;
        int refused = 0;
        QString wrong;
        race.start();
        for (int i = 0; i < reads && wrong.isEmpty() && !race.blocked(); ++i) {
            if (configuration) {
                AppConfig::loadFrom(path);
                const QString problem = AppConfig::fileProblem();
                if (problem.isEmpty() && AppConfig::apiRoot() == u"https://race.example/api")
                    ++taken;
                else if (problem.contains(QStringLiteral("(é um FIFO)")))
                    ++refused;
                else
                    wrong = problem + QStringLiteral(" / ") + AppConfig::apiRoot();
            } else if (reader == u"preferences") {
                PreferenceStore store(path, std::make_shared<FakeCredentialStore>());
                const std::optional<QString> name = store.getString(QStringLiteral("user_name"));
                if (name == u"Ana" && !store.isUnsaved())
                    ++taken;
                else if (!name && store.isUnsaved())
                    ++refused;
                else
                    wrong = name.value_or(QStringLiteral("(nada)"));
            } else {
                kept->reload();
                if (kept->getString(QStringLiteral("user_name")) == u"Ana")
                    ++taken;
                else
                    wrong = QStringLiteral("o nome lido se perdeu");
            }
            race.progressed();
        }
        race.stop();
        QVERIFY2(!race.blocked(), "a read waited on the FIFO put in the file's place");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(taken + refused, reads);
        QVERIFY(race.swaps() > 0);
        // Both sides of the race were met, or it proved nothing.
        QVERIFY(taken > 0);
        if (reader != u"reload") QVERIFY(refused > 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileRace)
#include "tst_settings_file_race.moc"
