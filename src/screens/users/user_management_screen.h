#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

#include "utils/ordered_json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class UsersProvider;
struct UserRecord;

// The company's users: search, add, edit and deactivate, within the signed-in
// user's rights. Embedded (`standalone` false) it is the users section of the
// settings page and edits in a side panel; standalone it is a page with an
// app bar and edits on a page of its own. The list, its loading and its
// error are the UsersProvider's; the screen shows them.
class UserManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit UserManagementScreen(bool standalone, QWidget* parent = nullptr);
    ~UserManagementScreen() override;

    bool standalone() const { return m_standalone; }
    UsersProvider* users() const { return m_users; }
    // The shown records as the backend's JSON records (what the form takes).
    QList<OrderedJson> records() const;
    bool isLoading() const;
    const std::optional<QString>& errorText() const;
    const QString& searchText() const { return m_search; }

    QCoro::Task<> _loadData();
    // Loads with the current search text. Loads may overlap; only the answer
    // to the newest one is shown.
    QCoro::Task<> _loadUsers();
    QCoro::Task<> _showUserForm(std::optional<OrderedJson> user = std::nullopt);
    QCoro::Task<> _deleteUser(qint64 id, QString name);

    // Badge label and colour of a user type; avatar colour of a level.
    struct LevelInfo {
        QString label;
        QColor colour;
    };
    static LevelInfo _getLevelInfo(const QString& userType);
    static QColor _getLevelColor(qint64 level);
    // "dd/MM/yyyy" of an ISO 8601 date-time text; unreadable text unchanged.
    static QString _formatDate(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildTitleBlock();
    QWidget* buildSearchBox();
    QWidget* buildListArea();
    QWidget* _buildUserCard(const UserRecord& user);
    QWidget* _buildLevelBadge(const QString& userType);
    void redraw();
    void rebuildCards();
    void placeAddButton();
    void startLoad();

    bool m_standalone;
    UsersProvider* m_users;
    QString m_search;

    QLineEdit* m_searchBox = nullptr;
    QStackedWidget* m_listArea = nullptr;
    QLabel* m_errorLabel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_cards = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QWidget* m_addButton = nullptr;
    QWidget* m_backButton = nullptr;
};
