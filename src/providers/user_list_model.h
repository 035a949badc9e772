#pragma once

#include <QAbstractListModel>
#include <QList>

#include "models/user_record.h"

// The company's users as a Qt item model, one row per record in the order
// the backend gave them. Every load replaces the whole list, so the model
// only resets.
class UserListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Absent values are an invalid QVariant; DisplayRole is the name.
    enum Role {
        UserIdRole = Qt::UserRole + 1,  // qint64
        NameRole,                       // QString
        EmailRole,                      // QString
        UserTypeRole,                   // QString: the role as received
        UserLevelRole,                  // qint64
        TotalPermissionsRole,           // qint64
        CreatedAtRole,                  // QString: the date-time text as received
        LastLoginRole,                  // QString: the date-time text as received
    };

    explicit UserListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecords(const QList<UserRecord>& records);
    const QList<UserRecord>& records() const { return m_rows; }
    // The record at `row` (0 <= row < rowCount()).
    const UserRecord& recordAt(int row) const { return m_rows[row]; }
    // The first record with `id`, or nullptr.
    const UserRecord* find(qint64 id) const;

private:
    QList<UserRecord> m_rows;
};
