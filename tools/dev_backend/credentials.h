#pragma once

#include <QByteArray>
#include <QString>

namespace devbackend {

// Passwords are kept only as salted PBKDF2 digests, also those read from the seed.
struct PasswordHash {
    QByteArray salt;
    QByteArray digest;
};

PasswordHash hashPassword(const QString& password);
bool verifyPassword(const PasswordHash& stored, const QString& password);

// Comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// `bytes` random bytes from the system generator, as lower-case hex.
QString randomHex(int bytes);
QByteArray randomBytes(int bytes);

}  // namespace devbackend
