// The company's users: list, create, update (also the profile page) and deactivate.
#include <QJsonArray>
#include <algorithm>

#include "json_input.h"
#include "record_json.h"
#include "roles.h"
#include "route_helpers.h"

namespace devbackend::user_routes {

namespace {

// mayManage compares this role name exactly.
const QString kOwner = QStringLiteral("owner");

// Adds the level and the permission count that the roles helpers derive from userType.
QJsonObject listedUser(const User& user, const BackendState& state) {
    QJsonObject o = userJson(user, state);
    o.insert(QStringLiteral("user_level"), userLevel(user.userType));
    o.insert(QStringLiteral("total_permissions"), permissionCount(user.userType));
    return o;
}

// exceptId leaves the user being updated out of the match. The comparison is exact and ignores the
// active flag, so a deactivated user's e-mail still blocks reuse. Both create and update lowercase
// the e-mail before calling this.
bool emailUsedInCompany(const BackendState& s, qint64 companyId, const QString& email,
                        qint64 exceptId) {
    return std::any_of(s.users.begin(), s.users.end(), [&](const User& u) {
        return u.companyId == companyId && u.id != exceptId && u.email == email;
    });
}

// Passwords are taken as typed: never trimmed.
std::optional<QString> optionalPassword(const QJsonObject& body, const QString& key) {
    const QJsonValue v = body.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString() || v.toString().size() > 200) throw HttpError{422, BodyReader::invalid(key)};
    if (v.toString().isEmpty()) return std::nullopt;
    return v.toString();
}

// Only an owner hands out or touches the owner role.
bool mayManage(const User& actor, const User* target, const QString& newType) {
    if (actor.userType == kOwner) return true;
    if (target && target->userType == kOwner) return false;
    return newType != kOwner;
}

// Lists active users only. search is a case-insensitive substring match on name or e-mail, and
// total counts the users left after filtering.
ApiReply list(Backend& backend, ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("manage_users_limited"));
    const qint64 companyId = request.signedIn().companyId;
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    QJsonArray users;
    for (const User& u : backend.state.users) {
        if (u.companyId != companyId || !u.active) continue;
        if (!search.isEmpty() && !u.name.contains(search, Qt::CaseInsensitive) &&
            !u.email.contains(search, Qt::CaseInsensitive))
            continue;
        users.append(listedUser(u, backend.state));
    }
    return ApiReply::ok(
        QJsonObject{{QStringLiteral("users"), users}, {QStringLiteral("total"), users.size()}});
}

// A missing password raises a 422. The other rule failures return refusals, in order: type,
// e-mail, password length, owner rule, duplicate e-mail, then the plan limit.
ApiReply create(Backend& backend, ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("manage_users_limited"));
    BackendState& s = backend.state;
    const QJsonObject body = request.jsonBody();
    const BodyReader r(body);
    const User& actor = caller(backend, request);
    User u;
    u.companyId = actor.companyId;
    u.name = r.text(QStringLiteral("name"));
    u.email = r.text(QStringLiteral("email"), 254).toLower();
    u.userType = r.text(QStringLiteral("user_type"));
    const auto password = optionalPassword(body, QStringLiteral("password"));
    if (!password) throw HttpError{422, BodyReader::missing(QStringLiteral("password"))};
    if (!assignableUserTypes().contains(u.userType))
        return ApiReply::refused(QStringLiteral("Tipo de usuário inválido"));
    if (!looksLikeEmail(u.email)) return ApiReply::refused(QStringLiteral("E-mail inválido"));
    if (password->size() < 6)
        return ApiReply::refused(QStringLiteral("A senha deve ter pelo menos 6 caracteres"));
    if (!mayManage(actor, nullptr, u.userType))
        return ApiReply::refused(
            QStringLiteral("Apenas o proprietário pode criar ou alterar proprietários"));
    if (emailUsedInCompany(s, u.companyId, u.email, 0))
        return ApiReply::refused(
            QStringLiteral("Já existe um usuário com este e-mail nesta empresa"));
    // Only active users count toward the plan. Example: with maxUsers 5 and five active users, a
    // sixth is refused, but deactivating one frees a slot.
    const qint64 activeUsers = std::count_if(s.users.begin(), s.users.end(), [&](const User& x) {
        return x.companyId == u.companyId && x.active;
    });
    if (activeUsers >= s.companies[u.companyId].maxUsers)
        return ApiReply::refused(QStringLiteral("Limite de usuários do plano atingido"));
    // The id, hash and timestamps are set only after every check, so a refused request leaves the
    // state untouched.
    u.id = BackendState::nextId(s.users);
    u.password = hashPassword(*password);
    u.createdAt = u.updatedAt = s.now();
    s.users.insert(u.id, u);
    return ApiReply::ok(listedUser(u, s), QStringLiteral("Usuário criado com sucesso"));
}

