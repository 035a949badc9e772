/*
 * Salted PBKDF2-SHA256 password hashing and verification, with random bytes drawn from the system
 * generator for salts and hex strings. A fresh 16-byte salt is drawn for each hash, and
 * verification derives again with the stored salt and compares in constant time.
 */
#include "credentials.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace devbackend {

namespace {

// A development server: enough to keep digests from being trivially reversed,
// few enough that tests can load the seed and sign in many times.
constexpr int kIterations = 1000;

QByteArray derive(const QString& password, const QByteArray& salt) {
    // Produces a 32-byte key. Hashing and verifying must use the same iteration count and length,
    // or every stored digest stops matching.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              kIterations, 32);
}

}  // namespace

QByteArray randomBytes(int bytes) {
    QByteArray out(bytes, Qt::Uninitialized);
    auto* generator = QRandomGenerator::system();
    // bounded(256) returns 0 to 255, so each byte is uniform over its full range.
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<char>(generator->bounded(256));
    return out;
}

QString randomHex(int bytes) {
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

PasswordHash hashPassword(const QString& password) {
    PasswordHash h;
    h.salt = randomBytes(16);
    h.digest = derive(password, h.salt);
    return h;
}

bool verifyPassword(const PasswordHash& stored, const QString& password) {
    // A record with no salt or no digest never verifies, whatever password is given.
    if (stored.salt.isEmpty() || stored.digest.isEmpty()) return false;
    return constantTimeEquals(derive(password, stored.salt), stored.digest);
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    // ORs together the XOR of every byte pair, so the loop always runs the full length. Only a
    // length mismatch returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

}  // namespace devbackend
