/*
 * Builds the read-only records of a sales listing from JSON and answers questions about them. Each
 * fromJson pairs a StrictReader, whose wrong kinds throw, with a KindReader for amounts and flags.
 * Some keys are read and thrown away only so their kind gets checked. SaleHistoryItem reads its
 * item and payment lists first through objectsOf, then takes paymentMethod from the first payment.
 * isCreditSale and receivedAmount feed loweredStock, and sale_status maps lower-cased status codes
 * to labels and tones.
 */
#include "models/sale_history_item.h"

#include <algorithm>

#include "models/payment_method.h"
#include "utils/json_readers.h"
#include "utils/json_type_error.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

namespace {

// The objects of a list; any other element fails the reading.
QList<OrderedJson> objectsOf(const char* key, const OrderedJson& list) {
    // The caller must have made sure the value is a list. The key only labels the error.
    QList<OrderedJson> objects;
    objects.reserve(list.size());
    for (const OrderedJson& element : list.elements()) {
        if (!element.isObject())
            throw JsonTypeError(QLatin1StringView(key), element.typeName(),
                                QStringLiteral("Map<String, dynamic>"));
        objects.append(element);
    }
    return objects;
}

std::optional<Money> optionalMoney(std::optional<double> amount) {
    // A missing amount stays none instead of becoming zero, so "no cash figure" differs from "0,00
    // handed over".
    if (!amount) return std::nullopt;
    return Money::fromDouble(*amount);
}

}  // namespace

SaleHistoryPayment SaleHistoryPayment::fromJson(const OrderedJson& map) {
    StrictReader strict(map);
    KindReader tolerant(map);
    SaleHistoryPayment p;
    // The value is discarded; the call exists for its kind check, so an "id" of the wrong kind
    // still fails the reply.
    strict.optionalInteger("id");
    p.paymentMethod = strict.optionalString("payment_method").value_or(QStringLiteral("N/A"));
    p.amount = Money::fromDouble(tolerant.real("amount"));
    p.amountPaid = optionalMoney(tolerant.optionalReal("amount_paid"));
    p.change = optionalMoney(tolerant.optionalReal("change"));
    // Trimming turns a white-space-only id into the empty text that marks a payment without the
    // provider.
    p.providerPaymentId = tolerant.text("mercadopago_payment_id").trimmed();
    strict.optionalInteger("installments");
    strict.optionalString("notes");
    return p;
}

SaleHistoryItemDetail SaleHistoryItemDetail::fromJson(const OrderedJson& map) {
    StrictReader strict(map);
    KindReader tolerant(map);
    SaleHistoryItemDetail line;
    strict.optionalInteger("id");
    strict.optionalInteger("product_id");
    line.productName = strict.optionalString("product_name").value_or(QStringLiteral("Produto"));
    // A missing quantity reads as 1, the same as the member default.
    line.quantity = strict.optionalInteger("quantity").value_or(1);
    line.unitPrice = Money::fromDouble(tolerant.real("unit_price"));
    line.totalPrice = Money::fromDouble(tolerant.real("total_price"));
    return line;
}

