#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "providers/change_notifier.h"
#include "providers/list_load.h"

class UserListModel;

// The user management list: the company's users for a search text, whether
// a load runs and why the last one failed. The rows are the model's; the
// provider notifies at the start and the end of every load.
//
// Every load replaces the list and loads may overlap (a search submitted
// while one runs): only the answer to the newest is applied, whatever order
// the answers arrive in. After a failure the rows of the last successful
// load stay in the model; the list shows the error instead of them.
class UsersProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit UsersProvider(QObject* parent = nullptr);
    ~UsersProvider() override;

    UserListModel* model() const { return m_model; }
    // True from the start until the first load ends.
    bool isLoading() const { return m_load.isLoading(); }
    // "Erro de conexão: <failure>" when the request failed, the answer's
    // "message" (or "Erro ao carregar usuários") when it refused.
    const std::optional<QString>& error() const { return m_load.error(); }
    bool hasFailed() const { return m_load.hasFailed(); }

    // Loads the users matching `search`, sent as typed (not trimmed); an
    // empty text asks for everyone.
    QCoro::Task<> load(QString search);

    // The answer to a deactivation: done, or the text that says why not.
    struct Deactivation {
        bool done = false;
        QString error{};  // "Erro: <failure>", or the answer's "message"
    };
    // Deactivates user `id` on the backend. The list is left as it is: the
    // caller reloads it when the answer says done.
    static QCoro::Task<Deactivation> deactivate(qint64 id);

private:
    UserListModel* m_model;
    ListLoad m_load{0, false, true};
};
