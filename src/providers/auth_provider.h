#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "models/user.h"
#include "providers/change_notifier.h"
#include "services/login_result.h"

class MultiTenantAuthService;

// The signed-in user, the state of sign-in operations and every permission
// question of the program.
class AuthProvider : public ChangeNotifier {
    Q_OBJECT
public:
    AuthProvider();
    ~AuthProvider() override;

    const std::optional<User>& user() const { return m_user; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }

    std::optional<QString> token() const;
    QString currentCompanyName() const;
    bool isAdmin() const;
    bool isOwner() const;

    QCoro::Task<> init();
    QCoro::Task<LoginResult> login(QString email, QString password);
    // "register" is a reserved word in C++.
    QCoro::Task<LoginResult> register_(QString name, QString email, QString password,
                                       QString companyName);
    // Signs in again with the company the user chose; on success the
    // session's user becomes the current user. Failures pass on to the caller.
    QCoro::Task<LoginResult> chooseCompany(QString email, QString password, qint64 companyId);
    // Adopts the session of an account that was just created.
    QCoro::Task<> adoptSession(User user, QString token);
    QCoro::Task<> logout();
    void setCurrentUser(const User& user);
    // The signed-in user's own data as the backend accepted it: stored with
    // the session and shown from now on.
    void applyProfile(const User& user);

    // Whether a session began since the last call: a sign-in, a sign-up, a
    // company choice or a session restored at start. The window that opens
    // for it asks once, to start what each session starts.
    bool takeNewSession();

    bool hasPermission(const QString& key) const;
    // The holders of a permission key (empty for an unknown key); "*" stands
    // for every signed-in user.
    static QStringList permissionHolders(const QString& key);
    static QStringList permissionKeys();

private:
    QCoro::Task<> _restore();
    QCoro::Task<LoginResult> _signIn(QCoro::Task<LoginResult> signIn, QString failureText);
    void _setLoading(bool loading);
    void _setError(const QString& error);
    void _clearError();

    // Shared with a running request, which may outlive the provider.
    std::shared_ptr<MultiTenantAuthService> m_service;
    std::optional<User> m_user;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    bool m_newSession = false;
};
