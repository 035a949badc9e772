/*
 * Shows a list of UserRecord as a flat Qt list model whose named roles expose each user field to
 * views. setRecords replaces every row with a model reset, data reads one row per role, and find
 * looks a user up by id.
 */
#include "providers/user_list_model.h"

namespace {

// An empty optional becomes an invalid QVariant, so a view sees no value rather than a default
// one.
template <typename T>
QVariant present(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

}  // namespace

UserListModel::UserListModel(QObject* parent) : QAbstractListModel(parent) {}

int UserListModel::rowCount(const QModelIndex& parent) const {
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
    // checkIndex rejects an index from another model, a row out of range or a child index, so
    // m_rows is read only in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const UserRecord& user = m_rows[index.row()];
    switch (role) {
        // The display role falls through to the name.
        case Qt::DisplayRole:
        case NameRole:
            return present(user.name);
        case UserIdRole:
            return present(user.id);
        case EmailRole:
            return present(user.email);
        case UserTypeRole:
            return present(user.userType);
        case UserLevelRole:
            return present(user.userLevel);
        case TotalPermissionsRole:
            return present(user.totalPermissions);
        case CreatedAtRole:
            return present(user.createdAt);
        case LastLoginRole:
            return present(user.lastLogin);
        default:
            return {};
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const {
    // Starting from the base roles keeps their names alongside the added ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(UserIdRole, "userId");
    names.insert(NameRole, "name");
    names.insert(EmailRole, "email");
    names.insert(UserTypeRole, "userType");
    names.insert(UserLevelRole, "userLevel");
    names.insert(TotalPermissionsRole, "totalPermissions");
    names.insert(CreatedAtRole, "createdAt");
    names.insert(LastLoginRole, "lastLogin");
    return names;
}

void UserListModel::setRecords(const QList<UserRecord>& records) {
    // A full reset: views drop all rows and read them again.
    beginResetModel();
    m_rows = records;
    endResetModel();
}

const UserRecord* UserListModel::find(qint64 id) const {
    // A linear scan that returns the first match and never matches a record without an id. The
    // pointer points into m_rows and is valid only until the next setRecords.
    for (const UserRecord& record : m_rows)
        if (record.id == id) return &record;
    return nullptr;
}
