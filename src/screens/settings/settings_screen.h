#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class UserManagementScreen;
class _ProfileContentWidget;
class _SettingsNavEntry;

// The sections of the settings page.
enum class SettingsSection { settings, profile, users };

// The "Configurações" section of the main window: a left column with the
// signed-in user, the sections and sign-out; the selected section on the
// right. It follows the signed-in user and rights as they change.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget* parent = nullptr);
    ~SettingsScreen() override;

    SettingsSection selectedSection() const { return m_section; }
    void selectSection(SettingsSection section);

    // The profile panel while "Meu Perfil" shows one, else null.
    _ProfileContentWidget* profilePanel() const { return m_profile; }
    UserManagementScreen* userManagement() const { return m_users; }

    QCoro::Task<> _handleLogout();

private:
    void onAuthChanged();
    void rebuildUserHeader();
    void rebuildNavigation();
    void showSection();
    QWidget* buildSettingsContent();
    QWidget* buildProfileContent();
    static QWidget* centredText(const QString& text, const char* name);
    void setContent(QWidget* content);

    SettingsSection m_section = SettingsSection::settings;
    QWidget* m_userHeader = nullptr;
    QVBoxLayout* m_navLayout = nullptr;
    QList<_SettingsNavEntry*> m_entries;
    QWidget* m_contentHost = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<_ProfileContentWidget> m_profile;
    QPointer<UserManagementScreen> m_users;
};
