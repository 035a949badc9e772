#pragma once

#include <QByteArray>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// The settings reader takes a path, never bytes, and opening a settings file
// a second time after it was read and judged is what let a FIFO renamed into
// its place meanwhile block the start for good. These hand the reader the
// bytes already read instead, in a copy of their own in a folder only this
// user can enter, that nothing swaps: the ini format stays the reader's own,
// to the last quote and escape.
namespace IniCopy {

// The settings reader, having read `bytes` as an ini file (the copy is gone
// by then; the reader holds all it read). Null when no copy could be made
// (no usable temporary folder).
std::unique_ptr<const QSettings> read(const QByteArray& bytes);

struct Edited {
    QByteArray bytes;
    // The keys the new bytes hold.
    QMap<QString, QVariant> values;
};

// `bytes` with each of `removed` taken away (with the keys under it) and then
// `added` set, written as the settings reader writes its file: the keys
// already there keep their places. Empty when the copy could not be made or
// written.
std::optional<Edited> edit(const QByteArray& bytes, const QStringList& removed,
                           const QMap<QString, QVariant>& added);

}  // namespace IniCopy
