/*
 * Declares the functions that turn the backend's in-memory records into the JSON objects its
 * replies carry, and the text forms of its times and dates. Users, companies, products, movements,
 * sales and customer credit are converted with the whole BackendState at hand, while categories,
 * grids and grid values are converted from the record alone.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace devbackend {

class BackendState;
struct Company;
struct User;
struct Category;
struct Grid;
struct GridValue;
struct Product;
struct StockMovement;
struct Sale;
struct Customer;

// Times go out as the backend's database writes them: local time, no zone.
QString dateTimeText(const QDateTime& time);
QString dateText(const QDate& date);

QJsonObject userJson(const User& user, const BackendState& state);
QJsonObject companyJson(const Company& company, const BackendState& state);
QJsonObject categoryJson(const Category& category);
QJsonObject gridJson(const Grid& grid);
// The grid's id is passed in separately from the value record.
QJsonObject gridValueJson(const GridValue& value, qint64 gridId);
QJsonObject productJson(const Product& product, const BackendState& state);
QJsonObject movementJson(const StockMovement& movement, const BackendState& state);
// The two flags choose whether the sale's items and payments are included.
QJsonObject saleJson(const Sale& sale, const BackendState& state, bool withItems,
                     bool withPayments);
QJsonObject customerCreditJson(const Customer& customer, const BackendState& state);

}  // namespace devbackend
