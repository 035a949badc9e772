#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "providers/change_notifier.h"
#include "utils/ordered_json.h"

// The app-wide observable model of the financial dashboard: the backend's
// figures of one dashboard request, kept as they came, read through tolerant
// getters. It computes nothing itself. Its money texts use none of its
// state, so models and screens call them without an instance.
class FinancialProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRequestTimeout{30'000};

    // Sends nothing until a load is asked for; tests shorten the wait.
    explicit FinancialProvider(std::chrono::milliseconds requestTimeout = kRequestTimeout);

    // Loads the dashboard. Without `refresh` it does nothing while a load
    // runs. Never fails: a failure ends in error() with the figures dropped.
    QCoro::Task<> loadDashboard(bool refresh = false);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }

    // One figure each, read afresh from the last reply's "data"; missing or
    // unreadable figures give 0 (or none, or an empty list).
    double todayRevenue() const;
    double weekRevenue() const;
    double monthRevenue() const;
    double yearRevenue() const;
    qint64 todaySalesCount() const;
    qint64 weekSalesCount() const;
    qint64 monthSalesCount() const;
    qint64 yearSalesCount() const;
    qint64 pendingSalesCount() const;
    double pendingSalesAmount() const;
    qint64 todayFiadoCount() const;
    double todayFiadoAmount() const;
    qint64 todayNotFiadoCount() const;
    double todayNotFiadoAmount() const;
    // A percentage (12.5 is 12.5 %); none when the backend sent none.
    std::optional<double> weeklyGrowth() const;
    // Display texts written by the backend; none when absent or not a text.
    std::optional<QString> peakHour() const;
    std::optional<QString> bestDayOfWeek() const;
    // The objects of each list in the order received; other elements are skipped.
    QList<OrderedJson> topProducts() const;
    QList<OrderedJson> recentTransactions() const;

    // The dashboard request: the decoded reply object of a 200 answer.
    // Throws AppException("Erro HTTP: <status> - <body>") for any other
    // status (the body cut short), and the transport's or the parser's
    // failure otherwise.
    QCoro::Task<OrderedJson> _getFinancialDashboard();

    // "R$ 1000,00": two decimals, decimal comma, no thousands separator.
    static QString formatCurrency(double value);
    // The money text of a value taken straight from a backend reply.
    static QString formatCurrencySafe(const OrderedJson& value);
    // Any JSON value as a real number; never fails. Null, unreadable texts and
    // values of other kinds give 0, the last two after a console warning.
    static double _safeToDouble(const OrderedJson& value);
    // Any JSON value as a whole number, reals truncated toward zero; never
    // fails. Null, unreadable texts and other kinds give 0, the last two
    // after a console warning.
    static qint64 _safeToInt(const OrderedJson& value);

    // How much of an error reply's body a failure text carries.
    static constexpr qsizetype kErrorBodyLimit = 200;

private:
    const OrderedJson* field(const char* key) const;
    double real(const char* key) const;
    qint64 whole(const char* key) const;
    std::optional<QString> text(const char* key) const;
    QList<OrderedJson> objects(const char* key) const;
    void finish(quint64 request);

    std::optional<OrderedJson> _data;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::chrono::milliseconds m_requestTimeout;
    // Numbers the loads: only the newest one's outcome is kept.
    quint64 m_lastRequest = 0;
};
