#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "services/preference_keys.h"

class CredentialStore;
class PreferenceFile;

// The per-user key-value store of the program's preferences, kept in an ini
// file in the user's settings folder. Every value keeps its kind (text, whole
// number, truth value): reading a key as another kind throws AppException, so
// a reader notices a value it did not write.
//
// The one credential, the login token, never goes into the file: it lives in
// the operating system's credential store and is reached through
// readAuthToken, saveAuthToken and removeAuthToken. When it cannot be kept
// there, the session lasts for this run only and its token stays where the
// session keeps it in memory, the backend client: the store holds no copy.
class PreferenceStore {
public:
    PreferenceStore(QString filePath, std::shared_ptr<CredentialStore> credentials);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The store of the run, created at first use in the user's settings folder
    // with the default credential store.
    static PreferenceStore& instance();
    // The credential store the default store is created with; the application
    // root puts the system's in place before anything reads a preference.
    // Without one, the login token lasts for the run only.
    static void setDefaultCredentialStore(std::shared_ptr<CredentialStore> credentials);
    // Puts another store in place (tests: a temporary file, a fake credential
    // store); nullptr goes back to the default at the next use.
    static void setInstance(std::unique_ptr<PreferenceStore> store);
    static QString defaultFilePath();

    QString filePath() const;

    bool contains(const QString& key) const;
    std::optional<PreferenceKind> kindOf(const QString& key) const;
    QStringList keys() const;

    // Absent when the key is not there; throw AppException when it holds
    // another kind (or a whole number that cannot be read).
    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;

    // Each write replaces whatever the key held, of any kind, and reaches the
    // disk before it returns (inside a Batch: when the batch ends). When the file cannot be written
    // (a read-only folder, an unreadable file) the value still reads back in this run: the console
    // gets the file's path and the user is told once, through the listener, that the preferences
    // are kept only until the program closes. The login token is refused here: it goes through
    // saveAuthToken.
    void setString(const QString& key, const QString& value);
    void setInt(const QString& key, qint64 value);
    void setBool(const QString& key, bool value);
    void remove(const QString& key);

    // Holds the writes made while it lives in memory and writes them to the
    // disk once, when it ends: every write is a locked, synced rewrite of the
    // whole file, and a sign-in or a save of a page of options would
    // otherwise make a dozen of them on the window's thread. Batches nest;
    // the outermost one writes. Failures are told as for a single write.
    class Batch {
    public:
        explicit Batch(PreferenceStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PreferenceStore& m_store;
    };

    // Removes every key, the protected login token included.
    QCoro::Task<> clear();

    // Reads the file again, for changes written by another program.
    void reload();

    // Whether a write failed in this run: what was written lives in memory only.
    bool isUnsaved() const { return m_unsaved; }
    // The user's text for preferences that could not be saved.
    static QString unsavedText();
    // The user's text for a file (or folder) that could not be used at all,
    // `why` naming it: the store then lives in memory for the run.
    static QString refusedText(const QString& why);
    // The user's text for a file that was a link to another file and was
    // replaced by a plain one (the other file left as it was).
    static QString linkReplacedText();
    // Receives unsavedText() once per run, the first time a write fails, and
    // linkReplacedText() when the file was a link (or at once when that
    // happened before a listener was set).
    static void setUnsavedListener(std::function<void(const QString&)> listener);

    // The login token: from the credential store; a value left in the clear
    // under "auth_token" by an older version is still read, moved into the
    // credential store and removed from the file. After a token that could
    // not be kept, the backend client's token of this run.
    QCoro::Task<std::optional<QString>> readAuthToken();
    QCoro::Task<> saveAuthToken(QString token);
    QCoro::Task<> removeAuthToken();

private:
    // Removes a link found in the place of `path` (the user is told).
    static void removeLinkAt(const QString& path);
    // Why the file at `path` may not be read or written (its folder is a
    // link; it is no regular file, or far too large), naming it; else empty.
    // A link in the file's own place is removed first.
    static QString usabilityProblem(const QString& path);
    void write(const QString& key, PreferenceKind kind, const QString& text);
    void flush();
    void removePlainAuthToken();
    void warnCredentialStoreUnavailable(const QString& error);
    void reportUnsaved();

    QString m_filePath;
    std::unique_ptr<PreferenceFile> m_file;
    // The file could not be used at the start: this run keeps the store in
    // memory and never touches the file.
    bool m_refused = false;
    std::shared_ptr<CredentialStore> m_credentials;
    // The last token given could not be kept (no credential store answered,
    // or the preferences cannot be written): the session that uses it lasts
    // for this run only.
    bool m_tokenForThisRunOnly = false;
    // The credential store is asked once per run; later reads use this.
    std::optional<std::optional<QString>> m_knownToken;
    bool m_warnedUnavailable = false;
    bool m_unsaved = false;
    // Open batches, and whether a write waits for the last of them to end.
    int m_batchDepth = 0;
    bool m_flushPending = false;
};
