#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

#include "models/product.h"
#include "services/api_exception.h"
#include "services/http_client.h"
#include "utils/date_time.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

struct Category;
struct GridValue;
struct ProductGrid;

// Query parameters in the order they are written.
using QueryParams = QList<QPair<QString, QString>>;

// The program's one client of the backend: static members only. Holds the
// login token, builds the standard headers, sends requests with their attempts
// and time-outs and turns every reply into a JSON object or an ApiException.
// Reply maps are OrderedJson objects: readers must tell 5 from 5.0.
class ApiService {
public:
    ApiService() = delete;

    static void setAuthToken(const QString& token);
    static void clearAuthToken();
    static std::optional<QString> authToken();

    static QString baseUrl();
    static HttpHeaders _headers();
    static QUrl _url(const QString& path, const std::optional<QueryParams>& queryParams = {});
    // Form-encodes one key or value: UTF-8, unreserved kept, space as "+".
    static QByteArray formEncode(const QString& text);

    static QCoro::Task<OrderedJson> _get(QString path, std::optional<QueryParams> queryParams = {});
    // A GET with _get's attempts, each reply read by `decode` (on a worker
    // for a long body); an ApiException from it counts as a failed attempt.
    static QCoro::Task<> _getReading(QString path, std::optional<QueryParams> queryParams,
                                     std::function<void(const HttpResult&)> decode);
    static QCoro::Task<OrderedJson> _post(QString path, OrderedJson body);
    static QCoro::Task<OrderedJson> _put(QString path, OrderedJson body);
    static QCoro::Task<OrderedJson> _delete(QString path);
    static OrderedJson _handleResponse(const HttpResult& reply);

    // Sends one request to a fixed path with the given headers and passes the
    // reply to _handleResponse; for operations that make a single attempt.
    static QCoro::Task<OrderedJson> _sendOnce(QByteArray method, QString path, HttpHeaders headers,
                                              QByteArray body = {},
                                              std::optional<QueryParams> queryParams = {});

    // Waits between attempts and per attempt; tests shorten them.
    struct Timing {
        std::chrono::milliseconds attemptTimeout{60'000};
        std::function<QCoro::Task<>(std::chrono::milliseconds)> pause;  // empty: real timer
    };
    static void setTiming(Timing timing);
    static void resetTiming();
    static const Timing& timing();

    // Throws when the configured API root may not be used (nothing is sent).
    static void _ensureUsableRoot();

    // --- Inventory -------------------------------------------------------
    // The products of a list reply, as getProducts reads them.
    static QList<Product> _productList(const OrderedJson& reply);
    // What getProducts makes of one reply: _productList(_handleResponse(reply)),
    // failures included, with each product mapped as its object is read, so
    // that the whole decoded list is never held.
    static QList<Product> _productsFromReply(const HttpResult& reply);
    // The same, with a long list mapped on a worker, where the decoded
    // reply is also freed.
    static QCoro::Task<QList<Product>> _productListOffThread(OrderedJson reply);
    static QCoro::Task<QList<Product>> getProducts(int limit, int offset = 0, QString search = {});
    static QCoro::Task<qint64> createProduct(Product product);
    // False when the backend does not save it; `refusal` (when given) then
    // receives the backend's own words, empty when it gave none.
    static QCoro::Task<bool> updateProduct(Product product, QString* refusal = nullptr);
    static QCoro::Task<QList<Category>> getCategories();
    static QCoro::Task<qint64> createCategory(Category category);
    static QCoro::Task<bool> updateCategory(Category category);
    static QCoro::Task<QList<ProductGrid>> getGrids();
    static QCoro::Task<qint64> createGrid(ProductGrid grid, QStringList values);
    static QCoro::Task<bool> updateGrid(ProductGrid grid);
    static QCoro::Task<QList<GridValue>> getGridValues(qint64 gridId);
    static QCoro::Task<OrderedJson> getStockMovements(int offset,
                                                      std::optional<QString> movementType = {},
                                                      std::optional<DateTime> startDate = {},
                                                      std::optional<DateTime> endDate = {});
    // The reply's "data" object (its "path" is the stored picture), or none.
    static QCoro::Task<std::optional<OrderedJson>> uploadImage(
        QString filePath, std::optional<QString> oldImagePath = {},
        std::optional<qint64> productId = {});
    static QCoro::Task<bool> deleteImage(QString imagePath);
    static QCoro::Task<QList<Product>> getLowStockProducts();
    struct ExpiringProducts {
        QList<Product> products;
        OrderedJson summary;  // "total", "expired", "critical", "warning", "normal"
    };
    static QCoro::Task<ExpiringProducts> getExpiringProducts(int days, bool includeExpired);

