#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Starts a downloaded installer as a process of its own, without waiting for
// it: the program ends soon after, and the installer must outlive it.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher();
    // The new process's id. Throws AppException when it cannot be started.
    virtual qint64 start(const QString& program, const QStringList& arguments) = 0;

    // ShellExecuteEx on Windows; elsewhere a detached QProcess.
    static std::unique_ptr<InstallerLauncher> createDefault();
};
