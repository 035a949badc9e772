#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include "models/user.h"

class CustomTextField;
class LetterAvatar;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace detail {

// The signed-in user's own account: a summary card, name and e-mail, and a
// password section, viewed or edited in place. The host hands it the
// signed-in user and hands it again (setUser) whenever that user changes;
// the typed values survive such a change.
class ProfileContentWidget : public QWidget {
    Q_OBJECT
public:
    explicit ProfileContentWidget(const User& user, QWidget* parent = nullptr);
    ~ProfileContentWidget() override;

    const User& user() const { return m_user; }
    // A newer copy of the user: the summary shows it and "Cancelar" goes back
    // to it; the fields keep what they hold.
    void setUser(const User& user);

    bool isEditing() const { return _isEditing; }
    bool isLoading() const { return _isLoading; }
    bool showsPasswordFields() const { return _showPasswordFields; }

    QCoro::Task<> _saveProfile();
    void _cancelEdit();
    static QString _getUserTypeName(const QString& userType);

private:
    QWidget* buildHeader();
    QWidget* buildSummaryCard();
    QWidget* buildPersonalCard();
    QWidget* buildPasswordCard();
    QWidget* _buildInfoRow(const QString& label, const QString& value, const QString& icon);
    void refreshSummary();
    void refresh();
    void setEditing(bool editing);
    void setPasswordSectionOpen(bool open);
    void clearPasswords();
    bool validateFields();

    User m_user;
    CustomTextField* _nameController = nullptr;
    CustomTextField* _emailController = nullptr;
    CustomTextField* _currentPasswordController = nullptr;
    CustomTextField* _newPasswordController = nullptr;
    CustomTextField* _confirmPasswordController = nullptr;
    bool _isLoading = false;
    bool _isEditing = false;
    bool _showPasswordFields = false;

    QStackedWidget* m_stack = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_primaryButton = nullptr;
    QPushButton* m_togglePasswords = nullptr;
    QWidget* m_passwordFields = nullptr;
    QLabel* m_passwordHint = nullptr;
    LetterAvatar* m_avatar = nullptr;
    QLabel* m_summaryName = nullptr;
    QLabel* m_summaryRole = nullptr;
    QVBoxLayout* m_infoRows = nullptr;
};

}  // namespace detail
