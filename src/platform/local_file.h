#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Small local files the program reads (its settings, its preferences, a
// till's journal) are taken only when they are regular files of a sane
// size: a FIFO would block the read for good, a device such as /dev/zero
// would never end it, and a huge file would fill the memory. A link is
// followed and its target judged.
namespace LocalFile {

enum class Problem { None, Missing, NotRegular, TooLarge, Unreadable };

struct Check {
    Problem problem = Problem::None;
    qint64 size = 0;
    QString detail;  // what the file is instead, or the system's error in Portuguese
};

// Judges `path` without opening it, so it never blocks.
Check inspect(const QString& path, qint64 maxBytes);

struct Contents {
    Check check;
    QByteArray bytes;  // the whole file when check.problem is None
};

// Reads the whole of `path` when it is a regular file of at most `maxBytes`.
// The file is opened without blocking and judged again once open, so one put
// in its place meanwhile can neither block the read nor grow it.
Contents read(const QString& path, qint64 maxBytes);

// "<path> não é um arquivo comum (um FIFO)" and the like, in Portuguese,
// naming the path; empty for None and Missing.
QString describe(const QString& path, const Check& check);

// The system's error, and a file's, in the user's words: the system's own are
// English (or whatever the machine's language is), and a file failure is
// shown to a shop that reads Portuguese.
QString errorText(int systemError);
QString errorText(QFileDevice::FileError error);

}  // namespace LocalFile
