/*
 * Keeps credentials in memory for tests: read, write and remove act on the entries hash. While
 * available is false, each call instead reports the store as unavailable and changes nothing.
 */
#pragma once

#include <QHash>
#include <QString>

#include "services/credential_store.h"

// A credential store in memory; `available` false makes it behave like a
// machine where no store answers.
class FakeCredentialStore : public CredentialStore {
public:
    bool available = true;
    QHash<QString, QString> entries;
    // Incremented on every read call, including those refused while the store is unavailable.
    int reads = 0;

    QCoro::Task<CredentialResult> read(QString key) override {
        ++reads;
        if (!available)
            co_return CredentialResult::unavailable(QStringLiteral("no secret service"));
        if (!entries.contains(key)) co_return CredentialResult::notFound();
        co_return CredentialResult::done(entries.value(key));
    }
    QCoro::Task<CredentialResult> write(QString key, QString secret) override {
        if (!available)
            co_return CredentialResult::unavailable(QStringLiteral("no secret service"));
        entries.insert(key, secret);
        co_return CredentialResult::done();
    }
    QCoro::Task<CredentialResult> remove(QString key) override {
        if (!available)
            co_return CredentialResult::unavailable(QStringLiteral("no secret service"));
        // Removing a key that is absent reports notFound rather than done.
        const bool had = entries.remove(key) > 0;
        co_return had ? CredentialResult::done() : CredentialResult::notFound();
    }
};
