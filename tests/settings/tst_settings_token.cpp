/*
 * Checks how PreferenceStore keeps the login token: in the credential store when it answers, in
 * memory for the run when it does not, and never as a plain value in the preferences file or in a
 * log line. init installs a message handler that records every logged line, and cleanup scans
 * those lines for each value registered through secret(), so every test gets that check. Tests
 * drive the store directly and through MultiTenantAuthService, which uses the process-wide
 * instance set by storeOfTheRun. cleanup resets that instance and ApiService's token. One test
 * uses the system secret service and is skipped or failed depending on whether a keyring was meant
 * to be present.
 */
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "fake_credential_store.h"
#include "models/user.h"
#include "services/api_service.h"
#include "services/keychain_credential_store.h"
#include "services/multi_tenant_auth_service.h"
#include "services/preference_store.h"

namespace {

// A function-local static, shared by recordLine, unavailableWarnings and cleanup, and cleared in
// init.
QStringList& loggedLines() {
    static QStringList lines;
    return lines;
}

// The handler that was active before init; cleanup reinstalls it, and recordLine chains to it so
// messages still reach normal output.
QtMessageHandler previousHandler = nullptr;

// Records every message whatever its type, then forwards it.
void recordLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    loggedLines().append(message);
    if (previousHandler) previousHandler(type, context, message);
}

// Counts logged lines that contain this phrase, the warning the store logs when the credential
// store does not answer. Tests expect zero or one.
int unavailableWarnings() {
    int count = 0;
    for (const QString& line : loggedLines())
        if (line.contains(QStringLiteral("Cofre de credenciais"))) ++count;
    return count;
}

const QString tokenKey = QStringLiteral("auth_token");

User signedInUser() {
    User user;
    user.id = 7;
    user.email = QStringLiteral("ana@loja.com");
    return user;
}

}  // namespace

class TestAuthTokenStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_secrets;  // what must never reach a log line or the file

    QString path() const { return m_dir->filePath(QStringLiteral("preferences.ini")); }
    QByteArray fileBytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& text) const {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Registers text as a secret and returns it unchanged, so a token is declared and put under
    // watch in one expression.
    QString secret(const QString& text) {
        m_secrets.append(text);
        return text;
    }
    // The store of the run, which the session uses.
    PreferenceStore& storeOfTheRun(std::shared_ptr<CredentialStore> credentials) const {
        // Installs a new process-wide store on this test's file. The session services read it, and
        // cleanup sets it back to null.
        PreferenceStore::setInstance(
            std::make_unique<PreferenceStore>(path(), std::move(credentials)));
        return PreferenceStore::instance();
    }
    // Fails once for each secret found among the file's raw bytes, compared as UTF-8. A file that
    // does not exist reads as empty and passes.
    void verifyNotInFile() const {
        const QByteArray bytes = fileBytes();
        for (const QString& s : m_secrets) QVERIFY2(!bytes.contains(s.toUtf8()), qPrintable(s));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_secrets.clear();
        loggedLines().clear();
        previousHandler = qInstallMessageHandler(recordLine);
    }
    // The order is deliberate: the instance and API token are cleared, the previous handler is
    // restored, and only then are the collected lines scanned. Any secret that reached a log fails
    // the test that logged it.
    void cleanup() {
        PreferenceStore::setInstance(nullptr);
        ApiService::clearAuthToken();
        qInstallMessageHandler(previousHandler);
        for (const QString& line : loggedLines())
            for (const QString& s : m_secrets)
                QVERIFY2(!line.contains(s), qPrintable(QStringLiteral("token logged: ") + line));
    }

    // A probe write decides the outcome: a session with no keyring control variable just skips,
    // while an unavailable service with one set is an error.
    void roundTripThroughTheSystemSecretService() {
        // A service name of its own, so a developer's real session is left alone.
        const QString service =
            QStringLiteral("Quorvel tests %1").arg(QCoreApplication::applicationPid());
        auto credentials = std::make_shared<KeychainCredentialStore>(service);
        const CredentialResult probe =
            QCoro::waitFor(credentials->write(QStringLiteral("probe"), QStringLiteral("x")));
        if (probe.isUnavailable()) {
            // scripts/test starts an unlocked keyring and exports its control socket.
            if (qEnvironmentVariableIsEmpty("GNOME_KEYRING_CONTROL"))
                QSKIP(qPrintable(QStringLiteral("No Secret Service answers in this session (%1); "
                                                "scripts/test runs the tests with one")
                                     .arg(probe.error)));
            QFAIL(qPrintable(QStringLiteral("Secret Service unavailable: ") + probe.error));
        }
        // The probe is removed before the real checks so it does not linger in the keyring.
        QCoro::waitFor(credentials->remove(QStringLiteral("probe")));

        const QString token = secret(QStringLiteral("eyJleHAiOjQxMDI0NDQ4MDB9.real-store"));
        {
            PreferenceStore store(path(), credentials);
            QCoro::waitFor(store.saveAuthToken(token));
            QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::optional(token));
        }
        verifyNotInFile();
        {
            // The next start, with a new connection to the service.
            PreferenceStore store(path(), std::make_shared<KeychainCredentialStore>(service));
            QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::optional(token));
            QCoro::waitFor(store.removeAuthToken());
            QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::nullopt);
        }
        // After removal the service itself reports NotFound for the token key, not just the store.
        const CredentialResult after = QCoro::waitFor(credentials->read(tokenKey));
        QCOMPARE(int(after.status), int(CredentialResult::Status::NotFound));
        QCOMPARE(unavailableWarnings(), 0);
    }

    void plainValueIsReadAndTakenOutOfTheFile_data() {
        QTest::addColumn<bool>("storeAnswers");
        QTest::addColumn<bool>("keptForNextStart");
        QTest::newRow("moved into the credential store") << true << true;
        QTest::newRow("no credential store: this run only") << false << false;
    }
    void plainValueIsReadAndTakenOutOfTheFile() {
        QFETCH(bool, storeAnswers);
        QFETCH(bool, keptForNextStart);
        const QString token = secret(QStringLiteral("legacy-plain-token"));
        // The file holds the token as a plain text value next to ordinary entries.
        writeFile(
            "[text]\nauth_token=legacy-plain-token\nuser_email=ana@loja.com\n"
            "[bool]\nis_logged_in=true\n");
        auto credentials = std::make_shared<FakeCredentialStore>();
        // available controls whether the fake credential store answers.
        credentials->available = storeAnswers;

        // The restore at start reads it and hands it to the backend client;
        // it reads the same again for the rest of the run.
        PreferenceStore& store = storeOfTheRun(credentials);
        // The restore at start must hand the token to ApiService and take the key out of the
        // store, whether or not the credential store accepted it.
        QCoro::waitFor(MultiTenantAuthService().initializeAuth());
        QCOMPARE(ApiService::authToken(), std::optional(token));
        QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::optional(token));
        QVERIFY(!store.contains(tokenKey));
        verifyNotInFile();
        QCOMPARE(unavailableWarnings(), storeAnswers ? 0 : 1);
        QCOMPARE(store.getBool(QStringLiteral("is_logged_in")), std::optional(true));
        QCOMPARE(store.getString(QStringLiteral("user_email")),
                 std::optional(QStringLiteral("ana@loja.com")));

        // A second store on the same file and credentials finds the token only if it was moved
        // into the credential store.
        PreferenceStore nextStart(path(), credentials);
        QCOMPARE(QCoro::waitFor(nextStart.readAuthToken()),
                 keptForNextStart ? std::optional(token) : std::nullopt);
    }

    void withoutCredentialStoreTheSessionLastsThisRun() {
        auto credentials = std::make_shared<FakeCredentialStore>();
        credentials->available = false;
        const QString first = secret(QStringLiteral("token-first"));
        const QString second = secret(QStringLiteral("token-second"));

        // Signed in through the session, which stores the token and hands it
        // to the backend client.
        PreferenceStore& store = storeOfTheRun(credentials);
        MultiTenantAuthService session;
        QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::nullopt);
        // Each adoptSession replaces the token; the second wins in both the store and ApiService.
        QCoro::waitFor(session.adoptSession(signedInUser(), first));
        QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::optional(first));
        QCoro::waitFor(session.adoptSession(signedInUser(), second));
        QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::optional(second));
        QCOMPARE(ApiService::authToken(), std::optional(second));
        verifyNotInFile();
        // Two saves with the store down log the warning only once.
        QCOMPARE(unavailableWarnings(), 1);

        // The next start finds nothing, since neither the file nor the credential store received
        // the token.
        PreferenceStore nextStart(path(), credentials);
        QCOMPARE(QCoro::waitFor(nextStart.readAuthToken()), std::nullopt);

        // Removal also clears the in-memory copy.
        QCoro::waitFor(store.removeAuthToken());
        QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::nullopt);
    }

    void removalForgetsTheTokenWhereverItWas_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("credential store") << "credential store";
        QTest::newRow("plain value in the file") << "file";
        QTest::newRow("memory, store down") << "memory";
    }
    // The rows put the token in the credential store, in the file as plain text, or in memory with
    // the store down.
    void removalForgetsTheTokenWhereverItWas() {
        QFETCH(QString, where);
        const QString token = secret(QStringLiteral("token-to-remove"));
        auto credentials = std::make_shared<FakeCredentialStore>();
        if (where == u"file") writeFile("[text]\nauth_token=token-to-remove\n");
        PreferenceStore store(path(), credentials);
        if (where == u"credential store") QCoro::waitFor(store.saveAuthToken(token));
        if (where == u"memory") {
            credentials->available = false;
            QCoro::waitFor(store.saveAuthToken(token));
        }

        QCoro::waitFor(store.removeAuthToken());
        // The credential store is made available again, so readAuthToken would find anything left
        // there. It must find nothing, the fake must hold no entries, and the file must not
        // mention the key.
        credentials->available = true;
        QCOMPARE(QCoro::waitFor(store.readAuthToken()), std::nullopt);
        QVERIFY(credentials->entries.isEmpty());
        QVERIFY(!fileBytes().contains("auth_token"));
    }
};

// Same GUI-less main and .moc include as the other test file.
QTEST_GUILESS_MAIN(TestAuthTokenStorage)
#include "tst_settings_token.moc"
