#pragma once

#include <QList>
#include <QWidget>

#include "models/sale.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// A customer's purchases, newest as the backend sent them: one card per sale
// that opens on a click on its head (or Enter/Space) to show its amounts,
// items and payments. Read-only. Without sales it shows its empty text.
class CustomerHistoryList : public QWidget {
    Q_OBJECT
public:
    explicit CustomerHistoryList(QWidget* parent = nullptr);

    void setSales(QList<Sale> sales);
    const QList<Sale>& sales() const { return m_sales; }

private:
    QList<Sale> m_sales;
    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_empty = nullptr;
};

// One sale of the list; its body is built the first time it opens.
class SaleHistoryCard : public QWidget {
    Q_OBJECT
public:
    explicit SaleHistoryCard(Sale sale, QWidget* parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHead();
    QWidget* buildBody();

    Sale m_sale;
    QWidget* m_head = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_layout = nullptr;
    bool m_expanded = false;
};