SaleHistoryItem SaleHistoryItem::fromJson(const OrderedJson& map) {
    StrictReader strict(map);
    KindReader tolerant(map);
    SaleHistoryItem sale;

    if (const OrderedJson* items = strict.present("items")) {
        // A present "items" that is not a list throws, unlike "payments" below, which then just
        // reads as none.
        if (!items->isArray())
            throw JsonTypeError(QStringLiteral("items"), items->typeName(),
                                QStringLiteral("List<dynamic>?"));
        for (const OrderedJson& line : objectsOf("items", *items))
            sale.items.append(SaleHistoryItemDetail::fromJson(line));
    }
    // Payments are optional in every shape: anything but a list means none.
    if (const OrderedJson* payments = strict.present("payments"); payments && payments->isArray()) {
        for (const OrderedJson& payment : objectsOf("payments", *payments))
            sale.payments.append(SaleHistoryPayment::fromJson(payment));
    }
    // Without payments, paymentMethod stays none rather than "N/A".
    if (!sale.payments.isEmpty()) sale.paymentMethod = sale.payments.first().paymentMethod;

    sale.id = strict.optionalInteger("id").value_or(0);
    sale.customerName = strict.optionalString("customer_name");
    // customer_phone and notes are read only for their kind checks.
    strict.optionalString("customer_phone");
    sale.customerCpf = strict.optionalString("customer_cpf");
    sale.userName = strict.optionalString("user_name");
    sale.finalAmount = Money::fromDouble(tolerant.real("final_amount"));
    sale.totalAmount = Money::fromDouble(tolerant.real("total_amount"));
    sale.discountAmount = Money::fromDouble(tolerant.real("discount_amount"));
    sale.additionalAmount = Money::fromDouble(tolerant.real("additional_amount"));
    sale.status = strict.optionalString("status").value_or(QStringLiteral("pending"));
    // A missing date takes the moment of reading, so two reads of the same reply can differ.
    sale.saleDate = strict.optionalDateTimeString("sale_date").value_or(DateTime::now());
    strict.optionalString("notes");
    sale.credit = tolerant.flag("is_fiado");
    // Only a string is kept; any other kind leaves paymentStatus empty, and loweredStock then
    // falls back to the amounts.
    if (const OrderedJson* paymentStatus = strict.present("payment_status");
        paymentStatus && paymentStatus->isString())
        sale.paymentStatus = paymentStatus->toString();
    return sale;
}

bool SaleHistoryItem::isPending() const {
    // Unlike Sale, this comparison lower-cases first, so "PENDING" counts as pending.
    return status.toLower() == u"pending";
}

bool SaleHistoryItem::isCancelled() const {
    return status.toLower() == u"cancelled";
}

namespace {

bool isCreditEntry(const SaleHistoryPayment& payment) {
    return payment_method::isStoreCredit(payment.paymentMethod);
}

}  // namespace

bool SaleHistoryItem::isCreditSale() const {
    // Either sign is enough: the flag alone, or one credit entry among the payments.
    return credit || std::any_of(payments.begin(), payments.end(), isCreditEntry);
}

Money SaleHistoryItem::receivedAmount() const {
    // The total starts from a default Money and adds each payment that is not the credit entry.
    // Cash 50,00 plus a fiado entry of 30,00 gives 50,00.
    Money received;
    for (const SaleHistoryPayment& payment : payments)
        if (!isCreditEntry(payment)) received += payment.amount;
    return received;
}

bool SaleHistoryItem::loweredStock() const {
    // A status other than completed never lowered stock, and a completed ordinary sale always did.
    // For a credit sale, a given payment_status decides; otherwise the received money is compared
    // with the final amount, so 50,00 of 80,00 gives false and 80,00 gives true.
    if (status.toLower() != u"completed") return false;
    if (!isCreditSale()) return true;
    if (!paymentStatus.isEmpty()) return paymentStatus.toLower() == u"completed";
    return receivedAmount() >= finalAmount;
}

namespace sale_status {

QString text(const QString& status) {
    const QString code = status.toLower();
    if (code == u"completed") return QStringLiteral("Concluída");
    if (code == u"pending") return QStringLiteral("Pendente");
    if (code == u"cancelled") return QStringLiteral("Cancelada");
    // An unknown status is returned as given, in its original case.
    return status;
}

Tone tone(const QString& status) {
    const QString code = status.toLower();
    if (code == u"completed") return Tone::Success;
    if (code == u"pending") return Tone::Warning;
    if (code == u"cancelled") return Tone::Danger;
    return Tone::Neutral;
}

Tone amountTone(const QString& status) {
    return status.toLower() == u"cancelled" ? Tone::Neutral : Tone::Success;
}

}  // namespace sale_status
