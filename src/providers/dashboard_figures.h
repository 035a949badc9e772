#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class FinancialProvider;

// What the dashboard page works out from the backend's figures: the period
// figures, the average ticket, the trend bars and the credit split of the
// day. Plain values, so they are checked without a window.
namespace dashboard_figures {

// The periods of the page's selector, as their keys.
inline constexpr const char* kPeriods[] = {"today", "week", "month", "year"};

// The figures of a period key; an unknown key reads as today.
double periodRevenue(const FinancialProvider& model, const QString& period);
qint64 periodSalesCount(const FinancialProvider& model, const QString& period);
// Revenue per sale; 0 when there is no sale.
double averageTicket(double revenue, qint64 salesCount);

// Height of a trend bar as a share of its track: the value against the
// month's revenue, never below 5 % nor above the whole track; 5 % when the
// month has no revenue.
double trendBarRatio(double value, double monthRevenue);
// "R$ 1.5k" from 1000 up, "R$ 999" below (no thousands separator).
QString trendBarLabel(double value);

// The split bar of the day, by sale counts.
struct FiadoSplit {
    double fiadoShare = 0;  // percent, 0 to 100
    double otherShare = 0;  // 100 minus the credit share
    int fiadoFlex = 0;      // the shares truncated: each segment's part of the bar
    int otherFlex = 0;
    QString fiadoLabel;  // "30%", or empty when the segment is too narrow for it
    QString otherLabel;
};
FiadoSplit fiadoSplit(qint64 todaySalesCount, qint64 todayFiadoCount);

// "+12.5%", "-3.2%" or "N/A"; rising when there is a growth of 0 or more.
QString growthText(std::optional<double> growth);
bool growthRising(std::optional<double> growth);

// The value with one decimal and a point, an exact half rounded away from zero.
QString oneDecimal(double value);

}  // namespace dashboard_figures
