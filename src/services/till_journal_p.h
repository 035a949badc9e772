#pragma once

// Inside of TillJournal shared by its storage, entry, file and take-over
// files; not for use elsewhere.

#include <QByteArray>
#include <QFileDevice>
#include <QJsonObject>
#include <QJsonValue>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>

#include "services/till_journal.h"

struct TillJournal::HeldFile {
    QString path;
    std::unique_ptr<QLockFile> lock;
    // Removed once this till's own file carries what it held; a file set
    // aside or that could not be moved stays, held until this till ends.
    bool remove = false;
};

namespace till_journal_detail {

// Enough to tell a lost credit sale from an older twin; older ones are
// long settled or long forgotten by the seller.
constexpr int kKnownCreditSales = 200;
// Keeps the newest kKnownCreditSales. The backend numbers sales in order, so
// the lowest ids go, whatever order a taken-over till's list was joined in.
// `ids` holds each id once.
void keepNewestKnown(QList<qint64>& ids);

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString stemOf(const QString& path);
QString lockPathOf(const QString& journalFile);
std::filesystem::path fsPath(const QString& path);
// There, as a file, a folder or a link (even one pointing nowhere).
bool present(const QString& path);
// True when a running program holds the lock at `path` and says so in it.
bool heldByRunningTill(const QString& path);

// Why a file was not taken as it stood.
enum class Unread { None, Link, NotAFile, TooLarge, Unreadable, Empty, Damaged, OtherVersion };

struct FileRead {
    Unread why = Unread::None;
    qint64 size = 0;
    QString version;  // as the file gives it, for OtherVersion
    TillJournal::Contents contents;
    int unreadEntries = 0;
    // Damaged: what was taken from its well-formed parts (in `contents`), and
    // the PIX ids and credit-sale references seen in parts too broken to take.
    bool salvaged = false;
    QStringList pixFragments{};
    QStringList referenceFragments{};
    // Refused by the strict reader, named by what the seller can look up:
    // a sale creation's and a debt payment's reference.
    QStringList createFragments{};
    QStringList debtFragments{};
    // Entries past TillJournal::kMostEntriesTaken: how many, and the first
    // of them by name.
    qsizetype notTaken = 0;
    QStringList notTakenNames{};
    // Bytes the naming of broken references looked at, counted so a test
    // can hold that pass to the file's size, whatever the machine's load.
    qsizetype fragmentBytesRead = 0;
};

// Enough to name in a notice; more is a file that was never a journal.
constexpr int kMostNamesTold = 10;
// A gone till's file larger than this is read on a worker thread even by a
// reader that cannot wait: a journal this program wrote is a few kilobytes.
constexpr qint64 kReadHereBytes = 256 * 1024;

// `bytes` as the seller can type them at the provider: printable ASCII as it
// is, anything else (a NUL, a byte of broken UTF-8) as \xNN.
QString escapedName(QByteArrayView bytes);
// Appends `name` to `list` unless there or the list is full.
void nameOnce(QStringList& list, const QString& name);
// The attempt's reference a kept entry gives, checked: twelve lower-case hex
// digits. None where the entry carries none (older versions wrote none).
bool isReference(const QString& text);
// Keeps at most TillJournal::kMostEntriesTaken pending entries, the ones
// that hold money first (paid PIX before all), and names the rest in `read`.
void keepTheFirst(FileRead& read);

// Refused by its size, kind and version before anything is taken from it.
FileRead readJournalFile(const QString& path);
// One entry of any list, of the kind its keys tell; false when it is not a
// whole entry as this program writes it.
bool readAnyEntry(const QJsonObject& entry, TillJournal::Contents& into);
// A whole JSON number from `least` to 2^53 (ids, cents, counts); anything
// else was not written by this program.
std::optional<qint64> wholeFrom(const QJsonValue& v, double least);
// A sale id as the file keeps it: a whole JSON number from 1 to 2^53.
std::optional<qint64> idFrom(const QJsonValue& v);
// What a damaged file's well-formed parts still hold, into `read`.
void salvage(const QByteArray& bytes, FileRead& read);

// The file's bytes for `contents`, as readJournalFile reads them.
QByteArray journalBytes(const TillJournal::Contents& contents);
// One credit sale's entry, as the journal keeps it, and read back.
QJsonObject creditJson(const TillJournal::UnconfirmedCredit& credit);
bool readCreditJson(const QJsonValue& v, TillJournal::Contents& into);

qsizetype pendingCount(const TillJournal::Contents& c);

// What the seller is asked to check before charging again.
QString checkAdvice();
// What the seller reads about a file that was not taken as it stood.
QString noticeFor(const QString& file, const QString& aside, const FileRead& read);

}  // namespace till_journal_detail
