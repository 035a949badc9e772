// Sign-in, token validation and the two ways of signing up a new company.
#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

#include "json_input.h"
#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::auth_routes {

namespace {

// A pending two-step sign-up lasts one hour from step 1. Step 2 refuses it after that, and the
// next step 1 purges it.
constexpr qint64 kSignupLifetimeSecs = 3600;

// Passwords are compared as typed: never trimmed.
QString passwordField(const QJsonObject& body, const QString& key) {
    // A missing key, null and the empty string all count as missing. A non-string value, or one
    // longer than 200 characters, is invalid. Both cases raise 422.
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty()))
        throw HttpError{422, BodyReader::missing(key)};
    if (!v.isString() || v.toString().size() > 200) throw HttpError{422, BodyReader::invalid(key)};
    return v.toString();
}

QString emailField(const BodyReader& r, const QString& key) {
    // The e-mail is lower-cased before the check, so it is stored and compared in lower case, as
    // signIn also does.
    const QString email = r.text(key, 254).toLower();
    if (!looksLikeEmail(email)) throw HttpError{422, QStringLiteral("E-mail inválido")};
    return email;
}

bool emailTaken(const BackendState& s, const QString& email) {
    // Scans the users of every company, so an e-mail already used anywhere blocks sign-up.
    return std::any_of(s.users.begin(), s.users.end(),
                       [&](const User& u) { return u.email == email; });
}

QString slugOf(const QString& text) {
    QString slug;
    // Decomposing and then keeping only a-z and 0-9 drops accents, spaces and punctuation, so
    // "Café Bom!" becomes "cafebom". The result is cut to 30 characters, and an empty result
    // becomes "empresa".
    for (const QChar c : text.normalized(QString::NormalizationForm_D).toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            slug.append(c);
    }
    return slug.left(30).isEmpty() ? QStringLiteral("empresa") : slug.left(30);
}

QString uniqueSubdomain(const BackendState& s, const QString& base) {
    auto taken = [&](const QString& candidate) {
        return std::any_of(s.companies.begin(), s.companies.end(),
                           [&](const Company& c) { return c.subdomain == candidate; });
    };
    QString candidate = base;
    // Appends 2, 3 and so on to the unchanged base until no company uses the candidate. With
    // "loja" and "loja2" taken, the result is "loja3". The suffix is added after the 30-character
    // cut, so it can push the length past 30.
    for (int n = 2; taken(candidate); ++n) candidate = base + QString::number(n);
    return candidate;
}

struct NewCompany {
    QString name, tradeName, cnpj, email, phone, address, neighborhood, city, state, zipCode;
};

User& createCompanyWithOwner(BackendState& s, const NewCompany& fields, const QString& ownerName,
                             const QString& ownerEmail, const PasswordHash& password) {
    const QDateTime now = s.now();
    Company c;
    c.id = BackendState::nextId(s.companies);
    c.name = fields.name;
    // An empty trade name falls back to the legal name, and the subdomain is derived from
    // whichever name ends up in tradeName.
    c.tradeName = fields.tradeName.isEmpty() ? fields.name : fields.tradeName;
    c.subdomain = uniqueSubdomain(s, slugOf(c.tradeName));
    c.cnpj = fields.cnpj;
    c.email = fields.email;
    c.phone = fields.phone;
    c.address = fields.address;
    c.neighborhood = fields.neighborhood;
    c.city = fields.city;
    c.state = fields.state;
    c.zipCode = fields.zipCode;
    c.createdAt = c.updatedAt = now;
    // The company is stored first so that the owner record can carry its new id.
    s.companies.insert(c.id, c);

    User u;
    u.id = BackendState::nextId(s.users);
    u.companyId = c.id;
    u.name = ownerName;
    u.email = ownerEmail;
    u.userType = QStringLiteral("owner");
    u.password = password;
    u.createdAt = u.updatedAt = now;
    // lastLogin is set now because every sign-up replies with a signed-in session at once.
    u.lastLogin = now;
    // Dereferences what insert returns, which gives the stored user rather than the local copy.
    return *s.users.insert(u.id, u);
}

QJsonObject sessionData(Backend& backend, const User& user) {
    // Looks the company up by the user's id. Callers pass a user whose company was just created or
    // already looked up.
    const Company& company = backend.state.companies[user.companyId];
    return QJsonObject{{QStringLiteral("user"), userJson(user, backend.state)},
                       {QStringLiteral("token"),
                        backend.tokens.issue(user.id, user.companyId, backend.state.now())},
                       {QStringLiteral("company"), companyJson(company, backend.state)}};
}

