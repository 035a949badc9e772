// An idle Qt event loop under the ping probe: the longest wait that the
// system alone gives a thread that answers at once, to read beside a figure
// of the program taken in the same seconds.
//
//   ping_idle             each line read prints the longest wait (ms) since
//                         the line before (or the start), and counts afresh;
//                         ends with its input
//   ping_idle --seconds=N runs N seconds, prints the longest wait, ends
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "ping_probe.h"
#include "platform/heap_setup.h"

int main(int argc, char** argv) {
    setUpHeap();  // the heap as the program sets it up
    QCoreApplication app(argc, argv);
    QObject here;
    PingProbe probe(&here);
    const QStringList args = app.arguments();
    for (const QString& arg : args)
        if (arg.startsWith(QStringLiteral("--seconds="))) {
            QTimer::singleShot(int(arg.mid(10).toDouble() * 1000), &app, [&probe] {
                std::printf("%.1f\n", probe.longestMs());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
            return app.exec();
        }
    std::thread reader([&probe] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::printf("%.1f\n", probe.longestMs());
            std::fflush(stdout);
            probe.restart();
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = app.exec();
    reader.join();
    return status;
}
