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

    // The arguments as one Windows command line, quoted so that the started
    // program reads back exactly these arguments (the rules of
    // CommandLineToArgvW): blanks and quotes are quoted, backslashes doubled
    // only where they stand before a quote.
    static QString windowsCommandLine(const QStringList& arguments);
};
