/*
 * Sends the inventory calls of ApiService: products, categories, grids and their values, stock
 * movements, product images, and the low-stock and expiring lists. List replies go through
 * envelope::listData and the anonymous-namespace helpers, which map each item with the model's
 * fromApiMap. Create calls strip "id" from the body and throw ApiException when the reply carries
 * no created id. Update calls throw before any request when the model has no id. Most calls log
 * and rethrow failures. getStockMovements and uploadImage rewrap them under a prefixed message,
 * and deleteImage turns them into false.
 */
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>

#include "models/category.h"
#include "models/grid_value.h"
#include "models/product.h"
#include "models/product_grid.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "utils/app_exception.h"

namespace {

// Produces one output per input, in input order. The reserve sizes the list once, so appending
// never regrows it.
template <typename T, typename Map>
QList<T> mapAll(const QList<OrderedJson>& items, Map map) {
    QList<T> result;
    result.reserve(items.size());
    for (const OrderedJson& item : items) result.append(map(item));
    return result;
}

// Takes the item list out of the reply envelope, then maps each item with map.
template <typename T, typename Map>
QList<T> readList(const OrderedJson& reply, Map map) {
    return mapAll<T>(envelope::listData(reply), map);
}

// Takes the map by value, so the caller's copy keeps its id. Create bodies therefore never send an
// id, even when the model already holds one.
OrderedJson withoutId(OrderedJson map) {
    map.remove(QStringLiteral("id"));
    return map;
}

// Default summary for getExpiringProducts, used whenever the reply has no usable summary of its
// own.
OrderedJson zeroSummary() {
    OrderedJson summary = OrderedJson::object();
    summary.insert("total", 0);
    summary.insert("expired", 0);
    summary.insert("critical", 0);
    summary.insert("warning", 0);
    summary.insert("normal", 0);
    return summary;
}

}  // namespace

// The query always carries limit and offset; search is added only when it is non-empty. For
// example, limit 50, offset 100 and no search send limit=50&offset=100.
QCoro::Task<QList<Product>> ApiService::getProducts(int limit, int offset, QString search) {
    QueryParams query{{QStringLiteral("limit"), QString::number(limit)},
                      {QStringLiteral("offset"), QString::number(offset)}};
    if (!search.isEmpty()) query.append({QStringLiteral("search"), search});
    QList<Product> products;
    // Captures products by reference, so the list returned below is whatever decode stored by the
    // time _getReading resumes. It stays empty if decode never runs.
    std::function<void(const HttpResult&)> decode = [&products](const HttpResult& reply) {
        products = _productsFromReply(reply);
    };
    QString path = QStringLiteral("products.php");
    co_await _getReading(std::move(path), std::move(query), std::move(decode));
    co_return products;
}

QCoro::Task<QList<Product>> ApiService::_productListOffThread(OrderedJson reply) {
    const OrderedJson* data = reply.find(u"data");
    // A missing or non-array data field, or an array shorter than ReplyWorker::kOffThreadItems, is
    // decoded on the calling thread. Only long lists pay the cost of handing work to the worker.
    if (!data || !data->isArray() || data->size() < ReplyWorker::kOffThreadItems)
        co_return _productList(reply);
    // The decoded reply goes to the worker and is freed there: freeing
    // thousands of decoded objects here would hold the window up.
    std::function<QList<Product>()> map = [reply = std::move(reply)]() mutable {
        QList<Product> products = _productList(reply);
        // The lambda is mutable so the moved-in copy of the reply can be reset inside the worker.
        reply = OrderedJson();
        return products;
    };
    co_return co_await ReplyWorker::compute<QList<Product>>(std::move(map));
}

// Maps every listed item with ProductApiExtension::fromApiMap, then passes the whole list through
// packTexts before returning it.
QList<Product> ApiService::_productList(const OrderedJson& reply) {
    QList<Product> products =
        mapAll<Product>(envelope::listData(reply), &ProductApiExtension::fromApiMap);
    ProductApiExtension::packTexts(products);
    return products;
}

