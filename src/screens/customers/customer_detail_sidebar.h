#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/customer.h"
#include "models/customer_credit.h"
#include "models/pending_sale.h"
#include "models/sale.h"
#include "services/credit_account_rules.h"
#include "services/customer_service.h"

class CustomerHistoryList;
class DebtPaymentDesk;
class ModalRoute;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct DebtPaymentChoice;

// A customer's store-credit account as a 450 px panel at the right edge of
// the customers section: contact, address, credit figures and open credit
// sales under "Informações", purchases under "Histórico", and a footer that
// receives payment, closes or asks the section to edit the customer. Failed
// reads are silent: the panel keeps what it read last.
class CustomerDetailSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 450;

    CustomerDetailSidebar(Customer customer, std::function<void()> onClose,
                          std::function<void()> onEdit, std::function<void()> onChanged,
                          QWidget* parent = nullptr);
    ~CustomerDetailSidebar() override;

    // The longest wait for one reply of the backend (60 s); tests shorten it.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_service.setTimeout(timeout); }

    QCoro::Task<> _loadCustomerData();
    // Slides out (when in its panel), then calls onClose.
    void _closeSidebar();
    QCoro::Task<> _receivePaymentTotal();
    QCoro::Task<> _processMultiplePayments(DebtPaymentChoice choice);

    bool isLoading() const { return m_loading; }
    bool isPaying() const;
    // A payment of this customer was sent and no answer told whether it was
    // recorded (this panel, another or a till that stopped): until a read of
    // the account shows it, the pay button reads, it never pays.
    bool awaitsPaymentCheck() const;
    int chosenTab() const { return m_tab; }
    void chooseTab(int tab);
    const Customer& customer() const { return m_customer; }
    const std::optional<CustomerCredit>& credit() const { return m_credit; }
    const QList<PendingSale>& pendingSales() const { return m_pendingSales; }
    const QList<Sale>& history() const { return m_history; }

private:
    QWidget* buildHeader();
    QWidget* buildTabRow();
    QWidget* _buildInfoTab();
    QWidget* _buildSection(const QString& icon, const QString& title, QWidget* parent);
    QWidget* _buildInfoCard(const QList<QWidget*>& rows, const QString& name, QWidget* parent);
    QWidget* _buildInfoRow(const QString& icon, const QString& label, const QString& value,
                           QWidget* parent);
    QWidget* _buildPendingSaleCard(const PendingSale& sale, QWidget* parent);
    QWidget* _buildFooter();
    void redraw();
    void setLoading(bool loading);
    // The load; `tell`: what it finds of journaled payments is shown.
    QCoro::Task<> loadAccount(bool tell);

    const qint64 m_customerId;
    CustomerService m_service;
    std::function<void()> m_onClose;
    std::function<void()> m_onEdit;
    std::function<void()> m_onChanged;
    Customer m_customer;
    std::optional<CustomerCredit> m_credit;
    QList<PendingSale> m_pendingSales;
    QList<Sale> m_history;
    bool m_loading = false;
    // Set by a recorded payment until the open sales are read again: the
    // sales held then may already be paid and are never offered again.
    bool m_pendingStale = false;
    quint64 m_loadSerial = 0;
    DebtPaymentDesk* m_desk = nullptr;
    int m_tab = 0;
    bool m_closing = false;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_tabRow = nullptr;
    QStackedWidget* m_body = nullptr;  // info, history, busy indicator
    CustomerHistoryList* m_historyList = nullptr;
    QWidget* m_footer = nullptr;
};

// Opens the panel over `area` in a side panel that slides in from the
// area's right edge over 300 ms; `onClose` runs once it has gone, however
// it went (its own controls, the scrim, Escape).
ModalRoute* openCustomerDetailPanel(QWidget* area, const Customer& customer,
                                    std::function<void()> onClose, std::function<void()> onEdit,
                                    std::function<void()> onChanged);
