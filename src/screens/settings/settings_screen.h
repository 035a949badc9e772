#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

#include "models/user.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;
class ToggleSwitch;
class UserManagementScreen;
namespace detail {
class ProfileContentWidget;
class SettingsNavEntry;
}  // namespace detail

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
    detail::ProfileContentWidget* profilePanel() const { return m_profile; }
    UserManagementScreen* userManagement() const { return m_users; }

    bool isLoading() const { return m_loading; }
    bool showScanPreview() const { return m_scanPreview; }

    QCoro::Task<> _loadSettings();
    QCoro::Task<> _checkForUpdates();
    QCoro::Task<> _handleLogout();
    QCoro::Task<> _showResetDialog();
    // The stored login token, only to tell whether it is there and how long
    // it is; none when absent or unreadable.
    static QCoro::Task<std::optional<QString>> _getStoredToken();

private:
    QCoro::Task<> setScanPreview(bool enabled);
    QCoro::Task<> readTokenRow();
    QCoro::Task<> readVersion();
    QWidget* buildScannerCard();
    QWidget* buildSystemCard();
    QWidget* buildAdvancedCard();
    void showScanPreviewState();
    void showVersion();
    void onAuthChanged();
    void rebuildUserHeader();
    void rebuildNavigation();
    void showSection();
    QWidget* buildSettingsContent();
    QWidget* buildProfileContent();
    static QWidget* centredText(const QString& text, const char* name);
    void setContent(QWidget* content);

    SettingsSection m_section = SettingsSection::settings;
    // The user the header, navigation and section were built for.
    std::optional<User> m_shownUser;
    bool m_scanPreview = true;
    bool m_loading = true;
    // What the "Token" row showed last; it stays while a new reading runs.
    QString m_tokenText;
    std::optional<std::pair<QString, QString>> m_version;  // version, build number
    QStackedLayout* m_stack = nullptr;
    QPointer<QLabel> m_tokenValue;
    QPointer<QWidget> m_versionBox;
    QPointer<ToggleSwitch> m_previewSwitch;
    QPointer<QLabel> m_previewSubtitle;
    QWidget* m_userHeader = nullptr;
    QVBoxLayout* m_navLayout = nullptr;
    QList<detail::SettingsNavEntry*> m_entries;
    QWidget* m_contentHost = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<detail::ProfileContentWidget> m_profile;
    QPointer<UserManagementScreen> m_users;
};
