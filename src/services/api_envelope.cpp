/*
 * Reads the backend's reply envelope of a "success" flag, a "message" text and a "data" payload.
 * listData and createdId check succeeded before looking at "data". objectList throws a
 * JsonTypeError naming "data" for a payload that is no list or holds a non-object element.
 */
#include "services/api_service.h"
#include "utils/json_readers.h"
#include "utils/json_type_error.h"

namespace envelope {

bool succeeded(const OrderedJson& reply) {
    const OrderedJson* success = reply.find(u"success");
    // Only the JSON value true counts, so a missing flag, the text "true" or the number 1 all read
    // as failure.
    return success && success->isBool() && success->toBool();
}

QString message(const OrderedJson& reply, const QString& fallback) {
    const OrderedJson* text = reply.find(u"message");
    return text && text->isString() ? text->toString() : fallback;
}

QList<OrderedJson> objectList(const OrderedJson& value) {
    if (!value.isArray())
        throw JsonTypeError(QStringLiteral("data"), value.typeName(),
                            QStringLiteral("List<dynamic>"));
    QList<OrderedJson> items;
    items.reserve(value.size());
    for (const OrderedJson& element : value.elements()) {
        if (!element.isObject())
            throw JsonTypeError(QStringLiteral("data"), element.typeName(),
                                QStringLiteral("Map<String, dynamic>"));
        items.append(element);
    }
    return items;
}

QList<OrderedJson> listData(const OrderedJson& reply) {
    const OrderedJson* data = reply.find(u"data");
    // A present, non-null "data" that is not a list of objects throws instead of giving an empty
    // list.
    if (!succeeded(reply) || !data || data->isNull()) return {};
    return objectList(*data);
}

std::optional<qint64> createdId(const OrderedJson& reply) {
    const OrderedJson* data = reply.find(u"data");
    if (!succeeded(reply) || !data || data->isNull()) return std::nullopt;
    const OrderedJson* id = data->find(u"id");
    if (!id || id->isNull()) return 0;
    // Reading through the text form lets 42 and "42" give the same id, and an unparsable id
    // becomes 0.
    return json_read::parseWholeNumber(json_read::textForm(*id)).value_or(0);
}

}  // namespace envelope