ApiReply signIn(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const QJsonObject body = request.jsonBody();
    const BodyReader r(body);
    // Unlike sign-up, the e-mail's shape is not checked here; a malformed one simply matches no
    // user.
    const QString email = r.text(QStringLiteral("email"), 254).toLower();
    const QString password = passwordField(body, QStringLiteral("password"));
    // Absent means no company was asked for, and otherwise the value must lie between 1 and 10^12.
    const auto companyId = r.optionalInteger(QStringLiteral("company_id"), 1, 1'000'000'000'000);

    QList<User*> matching;
    // Several users in different companies may share one e-mail, so every one whose password
    // verifies is collected.
    for (User& u : s.users)
        if (u.email == email && verifyPassword(u.password, password)) matching.append(&u);
    if (matching.isEmpty()) {
        // Same work whether or not the e-mail exists.
        static const PasswordHash decoy = hashPassword(QStringLiteral("decoy-password"));
        verifyPassword(decoy, password);
        // A refusal keeps status 200, so the client shows this message.
        return ApiReply::refused(QStringLiteral("E-mail ou senha incorretos"));
    }

    QList<User*> active;
    std::copy_if(matching.begin(), matching.end(), std::back_inserter(active),
                 [](const User* u) { return u->active; });
    // Reached when the password was right but every matching account is inactive.
    if (active.isEmpty())
        return ApiReply::refused(
            QStringLiteral("Usuário inativo. Procure o administrador da empresa."));

    User* chosen = nullptr;
    if (companyId) {
        // With a company asked for, the last active match in that company is chosen. If none
        // matches there, the request is refused even if another company would accept it.
        for (User* u : active)
            if (u->companyId == *companyId) chosen = u;
        if (!chosen) return ApiReply::refused(QStringLiteral("Você não tem acesso a esta empresa"));
    } else if (active.size() == 1) {
        chosen = active.first();
    } else {
        // Active accounts in several companies and none asked for: no token is issued. The
        // companies are listed by ascending id, user_type comes from the lowest-id one, and the
        // caller can repeat the sign-in with company_id set.
        std::sort(active.begin(), active.end(),
                  [](const User* a, const User* b) { return a->companyId < b->companyId; });
        QJsonArray companies;
        for (const User* u : active) companies.append(companyJson(s.companies[u->companyId], s));
        return ApiReply::ok(QJsonObject{{QStringLiteral("requires_company_selection"), true},
                                        {QStringLiteral("companies"), companies},
                                        {QStringLiteral("user_type"), active.first()->userType}},
                            QStringLiteral("Selecione a empresa"));
    }
    // Checked only after one account is chosen, so the selection list above can include inactive
    // companies.
    if (!s.companies[chosen->companyId].active)
        return ApiReply::refused(
            QStringLiteral("Empresa inativa. Entre em contato com o suporte."));
    // Written before the session is built, so the returned user carries this sign-in time.
    chosen->lastLogin = s.now();
    return ApiReply::ok(sessionData(backend, *chosen),
                        QStringLiteral("Login realizado com sucesso"));
}

ApiReply validate(Backend& backend, ApiRequest& request) {
    request.jsonBody();  // refuses a malformed body like every other endpoint
    return ApiReply::ok(
        QJsonObject{{QStringLiteral("user"), userJson(caller(backend, request), backend.state)}},
        QStringLiteral("Token válido"));
}

ApiReply registerInOneStep(Backend& backend, ApiRequest& request) {
    const QJsonObject body = request.jsonBody();
    const BodyReader r(body);
    const QString name = r.text(QStringLiteral("name"));
    const QString email = emailField(r, QStringLiteral("email"));
    const QString password = passwordField(body, QStringLiteral("password"));
    NewCompany company;
    company.name = r.text(QStringLiteral("company_name"));
    // The password length and the e-mail are checked only after every field has parsed. A missing
    // field therefore gets 422 before a short password gets a refused 200. Only the company name
    // is filled in, so the trade name and subdomain derive from it.
    if (password.size() < 6)
        return ApiReply::refused(QStringLiteral("A senha deve ter pelo menos 6 caracteres"));
    if (emailTaken(backend.state, email))
        return ApiReply::refused(QStringLiteral("Este e-mail já está cadastrado"));
    const User& owner =
        createCompanyWithOwner(backend.state, company, name, email, hashPassword(password));
    return ApiReply::ok(sessionData(backend, owner),
                        QStringLiteral("Cadastro realizado com sucesso"));
}

QString digitsOf(const QString& text) {
    // QChar::isDigit also accepts non-ASCII decimal digits. Example: "12.345.678/0001-90" yields
    // 14 digits.
    QString digits;
    for (const QChar c : text)
        if (c.isDigit()) digits.append(c);
    return digits;
}