QCoro::Task<qint64> ApiService::createProduct(Product product) {
    try {
        const OrderedJson reply = co_await _post(QStringLiteral("create_product.php"),
                                                 withoutId(ProductApiExtension::toApiMap(product)));
        const std::optional<qint64> id = envelope::createdId(reply);
        if (!id || *id <= 0) {
            // A refusal keeps the backend's words for the user ("Limite de
            // produtos do plano atingido"); the text form stays the same.
            FailureReason reason;
            // A reply that reports success but has no usable id leaves reason at its defaults, so
            // only a refusal carries the backend's message.
            if (!envelope::succeeded(reply)) {
                reason.kind = FailureKind::Refused;
                reason.message = envelope::message(reply, QString());
            }
            throw ApiException(QStringLiteral("Erro ao criar produto: resposta inválida da API"),
                               std::move(reason));
        }
        qDebug().noquote() << "Produto criado com sucesso. ID:" << *id;
        co_return *id;
    } catch (const ApiException& e) {
        qDebug().noquote() << "Create product error:" << e.toString();
        // The bare throw rethrows the same ApiException, with its FailureReason intact, after
        // logging it.
        throw;
    }
}

// Returns the envelope's success flag. When the backend refuses and refusal is non-null, its
// message is written there. Transport failures still propagate as ApiException.
QCoro::Task<bool> ApiService::updateProduct(Product product, QString* refusal) {
    if (!product.id)
        throw ApiException(QStringLiteral("ID do produto é obrigatório para atualização"));
    try {
        OrderedJson body = ProductApiExtension::toApiMap(product);
        body.insert(QStringLiteral("id"), *product.id);
        QStringList keys;
        // Member names are collected only to log which fields are sent.
        for (const auto& member : body.members()) keys.append(member.first);
        qDebug().noquote() << "🔄 Atualizando produto ID:" << *product.id << "-" << product.name
                           << "- estoque:" << product.stockQuantity;
        qDebug().noquote() << "📦 Campos enviados:" << keys.join(QStringLiteral(", "));
        qDebug().noquote() << "📦 stock_quantity:"
                           << QString::fromUtf8(body.value(u"stock_quantity").toJson());
        // Logs only whether a token is set, never its value.
        qDebug().noquote() << "🔑 Token definido:" << (authToken().has_value() ? "true" : "false");
        const OrderedJson reply = co_await _post(QStringLiteral("edit_product.php"), body);
        qDebug().noquote() << "📡 success:" << QString::fromUtf8(reply.value(u"success").toJson())
                           << "message:" << reply.value(u"message").toString();
        const bool saved = envelope::succeeded(reply);
        // When the backend gives no message, refusal receives the empty fallback passed here.
        if (!saved && refusal) *refusal = envelope::message(reply, QString());
        co_return saved;
    } catch (const ApiException& e) {
        qDebug().noquote() << "Update product error:" << e.toString();
        throw;
    }
}

QCoro::Task<QList<Category>> ApiService::getCategories() {
    const OrderedJson reply = co_await _get(QStringLiteral("categories.php"), QueryParams{});
    co_return readList<Category>(reply, &CategoryApiExtension::fromApiMap);
}

// Only a missing id throws here; any id that is present is returned as it is.
QCoro::Task<qint64> ApiService::createCategory(Category category) {
    const OrderedJson reply = co_await _post(QStringLiteral("categories.php"),
                                             withoutId(CategoryApiExtension::toApiMap(category)));
    const std::optional<qint64> id = envelope::createdId(reply);
    if (!id) throw ApiException(QStringLiteral("Erro ao criar categoria"));
    co_return *id;
}

QCoro::Task<bool> ApiService::updateCategory(Category category) {
    if (!category.id)
        throw ApiException(QStringLiteral("ID da categoria é obrigatório para atualização"));
    // Sent as a PUT to categories/<id>. A refusal comes back as false, and a transport failure
    // propagates.
    const OrderedJson reply = co_await _put(QStringLiteral("categories/%1").arg(*category.id),
                                            CategoryApiExtension::toApiMap(category));
    co_return envelope::succeeded(reply);
}

QCoro::Task<QList<ProductGrid>> ApiService::getGrids() {
    const OrderedJson reply = co_await _get(QStringLiteral("grids.php"));
    co_return readList<ProductGrid>(reply, &ProductGridApiExtension::fromApiMap);
}

