#include "platform/installer_launcher.h"

#include "utils/app_exception.h"

#ifdef Q_OS_WIN
#include <QDir>
#include <string>

#include <windows.h>
#include <shellapi.h>
#else
#include <QProcess>
#endif

InstallerLauncher::~InstallerLauncher() = default;

namespace {

#ifdef Q_OS_WIN
// Arguments here are fixed switches without blanks or quotes; joining them
// with spaces gives the command line the installer expects.
class ShellExecuteLauncher : public InstallerLauncher {
public:
    qint64 start(const QString& program, const QStringList& arguments) override {
        const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
        const std::wstring parameters = arguments.join(QLatin1Char(' ')).toStdWString();
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpVerb = L"open";
        info.lpFile = file.c_str();
        info.lpParameters = parameters.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&info) || !info.hProcess)
            throw AppException(
                QStringLiteral("ShellExecuteEx falhou (erro %1)").arg(GetLastError()));
        const DWORD pid = GetProcessId(info.hProcess);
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
