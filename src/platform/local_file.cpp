/*
 * Checks and reads local files that must be regular files no larger than a byte limit, and words
 * every refusal in Portuguese. On Unix, read opens the path first and judges the open descriptor,
 * so the file that is checked is the file that is read. Elsewhere, read checks by path and then
 * opens by path. inspect only looks and never opens. judge and failure turn stat results and errno
 * into a Check. describe and the errorText overloads turn a Check or an error code into text for
 * the user.
 */
#include "platform/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace LocalFile {

namespace {

#ifdef Q_OS_UNIX
// A non-regular file gets NotRegular and a word for its kind, with no size. A regular file gets
// its size, plus TooLarge when the size exceeds maxBytes. For example, 10 bytes against a limit of
// 5 gives TooLarge with size 10, which describe can then show.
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
    // ENOTDIR counts as Missing as well: a path through a plain file names nothing. Every other
    // error is Unreadable.
    check.problem = error == ENOENT || error == ENOTDIR ? Problem::Missing : Problem::Unreadable;
    check.detail = errorText(error);
    return check;
}

// An open that failed on what is no regular file (a socket gives "no such
// device or address") is told as what the thing is.
Check failureAt(const QByteArray& path, int error) {
    struct stat status {};
    // ENOENT skips the second stat, which would fail the same way. judge is given a limit of 0,
    // but it only gets here for non-regular files, so the size is never compared.
    if (error != ENOENT && ::stat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return judge(status, 0);
    return failure(error);
}
#endif

}  // namespace

Check inspect(const QString& path, qint64 maxBytes) {
#ifdef Q_OS_UNIX
    struct stat status {};
    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return failure(errno);
    return judge(status, maxBytes);
#else
    // Off Unix, Missing carries no detail, and anything that is neither a file nor a folder is
    // "outro tipo".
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
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK lets a FIFO with no writer open at once instead of blocking. O_NOCTTY keeps a
    // terminal from becoming this process's controlling terminal. O_CLOEXEC keeps the descriptor
    // out of started children.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        contents.check = failureAt(name, errno);
        return contents;
    }
    struct stat status {};
    // fstat judges the very thing that was opened, even if the path is replaced after the open.
    if (::fstat(fd, &status) != 0) {
        contents.check = failure(errno);
        ::close(fd);
        return contents;
    }
    contents.check = judge(status, maxBytes);
    // Until QFile takes the descriptor, each early return must close it here.
    if (contents.check.problem != Problem::None) {
        ::close(fd);
        return contents;
    }
    QFile file;
    // AutoCloseHandle gives the descriptor to QFile from here on. If the open fails, ownership
    // never passed, so it is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        contents.check.problem = Problem::Unreadable;
        contents.check.detail = errorText(file.error());
        return contents;
    }
#else
    // Off Unix the check and the open are separate lookups of the path.
    contents.check = inspect(path, maxBytes);
    if (contents.check.problem != Problem::None) return contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.check.problem = Problem::Unreadable;
        contents.check.detail = errorText(file.error());
        return contents;
    }
#endif
    // Bounded again: the file may grow while it is read.
    contents.bytes = file.read(maxBytes + 1);
    if (contents.bytes.size() > maxBytes) {
        contents.check.problem = Problem::TooLarge;
        // The reported size is the larger of the stat size and the bytes read, and the read stops
        // at maxBytes + 1. For example, a file that stat measured at 90 and that grew past a limit
        // of 100 is reported as 101.
        contents.check.size = qMax<qint64>(contents.check.size, contents.bytes.size());
        // The bytes are cleared on each failure, so a caller never gets partial contents.
        contents.bytes.clear();
    } else if (file.error() != QFileDevice::NoError) {
        contents.check.problem = Problem::Unreadable;
        contents.check.detail = errorText(file.error());
        contents.bytes.clear();
    }
    return contents;
}

// Missing gives an empty text just as None does, so callers must tell the two apart by
// check.problem.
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
    // This is reached only by a problem value outside the enumerators listed.
    return {};
}

// Only on Unix are the listed codes worded. Any other value n, and every value off Unix, gives
// "erro n do sistema".
QString errorText(int systemError) {
#ifdef Q_OS_UNIX
    switch (systemError) {
        case EACCES:
        case EPERM:
            return QStringLiteral("sem permissão de acesso");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("não existe");
        case ENXIO:
        case ENODEV:
            return QStringLiteral("dispositivo ou endereço indisponível");
        case ELOOP:
            return QStringLiteral("links em círculo no caminho");
        case ENAMETOOLONG:
            return QStringLiteral("nome longo demais");
        case EISDIR:
            return QStringLiteral("é uma pasta");
        case EIO:
            return QStringLiteral("erro de leitura ou gravação no disco");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("arquivos abertos demais");
        case ENOMEM:
            return QStringLiteral("memória insuficiente");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("arquivo em uso");
        case EAGAIN:
            return QStringLiteral("arquivo bloqueado por outro programa");
        case EOVERFLOW:
        case EFBIG:
            return QStringLiteral("arquivo grande demais");
        case EROFS:
            return QStringLiteral("disco somente para leitura");
        case ENOSPC:
            return QStringLiteral("disco cheio");
        case EINTR:
            return QStringLiteral("operação interrompida");
        default:
            break;
    }
#endif
    return QStringLiteral("erro %1 do sistema").arg(systemError);
}

// NoError gives an empty text, and UnspecifiedError gives "erro desconhecido".
QString errorText(QFileDevice::FileError error) {
    switch (error) {
        case QFileDevice::NoError:
            return {};
        case QFileDevice::ReadError:
            return QStringLiteral("erro de leitura");
        case QFileDevice::WriteError:
            return QStringLiteral("erro de gravação");
        case QFileDevice::FatalError:
            return QStringLiteral("erro grave no disco");
        case QFileDevice::ResourceError:
            return QStringLiteral("disco cheio ou recursos do sistema esgotados");
        case QFileDevice::OpenError:
            return QStringLiteral("não foi possível abrir");
        case QFileDevice::AbortError:
            return QStringLiteral("operação interrompida");
        case QFileDevice::TimeOutError:
            return QStringLiteral("tempo esgotado");
        case QFileDevice::RemoveError:
            return QStringLiteral("não foi possível remover");
        case QFileDevice::RenameError:
            return QStringLiteral("não foi possível renomear");
        case QFileDevice::PositionError:
            return QStringLiteral("erro de posição no arquivo");
        case QFileDevice::ResizeError:
            return QStringLiteral("não foi possível mudar o tamanho");
        case QFileDevice::PermissionsError:
            return QStringLiteral("sem permissão de acesso");
        case QFileDevice::CopyError:
            return QStringLiteral("não foi possível copiar");
        case QFileDevice::UnspecifiedError:
            break;
    }
    return QStringLiteral("erro desconhecido");
}

}  // namespace LocalFile