// The grid's values travel in the same request as a JSON array of strings under "values", in the
// given order. An empty list sends [].
QCoro::Task<qint64> ApiService::createGrid(ProductGrid grid, QStringList values) {
    OrderedJson body = withoutId(ProductGridApiExtension::toApiMap(grid));
    OrderedJson list = OrderedJson::array();
    for (const QString& value : values) list.append(value);
    body.insert(QStringLiteral("values"), list);
    const OrderedJson reply = co_await _post(QStringLiteral("grids.php"), body);
    const std::optional<qint64> id = envelope::createdId(reply);
    if (!id) throw ApiException(QStringLiteral("Erro ao criar grade"));
    co_return *id;
}

QCoro::Task<bool> ApiService::updateGrid(ProductGrid grid) {
    if (!grid.id) throw ApiException(QStringLiteral("ID da grade é obrigatório para atualização"));
    const OrderedJson reply = co_await _put(QStringLiteral("grids/%1").arg(*grid.id),
                                            ProductGridApiExtension::toApiMap(grid));
    co_return envelope::succeeded(reply);
}

QCoro::Task<QList<GridValue>> ApiService::getGridValues(qint64 gridId) {
    // The grid id is part of the path, for example grids/7/values for id 7.
    const OrderedJson reply = co_await _get(QStringLiteral("grids/%1/values").arg(gridId));
    co_return readList<GridValue>(reply, &GridValue::fromMap);
}

QCoro::Task<OrderedJson> ApiService::getStockMovements(int offset,
                                                       std::optional<QString> movementType,
                                                       std::optional<DateTime> startDate,
                                                       std::optional<DateTime> endDate) {
    // The page size is fixed at 50, so offset should move in steps of 50 to page through the
    // movements.
    QueryParams query{{QStringLiteral("limit"), QStringLiteral("50")},
                      {QStringLiteral("offset"), QString::number(offset)}};
    if (movementType && !movementType->isEmpty())
        query.append({QStringLiteral("movement_type"), *movementType});
    // Only the date part of each bound is sent, through toDateString.
    if (startDate) query.append({QStringLiteral("start_date"), startDate->toDateString()});
    if (endDate) query.append({QStringLiteral("end_date"), endDate->toDateString()});
    // The caller always receives a single ApiException whose text is the prefix below followed by
    // the original error text.
    QString failure;
    try {
        co_return co_await _get(QStringLiteral("stock_movements.php"), query);
    } catch (const ApiException& e) {
        failure = e.toString();
    }
    throw ApiException(QStringLiteral("Erro ao carregar movimentações: ") + failure);
}

