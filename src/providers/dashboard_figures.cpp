/*
 * Pure helpers that turn the financial provider's figures into the dashboard's numbers and texts.
 * Period lookups read the provider by key, while the bar, split and growth helpers work on plain
 * numbers. Every text with a decimal goes through oneDecimal, which rounds exact halves away from
 * zero. oneDecimal, trendBarLabel and trendBarRatio read non-finite values as zero.
 */
#include "providers/dashboard_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "providers/financial_provider.h"

namespace dashboard_figures {

namespace {

// Below 2^53 every multiple of a quarter is exact in a double.
constexpr double kExactIntegerLimit = 9007199254740992.0;
constexpr double kMinimumBar = 0.05;
constexpr double kSplitLabelShare = 15.0;

double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

double periodRevenue(const FinancialProvider& model, const QString& period) {
    if (period == u"week") return model.weekRevenue();
    if (period == u"month") return model.monthRevenue();
    if (period == u"year") return model.yearRevenue();
    return model.todayRevenue();
}

qint64 periodSalesCount(const FinancialProvider& model, const QString& period) {
    if (period == u"week") return model.weekSalesCount();
    if (period == u"month") return model.monthSalesCount();
    if (period == u"year") return model.yearSalesCount();
    return model.todaySalesCount();
}

double averageTicket(double revenue, qint64 salesCount) {
    return salesCount < 1 ? 0.0 : revenue / double(salesCount);
}

// Example: 300 against a month of 1000 gives 0.3. A value of 10 gives 0.01, which is raised to
// 0.05. A NaN or infinite quotient becomes 0 and so 0.05.
double trendBarRatio(double value, double monthRevenue) {
    const double ratio = monthRevenue > 0 ? finiteOrZero(value / monthRevenue) : 0.0;
    return std::clamp(ratio, kMinimumBar, 1.0);
}

// Example: 1500 gives "R$ 1.5k", and 999.4 rounds to "R$ 999".
QString trendBarLabel(double value) {
    value = finiteOrZero(value);
    if (value >= 1000) return QStringLiteral("R$ ") + oneDecimal(value / 1000) + u'k';
    return QStringLiteral("R$ ") + QString::number(qint64(std::round(value)));
}

FiadoSplit fiadoSplit(qint64 todaySalesCount, qint64 todayFiadoCount) {
    // A day without sales divides by 1, so the shares stay finite. Example: 10 sales with 3 on
    // credit give 30 and 70 with labels "30%" and "70%". A share of exactly 15 gets no label.
    const double base = todaySalesCount < 1 ? 1.0 : double(todaySalesCount);
    FiadoSplit split;
    split.fiadoShare = std::clamp(double(todayFiadoCount) / base * 100.0, 0.0, 100.0);
    split.otherShare = 100.0 - split.fiadoShare;
    split.fiadoFlex = int(split.fiadoShare);
    split.otherFlex = int(split.otherShare);
    const auto label = [](double share) {
        return share > kSplitLabelShare ? QString::number(qint64(std::round(share))) + u'%'
                                        : QString();
    };
    split.fiadoLabel = label(split.fiadoShare);
    split.otherLabel = label(split.otherShare);
    return split;
}

QString growthText(std::optional<double> growth) {
    if (!growth) return QStringLiteral("N/A");
    return (*growth >= 0 ? QStringLiteral("+") : QString()) + oneDecimal(*growth) + u'%';
}

bool growthRising(std::optional<double> growth) {
    return growth && *growth >= 0;
}

QString oneDecimal(double value) {
    value = finiteOrZero(value);
    const double magnitude = std::fabs(value);
    QString digits;
    // A double lies exactly halfway between two tenths only when it is an odd
    // number of quarters; those go away from zero, as money does. Every
    // other value is rounded correctly from its exact binary value.
    const double quarters = magnitude * 4.0;
    // Example: 0.25 is 1 quarter, giving (5 + 1) / 2 = 3 tenths, "0.3". 1.25 is 5 quarters, giving
    // 13 tenths, "1.3".
    if (quarters < kExactIntegerLimit && std::fmod(quarters, 2.0) == 1.0) {
        const qint64 tenths = (5 * qint64(quarters) + 1) / 2;
        digits = QString::number(tenths / 10) + u'.' + QString::number(tenths % 10);
    } else {
        // Room for the widest fixed form of a finite double, whose integer part has at most 309
        // digits.
        char buffer[400];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 1);
        digits = QString::fromLatin1(buffer, result.ptr - buffer);
    }
    // The sign is added after rounding the magnitude, so negative halves also round away from
    // zero.
    return value < 0 ? u'-' + digits : digits;
}

}  // namespace dashboard_figures
