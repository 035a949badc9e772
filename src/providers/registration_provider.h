#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "providers/change_notifier.h"
#include "utils/ordered_json.h"

class AuthProvider;
class RegistrationService;

// The sign-up state shared by the sign-up pages: the loading flag, the last
// failure and the session token that step 1 hands to step 2. It outlives the
// pages, so an accepted step 1 can be followed by step 2 after going back
// and forth, and a failed step 2 can be sent again with the same token.
class RegistrationProvider : public ChangeNotifier {
    Q_OBJECT
public:
    RegistrationProvider();
    // For tests: a service with a shorter wait.
    explicit RegistrationProvider(std::unique_ptr<RegistrationService> service);
    ~RegistrationProvider() override;

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }

    // True when the backend accepted the owner's data.
    QCoro::Task<bool> saveStep1Data(OrderedJson data);
    // True when the account exists and its owner is signed in: the session is
    // stored, the backend client carries the new login token and
    // `authProvider` (never null) holds the new user.
    QCoro::Task<bool> completeRegistration(OrderedJson companyData, AuthProvider* authProvider);

private:
    QCoro::Task<bool> _sendStep1(OrderedJson data);
    QCoro::Task<bool> _finish(OrderedJson companyData, AuthProvider* authProvider);
    void _setLoading(bool loading);
    void _setError(const QString& error);

    std::unique_ptr<RegistrationService> m_service;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_sessionToken;
};
