/*
 * Fetches the company's users from the backend into a UserListModel and keeps the busy state and
 * last error in a ListLoad, applying only the answer to the newest load. Listeners are notified
 * once when a load starts and once when its answer has been applied. Deactivation is a separate
 * static request that touches neither the model nor the load state; it only reports success or a
 * message.
 */
#include "providers/users_provider.h"

#include <QPointer>

#include "models/user_record.h"
#include "providers/user_list_model.h"
#include "services/api_service.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"

namespace {

// The records under "data" → "users"; elements that are not objects are
// skipped, and an absent list is an empty one.
QList<UserRecord> recordsOf(const OrderedJson& reply) {
    QList<UserRecord> records;
    const OrderedJson* data = reply.find("data");
    // "users" is looked up only when "data" is an object; otherwise list is null and the result is
    // an empty list rather than an error.
    const OrderedJson* list = data && data->isObject() ? data->find("users") : nullptr;
    if (list && list->isArray())
        for (const OrderedJson& element : list->elements())
            if (element.isObject()) records.append(UserRecord::fromJson(element));
    return records;
}

}  // namespace

UsersProvider::UsersProvider(QObject* parent)
    : ChangeNotifier(parent), m_model(new UserListModel(this)) {}

UsersProvider::~UsersProvider() = default;

QCoro::Task<> UsersProvider::load(QString search) {
    // Each restart hands out a new ticket, which makes every earlier ticket stale; the check after
    // the await relies on this.
    const ListLoad::Ticket ticket = m_load.restart();
    m_load.clearError();
    notifyListeners();

    std::optional<QString> query;
    // An empty search is sent as no query at all rather than as an empty string.
    if (!search.isEmpty()) query = search;
    // Lets the coroutine tell after the await whether the provider was destroyed meanwhile.
    QPointer<UsersProvider> self(this);
    const Outcome<OrderedJson> loaded =
        co_await attempt(UserManagementExtension::getUsersWithPermissions(query));
    // Gone, or overtaken by a newer load whose answer is the one to apply
    // (that load also ends the busy state).
    if (!self || !m_load.isCurrent(ticket)) co_return;

    if (!loaded.ok()) {
        m_load.setError(QStringLiteral("Erro de conexão: ") + loaded.error());
    } else if (const OrderedJson& reply = loaded.value(); envelope::succeeded(reply)) {
        m_model->setRecords(recordsOf(reply));
    } else {
        m_load.setError(envelope::message(reply, QStringLiteral("Erro ao carregar usuários")));
    }
    // Only the current load reaches this point, so a stale answer can never end the busy state of
    // a newer load.
    m_load.finish();
    notifyListeners();
}

QCoro::Task<UsersProvider::Deactivation> UsersProvider::deactivate(qint64 id) {
    const Outcome<OrderedJson> deleted = co_await attempt(UserManagementExtension::deleteUser(id));
    // Three outcomes: a transport failure with its text, an envelope that succeeded, or a refusal
    // with the answer's message or the fallback.
    if (!deleted.ok()) co_return Deactivation{false, QStringLiteral("Erro: ") + deleted.error()};
    if (envelope::succeeded(deleted.value())) co_return Deactivation{true};
    co_return Deactivation{
        false, envelope::message(deleted.value(), QStringLiteral("Erro ao desativar usuário"))};
}
