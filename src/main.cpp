#include <QApplication>
#include <QDebug>
#include <QScopeGuard>

#include "platform/font_warm_up.h"
#include "platform/heap_setup.h"
#include "platform/session_bus_warm_up.h"
#include "platform/termination_signals.h"
#include "platform/ui/window_shell.h"
#include "quorvel_app.h"
#include "widgets/common/app_window.h"
#include "widgets/theme/app_theme.h"

int main(int argc, char** argv) {
    setUpHeap();
    startFontWarmUp();
    startSessionBusWarmUp();
    window_shell::setSystemOverlayStyle(AppTheme::primary);
    QApplication app(argc, argv);
    int exitCode = 1;
    // Runs before the application object goes, whichever way main ends. A
    // bus that never answered still holds the lookup: the program's own work
    // is done by then, and the process ends there rather than wait on it.
    const auto busLookupEnded = qScopeGuard([&exitCode] {
        if (!finishSessionBusWarmUp()) endProcessNow(exitCode);
    });
    QuorvelApp root;
    AppWindow* window = root.build();
    installTerminationHandler([window] { window->close(); });
    try {
        window_shell::whenReady(window, [window, &root] {
            window->setUpWindow();
            root.reportStartProblems();
        });
    } catch (const std::exception& e) {
        qWarning().noquote() << "Aviso: Não foi possível configurar a janela do Windows: " +
                                    QString::fromUtf8(e.what());
        window->show();
        root.reportStartProblems();
    }
    exitCode = app.exec();
    return exitCode;
}
