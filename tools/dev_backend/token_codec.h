#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace devbackend {

struct TokenClaims {
    qint64 userId = 0;
    qint64 companyId = 0;
    qint64 expiresAt = 0;  // seconds since 1970-01-01 UTC
};

// Login tokens: the Base64 text of a JSON object carrying "exp" (whole seconds
// since the epoch, where the client reads the expiry), the user and company, a
// random id and an HMAC-SHA256 over all of them. The key is random per run
// unless one is given, so tokens from another run are refused.
class TokenCodec {
public:
    TokenCodec();
    explicit TokenCodec(QByteArray key);

    QString issue(qint64 userId, qint64 companyId, const QDateTime& now) const;
    // The claims of a well-formed, correctly signed, unexpired token.
    std::optional<TokenClaims> verify(const QByteArray& token, const QDateTime& now) const;

    void setLifetimeSeconds(qint64 seconds) { m_lifetime = seconds; }

private:
    QByteArray sign(qint64 userId, qint64 companyId, qint64 issuedAt, qint64 expiresAt,
                    const QString& nonce) const;

    QByteArray m_key;
    qint64 m_lifetime = 30 * 24 * 3600;
};

}  // namespace devbackend
