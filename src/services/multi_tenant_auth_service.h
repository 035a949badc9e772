#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>
#include <utility>

#include "models/user.h"
#include "services/login_result.h"

// Turns the backend's sign-in replies into a session and keeps it across
// restarts. Holds no state: the session is the session keys of the preference
// store plus the login token of the backend client, so every instance acts on
// the same session.
class MultiTenantAuthService {
public:
    QCoro::Task<LoginResult> login(QString email, QString password,
                                   std::optional<qint64> companyId = {});
    // "register" is a reserved word in C++.
    QCoro::Task<LoginResult> register_(QString name, QString email, QString password,
                                       QString companyName);

    // Every sign-in and sign-up ends here: the session is stored and the
    // backend client carries the new login token.
    QCoro::Task<> adoptSession(User user, QString token);
    // The user and login token of an accepted sign-in or sign-up ("data" of
    // the reply); throws JsonTypeError when either is missing or of the wrong kind.
    static std::pair<User, QString> readSession(const OrderedJson& data);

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

private:
    QCoro::Task<> _applyStoredToken();
    QCoro::Task<> _checkTokenExpiry();
    QCoro::Task<std::optional<User>> _restoreUser();
    QCoro::Task<LoginResult> _signIn(QString email, QString password,
                                     std::optional<qint64> companyId);
    QCoro::Task<LoginResult> _signUp(QString name, QString email, QString password,
                                     QString companyName);
    // An accepted reply's session adopted; a refused one's "message", or
    // `refusedText` when it has none.
    QCoro::Task<LoginResult> _adoptSessionOf(OrderedJson reply, QString refusedText);
};
