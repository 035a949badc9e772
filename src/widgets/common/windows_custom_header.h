#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "widgets/common/navigation_tab_item.h"
#include "widgets/common/window_chrome.h"

class QHBoxLayout;
class MoveWindow;

// The program's own title bar, 48 high: the logo and name, the section tabs
// (or, without tabs, the page's title) in the drag area, the page's actions
// and the minimise, maximise/restore and close buttons. Dragging the tabs or
// title area moves the window; a double click there maximises or restores.
class WindowsCustomHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 48;  // window_chrome::kHeight

    explicit WindowsCustomHeader(QWidget* parent = nullptr);
    ~WindowsCustomHeader() override;

    // Shown only while there are no tabs; the bar takes `title`.
    void setTitle(QWidget* title);
    // A title text in the bar's style (plain text).
    void setTitleText(const QString& text);
    QWidget* title() const { return m_title; }

    // The bar takes the widgets.
    void setActions(const QList<QWidget*>& actions);

    void setTabs(const QList<NavigationTabItem>& tabs);
    QList<NavigationTabItem> tabs() const { return m_tabs; }
    // None, or a position no tab has: no tab is drawn selected.
    void setSelectedTabIndex(std::optional<int> index);
    std::optional<int> selectedTabIndex() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The position of a clicked tab; the bar does not change its selection
    // itself (the page sets it back).
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildTabs();

    QList<NavigationTabItem> m_tabs;
    std::optional<int> m_selected;
    MoveWindow* m_moveWindow;
    QHBoxLayout* m_dragLayout;
    QHBoxLayout* m_actionsLayout;
    QPointer<QWidget> m_title;
    QList<QWidget*> m_tabWidgets;
    QList<QPointer<QWidget>> m_actions;
};

// A white icon button for the title bar's actions, with a tooltip; while
// busy it shows a 20 px white spinner and cannot be pressed.
class HeaderActionButton : public HoverButton {
    Q_OBJECT
public:
    HeaderActionButton(const QString& icon, const QString& tooltip, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_icon;
    QWidget* m_spinner;
    bool m_busy = false;
};
