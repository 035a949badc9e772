#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

// What one call to a credential store gave. `error` says why the store did not
// answer, for the log; it never carries the secret.
struct CredentialResult {
    enum class Status { Done, NotFound, Unavailable };

    Status status = Status::Unavailable;
    QString secret;  // set by a read that found the entry
    QString error;

    static CredentialResult done(QString secret = {}) {
        return {Status::Done, std::move(secret), {}};
    }
    static CredentialResult notFound() { return {Status::NotFound, {}, {}}; }
    static CredentialResult unavailable(QString error) {
        return {Status::Unavailable, {}, std::move(error)};
    }

    bool isDone() const { return status == Status::Done; }
    bool isUnavailable() const { return status == Status::Unavailable; }
};

// The operating system's per-user store for secrets (Windows Credential
// Manager, the Secret Service on Linux). Kept behind this interface so that
// the services never reach into the platform layer, which implements it, and
// tests can put a store in place that is missing or refuses to answer.
class CredentialStore {
public:
    virtual ~CredentialStore();

    virtual QCoro::Task<CredentialResult> read(QString key) = 0;
    virtual QCoro::Task<CredentialResult> write(QString key, QString secret) = 0;
    // Removing an entry that is not there gives NotFound, which callers take as done.
    virtual QCoro::Task<CredentialResult> remove(QString key) = 0;
};
