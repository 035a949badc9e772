#pragma once

#include <QtGlobal>

class OrderedJson;

// A company's figures of the day, carried with a company offered at sign-in.
struct CompanyStats {
    qint64 totalUsers = 0;
    qint64 totalProducts = 0;
    qint64 totalCustomers = 0;
    qint64 salesToday = 0;
    double revenueToday = 0.0;

    // Throws JsonTypeError when a count is present but not a JSON integer,
    // FormatException when the revenue's text form is not a number.
    static CompanyStats fromMap(const OrderedJson& map);

    bool operator==(const CompanyStats& other) const = default;
};
