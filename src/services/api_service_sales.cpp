/*
 * Sends the sales calls of ApiService: listing, fetching one sale, creating a draft, finishing it
 * with payments, cancelling or deleting, emailing a receipt and creating a fiado sale. Each call
 * posts or gets through the shared helpers and checks the envelope with envelope::succeeded. A
 * failed envelope becomes an ApiException, carrying the backend message where one is used. Every
 * failure is logged and rethrown, so callers see the same exception they would see from the
 * helper. getSales also reshapes two reply layouts into one before returning.
 */
#include <QDebug>

#include "services/api_service.h"

QCoro::Task<OrderedJson> ApiService::getSales(int offset, QString status, QString startDate,
                                              QString endDate, QString search) {
    // The page size is fixed at 20. Items and payments are always requested, while status, dates
    // and search are added only when non-empty.
    QueryParams query{{QStringLiteral("limit"), QStringLiteral("20")},
                      {QStringLiteral("offset"), QString::number(offset)}};
    if (!status.isEmpty()) query.append({QStringLiteral("status"), status});
    if (!startDate.isEmpty()) query.append({QStringLiteral("start_date"), startDate});
    if (!endDate.isEmpty()) query.append({QStringLiteral("end_date"), endDate});
    if (!search.isEmpty()) query.append({QStringLiteral("search"), search});
    query.append({QStringLiteral("include_items"), QStringLiteral("true")});
    query.append({QStringLiteral("include_payments"), QStringLiteral("true")});
    try {
        qDebug().noquote() << "🔍 Listando vendas - offset:" << offset << "status:" << status
                           << "início:" << startDate << "fim:" << endDate;
        OrderedJson reply = co_await _get(QStringLiteral("list_sales.php"), query);
        QStringList keys;
        for (const auto& member : reply.members()) keys.append(member.first);
        qDebug().noquote() << "📡 success:" << QString::fromUtf8(reply.value(u"success").toJson())
                           << "chaves:" << keys.join(QStringLiteral(", "));

        // In the nested layout, {"data":{"data":[...],"pagination":...}}, the inner array is
        // lifted to the top-level data field, and pagination, summary and filters_applied are
        // copied beside it. Callers then read data as an array in both layouts.
        const OrderedJson data = reply.value(u"data");
        const OrderedJson inner = data.value(u"data");
        if (data.isObject() && inner.isArray()) {
            qDebug().noquote() << "   - Estrutura da nova API detectada";
            reply.insert(QStringLiteral("data"), inner);
            reply.insert(QStringLiteral("pagination"), data.value(u"pagination"));
            reply.insert(QStringLiteral("summary"), data.value(u"summary"));
            reply.insert(QStringLiteral("filters_applied"), data.value(u"filters_applied"));
        } else if (data.isArray()) {
            qDebug().noquote() << "   - API antiga - Total vendas:" << data.size();
        } else {
            qDebug().noquote() << "   - ERRO: Estrutura de dados não reconhecida:"
                               << data.typeName();
        }
        // Checked after the reshaping, which leaves the success field untouched.
        if (!envelope::succeeded(reply))
            throw ApiException(QStringLiteral("Erro ao listar vendas"));
        const OrderedJson sales = reply.value(u"data");
        if (sales.isArray()) {
            qDebug().noquote() << "📦 Vendas recebidas:" << sales.size();
            // Indexing the first element is guarded by the size check above it.
            if (sales.size() > 0)
                qDebug().noquote() << "📦 Itens da primeira venda:"
                                   << sales.elements().first().value(u"items").size();
        }
        co_return reply;
    } catch (const ApiException& e) {
        qDebug().noquote() << "Get sales error:" << e.toString();
        throw;
    }
}

QCoro::Task<std::optional<OrderedJson>> ApiService::getSale(qint64 saleId) {
    try {
        // The sale id is appended to the path, for example get_sale.php/42 for id 42.
        const OrderedJson reply = co_await _get(QStringLiteral("get_sale.php/%1").arg(saleId));
        const OrderedJson* data = reply.find(u"data");
        // A failure reply or null data gives nullopt, while a thrown ApiException is logged and
        // rethrown.
        if (envelope::succeeded(reply) && data && !data->isNull()) co_return *data;
        co_return std::nullopt;
    } catch (const ApiException& e) {
        qDebug().noquote() << "Get sale error:" << e.toString();
        throw;
    }
}

QCoro::Task<qint64> ApiService::createSale(OrderedJson saleData) {
    try {
        const OrderedJson reply = co_await _post(QStringLiteral("create_sale.php"), saleData);
        const std::optional<qint64> id = envelope::createdId(reply);
        // A success without an id may still have made the draft.
        if (!id || *id <= 0)
            throw ApiException(QStringLiteral("Erro ao criar venda: resposta inválida da API"), 0,
                               envelope::succeeded(reply));
        // Reached only with an id greater than zero.
        qDebug().noquote() << "Venda criada com sucesso. ID:" << *id;
        co_return *id;
    } catch (const ApiException& e) {
        qDebug().noquote() << "Create sale error:" << e.toString();
        throw;
    }
}

