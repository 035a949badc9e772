/*
 * Starts an installer as a detached process and returns its process id. The way it starts is fixed
 * at compile time: ShellExecuteEx on Windows, and a detached QProcess elsewhere. createDefault
 * builds the matching launcher. windowsCommandLine turns the argument list into the single
 * parameter string that ShellExecuteEx takes. Both launchers report a failed start by throwing
 * AppException with a Portuguese message.
 */
#include "platform/installer_launcher.h"

#include <algorithm>

#include "utils/app_exception.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <string>

#include <shellapi.h>
#include <windows.h>
#else
#include <QProcess>
#endif

InstallerLauncher::~InstallerLauncher() = default;

QString InstallerLauncher::windowsCommandLine(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        // An empty argument is never plain: written bare, it would leave no token at all, so it
        // becomes "".
        const bool plain =
            !argument.isEmpty() && std::none_of(argument.begin(), argument.end(), [](QChar c) {
                return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'"';
            });
        if (plain) {
            quoted.append(argument);
            continue;
        }
        QString out(QLatin1Char('"'));
        // Backslashes are held back until the next character shows whether they stand before a
        // quote.
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count double only before a quote, their own or the closing one.
            out.append(QString(c == u'"' ? backslashes * 2 + 1 : backslashes, QLatin1Char('\\')));
            backslashes = 0;
            out.append(c);
        }
        out.append(QString(backslashes * 2, QLatin1Char('\\')));
        out.append(QLatin1Char('"'));
        quoted.append(out);
    }
    return quoted.join(QLatin1Char(' '));
}

namespace {

#ifdef Q_OS_WIN
class ShellExecuteLauncher : public InstallerLauncher {
public:
    qint64 start(const QString& program, const QStringList& arguments) override {
        const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
        const std::wstring parameters = windowsCommandLine(arguments).toStdWString();
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        // NOCLOSEPROCESS makes the call fill hProcess so the id can be read. FLAG_NO_UI keeps the
        // shell from showing its own error dialog.
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = file.c_str();
        info.lpParameters = parameters.c_str();
        info.nShow = SW_SHOWNORMAL;
        // A start that returns no process handle has no id to report, so it fails like a refused
        // start.
        if (!ShellExecuteExW(&info) || !info.hProcess)
            throw AppException(
                QStringLiteral("ShellExecuteEx falhou (erro %1)").arg(GetLastError()));
        const DWORD pid = GetProcessId(info.hProcess);
        // Only this program's reference is closed here; the installer keeps running.
        CloseHandle(info.hProcess);
        return qint64(pid);
    }
};
#else
class DetachedProcessLauncher : public InstallerLauncher {
public:
    qint64 start(const QString& program, const QStringList& arguments) override {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        qint64 pid = 0;
        // startDetached fills pid only on success. The child is not tied to `process`, so
        // destroying it on return leaves the installer running.
        if (!process.startDetached(&pid))
            throw AppException(QStringLiteral("não foi possível iniciar %1").arg(program));
        return pid;
    }
};
#endif

}  // namespace

std::unique_ptr<InstallerLauncher> InstallerLauncher::createDefault() {
#ifdef Q_OS_WIN
    return std::make_unique<ShellExecuteLauncher>();
#else
    return std::make_unique<DetachedProcessLauncher>();
#endif
}