QCoro::Task<std::optional<OrderedJson>> ApiService::uploadImage(QString filePath,
                                                                std::optional<QString> oldImagePath,
                                                                std::optional<qint64> productId) {
    QString failure;
    try {
        // Called before the file is read, so any ApiException or AppException it throws is
        // rewrapped under the upload prefix below.
        _ensureUsableRoot();
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw AppException(QStringLiteral("não foi possível ler o arquivo %1")
                                   .arg(QFileInfo(filePath).fileName()));
        // The whole file is read into memory and sent as a single part.
        const QByteArray bytes = file.readAll();

        auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Adds a plain form field named name whose body is value in UTF-8.
        auto addField = [parts](const char* name, const QString& value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
            part.setBody(value.toUtf8());
            parts->append(part);
        };
        addField("subfolder", QStringLiteral("products"));
        // product_id and old_image_path are sent only when given, and old_image_path only when
        // non-empty.
        if (productId) addField("product_id", QString::number(*productId));
        if (oldImagePath && !oldImagePath->isEmpty()) addField("old_image_path", *oldImagePath);
        QHttpPart filePart;
        QString fileName = QFileInfo(filePath).fileName();
        // Double quotes in the name are replaced so they cannot end the quoted filename in the
        // header; a"b.png is sent as a_b.png.
        fileName.replace(QLatin1Char('"'), QLatin1Char('_'));
        filePart.setHeader(
            QNetworkRequest::ContentDispositionHeader,
            QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
        filePart.setHeader(QNetworkRequest::ContentTypeHeader,
                           QStringLiteral("application/octet-stream"));
        filePart.setBody(bytes);
        parts->append(filePart);

        HttpHeaders headers;
        // The Authorization header is added only when a token exists; otherwise the upload goes
        // without one.
        if (const auto token = authToken())
            headers.append({"Authorization", "Bearer " + token->toUtf8()});
        const HttpResult result = co_await HttpClient::sendMultipart(
            _url(QStringLiteral("upload")), headers, parts, timing().attemptTimeout);
        // A timeout gets its own message about the connection. Any other non-reply outcome uses
        // the client's errorText.
        if (result.kind == HttpResult::Kind::TimedOut)
            throw ApiException(
                QStringLiteral("Tempo limite excedido. Verifique sua conexão com a internet."));
        if (result.kind != HttpResult::Kind::Replied) throw ApiException(result.errorText);
        const OrderedJson reply = _handleResponse(result);
        const OrderedJson* data = reply.find(u"data");
        // Returns data only when the envelope reports success and data is present and not null;
        // any other answered upload gives nullopt.
        if (envelope::succeeded(reply) && data && !data->isNull()) co_return *data;
        co_return std::nullopt;
    } catch (const ApiException& e) {
        failure = e.toString();
    } catch (const AppException& e) {
        failure = e.toString();
    }
    throw ApiException(QStringLiteral("Erro ao fazer upload da imagem: ") + failure);
}

// Returns whether the backend reports the image as deleted. Only ApiException is caught, logged
// and turned into false here.
QCoro::Task<bool> ApiService::deleteImage(QString imagePath) {
    try {
        const QueryParams query{{QStringLiteral("path"), imagePath}};
        const QByteArray method("DELETE");
        const OrderedJson reply =
            co_await _sendOnce(method, QStringLiteral("upload"), _headers(), {}, query);
        co_return envelope::succeeded(reply);
    } catch (const ApiException& e) {
        qDebug().noquote() << "Erro ao deletar imagem:" << e.toString();
    }
    co_return false;
}

QCoro::Task<QList<Product>> ApiService::getLowStockProducts() {
    qDebug().noquote() << "🔍 Buscando produtos com estoque baixo...";
    try {
        const OrderedJson reply =
            co_await _sendOnce("GET", QStringLiteral("low_stock_products.php"), _headers());
        const OrderedJson* data = reply.find(u"data");
        // A success flag without data, or with null data, gives an empty list, the same as a
        // failure reply does. Only a thrown ApiException reaches the caller.
        if (envelope::succeeded(reply) && data && !data->isNull()) {
            const QList<Product> products =
                readList<Product>(reply, &ProductApiExtension::fromApiMap);
            qDebug().noquote() << "✅ Encontrados" << products.size()
                               << "produtos com estoque baixo via API";
            co_return products;
        }
        qDebug().noquote() << "⚠️ API retornou success=false ou data=null";
        co_return QList<Product>{};
    } catch (const ApiException& e) {
        qDebug().noquote() << "❌ Erro ao buscar produtos com estoque baixo:" << e.toString();
        throw;
    }
}

QCoro::Task<ApiService::ExpiringProducts> ApiService::getExpiringProducts(int days,
                                                                          bool includeExpired) {
    qDebug().noquote() << "🔍 Buscando produtos próximos do vencimento...";
    try {
        // include_expired is sent as the literal text "true" or "false".
        const QueryParams query{
            {QStringLiteral("days"), QString::number(days)},
            {QStringLiteral("include_expired"),
             includeExpired ? QStringLiteral("true") : QStringLiteral("false")}};
        const QByteArray method("GET");
        const OrderedJson reply = co_await _sendOnce(
            method, QStringLiteral("expiring_products.php"), _headers(), {}, query);
        ExpiringProducts out;
        out.summary = zeroSummary();
        const OrderedJson* data = reply.find(u"data");
        if (envelope::succeeded(reply) && data && !data->isNull()) {
            const OrderedJson* products = data->find(u"products");
            if (products && !products->isNull())
                out.products = mapAll<Product>(envelope::objectList(*products),
                                               &ProductApiExtension::fromApiMap);
            const OrderedJson* summary = data->find(u"summary");
            // A summary found in the reply replaces the zero defaults as a whole, so any key the
            // backend leaves out is missing rather than 0.
            if (summary && !summary->isNull()) out.summary = *summary;
            qDebug().noquote() << "✅ Encontrados" << out.products.size()
                               << "produtos próximos do vencimento";
        } else {
            qDebug().noquote() << "⚠️ API retornou success=false ou data=null";
        }
        co_return out;
    } catch (const ApiException& e) {
        qDebug().noquote() << "❌ Erro ao buscar produtos próximos do vencimento:" << e.toString();
        throw;
    }
}
