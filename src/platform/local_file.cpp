#include "platform/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace LocalFile {

namespace {

#ifdef Q_OS_UNIX
Check judge(const struct stat& status, qint64 maxBytes) {
    Check check;
    if (!S_ISREG(status.st_mode)) {
        check.problem = Problem::NotRegular;
        check.detail = S_ISFIFO(status.st_mode) ? QStringLiteral("um FIFO")
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)
                           ? QStringLiteral("um dispositivo")
                       : S_ISSOCK(status.st_mode) ? QStringLiteral("um soquete")
                       : S_ISDIR(status.st_mode)  ? QStringLiteral("uma pasta")
                                                  : QStringLiteral("outro tipo");
        return check;
    }
    check.size = qint64(status.st_size);
    if (check.size > maxBytes) check.problem = Problem::TooLarge;
    return check;
}

Check failure(int error) {
    Check check;
    check.problem = error == ENOENT || error == ENOTDIR ? Problem::Missing : Problem::Unreadable;
    check.detail = QString::fromLocal8Bit(std::strerror(error));
    return check;
}
#endif

}  // namespace

Check inspect(const QString& path, qint64 maxBytes) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return failure(errno);
    return judge(status, maxBytes);
#else
    Check check;
    const QFileInfo info(path);
    if (!info.exists()) {
        check.problem = Problem::Missing;
    } else if (!info.isFile()) {
        check.problem = Problem::NotRegular;
        check.detail = info.isDir() ? QStringLiteral("uma pasta") : QStringLiteral("outro tipo");
    } else {
        check.size = info.size();
        if (check.size > maxBytes) check.problem = Problem::TooLarge;
    }
    return check;
#endif
}

Contents read(const QString& path, qint64 maxBytes) {
    Contents contents;
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        contents.check = failure(errno);
        return contents;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        contents.check = failure(errno);
        ::close(fd);
        return contents;
    }
    contents.check = judge(status, maxBytes);
    if (contents.check.problem != Problem::None) {
        ::close(fd);
        return contents;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        contents.check.problem = Problem::Unreadable;
        contents.check.detail = file.errorString();
        return contents;
    }
#else
    contents.check = inspect(path, maxBytes);
    if (contents.check.problem != Problem::None) return contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.check.problem = Problem::Unreadable;
        contents.check.detail = file.errorString();
        return contents;
    }
#endif
    // Bounded again: the file may grow while it is read.
    contents.bytes = file.read(maxBytes + 1);
    if (contents.bytes.size() > maxBytes) {
        contents.check.problem = Problem::TooLarge;
        contents.check.size = qMax<qint64>(contents.check.size, contents.bytes.size());
        contents.bytes.clear();
    } else if (file.error() != QFileDevice::NoError) {
        contents.check.problem = Problem::Unreadable;
        contents.check.detail = file.errorString();
        contents.bytes.clear();
    }
    return contents;
}

QString describe(const QString& path, const Check& check) {
    const QString shown = QDir::toNativeSeparators(path);
    switch (check.problem) {
        case Problem::None:
        case Problem::Missing:
            return {};
        case Problem::NotRegular:
            return QStringLiteral("%1 não é um arquivo comum (é %2)").arg(shown, check.detail);
        case Problem::TooLarge:
            return QStringLiteral("%1 é grande demais (%2 bytes)").arg(shown).arg(check.size);
        case Problem::Unreadable:
            return QStringLiteral("não foi possível ler %1 (%2)").arg(shown, check.detail);
    }
    return {};
}

}  // namespace LocalFile