ApiReply signupStep1(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const QJsonObject body = request.jsonBody();
    const BodyReader r(body);
    QJsonObject personal;
    personal.insert(QStringLiteral("name"), r.text(QStringLiteral("name")));
    personal.insert(QStringLiteral("email"), emailField(r, QStringLiteral("email")));
    const QString password = passwordField(body, QStringLiteral("password"));
    // Absent optional fields are stored as empty strings, so every key is present in the pending
    // entry.
    for (const char* key : {"phone", "address", "neighborhood", "city", "state", "zip_code"})
        personal.insert(QLatin1String(key), r.optionalText(QLatin1String(key)).value_or(QString()));
    if (password.size() < 6)
        return ApiReply::refused(QStringLiteral("A senha deve ter pelo menos 6 caracteres"));
    if (emailTaken(s, personal.value(QStringLiteral("email")).toString()))
        return ApiReply::refused(QStringLiteral("Este e-mail já está cadastrado"));

    // Forget abandoned sign-ups before adding one.
    const QDateTime now = s.now();
    // Expired entries are purged only here, when a new step 1 arrives; step 2 checks expiry on its
    // own.
    for (auto it = s.pendingSignups.begin(); it != s.pendingSignups.end();)
        it = it->expiresAt <= now ? s.pendingSignups.erase(it) : std::next(it);
    const QString token = randomHex(32);
    // The password is hashed at this point, so the pending entry holds only the hash, keyed by the
    // random token.
    s.pendingSignups.insert(
        token, PendingSignup{personal, hashPassword(password), now.addSecs(kSignupLifetimeSecs)});
    // The token is sent both inside data and as a top-level key of the envelope.
    return ApiReply::envelope(true, QJsonObject{{QStringLiteral("session_token"), token}},
                              QStringLiteral("Dados pessoais salvos"),
                              QJsonObject{{QStringLiteral("session_token"), token}});
}

ApiReply signupStep2(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    // Every body field is read before the token is looked up, so a malformed body gets 422 even
    // when the token is dead.
    const QString token = r.text(QStringLiteral("session_token"), 128);
    NewCompany company;
    company.name = r.text(QStringLiteral("company_name"));
    company.tradeName = r.optionalText(QStringLiteral("trade_name")).value_or(QString());
    company.cnpj = r.optionalText(QStringLiteral("cnpj")).value_or(QString());
    company.email = r.optionalText(QStringLiteral("company_email"), 254).value_or(QString());
    company.phone = r.optionalText(QStringLiteral("company_phone")).value_or(QString());
    company.address = r.optionalText(QStringLiteral("company_address")).value_or(QString());
    company.neighborhood =
        r.optionalText(QStringLiteral("company_neighborhood")).value_or(QString());
    company.city = r.optionalText(QStringLiteral("company_city")).value_or(QString());
    company.state = r.optionalText(QStringLiteral("company_state")).value_or(QString());
    company.zipCode = r.optionalText(QStringLiteral("company_zip_code")).value_or(QString());

    auto pending = s.pendingSignups.find(token);
    // An entry that is expired but not yet purged is refused and left in place.
    if (pending == s.pendingSignups.end() || pending->expiresAt <= s.now())
        return ApiReply::refused(
            QStringLiteral("Sessão de cadastro inválida ou expirada. Reinicie o cadastro."));
    // A CNPJ only needs 14 digits. Its punctuation is ignored and no check digits are verified.
    if (!company.cnpj.isEmpty() && digitsOf(company.cnpj).size() != 14)
        return ApiReply::refused(QStringLiteral("CNPJ inválido"));
    if (!company.email.isEmpty() && !looksLikeEmail(company.email))
        return ApiReply::refused(QStringLiteral("E-mail da empresa inválido"));
    const QJsonObject personal = pending->personal;
    const QString email = personal.value(QStringLiteral("email")).toString();
    // The e-mail may have been taken since step 1. In that case the pending entry is dropped, so
    // the same token cannot be retried.
    if (emailTaken(s, email)) {
        s.pendingSignups.erase(pending);
        return ApiReply::refused(QStringLiteral("Este e-mail já está cadastrado"));
    }
    const User& owner = createCompanyWithOwner(
        s, company, personal.value(QStringLiteral("name")).toString(), email, pending->password);
    // The token is consumed once the account exists, so a second step 2 with it is refused as an
    // invalid session.
    s.pendingSignups.erase(s.pendingSignups.find(token));
    return ApiReply::ok(sessionData(backend, owner),
                        QStringLiteral("Cadastro concluído com sucesso"));
}

}  // namespace

void registerRoutes(RouteTable& routes, Backend& backend) {
    // Each handler captures a raw pointer, so the backend must outlive the route table.
    Backend* b = &backend;
    routes.add("POST", QStringLiteral("simple_auth.php"), Access::Public,
               [b](ApiRequest& r) { return signIn(*b, r); });
    // The only SignedIn route here: the session is checked before validate runs.
    routes.add("POST", QStringLiteral("auth/validate"), Access::SignedIn,
               [b](ApiRequest& r) { return validate(*b, r); });
    routes.add("POST", QStringLiteral("register.php"), Access::Public,
               [b](ApiRequest& r) { return registerInOneStep(*b, r); });
    routes.add("POST", QStringLiteral("register_step1.php"), Access::Public,
               [b](ApiRequest& r) { return signupStep1(*b, r); });
    routes.add("POST", QStringLiteral("register_step2.php"), Access::Public,
               [b](ApiRequest& r) { return signupStep2(*b, r); });
}

}  // namespace devbackend::auth_routes
