#pragma once

#include <QHash>

#include "platform/credential_store.h"

// A credential store held in memory, for tests that need the session's token
// but not the system's Secret Service.
class MemoryCredentialStore : public CredentialStore {
public:
    QHash<QString, QString> entries;

    QCoro::Task<CredentialResult> read(QString key) override {
        if (!entries.contains(key)) co_return CredentialResult::notFound();
        co_return CredentialResult::done(entries.value(key));
    }
    QCoro::Task<CredentialResult> write(QString key, QString secret) override {
        entries.insert(key, secret);
        co_return CredentialResult::done();
    }
    QCoro::Task<CredentialResult> remove(QString key) override {
        if (!entries.remove(key)) co_return CredentialResult::notFound();
        co_return CredentialResult::done();
    }
};
