// Memory of an update download: the peak resident size above what the
// process held before, for a normal installer and for one that passes the
// download limit (goal: within a few MB, whatever the installer's size).
//
// The installer comes from a server in a child process (python3) that sends
// as fast as the connection takes it, so that the client's own buffering is
// what is measured, as with a fast release host. The peak is read from /proc
// (VmHWM, reset before each run through /proc/self/clear_refs), Linux only.
//
//   build/bench/bench_update_download
//
// Counters: baseline_mb (resident before), peak_over_baseline_mb, and
// received_mb (what was written before the download ended).
#include <benchmark/benchmark.h>

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "../tests/update/installer_server.h"
#include "services/update_service.h"

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 when unknown.
qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ')[0].toLongLong();
    return 0;
}

void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// A server that sends `body` bytes ("MZ" and filler) as fast as the
// connection takes them, with or without a Content-Length; prints its port.
const char* const kServer = R"(
import socket, sys
size, announce = int(sys.argv[1]), sys.argv[2] == "1"
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(4)
print(server.getsockname()[1], flush=True)
piece = b"Z" * (1 << 20)
while True:
    client, _ = server.accept()
    client.recv(65536)
    head = b"HTTP/1.1 200 OK\r\nContent-Type: application/x-msdownload\r\nConnection: close\r\n"
    if announce:
        head += b"Content-Length: %d\r\n" % size
    client.sendall(head + b"\r\nMZ")
    left = size - 2
    try:
        while left > 0:
            n = min(left, len(piece))
            client.sendall(piece[:n])
            left -= n
    except OSError:
        pass
    client.close()
)";

// One download of `body` bytes under the installation's default limits; the
// bytes written before it ended.
qint64 downloadOnce(qint64 body, bool announce, qint64 offeredSize) {
    QTemporaryDir dir;
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kServer), QString::number(body),
                  announce ? QStringLiteral("1") : QStringLiteral("0")});
    if (!server.waitForReadyRead(10000)) return -1;
    const int port = server.readLine().trimmed().toInt();
    UpdateServiceOptions options;
    options.folder = dir.filePath(QStringLiteral("updates"));
    options.runningVersion = QStringLiteral("1.0.0");
    options.publisher = QStringLiteral("Bench");
    options.verifier = std::make_shared<FixedVerifier>(true);
    UpdateService service(options);
    UpdateInfo info;
    info.version = QStringLiteral("2.0.0");
    info.downloadUrl = QStringLiteral("http://127.0.0.1:%1/Quorvel-Setup.exe").arg(port);
    info.fileSize = offeredSize;
    qint64 received = 0;
    QEventLoop loop;
    auto run = [&]() -> QCoro::Task<> {
        const UpdateService::ErrorCallback onError = [](const QString&) {};
        const UpdateService::ProgressCallback onProgress = [&](qint64 r, qint64) { received = r; };
        co_await service.downloadUpdate(info, onError, onProgress);
        loop.quit();
    };
    auto task = run();
    loop.exec();
    server.kill();
    server.waitForFinished();
    return received;
}

void measure(benchmark::State& state, qint64 body, bool announce, qint64 offeredSize) {
    qint64 peakOver = 0;
    qint64 baseline = 0;
    qint64 received = 0;
    for (auto _ : state) {
        baseline = statusKb("VmRSS");
        resetPeak();
        received = downloadOnce(body, announce, offeredSize);
        peakOver = std::max(peakOver, statusKb("VmHWM") - baseline);
    }
    state.counters["baseline_mb"] = double(baseline) / 1024.0;
    state.counters["peak_over_baseline_mb"] = double(peakOver) / 1024.0;
    state.counters["received_mb"] = double(received) / 1024.0 / 1024.0;
}

constexpr qint64 kMiB = 1024 * 1024;

// A normal 200 MiB installer, its size offered and announced.
void BM_Download200MiB(benchmark::State& state) {
    measure(state, 200 * kMiB, true, 200 * kMiB);
}
// 400 MiB sent without a size: stopped at the default 256 MB ceiling.
void BM_DownloadPastTheLimit(benchmark::State& state) {
    measure(state, 400 * kMiB, false, 0);
}

}  // namespace

BENCHMARK(BM_Download200MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DownloadPastTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
