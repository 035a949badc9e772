#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/company.h"
#include "models/user.h"

// The outcome of a login or single-step sign-up: a user, a company choice, or
// a failure with its message. Tell them apart by isSuccess, then
// requiresCompanySelection, then whether user is present.
struct LoginResult {
    bool isSuccess = false;
    std::optional<User> user;
    std::optional<QList<Company>> companies;
    bool requiresCompanySelection = false;
    bool isSuperAdmin = false;
    std::optional<QString> message;

    static LoginResult success(User user) {
        LoginResult r;
        r.isSuccess = true;
        r.user = std::move(user);
        return r;
    }
    static LoginResult error(QString message) {
        LoginResult r;
        r.message = std::move(message);
        return r;
    }
    static LoginResult companySelection(QList<Company> companies, bool isSuperAdmin) {
        LoginResult r;
        r.isSuccess = true;
        r.companies = std::move(companies);
        r.requiresCompanySelection = true;
        r.isSuperAdmin = isSuperAdmin;
        return r;
    }
};