QCoro::Task<OrderedJson> ApiService::finishSale(qint64 saleId, qint64 userId,
                                                QList<OrderedJson> payments) {
    OrderedJson body = OrderedJson::object();
    body.insert("sale_id", saleId);
    body.insert("user_id", userId);
    // payments is left out entirely when the list is empty, rather than sent as [].
    if (!payments.isEmpty()) {
        OrderedJson list = OrderedJson::array();
        for (const OrderedJson& payment : payments) list.append(payment);
        body.insert("payments", list);
    }
    try {
        const OrderedJson reply = co_await _post(QStringLiteral("finish_sale.php"), body);
        if (!envelope::succeeded(reply)) {
            // The backend's message is used when present, otherwise the fixed text.
            throw ApiException(envelope::message(reply, QStringLiteral("Erro ao finalizar venda")));
        }
        qDebug().noquote() << QStringLiteral("Venda ID %1 finalizada com sucesso").arg(saleId);
        co_return reply;
    } catch (const ApiException& e) {
        qDebug().noquote() << "Finish sale error:" << e.toString();
        throw;
    }
}

namespace {
// Both cancelSale and deleteSale post to cancel_sale.php, and "action" tells the backend which to
// do. It returns true or throws, never false.
QCoro::Task<bool> cancelOrDelete(qint64 saleId, bool remove) {
    OrderedJson body = OrderedJson::object();
    body.insert("id", saleId);
    body.insert("action", remove ? "delete" : "cancel");
    try {
        const OrderedJson reply =
            co_await ApiService::_post(QStringLiteral("cancel_sale.php"), body);
        if (!envelope::succeeded(reply))
            throw ApiException(remove ? QStringLiteral("Erro ao excluir venda")
                                      : QStringLiteral("Erro ao cancelar venda"));
        qDebug().noquote() << QStringLiteral("Venda ID %1").arg(saleId)
                           << (remove ? "excluída permanentemente" : "cancelada com sucesso");
        co_return true;
    } catch (const ApiException& e) {
        qDebug().noquote() << (remove ? "Delete sale error:" : "Cancel sale error:")
                           << e.toString();
        throw;
    }
}
}  // namespace

QCoro::Task<bool> ApiService::cancelSale(qint64 saleId) {
    // Returns the helper's task directly, so this method does no awaiting of its own.
    return cancelOrDelete(saleId, false);
}

QCoro::Task<bool> ApiService::deleteSale(qint64 saleId) {
    return cancelOrDelete(saleId, true);
}

QCoro::Task<OrderedJson> ApiService::sendSaleReceipt(QString email, qint64 saleId, qint64 userId) {
    OrderedJson body = OrderedJson::object();
    body.insert("sale_id", saleId);
    body.insert("email", email);
    body.insert("user_id", userId);
    // The reply is returned as received, without checking the envelope.
    co_return co_await _post(QStringLiteral("send_sale_receipt.php"), body);
}

QCoro::Task<OrderedJson> ApiService::createFiadoSale(qint64 customerId,
                                                     std::optional<QString> customerCpf,
                                                     OrderedJson items, Money totalAmount,
                                                     Money discountAmount, Money additionalAmount,
                                                     QString notes) {
    qDebug().noquote() << "🛒 Iniciando criação de venda fiada para cliente ID:" << customerId;
    OrderedJson body = OrderedJson::object();
    body.insert("customer_id", customerId);
    // An absent CPF is sent as an empty string.
    body.insert("customer_cpf", customerCpf.value_or(QString()));
    // Anything other than an array for items is sent as an empty array.
    body.insert("items", items.isArray() ? items : OrderedJson::array());
    body.insert("total_amount", totalAmount.toJson());
    body.insert("discount_amount", discountAmount.toJson());
    body.insert("additional_amount", additionalAmount.toJson());
    body.insert("notes", notes);
    try {
        const OrderedJson reply = co_await _post(QStringLiteral("create_fiado_sale"), body);
        if (!envelope::succeeded(reply)) {
            throw ApiException(
                envelope::message(reply, QStringLiteral("Erro ao criar venda fiada")));
        }
        qDebug().noquote() << "✅ Venda fiada criada com sucesso";
        // The result is rebuilt from the reply with success fixed to true, copying only data,
        // message and timestamp.
        OrderedJson result = OrderedJson::object();
        result.insert("success", true);
        result.insert("data", reply.value(u"data"));
        result.insert("message", reply.value(u"message"));
        result.insert("timestamp", reply.value(u"timestamp"));
        co_return result;
    } catch (const ApiException& e) {
        qDebug().noquote() << "❌ Erro ao criar venda fiada:" << e.toString();
        throw;
    }
}
