// The financial dashboard: figures of the caller's company computed from its
// own sales at the moment of the request.
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <array>
#include <cmath>

#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::dashboard_routes {

namespace {

// Periods end today and reach back this many days, today included, so each
// one holds the shorter ones: a week is 7 days, a month 30, a year 365.
constexpr qint64 kWeekDays = 7;
constexpr qint64 kMonthDays = 30;
constexpr qint64 kYearDays = 365;
// Best-sellers, busiest hour and best weekday look at the last month.
constexpr int kTopProducts = 5;
// The recent list takes non-cancelled sales of any status, not only completed ones.
constexpr int kRecentTransactions = 10;

// Adds up finalAmount and a count of sales for one bucket of the dashboard.
struct Tally {
    double revenue = 0;
    qint64 count = 0;

    void add(const Sale& sale) {
        revenue += sale.finalAmount;
        ++count;
    }
};

// The name comes from the last sale line seen for the product id.
struct ProductTally {
    QString name;
    qint64 quantity = 0;
    double revenue = 0;
};

// Takes Qt's dayOfWeek numbering, where 1 is Monday ("Segunda-feira") and 7 is Sunday.
QString weekdayName(int dayOfWeek) {
    static const std::array<const char*, 7> names{"Segunda-feira", "Terça-feira", "Quarta-feira",
                                                  "Quinta-feira",  "Sexta-feira", "Sábado",
                                                  "Domingo"};
    return QString::fromUtf8(names[std::size_t(dayOfWeek - 1)]);
}

QJsonValue textOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

bool isCompleted(const Sale& sale) {
    return sale.status == QLatin1String("completed");
}

// Makes one pass over all sales. Pending sales are tallied by status whatever their date, the
// recent list drops only cancelled sales, and only completed sales feed revenue, periods, hours,
// weekdays and products.
QJsonObject dashboard(const BackendState& s, qint64 companyId) {
    const QDate today = s.now().date();
    // Days since the sale, 0 for today; a sale dated after now counts as today.
    const auto age = [&today](const Sale& sale) {
        return std::max<qint64>(0, sale.saleDate.date().daysTo(today));
    };

    Tally day, week, month, year, previousWeek, pending, fiado, notFiado;
    std::array<qint64, 24> salesByHour{};
    std::array<double, 8> revenueByWeekday{};  // 1 = Monday
    QMap<qint64, ProductTally> products;
    QList<const Sale*> recent;

    for (const Sale& sale : s.sales) {
        if (sale.companyId != companyId) continue;
        if (sale.status == QLatin1String("pending")) pending.add(sale);
        if (sale.status != QLatin1String("cancelled")) recent.append(&sale);
        if (!isCompleted(sale)) continue;

        // Worked case: a completed sale 10 days old counts in previousWeek (ages 7 to 13), year
        // and month, and in the hour, weekday and product figures; a sale 40 days old counts only
        // in year.
        const qint64 days = age(sale);
        // The fiado split covers today only.
        if (days == 0) {
            day.add(sale);
            (sale.fiado ? fiado : notFiado).add(sale);
        }
        if (days < kWeekDays)
            week.add(sale);
        else if (days < 2 * kWeekDays)
            previousWeek.add(sale);
        if (days < kYearDays) year.add(sale);
        // Everything below this check uses the last 30 days only.
        if (days >= kMonthDays) continue;
        month.add(sale);
        ++salesByHour[std::size_t(sale.saleDate.time().hour())];
        // Slot 0 stays unused, so the dayOfWeek values 1 to 7 index the array directly.
        revenueByWeekday[std::size_t(sale.saleDate.date().dayOfWeek())] += sale.finalAmount;
        for (const SaleLine& line : sale.items) {
            ProductTally& p = products[line.productId];
            p.name = line.productName;
            p.quantity += line.quantity;
            // Product revenue is unit price times quantity per line, not the sale's finalAmount.
            p.revenue += line.unitPrice * double(line.quantity);
        }
    }

    QJsonValue peakHour;
    // max_element returns the first maximum, so a tie goes to the earlier hour; with no sales in
    // the month the value stays null. Hour 23 gives "23:00 - 00:00".
    const auto busiest = std::max_element(salesByHour.begin(), salesByHour.end());
    if (*busiest > 0) {
        const int hour = int(busiest - salesByHour.begin());
        peakHour = QStringLiteral("%1:00 - %2:00")
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg((hour + 1) % 24, 2, 10, QLatin1Char('0'));
    }
    QJsonValue bestDay;
    // The search starts at slot 1 to skip the unused slot; a tie goes to the earlier weekday.
    const auto best = std::max_element(revenueByWeekday.begin() + 1, revenueByWeekday.end());
    if (*best > 0) bestDay = weekdayName(int(best - revenueByWeekday.begin()));

    // Growth of the last 7 days over the 7 before them; none without a base.
    QJsonValue growth;
    // This is a percentage with one decimal: 1150 against 1000 gives 15.0, and 1000 against 3000
    // gives round(-666.67) / 10 = -66.7.
    if (previousWeek.revenue > 0)
        growth = std::round((week.revenue - previousWeek.revenue) / previousWeek.revenue * 1000.0) /
                 10.0;

    QList<ProductTally> ranked = products.values();
    // Products are ranked by quantity, then by revenue, both descending; full ties keep the
    // ascending product-id order of the QMap.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const ProductTally& a, const ProductTally& b) {
                         if (a.quantity != b.quantity) return a.quantity > b.quantity;
                         return a.revenue > b.revenue;
                     });
    QJsonArray topProducts;
    for (const ProductTally& p : ranked.mid(0, kTopProducts))
        topProducts.append(QJsonObject{{QStringLiteral("name"), p.name},
                                       {QStringLiteral("quantity"), p.quantity},
                                       {QStringLiteral("revenue"), roundCents(p.revenue)}});

    // Newest first; sales with equal timestamps put the higher id first.
    std::sort(recent.begin(), recent.end(), [](const Sale* a, const Sale* b) {
        return a->saleDate != b->saleDate ? a->saleDate > b->saleDate : a->id > b->id;
    });
    QJsonArray transactions;
    for (const Sale* sale : recent.mid(0, kRecentTransactions))
        transactions.append(
            QJsonObject{{QStringLiteral("id"), sale->id},
                        {QStringLiteral("status"), sale->status},
                        {QStringLiteral("customer"), textOrNull(s.customerName(sale->customerId))},
                        {QStringLiteral("seller"), textOrNull(s.userName(sale->userId))},
                        {QStringLiteral("amount"), sale->finalAmount},
                        {QStringLiteral("date"), dateTimeText(sale->saleDate)}});

    return QJsonObject{
        {QStringLiteral("today_revenue"), roundCents(day.revenue)},
        {QStringLiteral("week_revenue"), roundCents(week.revenue)},
        {QStringLiteral("month_revenue"), roundCents(month.revenue)},
        {QStringLiteral("year_revenue"), roundCents(year.revenue)},
        {QStringLiteral("today_sales_count"), day.count},
        {QStringLiteral("week_sales_count"), week.count},
        {QStringLiteral("month_sales_count"), month.count},
        {QStringLiteral("year_sales_count"), year.count},
        {QStringLiteral("pending_sales_count"), pending.count},
        {QStringLiteral("pending_sales_amount"), roundCents(pending.revenue)},
        {QStringLiteral("today_fiado_count"), fiado.count},
        {QStringLiteral("today_fiado_amount"), roundCents(fiado.revenue)},
        {QStringLiteral("today_not_fiado_count"), notFiado.count},
        {QStringLiteral("today_not_fiado_amount"), roundCents(notFiado.revenue)},
        {QStringLiteral("weekly_growth"), growth},
        {QStringLiteral("peak_hour"), peakHour},
        {QStringLiteral("best_day_of_week"), bestDay},
        {QStringLiteral("top_products"), topProducts},
        {QStringLiteral("recent_transactions"), transactions},
    };
}

ApiReply financialDashboard(Backend& backend, ApiRequest& request) {
    // The dashboard needs the "financeiro" permission on top of a signed-in session.
    requirePermission(backend, request, QStringLiteral("financeiro"));
    return ApiReply::ok(dashboard(backend.state, request.signedIn().companyId),
                        QStringLiteral("Dashboard carregado"));
}

}  // namespace

void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("GET", QStringLiteral("financial_dashboard_real_simple"), Access::SignedIn,
               [b](ApiRequest& r) { return financialDashboard(*b, r); });
}

}  // namespace devbackend::dashboard_routes
