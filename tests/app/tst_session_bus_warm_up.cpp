// The session bus is looked up on a worker started before the application
// object exists. Qt takes the first thread that uses it for the program's main
// thread: had the worker been first, the application would run on a thread Qt
// thinks secondary, and its per-thread font data was torn down twice at exit.
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "hang_wait.h"
#include "platform/session_bus_warm_up.h"

namespace {

bool g_wrongThread = false;
QtMessageHandler g_previous = nullptr;

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("not created in the main() thread"))) g_wrongThread = true;
    if (g_previous) g_previous(type, context, text);
}

// Whether Qt's session bus thread has started, i.e. the worker has used Qt.
// Read without Qt, which would otherwise claim the main thread here.
bool busThreadStarted() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("QDBusConnection", 0) == 0) return true;
    }
    return false;
}

bool g_workerWasFirst = false;

// Exit code of a run whose lookup was left to the process's end.
constexpr int kLeftRunning = 3;

}  // namespace

class TestSessionBusWarmUp : public QObject {
    Q_OBJECT
private slots:
    void theCallerStaysTheMainThread() {
        if (!g_workerWasFirst) QSKIP("this system has no session bus support to warm up");
        QVERIFY(!g_wrongThread);
        QCOMPARE(QCoreApplication::instance()->thread(), QThread::currentThread());
    }

    // A bus that accepts and never answers holds the lookup for good: the
    // program used to wait for it at exit without end. It now waits a while,
    // then ends, leaving the lookup to the process's end.
    void silentBusDoesNotHoldTheExit() {
        QTemporaryDir dir;
        QLocalServer bus;
        QVERIFY(bus.listen(dir.filePath(QStringLiteral("bus"))));
        QList<QLocalSocket*> held;
        connect(&bus, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* client = bus.nextPendingConnection()) held.append(client);
        });
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + bus.fullServerName());
        env.insert(QStringLiteral("QUORVEL_SILENT_BUS_RUN"), QStringLiteral("1"));
        run.setProcessEnvironment(env);
        run.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning, kHangMs);
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), kLeftRunning);
        QVERIFY(!held.isEmpty());
        if (run.state() != QProcess::NotRunning) run.kill();
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QUORVEL_SILENT_BUS_RUN")) {
        // As the program ends: the lookup gets a short while, then the
        // process ends without waiting on it.
        startSessionBusWarmUp();
        QCoreApplication app(argc, argv);
        if (!finishSessionBusWarmUp(std::chrono::milliseconds(300))) endProcessNow(kLeftRunning);
        return 0;
    }
    g_previous = qInstallMessageHandler(watchMessages);
    startSessionBusWarmUp();
    // The worker gets every chance to touch Qt before the application object.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(g_workerWasFirst = busThreadStarted()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    QCoreApplication app(argc, argv);
    TestSessionBusWarmUp test;
    const int failures = QTest::qExec(&test, argc, argv);
    // As the program does: the lookup ends before the application object
    // goes, or it sets up Qt's D-Bus types while Qt tears them down; one
    // that a bus never answers is left to the process's end.
    if (!finishSessionBusWarmUp()) endProcessNow(failures);
    return failures;
}

#include "tst_session_bus_warm_up.moc"
