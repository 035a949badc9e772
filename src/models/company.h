#pragma once

#include <QString>
#include <optional>

#include "models/company_stats.h"
#include "utils/date_time.h"

class OrderedJson;

// A company offered for selection when an account belongs to several.
struct Company {
    qint64 id = 0;
    QString name{};
    std::optional<QString> tradeName{};
    std::optional<QString> subdomain{};
    std::optional<QString> cnpj{};
    std::optional<QString> cpf{};
    std::optional<QString> email{};
    std::optional<QString> phone{};
    std::optional<QString> address{};
    std::optional<QString> city{};
    std::optional<QString> state{};
    std::optional<QString> zipCode{};
    std::optional<QString> logoPath{};
    QString planType = QStringLiteral("basic");
    qint64 maxUsers = 5;
    qint64 maxProducts = 1000;
    bool isActive = false;
    std::optional<DateTime> createdAt{};
    std::optional<DateTime> updatedAt{};
    std::optional<CompanyStats> stats{};

    // Throws JsonTypeError when "id", "max_users" or "max_products" is present
    // but not a JSON integer (a text, 10.0), a text key holds another kind or
    // "stats" is not an object; JsonTypeError or FormatException for a
    // timestamp that is not a date-time text; and whatever CompanyStats throws.
    // Active only for the number 1 or JSON true (the text "1" does not count).
    static Company fromMap(const OrderedJson& map);

    bool operator==(const Company& other) const = default;
};
