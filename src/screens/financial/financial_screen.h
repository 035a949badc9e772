#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ElidedLabel;
class FinancialProvider;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The page of the main window's "Financeiro" section: a read-only dashboard
// over FinancialProvider. A filters column on the left; on the right the
// period selector, the figures of the period, the trend bars, the credit
// split of the day, insights, recent transactions and best-selling products.
// It loads the dashboard once after its first frame and redraws whenever
// the model changes; while the model loads, or after a failed load, the
// busy indicator or the error takes the whole page.
class FinancialScreen : public QWidget {
    Q_OBJECT
public:
    explicit FinancialScreen(QWidget* parent = nullptr);
    ~FinancialScreen() override;

    const QString& selectedPeriod() const { return _selectedPeriod; }
    const std::optional<QString>& selectedPaymentMethod() const { return _selectedPaymentMethod; }
    const std::optional<QString>& selectedSaleType() const { return _selectedSaleType; }

    // How far the page must be pulled down past its top to reload it.
    static constexpr int kPullDistance = 80;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildErrorState();
    QWidget* _buildDesktopLayout();
    // Puts the dashboard in place of its stand-in, once.
    void _buildDashboard();
    QWidget* _buildFiltersSidebar();
    QWidget* _buildPeriodSelector();
    QWidget* _buildSummarySection();
    QWidget* _buildAnalyticsSection();
    QWidget* _buildSimpleTrendChart();
    QWidget* _buildFiadoComparison();
    QWidget* _buildPerformanceInsights();
    QWidget* _buildTransactionsSection();
    QWidget* _buildProductsSection();

    void _redraw();
    void _updateSummary();
    void _updateAnalytics();
    void _updateTransactions();
    void _updateProducts();
    void _selectPeriod(const QString& period);
    void _clearFilters();
    // A load with refresh, nobody waiting for it.
    void _reload();

    FinancialProvider* m_model;
    // The sales figures last asked for: older than the app's, the dashboard is
    // read again when the page is next shown.
    quint64 m_salesSeen = 0;
    QString _selectedPeriod = QStringLiteral("today");
    std::optional<QString> _selectedPaymentMethod;
    std::optional<QString> _selectedSaleType;

    QStackedWidget* m_states = nullptr;
    QLabel* m_errorText = nullptr;
    QScrollArea* m_dashboardScroll = nullptr;
    QList<QPushButton*> m_periodButtons;
    ElidedLabel* m_revenue = nullptr;
    ElidedLabel* m_salesCount = nullptr;
    ElidedLabel* m_averageTicket = nullptr;
    QWidget* m_pendingCard = nullptr;
    ElidedLabel* m_pendingText = nullptr;
    QList<QWidget*> m_trendTracks;
    QList<ElidedLabel*> m_trendLabels;
    QWidget* m_splitBar = nullptr;
    ElidedLabel* m_fiadoCount = nullptr;
    ElidedLabel* m_fiadoAmount = nullptr;
    ElidedLabel* m_notFiadoCount = nullptr;
    ElidedLabel* m_notFiadoAmount = nullptr;
    QLabel* m_bestDay = nullptr;
    QLabel* m_peakHour = nullptr;
    QLabel* m_growth = nullptr;
    QLabel* m_growthIcon = nullptr;
    QWidget* m_transactionsSection = nullptr;
    QVBoxLayout* m_transactionRows = nullptr;
    QWidget* m_productsSection = nullptr;
    QVBoxLayout* m_productRows = nullptr;
    QComboBox* m_paymentMethod = nullptr;
    QComboBox* m_saleType = nullptr;
};
