#pragma once

#include <QHashFunctions>
#include <QString>
#include <optional>

#include "utils/date_time.h"
#include "utils/money.h"

class OrderedJson;

// A customer of the shop, with its store-credit ("fiado") figures.
struct Customer {
    qint64 id = 0;
    qint64 companyId = 0;
    QString name{};
    std::optional<QString> email{};
    std::optional<QString> phone{};
    std::optional<QString> document{};             // CPF or CNPJ, as typed
    QString documentType = QStringLiteral("cpf");  // "cpf" or "cnpj"
    std::optional<QString> address{};
    std::optional<QString> city{};
    std::optional<QString> state{};
    std::optional<QString> zipCode{};
    std::optional<DateTime> birthDate{};
    Money creditLimit{};
    Money pendingDebt{};
    qint64 pendingSalesCount = 0;
    bool isActive = false;
    DateTime createdAt{};
    DateTime updatedAt{};

    // Lenient like Sale::fromJson and never fails; a missing or unreadable
    // birth date stays absent, a missing document type is "cpf".
    static Customer fromJson(const OrderedJson& map);
    // All 18 keys; "is_active" as 1 or 0, "birth_date" as "yyyy-MM-dd".
    OrderedJson toJson() const;
    // The body of a new customer: what a form edits, nothing the backend keeps.
    OrderedJson toCreateJson() const;
    // "id" followed by the create body.
    OrderedJson toUpdateJson() const;

    // "LIMITE EXCEDIDO", "COM DÉBITO" or "EM DIA".
    QString creditStatus() const;
    // CPF or CNPJ mask when the stored text has exactly the digits' length.
    QString formattedDocument() const;
    // "(DD) NNNNN-NNNN" or "(DD) NNNN-NNNN" from the digits; otherwise as stored.
    QString formattedPhone() const;
    QString formattedCreditLimit() const;
    QString formattedPendingDebt() const;
    QString toString() const;

    // A customer is identified by its id within its company.
    bool operator==(const Customer& other) const {
        return id == other.id && companyId == other.companyId;
    }
    size_t hashCode() const { return qHash(id) ^ qHash(companyId); }
};

inline size_t qHash(const Customer& customer, size_t seed = 0) noexcept {
    return customer.hashCode() ^ seed;
}
