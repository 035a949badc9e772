/*
 * Issues and checks login tokens sent as Base64 JSON claims. issue stamps user, company, issue and
 * expiry times plus a random nonce, and adds a hex HMAC-SHA256 that sign computes over those same
 * values. verify decodes, requires whole-number claims through readWhole, recomputes the signature
 * with the same key and compares it in constant time before checking expiry, so a token only
 * verifies under the key that signed it.
 */
#include "token_codec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>

#include "credentials.h"

namespace devbackend {

namespace {

// Accepts only JSON numbers with no fractional part: 42 passes, while 42.5 and the string "42"
// fail.
bool readWhole(const QJsonObject& o, const char* key, qint64* out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    if (d != static_cast<double>(static_cast<qint64>(d))) return false;
    *out = static_cast<qint64>(d);
    return true;
}

}  // namespace

TokenCodec::TokenCodec() : m_key(randomBytes(32)) {}

// A key shorter than 16 bytes is replaced by 32 random bytes.
TokenCodec::TokenCodec(QByteArray key) : m_key(std::move(key)) {
    if (m_key.size() < 16) m_key = randomBytes(32);
}

QByteArray TokenCodec::sign(qint64 userId, qint64 companyId, qint64 issuedAt, qint64 expiresAt,
                            const QString& nonce) const {
    // Fields are joined with | in a fixed order, e.g. user 3 and company 1 give
    // "3|1|iat|exp|nonce"; verify has to rebuild exactly this text.
    const QByteArray message = QByteArray::number(userId) + '|' + QByteArray::number(companyId) +
                               '|' + QByteArray::number(issuedAt) + '|' +
                               QByteArray::number(expiresAt) + '|' + nonce.toLatin1();
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256).toHex();
}

QString TokenCodec::issue(qint64 userId, qint64 companyId, const QDateTime& now) const {
    const qint64 issuedAt = now.toSecsSinceEpoch();
    const qint64 expiresAt = issuedAt + m_lifetime;
    const QString nonce = randomHex(16);
    const QJsonObject claims{
        {QStringLiteral("sub"), userId},
        {QStringLiteral("cid"), companyId},
        {QStringLiteral("iat"), issuedAt},
        {QStringLiteral("exp"), expiresAt},
        {QStringLiteral("jti"), nonce},
        {QStringLiteral("sig"),
         QString::fromLatin1(sign(userId, companyId, issuedAt, expiresAt, nonce))}};
    return QString::fromLatin1(QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64());
}

std::optional<TokenClaims> TokenCodec::verify(const QByteArray& token, const QDateTime& now) const {
    // Oversized input is refused before decoding, and strict Base64 decoding rejects any stray
    // character.
    if (token.isEmpty() || token.size() > 2048) return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(token, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    TokenClaims claims;
    qint64 issuedAt = 0;
    if (!readWhole(o, "sub", &claims.userId) || !readWhole(o, "cid", &claims.companyId) ||
        !readWhole(o, "iat", &issuedAt) || !readWhole(o, "exp", &claims.expiresAt))
        return std::nullopt;
    // iat is not returned, but it is covered by the signature, so changing it makes the check
    // fail.
    const QString nonce = o.value(QStringLiteral("jti")).toString();
    const QByteArray signature = o.value(QStringLiteral("sig")).toString().toLatin1();
    if (nonce.isEmpty() || signature.isEmpty()) return std::nullopt;
    if (!constantTimeEquals(
            sign(claims.userId, claims.companyId, issuedAt, claims.expiresAt, nonce), signature))
        return std::nullopt;
    // A token whose expiry equals the current second is already refused.
    if (claims.expiresAt <= now.toSecsSinceEpoch()) return std::nullopt;
    return claims;
}

}  // namespace devbackend
