#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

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
    QCoro::Task<LoginResult> register_(QString name, QString email, QString password, QString companyName);
    QCoro::Task<> logout();
    void setCurrentUser(const User& user);

    bool hasPermission(const QString& key) const;
    // The holders of a permission key (empty for an unknown key); "*" stands
    // for every signed-in user.
    static QStringList permissionHolders(const QString& key);
    static QStringList permissionKeys();

    MultiTenantAuthService& sessionService() { return *m_service; }

private:
    QCoro::Task<LoginResult> _signIn(QCoro::Task<LoginResult> attempt, QString failureText);
    void _setLoading(bool loading);
    void _setError(const QString& error);
    void _clearError();

    std::unique_ptr<MultiTenantAuthService> m_service;
    std::optional<User> m_user;
    bool m_isLoading = false;
    std::optional<QString> m_error;
};