// Anyone may edit their own record, for example on the profile page. Editing someone else needs
// manage_users_limited. Fields left out of the body keep their current values.
ApiReply update(Backend& backend, ApiRequest& request) {
    BackendState& s = backend.state;
    const qint64 id = request.argId(0);
    const QJsonObject body = request.jsonBody();
    const BodyReader r(body);
    const User& actor = caller(backend, request);
    User* target = s.user(id);
    if (!target || target->companyId != actor.companyId || !target->active)
        throw HttpError{404, QStringLiteral("Usuário não encontrado")};
    const bool self = target->id == actor.id;
    if (!self) requirePermission(backend, request, QStringLiteral("manage_users_limited"));

    const QString name = r.optionalText(QStringLiteral("name")).value_or(target->name);
    // Lowercased whether the e-mail is new or kept, so older mixed-case values are normalised on
    // any update.
    const QString email =
        r.optionalText(QStringLiteral("email"), 254).value_or(target->email).toLower();
    const QString type = r.optionalText(QStringLiteral("user_type")).value_or(target->userType);
    const auto password = optionalPassword(body, QStringLiteral("password"));
    if (!looksLikeEmail(email)) return ApiReply::refused(QStringLiteral("E-mail inválido"));
    // A type check runs only when the type actually changes. Users may never change their own
    // type, and the owner rule below is skipped for self-edits.
    if (type != target->userType) {
        if (self)
            return ApiReply::refused(
                QStringLiteral("Você não pode alterar o próprio nível de acesso"));
        if (!assignableUserTypes().contains(type))
            return ApiReply::refused(QStringLiteral("Tipo de usuário inválido"));
    }
    if (!self && !mayManage(actor, target, type))
        return ApiReply::refused(
            QStringLiteral("Apenas o proprietário pode criar ou alterar proprietários"));
    // The target itself is excluded, so resubmitting one's own e-mail passes.
    if (emailUsedInCompany(s, target->companyId, email, target->id))
        return ApiReply::refused(
            QStringLiteral("Já existe um usuário com este e-mail nesta empresa"));
    if (password) {
        if (password->size() < 6)
            return ApiReply::refused(QStringLiteral("A senha deve ter pelo menos 6 caracteres"));
        // Changing one's own password asks for the current one.
        if (self) {
            // current_password is verified against the stored hash. An absent or empty value is
            // refused. Someone editing another user sets the password without it.
            const auto current = optionalPassword(body, QStringLiteral("current_password"));
            if (!current || !verifyPassword(target->password, *current))
                return ApiReply::refused(QStringLiteral("Senha atual incorreta"));
        }
        target->password = hashPassword(*password);
    }
    // Fields are written only after every check has passed, so a refusal changes nothing.
    target->name = name;
    target->email = email;
    target->userType = type;
    target->updatedAt = s.now();
    return ApiReply::ok(listedUser(*target, s), QStringLiteral("Usuário atualizado com sucesso"));
}

// Deactivation is a soft flag. The user stays stored, but list, update and deactivate treat them
// as not found from then on.
ApiReply deactivate(Backend& backend, ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("manage_users_limited"));
    BackendState& s = backend.state;
    const qint64 id = request.argId(0);
    const User& actor = caller(backend, request);
    User* target = s.user(id);
    if (!target || target->companyId != actor.companyId || !target->active)
        throw HttpError{404, QStringLiteral("Usuário não encontrado")};
    if (target->id == actor.id)
        return ApiReply::refused(QStringLiteral("Você não pode desativar a própria conta"));
    // Passing the target's own type leaves only the owner-target rule in force: a non-owner cannot
    // deactivate an owner.
    if (!mayManage(actor, target, target->userType))
        return ApiReply::refused(
            QStringLiteral("Apenas o proprietário pode desativar proprietários"));
    target->active = false;
    target->updatedAt = s.now();
    return ApiReply::ok(QJsonObject{{QStringLiteral("id"), target->id}},
                        QStringLiteral("Usuário desativado com sucesso"));
}

}  // namespace

// The PUT and DELETE paths take the user id as their "{}" segment, read through argId(0).
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("GET", QStringLiteral("user_management"), Access::SignedIn,
               [b](ApiRequest& r) { return list(*b, r); });
    routes.add("POST", QStringLiteral("user_management"), Access::SignedIn,
               [b](ApiRequest& r) { return create(*b, r); });
    routes.add("PUT", QStringLiteral("user_management/{}"), Access::SignedIn,
               [b](ApiRequest& r) { return update(*b, r); });
    routes.add("DELETE", QStringLiteral("user_management/{}"), Access::SignedIn,
               [b](ApiRequest& r) { return deactivate(*b, r); });
}

}  // namespace devbackend::user_routes
