#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "screens/home/home_sections.h"

class FloatingActionButton;
class QStackedWidget;
class WindowsCustomHeader;

// One section of the main window.
struct NavigationItem {
    QString icon;
    QString label;
    std::function<QWidget*(QWidget* parent)> screen;  // builds the section's page, once
    QString permissionKey;
    QPointer<QWidget> page{};  // the page, once built
};

// The main window after sign-in: the title bar with one tab per section that
// the signed-in user may open and the current section's actions, the pages
// of those sections below it (all kept alive), and in the stock section a
// floating add button that follows the stock page's inner tab.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(int initialIndex = 0, QWidget* parent = nullptr);
    HomeScreen(int initialIndex, HomeSections sections, QWidget* parent = nullptr);
    ~HomeScreen() override;

    int initialIndex() const { return m_initialIndex; }
    int currentIndex() const { return _currentIndex; }
    WindowsCustomHeader* header() const { return m_header; }
    // The page shown below the title bar.
    QWidget* currentPage() const;
    // The floating button, or null when the current section has none.
    FloatingActionButton* floatingActionButton() const;

    // The sections that AuthProvider grants, in table order.
    QList<const NavigationItem*> _allowedItems() const;
    const QList<NavigationItem>& navigationItems() const { return _navigationItems; }

    // Draws the window again from the current rights and the stock page's state.
    void rebuild();
    void _onTabSelected(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class FabMode { None, AddProduct, AddCategory, AddGrid, Fallback };

    QList<QWidget*> _buildActions(const QString& key);
    QWidget* _buildNoPermissionPage();
    void _showPages(const QList<QWidget*>& pages, QWidget* current);
    // Builds the next allowed section that has no page yet, then, on the
    // next turn of the event loop, the one after it.
    void _buildNextSection();
    void _updateFloatingButton(bool stockSection);
    void _onFloatingButtonPressed();
    void _openFilters();
    QCoro::Task<> _refreshStock();
    void _exportToExcel();
    QCoro::Task<> _addCategory();
    QCoro::Task<> _addGrid();
    QCoro::Task<> _addProductFallback();
    void _placeFloatingButton();
    void _setActions(const QList<QWidget*>& actions);
    // The section's label, or in store-credit mode "Venda Fiada" for "Vendas".
    void _setSectionTitle(const QString& key, const QString& label);

    HomeSections m_sections;
    int m_initialIndex;
    int _currentIndex = 0;
    QList<NavigationItem> _navigationItems;

    WindowsCustomHeader* m_header;
    QStackedWidget* m_stack;
    QWidget* m_noPermission = nullptr;
    // The sections not shown are built after the window's first frame, one
    // per turn of the event loop: all five at once held the window up for
    // most of a second at sign-in.
    bool m_sectionsScheduled = false;
    FloatingActionButton* m_fab;
    FabMode m_fabMode = FabMode::None;
    QString m_titleKey;
    bool m_titleFiado = false;
};
