#pragma once

#include <QTemporaryDir>
#include <memory>

#include "fake_credential_store.h"
#include "test_support.h"

class PreferenceStore;

// A fake backend, a preference store in a temporary file and an in-memory
// credential store: what a signed-in (or signed-out) program keeps.
class SessionFixture {
public:
    SessionFixture();
    ~SessionFixture();

    FakeBackend backend;
    std::shared_ptr<FakeCredentialStore> credentials;
    PreferenceStore& store();

    // Writes a stored session as a previous run would have left it.
    void storeSession(const QString& token, bool withUserKeys = true);
    // A token the session reads as expiring `secondsFromNow` from now.
    static QString tokenExpiringIn(qint64 secondsFromNow);
    // The user map the backend sends.
    static QByteArray userJson(const char* type = "owner", qint64 id = 7);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TransportUnderTest> m_transport;
};
