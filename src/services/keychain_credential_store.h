#pragma once

#include "services/credential_store.h"

// CredentialStore over QtKeychain. Entries are kept under one service name;
// the store never falls back to a file in the clear.
class KeychainCredentialStore : public CredentialStore {
public:
    static QString defaultServiceName();

    explicit KeychainCredentialStore(QString serviceName = defaultServiceName());

    QCoro::Task<CredentialResult> read(QString key) override;
    QCoro::Task<CredentialResult> write(QString key, QString secret) override;
    QCoro::Task<CredentialResult> remove(QString key) override;

private:
    QString m_serviceName;
};
