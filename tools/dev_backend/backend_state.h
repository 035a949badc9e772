#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "credentials.h"

namespace devbackend {

struct Company {
    qint64 id = 0;
    QString name, tradeName, subdomain, cnpj, cpf, email, phone, address, neighborhood, city, state,
        zipCode, logoPath;
    QString planType = QStringLiteral("basic");
    qint64 maxUsers = 5;
    qint64 maxProducts = 1000;
    bool active = true;
    QDateTime createdAt, updatedAt;
};

// One membership: an account that belongs to several companies has one user
// record per company, all with the same e-mail.
struct User {
    qint64 id = 0;
    qint64 companyId = 0;
    QString name, email, userType, photoPath;
    PasswordHash password;
    bool active = true;
    QDateTime createdAt, updatedAt;
    std::optional<QDateTime> lastLogin;
};

// Categories and grids share their fields.
struct Category {
    qint64 id = 0;
    qint64 companyId = 0;
    QString name;
    std::optional<QString> description;
    bool active = true;
    QDateTime createdAt, updatedAt;
};

struct GridValue {
    qint64 id = 0;
    QString value;
    bool active = true;
};

struct Grid : Category {
    QList<GridValue> values;
};

struct Product {
    qint64 id = 0;
    qint64 companyId = 0;
    QString sku, name, description, barcode;
    std::optional<qint64> categoryId;
    double purchasePrice = 0;
    double salePrice = 0;
    qint64 stockQuantity = 0;
    qint64 minStock = 0;
    std::optional<qint64> maxStock;
    QString photoPath;
    std::optional<qint64> supplierId;
    bool active = true;
    bool kit = false;
    bool hasGrid = false;
    std::optional<double> weight;
    QString dimensions, notes, enderecoEstoque;
    std::optional<QDate> expiryDate;
    QString batchNumber;
    QDateTime createdAt, updatedAt;
};

struct StockMovement {
    qint64 id = 0;
    qint64 companyId = 0;
    qint64 productId = 0;
    QString type;  // "in", "out", "adjustment", "transfer"
    qint64 quantity = 0;
    qint64 previousQuantity = 0;
    qint64 newQuantity = 0;
    QString reason;
    std::optional<qint64> referenceId;
    QString referenceType;
    qint64 userId = 0;
    QDateTime createdAt;
};

struct SaleLine {
    qint64 id = 0;
    qint64 productId = 0;
    QString productName, sku, barcode;
    qint64 quantity = 0;
    double unitPrice = 0;
    QDateTime createdAt;
};

struct SalePayment {
    qint64 id = 0;
    QString method;
    double amount = 0;
    qint64 installments = 1;
    QString notes;
    std::optional<double> amountPaid;
    std::optional<double> change;
    QString providerPaymentId;
    QDateTime createdAt;
};

struct Sale {
    qint64 id = 0;
    qint64 companyId = 0;
    qint64 userId = 0;
    std::optional<qint64> customerId;
    QString customerCpf;
    double totalAmount = 0;
    double discountAmount = 0;
    double additionalAmount = 0;
    double finalAmount = 0;
    QString status = QStringLiteral("pending");         // pending, completed, cancelled
    QString paymentStatus = QStringLiteral("pending");  // pending, completed, cancelled
    QString notes;
    bool fiado = false;
    bool stockLowered = false;
    QDateTime saleDate, createdAt, updatedAt;
    QList<SaleLine> items;
    QList<SalePayment> payments;

    double totalPaid() const;
    double remainingAmount() const;
};

// Customers exist here so that credit sales can be recorded; their endpoints
// belong to a group of their own.
struct Customer {
    qint64 id = 0;
    qint64 companyId = 0;
    QString name, document, phone, email;
    QString documentType = QStringLiteral("cpf");
    QString address, city, state, zipCode;
    std::optional<QDate> birthDate;
    double creditLimit = 0;
    bool active = true;
    QDateTime createdAt, updatedAt;
};

struct StoredPicture {
    qint64 companyId = 0;
    QByteArray bytes;
    QByteArray contentType;
};

struct PendingSignup {
    QJsonObject personal;  // the step-1 fields without the password
    PasswordHash password;
    QDateTime expiresAt;
};

struct SentReceipt {
    qint64 saleId = 0;
    QString email;
    QDateTime sentAt;
};

// Everything the stand-in knows, in memory for one run.
class BackendState {
public:
    BackendState();

    QMap<qint64, Company> companies;
    QMap<qint64, User> users;
    QMap<qint64, Category> categories;
    QMap<qint64, Grid> grids;
    QMap<qint64, Product> products;
    QMap<qint64, StockMovement> movements;
    QMap<qint64, Sale> sales;
    QMap<qint64, Customer> customers;
    QHash<QString, StoredPicture> pictures;        // by stored path, e.g. "products/ab12.jpg"
    QHash<QString, PendingSignup> pendingSignups;  // by sign-up session token
    QList<SentReceipt> sentReceipts;

    // The clock every record and token reads; tests fix it.
    QDateTime now() const { return m_clock(); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Next free id of a table: one above the highest in use.
    template <typename Map>
    static qint64 nextId(const Map& map) {
        return map.isEmpty() ? 1 : map.lastKey() + 1;
    }
    qint64 nextGridValueId() const;
    qint64 nextSaleLineId() const;
    qint64 nextPaymentId() const;

    Company* company(qint64 id);
    User* user(qint64 id);
    // Records of the caller's company only: another company's id reads as unknown.
    Product* product(qint64 companyId, qint64 id);
    Category* category(qint64 companyId, qint64 id);
    Grid* grid(qint64 companyId, qint64 id);
    Sale* sale(qint64 companyId, qint64 id);
    Customer* customer(qint64 companyId, qint64 id);

    QString categoryName(qint64 companyId, std::optional<qint64> id) const;
    QString userName(qint64 id) const;
    QString customerName(std::optional<qint64> id) const;

    // Credit in use: what the customer still owes on open credit sales.
    double usedCredit(qint64 customerId) const;

    // Stock checks and changes of a sale, all or nothing. `shortage` names the
    // first line the stock cannot cover, or is empty.
    QString stockShortage(const Sale& sale) const;
    void lowerStockForSale(Sale& sale, qint64 userId);
    void restoreStockForSale(Sale& sale, qint64 userId);

    void addMovement(const Product& product, const QString& type, qint64 quantity, qint64 previous,
                     const QString& reason, std::optional<qint64> referenceId,
                     const QString& referenceType, qint64 userId,
                     std::optional<QDateTime> at = std::nullopt);

private:
    std::function<QDateTime()> m_clock;
};

// Money kept to whole cents.
double roundCents(double value);

}  // namespace devbackend
