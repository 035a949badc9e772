#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

#include "providers/list_load.h"
#include "utils/ordered_json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The company's users: search, add, edit and deactivate, within the signed-in
// user's rights. Embedded (`standalone` false) it is the users section of the
// settings page and edits in a side panel; standalone it is a page with an
// app bar and edits on a page of its own.
class UserManagementScreen : public QWidget {
    Q_OBJECT
public:
    explicit UserManagementScreen(bool standalone, QWidget* parent = nullptr);
    ~UserManagementScreen() override;

    bool standalone() const { return m_standalone; }
    const QList<OrderedJson>& records() const { return m_users; }
    bool isLoading() const { return m_load.isLoading(); }
    const std::optional<QString>& errorText() const { return m_load.error(); }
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
    QWidget* _buildUserCard(const OrderedJson& user);
    QWidget* _buildLevelBadge(const QString& userType);
    void redraw();
    void rebuildCards();
    void placeAddButton();
    void startLoad();

    bool m_standalone;
    QList<OrderedJson> m_users;
    // Every load replaces the list: only the newest one's answer is shown.
    ListLoad m_load{0, false, true};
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