    // --- Sales -----------------------------------------------------------
    static QCoro::Task<OrderedJson> getSales(int offset, QString status = {},
                                             QString startDate = {}, QString endDate = {},
                                             QString search = {});
    static QCoro::Task<std::optional<OrderedJson>> getSale(qint64 saleId);
    static QCoro::Task<qint64> createSale(OrderedJson saleData);
    static QCoro::Task<OrderedJson> finishSale(qint64 saleId, qint64 userId,
                                               QList<OrderedJson> payments);
    static QCoro::Task<bool> cancelSale(qint64 saleId);
    static QCoro::Task<bool> deleteSale(qint64 saleId);
    static QCoro::Task<OrderedJson> sendSaleReceipt(QString email, qint64 saleId, qint64 userId);
    static QCoro::Task<OrderedJson> createFiadoSale(qint64 customerId,
                                                    std::optional<QString> customerCpf,
                                                    OrderedJson items, Money totalAmount,
                                                    Money discountAmount, Money additionalAmount,
                                                    QString notes);

    // --- Accounts --------------------------------------------------------
    static QCoro::Task<OrderedJson> multiTenantLogin(QString email, QString password,
                                                     std::optional<qint64> companyId = {});
    // "register" is a reserved word in C++.
    static QCoro::Task<OrderedJson> register_(QString companyName, QString email, QString name,
                                              QString password);
    // The reply map, or none when the backend could not be reached; `refused`
    // tells a token the backend turned down (401/403, or "success" false)
    // from a backend that did not answer.
    struct TokenValidation {
        std::optional<OrderedJson> reply;
        bool refused = false;
    };
    static QCoro::Task<TokenValidation> validateToken();
};

// The user-management group of operations; static like ApiService.
class UserManagementExtension {
public:
    UserManagementExtension() = delete;
    static QCoro::Task<OrderedJson> getUsersWithPermissions(std::optional<QString> search = {});
    static QCoro::Task<OrderedJson> createUser(OrderedJson userData);
    static QCoro::Task<OrderedJson> updateUser(qint64 userId, OrderedJson userData);
    static QCoro::Task<OrderedJson> deleteUser(qint64 userId);
    // Percent-encodes like a URI component (space as %20).
    static QByteArray encodeUriComponent(const QString& text);
};

// Envelope readings shared by the operations.
namespace envelope {
// "success" is the JSON value true.
bool succeeded(const OrderedJson& reply);
// The reply's "message" when it is a text, `fallback` otherwise.
QString message(const OrderedJson& reply, const QString& fallback);
// The list in "data" when "success" is true and "data" is present; empty
// otherwise. Throws JsonTypeError when "data" is not a list of objects.
QList<OrderedJson> listData(const OrderedJson& reply);
// `value` as a list of objects; throws JsonTypeError otherwise.
QList<OrderedJson> objectList(const OrderedJson& value);
// The id in the text form of "data"'s "id" (0 when absent or unreadable),
// or none when "success" is not true or "data" is null.
std::optional<qint64> createdId(const OrderedJson& reply);
}  // namespace envelope
