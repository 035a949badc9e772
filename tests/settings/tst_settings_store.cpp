/*
 * Exercises PreferenceStore, a file-backed store of typed values, through fresh instances opened
 * on a preferences file inside a per-test temporary directory. Tests reopen the store to check
 * what actually reached disk, and the writeValue and readValue helpers dispatch on PreferenceKind
 * so the data-driven tests share one body across text, integer and boolean values. Several tests
 * install the static unsaved listener, and one also sets the process-wide instance; scope guards
 * reset these so later tests start clean. The cases cover kind mismatches, unparsable file
 * contents, batched writes, unwritable or unusual paths, symbolic links, owner-only permissions
 * and the refusal to store the login token as a plain value.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "await_task.h"
#include "fake_credential_store.h"
#include "fifo_guard.h"
#include "models/user.h"
#include "services/api_service.h"
#include "services/multi_tenant_auth_service.h"
#include "services/preference_store.h"
#include "utils/app_exception.h"

// Registers PreferenceKind with the meta-type system so QTest can hold it in data rows and QFETCH
// can read it back.
Q_DECLARE_METATYPE(PreferenceKind)

namespace {

// Routes a QVariant to the setter matching kind. Integers go through toLongLong, so values beyond
// 32 bits, such as 5'000'000'000, arrive intact.
void writeValue(PreferenceStore& store, const QString& key, PreferenceKind kind,
                const QVariant& value) {
    switch (kind) {
        case PreferenceKind::Text:
            store.setString(key, value.toString());
            break;
        case PreferenceKind::Integer:
            store.setInt(key, value.toLongLong());
            break;
        case PreferenceKind::Boolean:
            store.setBool(key, value.toBool());
            break;
    }
}

// The value read as `kind`, as a QVariant; an invalid QVariant when absent.
QVariant readValue(const PreferenceStore& store, const QString& key, PreferenceKind kind) {
    // A branch reaches the final invalid QVariant only when its getter returns an empty optional.
    // A getter that throws on a kind mismatch propagates out of this helper, and
    // readingAnotherKindFails relies on that.
    switch (kind) {
        case PreferenceKind::Text:
            if (auto v = store.getString(key)) return *v;
            break;
        case PreferenceKind::Integer:
            if (auto v = store.getInt(key)) return *v;
            break;
        case PreferenceKind::Boolean:
            if (auto v = store.getBool(key)) return *v;
            break;
    }
    return {};
}

}  // namespace

// Each test gets its own temporary directory from init, so stores opened by different tests never
// see one another's files.
class TestPreferenceStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Every store and every raw file access in a test points at this one path inside the current
    // temporary directory.
    QString path() const { return m_dir->filePath(QStringLiteral("preferences.ini")); }
    // Each call builds a new store with its own fake credential store. Opening again after the
    // previous instance is gone simulates a restart that reads only what reached the file.
    std::unique_ptr<PreferenceStore> open() const {
        return std::make_unique<PreferenceStore>(path(), std::make_shared<FakeCredentialStore>());
    }
    // Writes raw bytes past the store to set up files the store itself would not write. QVERIFY
    // returns only from this helper, so a failed open records a failure but the calling test
    // carries on.
    void writeFile(const QByteArray& text) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    // Runs before every test and replaces the previous QTemporaryDir, whose destructor removes the
    // old directory and everything in it.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Text rows are chosen to resemble other kinds or file syntax: booleans, numbers, separators,
    // quotes, an @ prefix, line breaks and outer spaces. Integer rows cover zero, negatives,
    // 64-bit values and the maximum. Each must come back with the same kind and exact value.
    void keepsValueAndKindAcrossRestart_data() {
        QTest::addColumn<PreferenceKind>("kind");
        QTest::addColumn<QVariant>("value");
        const auto text = PreferenceKind::Text;
        QTest::newRow("text") << text << QVariant(QStringLiteral("ana@loja.com.br"));
        QTest::newRow("text that looks true") << text << QVariant(QStringLiteral("true"));
        QTest::newRow("text that looks a number") << text << QVariant(QStringLiteral("42"));
        QTest::newRow("text with separators")
            << text << QVariant(QStringLiteral("Loja, Centro; filial = 2"));
        QTest::newRow("text starting with @") << text << QVariant(QStringLiteral("@ByteArray(x)"));
        QTest::newRow("text with quotes and backslash")
            << text << QVariant(QStringLiteral("a \"b\" \\c"));
        QTest::newRow("text with line break") << text << QVariant(QStringLiteral("a\nb"));
        QTest::newRow("text with outer spaces") << text << QVariant(QStringLiteral("  x  "));
        QTest::newRow("text accents and emoji")
            << text << QVariant(QString::fromUtf8("Padaria São João 🍞"));
        QTest::newRow("ISO date-time")
            << text << QVariant(QStringLiteral("2024-05-01T08:30:00.000"));
        QTest::newRow("empty text") << text << QVariant(QString(""));
        const auto integer = PreferenceKind::Integer;
        QTest::newRow("zero") << integer << QVariant(qint64(0));
        QTest::newRow("negative") << integer << QVariant(qint64(-7));
        QTest::newRow("beyond 32 bits") << integer << QVariant(qint64(5'000'000'000));
        QTest::newRow("largest") << integer << QVariant(std::numeric_limits<qint64>::max());
        QTest::newRow("true") << PreferenceKind::Boolean << QVariant(true);
        QTest::newRow("false") << PreferenceKind::Boolean << QVariant(false);
    }
    void keepsValueAndKindAcrossRestart() {
        QFETCH(PreferenceKind, kind);
        QFETCH(QVariant, value);
        const QString key = QStringLiteral("some_key");
        {
            // The first store is destroyed at the end of this scope, so the reopened store can
            // answer only from disk.
            auto store = open();
            writeValue(*store, key, kind, value);
            QCOMPARE(readValue(*store, key, kind), value);
        }
        auto reopened = open();
        // kindOf must report the kind that was written, so the text "42" stays text after a
        // restart.
        QCOMPARE(reopened->kindOf(key), std::optional(kind));
        QCOMPARE(readValue(*reopened, key, kind), value);
    }

    // Each row stores a value under one kind and reads it under another. All six pairings of the
    // three kinds appear.
    void readingAnotherKindFails_data() {
        QTest::addColumn<PreferenceKind>("stored");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<PreferenceKind>("read");
        using K = PreferenceKind;
        QTest::newRow("text read as number") << K::Text << QVariant("12") << K::Integer;
        QTest::newRow("text read as truth") << K::Text << QVariant("true") << K::Boolean;
        QTest::newRow("number read as text") << K::Integer << QVariant(qint64(12)) << K::Text;
        QTest::newRow("number read as truth") << K::Integer << QVariant(qint64(1)) << K::Boolean;
        QTest::newRow("truth read as text") << K::Boolean << QVariant(true) << K::Text;
        QTest::newRow("truth read as number") << K::Boolean << QVariant(false) << K::Integer;
    }
    void readingAnotherKindFails() {
        QFETCH(PreferenceKind, stored);
        QFETCH(QVariant, value);
        QFETCH(PreferenceKind, read);
        const QString key = QStringLiteral("user_id");
        // Each temporary store from open() is destroyed at the end of its statement. Writing an
        // integer first and then the row's kind shows that a later set of another kind replaces
        // the entry, which keys() checks below.
        open()->setInt(key, 1);  // an earlier value of another kind is replaced
        writeValue(*open(), key, stored, value);

        auto store = open();
        // A mismatched read throws AppException rather than converting or returning nullopt. It
        // leaves the value readable under its own kind.
        QVERIFY_THROWS_EXCEPTION(AppException, readValue(*store, key, read));
        QCOMPARE(readValue(*store, key, stored), value);
        QCOMPARE(store->keys(), QStringList{key});
    }

    void unreadableValuesInTheFileFail() {
        // The sections declare user_id an integer and is_logged_in a boolean, but the values parse
        // as neither. The typed getters throw instead of reporting absence.
        writeFile("[int]\nuser_id=abc\n[bool]\nis_logged_in=yes\n");
        auto store = open();
        QVERIFY_THROWS_EXCEPTION(AppException, store->getInt(QStringLiteral("user_id")));
        QVERIFY_THROWS_EXCEPTION(AppException, store->getBool(QStringLiteral("is_logged_in")));
    }

    // Absent keys read as nullopt under every kind, and removing a key that is not there is
    // silent. Removing one key leaves the others in place, also after a reopen.
    void absentKeysAndRemoval() {
        auto store = open();
        const QString key = QStringLiteral("work_start_hour");
        QCOMPARE(store->getInt(key), std::nullopt);
        QCOMPARE(store->getString(key), std::nullopt);
        QCOMPARE(store->getBool(key), std::nullopt);
        store->remove(key);  // removing what is not there is no failure

        store->setInt(key, 9);
        store->setBool(QStringLiteral("only_working_hours"), true);
        store->remove(key);
        QVERIFY(!store->contains(key));

        auto reopened = open();
        QCOMPARE(reopened->getInt(key), std::nullopt);
        QCOMPARE(reopened->getBool(QStringLiteral("only_working_hours")), std::optional(true));
    }

    // A batch reads back at once but reaches the disk when the outermost
    // batch ends, in one write; a batch that wrote nothing leaves the file.
    void batchWritesOnceWhenItEnds() {
        // The file as the disk holds it: the stores of one process share
        // what they have not written yet.
        const auto onDisk = [this] {
            QFile file(path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        auto store = open();
        store->setInt(QStringLiteral("work_start_hour"), 8);
        // Taken after one unbatched setInt, this snapshot shows an ordinary write reaches disk at
        // once. The batched changes below are compared against it.
        const QByteArray before = onDisk();
        QVERIFY(before.contains("work_start_hour"));
        {
            PreferenceStore::Batch outer(*store);
            store->setString(QStringLiteral("user_name"), QStringLiteral("Ana"));
            {
                // This nested batch ends inside the outer one and does not write; only the end of
                // the outer batch flushes.
                PreferenceStore::Batch inner(*store);
                store->remove(QStringLiteral("work_start_hour"));
            }
            QCOMPARE(store->getString(QStringLiteral("user_name")), QStringLiteral("Ana"));
            QVERIFY(!store->contains(QStringLiteral("work_start_hour")));
            // Both changes are already visible through the getters, yet the disk still equals the
            // snapshot.
            QCOMPARE(onDisk(), before);
        }
        // After the outer batch ends, the file holds the new text value and no longer holds the
        // removed key.
        const QByteArray after = onDisk();
        QVERIFY(after.contains("Ana"));
        QVERIFY(!after.contains("work_start_hour"));

        // The file is deleted and an empty batch runs. Because the file is not recreated, a batch
        // with no changes performs no write.
        QFile::remove(path());
        { PreferenceStore::Batch idle(*store); }
        QVERIFY(!QFileInfo::exists(path()));
    }

    // Where the file cannot be written, values live on for this run: the
    // console names the file and the user is told once.
    void unwritableStoreKeepsValuesForThisRun_data() {
        // Three rows, each making the file's location unwritable in a different way.
        QTest::addColumn<QString>("place");
        QTest::newRow("folder is an ordinary file") << "blocked";
        QTest::newRow("read-only folder") << "read-only folder";
        QTest::newRow("unreadable file") << "unreadable file";
    }
    void unwritableStoreKeepsValuesForThisRun() {
        QFETCH(QString, place);
        // filePath is reassigned per row to a path the store cannot write, and the scope guard
        // below restores permissions on it.
        QString filePath = path();
        const QString folder = m_dir->filePath(QStringLiteral("prefs"));
        // In this row an ordinary file sits where the parent folder should be, so nothing can be
        // created beneath it.
        if (place == u"blocked") {
            QFile blocker(m_dir->filePath(QStringLiteral("not_a_folder")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            filePath = blocker.fileName() + QStringLiteral("/preferences.ini");
        } else {
            // In the other rows a real file holding sound_enabled=true is created first. Then the
            // folder loses its write bit, or the file loses all permissions.
            QVERIFY(QDir().mkpath(folder));
            filePath = folder + QStringLiteral("/preferences.ini");
            QFile file(filePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[bool]\nsound_enabled=true\n");
            file.close();
            if (place == u"read-only folder")
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            else
                QFile::setPermissions(filePath, QFileDevice::Permissions());
            // If a write-mode probe opens anyway, the process ignores permissions, as root does.
            // The folder's write bit is restored and the row is skipped rather than failing.
            QFile probe(place == u"read-only folder" ? folder + QStringLiteral("/probe")
                                                     : filePath);
            if (probe.open(QIODevice::ReadWrite)) {
                probe.close();
                QFile::setPermissions(folder,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("Running as root: file permissions do not stop writes here");
            }
        }
        QStringList notices;
        PreferenceStore::setUnsavedListener([&](const QString& text) { notices.append(text); });
        // The guard clears the listener, the global instance and the API token, and restores
        // permissions, even when a check returns early. This lets the temporary directory be
        // removed and leaves later tests unaffected.
        auto restore = qScopeGuard([&] {
            PreferenceStore::setUnsavedListener(nullptr);
            PreferenceStore::setInstance(nullptr);
            ApiService::clearAuthToken();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
        });
        // The store of the run, as the session that keeps the token uses it.
        PreferenceStore::setInstance(
            std::make_unique<PreferenceStore>(filePath, std::make_shared<FakeCredentialStore>()));
        // The test works on the same instance that setInstance just installed, so the session and
        // the test share one store.
        PreferenceStore& store = PreferenceStore::instance();

        // Expects a warning naming the file in native separators. escape stops characters in the
        // path from acting as pattern syntax. If no matching warning arrives, QTest fails the
        // test.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("Não foi possível gravar as preferências em ") +
                               QRegularExpression::escape(QDir::toNativeSeparators(filePath))));
        // These writes, the session's token save and the removal all land in memory only. The
        // checks below show they still take effect for this run.
        store.setBool(QStringLiteral("sound_enabled"), false);
        User user;
        user.id = 7;
        // awaitTask blocks until the session's task finishes, so readAuthToken below can see its
        // token.
        awaitTask(MultiTenantAuthService().adoptSession(user, QStringLiteral("tok-1")));
        store.setInt(QStringLiteral("user_id"), 7);
        store.remove(QStringLiteral("user_id"));

        // The getter returns false here although the file on disk held true.
        QVERIFY(store.isUnsaved());
        QCOMPARE(store.getBool(QStringLiteral("sound_enabled")), std::optional(false));
        QCOMPARE(store.getInt(QStringLiteral("user_id")), std::nullopt);
        QCOMPARE(awaitTask(store.readAuthToken()), std::optional<QString>(QStringLiteral("tok-1")));
        // Several failed writes produce exactly one notice.
        QCOMPARE(notices, QStringList{PreferenceStore::unsavedText()});
    }

    // preferences.ini (e-mail, name, company) was written 0644 in a 0755
    // folder, readable by every local user.
    void onlyTheOwnerReadsTheFile_data() {
        // One row lets the store create the folder and file; the other starts from a widely
        // readable folder and file already in place.
        QTest::addColumn<bool>("leftByAnOlderRun");
        QTest::newRow("new folder and file") << false;
        QTest::newRow("0644 file in a 0755 folder from an older run") << true;
    }
    void onlyTheOwnerReadsTheFile() {
        QFETCH(bool, leftByAnOlderRun);
        const QString folder = m_dir->filePath(QStringLiteral("Quorvel"));
        const QString file = folder + QStringLiteral("/preferences.ini");
        // Grants group and other read, to mimic a file left readable by all local users.
        const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                              QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        if (leftByAnOlderRun) {
            QVERIFY(QDir().mkpath(folder));
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("[text]\nuser_email=ana@loja.com\n");
            old.close();
            QVERIFY(QFile::setPermissions(file, everyone));
            QVERIFY(QFile::setPermissions(folder, everyone | QFile::ExeOwner | QFile::ExeUser |
                                                      QFile::ExeGroup | QFile::ExeOther));
        }
        // Whether it creates the file or finds it, the store must leave both the file and the
        // folder without group or other bits once it writes.
        PreferenceStore store(file, std::make_shared<FakeCredentialStore>());
        store.setString(QStringLiteral("company_name"), QStringLiteral("Mercadinho"));
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Masking with every group and other bit must leave nothing. The owner's write bit on the
        // file and execute bit on the folder must remain so the store can still use them.
        QCOMPARE(QFile::permissions(file) & others, QFile::Permissions());
        QCOMPARE(QFile::permissions(folder) & others, QFile::Permissions());
        QVERIFY(QFile::permissions(file) & QFile::WriteOwner);
        QVERIFY(QFile::permissions(folder) & QFile::ExeOwner);
        // A temporary second store reads the value back, showing the tightened file is still
        // readable by its owner.
        QCOMPARE(PreferenceStore(file, std::make_shared<FakeCredentialStore>())
                     .getString(QStringLiteral("company_name")),
                 std::optional<QString>(QStringLiteral("Mercadinho")));
    }

    // A link in the file's place had every write land on its target, which
    // was then made 0600. The link is replaced by a plain file, the user is
    // told, and the target keeps its bytes and permissions (or stays absent).
    void linkInPlaceOfTheFileIsReplaced_data() {
        QTest::addColumn<bool>("beforeLoad");  // planted before the store read the file
        QTest::addColumn<bool>("dangling");    // its target does not exist
        QTest::newRow("link there at start") << true << false;
        QTest::newRow("link planted after the load") << false << false;
        QTest::newRow("link to a file not there yet") << true << true;
        QTest::newRow("link to a file not there yet, planted later") << false << true;
    }
    void linkInPlaceOfTheFileIsReplaced() {
        QFETCH(bool, beforeLoad);
        QFETCH(bool, dangling);
        const QString target = m_dir->filePath(QStringLiteral("someone-elses.txt"));
        const QByteArray original("[text]\nuser_email=intruso@exemplo.com\n");
        // Group and other read on the target, so the test can detect whether a write through the
        // link changed its permissions.
        const auto wide = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                          QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;
        // When dangling, the target is never created and the link points at nothing.
        if (!dangling) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
            file.close();
            QVERIFY(QFile::setPermissions(target, wide));
        }
        QStringList notices;
        PreferenceStore::setUnsavedListener([&](const QString& text) { notices.append(text); });
        auto forget = qScopeGuard([] { PreferenceStore::setUnsavedListener(nullptr); });
        // Expects the warning about the link found in the file's place.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("era um link")));

        std::unique_ptr<PreferenceStore> store;
        // Planting the link before or after open() covers a link seen at load and one that appears
        // between load and the first write.
        if (beforeLoad) QVERIFY(QFile::link(target, path()));
        store = open();
        if (!beforeLoad) QVERIFY(QFile::link(target, path()));
        store->setString(QStringLiteral("company_name"), QStringLiteral("Mercadinho"));

        // After the write the path holds a regular file, not the link.
        QVERIFY(!QFileInfo(path()).isSymLink());
        QVERIFY(QFileInfo(path()).isFile());
        // The target is untouched: still absent when dangling, otherwise the same bytes and the
        // same wide permissions.
        if (dangling) {
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), original);
            QCOMPARE(QFile::permissions(target), wide);
        }
        // Nothing of the target was taken in.
        QCOMPARE(store->getString(QStringLiteral("user_email")), std::nullopt);
        QCOMPARE(open()->getString(QStringLiteral("company_name")),
                 std::optional<QString>(QStringLiteral("Mercadinho")));
        // A replaced link still counts as saved: the value reached the new file, and the only
        // notice is the link notice.
        QVERIFY(!store->isUnsaved());
        QCOMPARE(notices, QStringList{PreferenceStore::linkReplacedText()});
    }

    // A preferences file that is no regular file of a sane size is neither
    // read nor written: the store starts on its defaults, keeps what is
    // written for this run, and the user is told, with the path. A FIFO
    // blocked the start for good.
    void unusableFileIsNotOpened_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FIFO") << "fifo"
                              << "não é um arquivo comum (é um FIFO)";
        QTest::newRow("folder") << "folder"
                                << "não é um arquivo comum (é uma pasta)";
        // 1048577 is 1 MiB plus one byte, the size the large row builds below.
        QTest::newRow("over 1 MiB") << "large"
                                    << "é grande demais (1048577 bytes)";
    }
    void unusableFileIsNotOpened() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        std::unique_ptr<FifoGuard> fifo;
        QByteArray original;
        if (kind == u"fifo") {
            fifo = std::make_unique<FifoGuard>(path());
            QVERIFY(fifo->made());
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path()));
        } else {
            // The 27-byte header, 1048549 semicolons and a final newline add up to 1048577 bytes.
            // The header holds a real value, so a store that read the file would see
            // sound_enabled=false.
            original = "[bool]\nsound_enabled=false\n" + QByteArray(1024 * 1024 - 27, ';') + '\n';
            QCOMPARE(original.size(), 1024 * 1024 + 1);
            writeFile(original);
        }
        QStringList notices;
        PreferenceStore::setUnsavedListener([&](const QString& text) { notices.append(text); });
        auto forget = qScopeGuard([] { PreferenceStore::setUnsavedListener(nullptr); });
        // The expected warning is the native path, a space and the row's reason, escaped so the
        // path and the parentheses match literally.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(
                                 QDir::toNativeSeparators(path()) + u' ' + expected)));

        auto store = open();
        // nullopt shows the file was not read, even in the large row whose first lines hold a
        // value.
        QCOMPARE(store->getBool(QStringLiteral("sound_enabled")), std::nullopt);
        store->setBool(QStringLiteral("sound_enabled"), false);
        // reload must neither open the unusable file nor drop the in-memory value, so the false
        // set above survives.
        store->reload();
        QCOMPARE(store->getBool(QStringLiteral("sound_enabled")), std::optional(false));
        // Checked through the guard, the FIFO must never have been opened, since that would block
        // the process.
        if (fifo) QVERIFY2(!fifo->blocked(), "the preferences file was opened as a FIFO");

        QVERIFY(store->isUnsaved());
        // The whole sequence, reload included, yields one notice.
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QDir::toNativeSeparators(path()) + u' ' + expected),
                 qPrintable(notices.first()));
        // Left as it was.
        const QFileInfo left(path());
        // The FIFO, the folder and the large file are all left in place as they were.
        if (kind == u"fifo") QVERIFY(!left.isFile() && left.exists());
        if (kind == u"folder") QVERIFY(left.isDir());
        if (kind == u"large") {
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), original);
        }
    }

    // A settings folder that is a link to another folder is not followed:
    // nothing is written there and the other folder keeps its mode (it was
    // made 0700). The store lives in memory for the run and the user is told.
    void linkedFolderIsNotFollowed() {
        const QString target = m_dir->filePath(QStringLiteral("outra-pasta"));
        QVERIFY(QDir().mkpath(target));
        // The target gets read and execute for group and other, so any chmod made through the link
        // would show up as a change.
        const auto wide = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                          QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(target, wide));
        const QString folder = m_dir->filePath(QStringLiteral("Quorvel"));
        // The settings folder path is a symbolic link to target; a store that followed it would
        // write inside target.
        QVERIFY(QFile::link(target, folder));
        QStringList notices;
        PreferenceStore::setUnsavedListener([&](const QString& text) { notices.append(text); });
        auto forget = qScopeGuard([] { PreferenceStore::setUnsavedListener(nullptr); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("é um link")));

        PreferenceStore store(folder + QStringLiteral("/preferences.ini"),
                              std::make_shared<FakeCredentialStore>());
        store.setString(QStringLiteral("company_name"), QStringLiteral("Mercadinho"));
        QCOMPARE(store.getString(QStringLiteral("company_name")),
                 std::optional<QString>(QStringLiteral("Mercadinho")));

        // target must stay empty, hidden entries included, so no preferences file or other file
        // was created through the link.
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(QFile::permissions(target), wide);
        // The link itself is left in place. The value lives in memory, and the single notice names
        // the folder.
        QVERIFY(QFileInfo(folder).isSymLink());
        QVERIFY(store.isUnsaved());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().contains(QDir::toNativeSeparators(folder)));
    }

    // A text write under the token key throws, and the failed call leaves no entry. The token has
    // to go through the credential-store methods tested in tst_settings_token.
    void loginTokenIsNeverWrittenInTheClear() {
        auto store = open();
        QVERIFY_THROWS_EXCEPTION(
            AppException, store->setString(QStringLiteral("auth_token"), QStringLiteral("t")));
        QVERIFY(!store->contains(QStringLiteral("auth_token")));
    }
};

// Builds a main without a GUI application object. The .moc include supplies the meta-object for
// the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_settings_store.moc"
