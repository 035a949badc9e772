/*
 * Reads a company's daily figures. The four counts must be JSON integers when present and are 0
 * when absent; revenue goes through realText with 0.0 as its default.
 */
#include "models/company_stats.h"

#include "utils/json_readers.h"

CompanyStats CompanyStats::fromMap(const OrderedJson& map) {
    StrictReader in(map);
    CompanyStats stats;
    stats.totalUsers = in.optionalInteger("total_users").value_or(0);
    stats.totalProducts = in.optionalInteger("total_products").value_or(0);
    stats.totalCustomers = in.optionalInteger("total_customers").value_or(0);
    stats.salesToday = in.optionalInteger("sales_today").value_or(0);
    stats.revenueToday = in.realText("revenue_today", 0.0);
    return stats;
}
