#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "models/product.h"
#include "utils/text_edit_value.h"

// What the new-product and product edit forms hold, and the rules that turn
// it into a Product: typing filters, live normalisers, checks on save.
namespace product_form {

// The new-product form checks less than the edit form.
enum class Mode { Create, Edit };

// The texts of the fourteen fields, the category, the three switches and the picture.
struct Values {
    QString name, description, barcode;
    QString purchasePrice, salePrice, stockQuantity, minStock, maxStock;
    QString weight, dimensions, notes, stockLocation, expiryDate, batchNumber;
    std::optional<qint64> categoryId{};
    bool isActive = true;
    bool isKit = false;
    bool hasGrid = false;
    std::optional<QString> photoPath{};
};

// Typing filters (they act on typing and pasting, never on text the form sets).
// Prices and the weight refuse an edit that would not read as the shop
// writes money (see money::readTyped): "19,90", "1.234,56", two decimals
// for prices and three for the weight. The batch keeps A-Z, a-z and 0-9,
// at most 15 of them.
TextEditValue filterPrice(const TextEditValue& oldValue, const TextEditValue& newValue);
TextEditValue filterWeight(const TextEditValue& oldValue, const TextEditValue& newValue);
TextEditValue filterBatch(const TextEditValue& oldValue, const TextEditValue& newValue);
constexpr int kBatchMaxLength = 15;
constexpr int kWeightDecimals = 3;

// Live formatting of the name, description and notes while the user types:
// the normaliser's result, except that one blank (or line break, in the
// multi-line fields) typed at the end stays, so the next word can follow.
QString liveName(const QString& text);
QString liveDescription(const QString& text);

// Readings of the typed texts: a price as the shop writes money ("19,90"
// is R$ 19,90, never 1990), a weight in kilograms with up to three decimals
// ("0,5"), a count as a whole number. None when the text holds none.
std::optional<Money> readPrice(const QString& text);
std::optional<double> readWeight(const QString& text);
std::optional<qint64> readWhole(const QString& text);

// Checks on save; the error text, or none.
std::optional<QString> checkName(const QString& text);
std::optional<QString> checkPurchasePrice(const QString& text, Mode mode);
std::optional<QString> checkSalePrice(const QString& text, Mode mode);
std::optional<QString> checkStockQuantity(const QString& text, Mode mode);
std::optional<QString> checkMinStock(const QString& text, Mode mode);
std::optional<QString> checkMaxStock(const QString& text, const QString& minText);

// The expiry field's text: "yyyy-MM-dd".
QString formatExpiry(const QDate& date);
// The date picker's range and opening day.
QDate firstExpiryDay(const QDate& today);
QDate lastExpiryDay(const QDate& today);
QDate defaultExpiryOpeningDay(const QDate& today);

// The product the form sends. For the edit form the id, SKU, supplier and
// creation time come from `original` and the update time is `now`; an
// emptied field becomes absent.
Product buildProduct(const Values& values);
Product buildEditedProduct(const Values& values, const Product& original, const DateTime& now);

// The edit form's start values.
Values valuesOf(const Product& product);
// Two decimals and a point: "10.50". The backend's number as it is, so a
// price no till can charge (1e16, -3) opens as that number and is refused on
// save, never opened as 0.00 and saved as a price of nothing.
QString formatPrice(const ProductPrice& price);
// A comma, at most three decimals and at least one: "2,5", "0,125".
QString formatWeight(double weight);

}  // namespace product_form
