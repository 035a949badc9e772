#pragma once

#include <QPointer>
#include <QWidget>

class FinancialDashboardModel;
class ProductsScreenState;

// Identifies one page for the whole run so that others can reach its state
// while it exists. The page attaches itself once it is built; the state
// counts as absent before that and after the page is gone.
template <typename State>
class GlobalPageKey {
public:
    void attach(QWidget* page, State* state) {
        m_page = page;
        m_state = state;
    }
    void detach(const QWidget* page) {
        if (m_page == page) {
            m_page = nullptr;
            m_state = nullptr;
        }
    }
    State* currentState() const { return m_page ? m_state : nullptr; }
    QWidget* currentPage() const { return m_page; }

private:
    QPointer<QWidget> m_page;
    State* m_state = nullptr;
};

// The stock page: the main window reads its inner tab and uses its add form
// and export.
GlobalPageKey<ProductsScreenState>& productsScreenKey();
// The financial page; given to it, read by nothing.
GlobalPageKey<QWidget>& financialScreenKey();
