#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class QPushButton;
class WindowsCustomHeader;
struct SaleHistoryItem;

// The receipt of one sale of the history: its header data, lines, totals and
// payments, with the main window's section tabs above. A pending sale can be
// resumed from here into the cart. The record is the history row's own, not
// a copy; nothing done here goes back to the history.
class SaleInvoiceScreen : public QWidget {
    Q_OBJECT
public:
    explicit SaleInvoiceScreen(std::shared_ptr<const SaleHistoryItem> sale,
                               QWidget* parent = nullptr);
    ~SaleInvoiceScreen() override;

    const SaleHistoryItem& sale() const { return *m_sale; }
    WindowsCustomHeader* header() const { return m_header; }
    // "Retomar Venda", or null when the sale is not pending.
    QPushButton* resumeButton() const { return m_resume; }

    // Reads the sale again from the backend and makes it the cart, then opens
    // the main window on its sales section.
    QCoro::Task<> _resumeSale();

    // "000.000.000-00" for a CPF of exactly 11 digits, else the text as stored.
    static QString formatCpf(const QString& cpf);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildReceipt();
    QWidget* _buildHeaderRow(QWidget* parent);
    QWidget* _buildItems(QWidget* parent);
    QWidget* _buildTotals(QWidget* parent);
    QWidget* _buildPayments(QWidget* parent);
    void _placeResumeButton();

    std::shared_ptr<const SaleHistoryItem> m_sale;
    WindowsCustomHeader* m_header;
    QPushButton* m_resume = nullptr;
};
