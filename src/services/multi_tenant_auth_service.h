#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/user.h"
#include "services/login_result.h"

// Turns the backend's sign-in replies into a session and keeps it across
// restarts. Holds no state: the session is the session keys of the preference
// store plus the login token of the backend client, so every instance acts on
// the same session.
class MultiTenantAuthService {
public:
    QCoro::Task<LoginResult> login(QString email, QString password, std::optional<qint64> companyId = {});
    // "register" is a reserved word in C++.
    QCoro::Task<LoginResult> register_(QString name, QString email, QString password, QString companyName);

    QCoro::Task<> saveLoginState(User user, QString token);
    QCoro::Task<> _saveLoginState(User user, QString token);
    void _saveUserData(const User& user);

    QCoro::Task<> initializeAuth();
    QCoro::Task<> _checkAndRefreshToken();
    bool isLoggedIn() const;
    QCoro::Task<std::optional<User>> getCurrentUser();
    std::optional<User> _getUserFromLocalData() const;
    static bool _isTokenExpiredLocally(const QString& token);
    // The token's "exp" (seconds since 1970 UTC), or none; throws on a token
    // that is not Base64 JSON.
    static std::optional<qint64> _readExpiry(const QString& token);

    // Clears the client's token and every session key, whatever fails on the
    // way; the first failure is passed on afterwards.
    QCoro::Task<> logout();
};
