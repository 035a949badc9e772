#pragma once

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class WindowsCustomHeader;
namespace detail {
class ProfileContentWidget;
}  // namespace detail

// The profile as a page of its own, under the main window's title bar with
// "Configurações" selected. It follows the signed-in user itself.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget* parent = nullptr);
    ~ProfileScreen() override;

    detail::ProfileContentWidget* content() const { return m_content; }
    WindowsCustomHeader* header() const { return m_header; }

private:
    void _loadUserData();
    void rebuild();
    void rebuildTabs();
    void onTabSelected(int index);

    WindowsCustomHeader* m_header = nullptr;
    QStackedWidget* m_body = nullptr;
    QPointer<detail::ProfileContentWidget> m_content;
};
