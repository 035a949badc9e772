#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "models/customer.h"
#include "models/customer_credit.h"
#include "models/pending_sale.h"
#include "models/sale.h"
#include "services/credit_account_rules.h"
#include "services/customer_service.h"

class CustomerHistoryList;
class DebtPaymentDesk;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
struct DebtPaymentChoice;

// A customer's store-credit account as a page of its own, in three tabs:
// "Crédito" (figures, usage, status and the limit change), "Vendas" (open
// credit sales and receiving payment) and "Histórico" (purchases). Every
// read and change uses the id of the customer it was opened with. It keeps
// nothing once closed and returns no result.
class CustomerDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerDetailScreen(Customer customer, QWidget* parent = nullptr);
    ~CustomerDetailScreen() override;

    // The longest wait for one reply of the backend (60 s); tests shorten it.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_service.setTimeout(timeout); }

    QCoro::Task<> _loadCustomerData();
    QCoro::Task<> _updateCreditLimit();
    QCoro::Task<> _receivePaymentTotal();
    QCoro::Task<> _processMultiplePayments(DebtPaymentChoice choice);

    bool isLoading() const { return m_loading; }
    bool isPaying() const;
    // A payment of this customer was sent and no answer told whether it was
    // recorded (this page, another or a till that stopped): until a read of
    // the account shows it, the pay button reads, it never pays.
    bool awaitsPaymentCheck() const;
    const std::optional<Customer>& customer() const { return m_customer; }
    const std::optional<CustomerCredit>& credit() const { return m_credit; }
    const QList<PendingSale>& pendingSales() const { return m_pendingSales; }
    const QList<Sale>& history() const { return m_history; }
    int currentTab() const;

private:
    QWidget* buildAppBar();
    QWidget* _buildCreditTab();
    QWidget* _buildSalesTab();
    QWidget* _buildCreditRow(const QString& label, const QString& value, const QColor& colour,
                             const QString& name, QWidget* parent);
    QWidget* buildStatusCard(QWidget* parent);
    void redraw();
    void setLoading(bool loading);
    void showRetryMessage(const QString& text, const QColor& colour);
    // The load; `tell`: what it finds of journaled payments is shown.
    QCoro::Task<> loadAccount(bool tell);
    QCoro::Task<> editCustomer();
    QWidget* buildPayFooter(QWidget* parent);

    const qint64 m_customerId;
    CustomerService m_service;
    std::optional<Customer> m_customer;
    std::optional<CustomerCredit> m_credit;
    QList<PendingSale> m_pendingSales;
    QList<Sale> m_history;
    bool m_loading = false;
    quint64 m_loadSerial = 0;  // only the newest load applies what it read
    DebtPaymentDesk* m_desk = nullptr;

    QLabel* m_title = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_body = nullptr;  // tabs or busy indicator
    QStackedWidget* m_tabs = nullptr;
    CustomerHistoryList* m_historyList = nullptr;
    QPushButton* m_payButton = nullptr;
};
