/*
 * Checks the sale, payment and sale-line models against JSON input and against their text output,
 * with the clock pinned before each slot and released after it. Most slots are data-driven: a
 * _data slot fills rows and its partner reads them with QFETCH or QTEST, so every row runs the
 * same checks. Sales and payments are read with fromJson and written back with toJson, and the
 * lenient rows compare only the keys their expected object names. Status, label, store-credit and
 * display rules run on values built directly with designated initialisers, so they don't depend on
 * parsing.
 */
#include <QCoreApplication>
#include <QSet>
#include <QTest>
#include <limits>

#include "model_json.h"
#include "models/payment.h"
#include "models/payment_method.h"
#include "models/sale.h"
#include "models/sale_history_item.h"
#include "models/sale_item_complete.h"
#include "services/credit_account_rules.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

namespace {

// Missing or unreadable dates read as "now"; the tests fix it.
const char* kNowIso = "2025-03-05T09:05:00.000";

}  // namespace

// QTest columns and QFETCH need PaymentMethod registered as a metatype; without it the method and
// readBack columns would not build.
Q_DECLARE_METATYPE(PaymentMethod)

class TestSaleModels : public QObject {
    Q_OBJECT
private slots:
    // Every slot sees the same local time, the one kNowIso spells in ISO form, so missing or
    // unreadable dates in the rows compare against that text.
    void init() { clock_source::setNowForTesting(DateTime::local(2025, 3, 5, 9, 5)); }
    // Clearing the pinned clock after each slot keeps one slot's time from leaking into the next.
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }

    // Compares raw bytes, not values, so key order, number form and the way nulls are written all
    // have to match the expected fixture.
    void writesFullSaleExactly() {
        const Sale sale = Sale::fromJson(json(fixtureBytes("sale_full.json")));
        QCOMPARE(sale.toJson().toJson(), fixtureBytes("sale_full.expected.json"));
        // Money is shown in Brazilian form, with a comma before the cents.
        QCOMPARE(sale.toString(),
                 QStringLiteral("Sale(id: 15, finalAmount: R$ 110,00, remainingAmount: R$ 79,50, "
                                "status: pending)"));
    }

    // Values are read through their text form: numeric text reads, a JSON
    // real in an integer field does not, and defaults fill the rest.
    void readsSalesLeniently_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Defaults differ per field: id 0, empty status, payment_status pending, and the nullable
        // fields written as null rather than as empty values.
        QTest::newRow("empty object: defaults")
            << jsonText("{}")
            << jsonText(
                   "{'id': 0, 'customer_id': null, 'customer_cpf': null, 'total_amount': 0.0,"
                   " 'remaining_amount': 0.0, 'status': '', 'payment_status': 'pending',"
                   " 'notes': null, 'payments': [], 'items': []}");
        // Same input as the row above, but only the three dates are checked, each taking the
        // pinned time; the row is built by hand so that kNowIso can be spliced in.
        QTest::newRow("empty object: dates now")
            << jsonText("{}")
            << QByteArray("{\"sale_date\":\"") + kNowIso + "\",\"created_at\":\"" + kNowIso +
                   "\",\"updated_at\":\"" + kNowIso + "\"}";
        // A word and a number both fail to read as a date and fall back to now instead of failing
        // the whole read.
        QTest::newRow("unreadable sale date is now")
            << jsonText("{'sale_date': 'ontem', 'created_at': 5}")
            << QByteArray("{\"sale_date\":\"") + kNowIso + "\",\"created_at\":\"" + kNowIso + "\"}";
        // With remaining_amount absent it is derived as final_amount less total_paid: 100 − 30 =
        // 70.
        QTest::newRow("remaining derived from final less paid")
            << jsonText("{'final_amount': 100, 'total_paid': 30}")
            << jsonText("{'remaining_amount': 70.0}");
        // 100 − 130 = −30 is clamped to 0, so an overpaid sale shows no debt.
        QTest::newRow("overpaid sale owes nothing")
            << jsonText("{'final_amount': 100, 'total_paid': 130}")
            << jsonText("{'remaining_amount': 0.0}");
        // An explicit null counts as absent, so derivation still gives 70.
        QTest::newRow("null remaining is derived too")
            << jsonText("{'final_amount': 100, 'total_paid': 30, 'remaining_amount': null}")
            << jsonText("{'remaining_amount': 70.0}");
        // A value that is present but unreadable reads as 0 and stops derivation; only absence or
        // null derives.
        QTest::newRow("unreadable remaining is 0, not derived")
            << jsonText("{'final_amount': 100, 'total_paid': 30, 'remaining_amount': 'muito'}")
            << jsonText("{'remaining_amount': 0.0}");
        // Text amounts are trimmed before reading, so ' 12.5 ' gives 12.5 and final_amount plays
        // no part.
        QTest::newRow("remaining as text")
            << jsonText("{'final_amount': 100, 'remaining_amount': ' 12.5 '}")
            << jsonText("{'remaining_amount': 12.5}");
        // 15.0 and 3.0 are JSON reals, which an integer field rejects, falling to 0; '2' and ' 4 '
        // are text and read as whole numbers after trimming.
        QTest::newRow("integer given as a real reads 0; as text it reads")
            << jsonText("{'id': 15.0, 'company_id': '2', 'user_id': ' 4 ', 'days_overdue': 3.0}")
            << jsonText("{'id': 0, 'company_id': 2, 'user_id': 4, 'days_overdue': 0}");
        // Only dot-decimal text reads: '1.234,56' and '19,90' give 0, while exponent form '1e2'
        // reads as 100.
        QTest::newRow("decimal comma and grouping are unreadable")
            << jsonText(
                   "{'total_amount': '1.234,56', 'discount_amount': '19,90',"
                   " 'additional_amount': '1e2'}")
            << jsonText(
                   "{'total_amount': 0.0, 'discount_amount': 0.0, 'additional_amount': 100.0}");
        // customer_id is optional, so unreadable text leaves it absent and it is written as null,
        // not 0.
        QTest::newRow("customer id absent when unreadable")
            << jsonText("{'customer_id': 'x'}") << jsonText("{'customer_id': null}");
        QTest::newRow("customer id from text")
            << jsonText("{'customer_id': '9'}") << jsonText("{'customer_id': 9}");
        // Non-text values in text fields keep their JSON text: 5, true and 1.5 become '5', 'true'
        // and '1.5'.
        QTest::newRow("texts from other kinds")
            << jsonText("{'notes': 5, 'status': true, 'user_name': 1.5}")
            << jsonText("{'notes': '5', 'status': 'true', 'user_name': '1.5'}");
        // A non-array in payments or items reads as an empty list with no error, and the other
        // keys still read, as payments_count 4 shows.
        QTest::newRow("payments as an object is no list")
            << jsonText("{'payments': {'id': 1}, 'items': 'x', 'payments_count': 4}")
            << jsonText("{'payments': [], 'items': [], 'payments_count': 4}");
    }
    void readsSalesLeniently() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // COMPARE_SUBSET checks only the keys in expected, which is why two rows can share one
        // input and check different parts of it.
        COMPARE_SUBSET(Sale::fromJson(json(input)).toJson(), json(expected));
    }

    // Unlike a non-array, an array holding a non-object throws JsonTypeError, even when a valid
    // object comes first, as in the items row, and null counts as a non-object.
    void failsOnNonObjectListElements_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("payments holding a number") << jsonText("{'payments': [1]}");
        QTest::newRow("items holding a text") << jsonText("{'items': [{}, 'x']}");
        QTest::newRow("payments holding null") << jsonText("{'payments': [null]}");
    }
    void failsOnNonObjectListElements() {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Sale::fromJson(json(input)));
    }

    // Each row sets only the four fields the status methods read; every other Sale field keeps its
    // default.
    void statusRules_data() {
        QTest::addColumn<QString>("paymentStatus");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<int>("daysOverdue");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("overdue");
        // A cancelled payment status wins: shown as Cancelada, counted as both completed and
        // cancelled, and never pending.
        QTest::newRow("cancelled payment")
            << "cancelled"
            << "" << 0.0 << 0 << "Cancelada" << false << true << true << false;
        // Pending with nothing remaining shows Quitada and counts as completed, not pending.
        QTest::newRow("pending but nothing left")
            << "pending"
            << "" << 0.0 << 0 << "Quitada" << false << true << false << false;
        // Pending, with money left and daysOverdue above 0, shows Em Atraso and is overdue.
        QTest::newRow("pending and late")
            << "pending"
            << "" << 10.0 << 3 << "Em Atraso" << true << false << false << true;
        QTest::newRow("pending on time")
            << "pending"
            << "" << 10.0 << 0 << "Pendente" << true << false << false << false;
        // A cancelled sale status also shows Cancelada when the payment status is completed.
        QTest::newRow("sale cancelled, payment completed")
            << "completed"
            << "cancelled" << 0.0 << 0 << "Cancelada" << false << true << true << false;
        // Cancellation hides overdue but leaves pending true, since pending still follows the
        // payment status and the remaining amount.
        QTest::newRow("cancelled and late is not overdue")
            << "pending"
            << "cancelled" << 10.0 << 5 << "Cancelada" << true << false << true << false;
        // Payment status matches case-sensitively: PENDING is neither pending nor completed, yet
        // the row still shows Pendente with money left.
        QTest::newRow("PENDING in capitals is not pending")
            << "PENDING"
            << "" << 10.0 << 0 << "Pendente" << false << false << false << false;
        // A completed payment status counts as completed and shows Quitada even with 10 remaining.
        QTest::newRow("completed with money left")
            << "completed"
            << "" << 10.0 << 0 << "Quitada" << false << true << false << false;
    }
    void statusRules() {
        QFETCH(QString, paymentStatus);
        QFETCH(QString, status);
        QFETCH(double, remaining);
        QFETCH(int, daysOverdue);
        // Designated initialisers must name these fields in declaration order; the fields not
        // named take their defaults.
        const Sale sale{.remainingAmount = Money::fromDouble(remaining),
                        .status = status,
                        .daysOverdue = daysOverdue,
                        .paymentStatus = paymentStatus};
        QTEST(sale.statusDisplay(), "display");
        QTEST(sale.isPending(), "pending");
        QTEST(sale.isCompleted(), "completed");
        QTEST(sale.isCancelled(), "cancelled");
        QTEST(sale.isOverdue(), "overdue");
    }

    void displayTexts() {
        const Sale missingDate =
            Sale::fromJson(json("{'final_amount': '1e400', 'total_paid': 'x'}"));
        // With no sale_date both date texts come from the pinned clock, day first.
        QCOMPARE(missingDate.formattedSaleDate(), QStringLiteral("05/03/2025"));
        QCOMPARE(missingDate.formattedSaleDateTime(), QStringLiteral("05/03/2025 09:05"));
        // An amount too large for a double is no amount to show.
        QCOMPARE(missingDate.formattedFinalAmount(), QStringLiteral("R$ 0,00"));
        // Remaining is derived from a final amount of 0 and a paid amount of 0, so it shows R$
        // 0,00 as well.
        QCOMPARE(missingDate.formattedRemainingAmount(), QStringLiteral("R$ 0,00"));
        QCOMPARE(missingDate.formattedTotalPaid(), QStringLiteral("R$ 0,00"));
        // UTC times show their own fields, unshifted.
        const Sale utc = Sale::fromJson(json("{'sale_date': '2025-03-05T02:30:00Z'}"));
        QCOMPARE(utc.formattedSaleDateTime(), QStringLiteral("05/03/2025 02:30"));
    }

    // Equality and hashing use only id and company_id, so final_amounts of 10 and 99 still compare
    // equal.
    void salesAreIdentifiedByIdAndCompany() {
        const Sale a = Sale::fromJson(json("{'id': 1, 'company_id': 2, 'final_amount': 10}"));
        const Sale sameSale =
            Sale::fromJson(json("{'id': 1, 'company_id': 2, 'final_amount': 99}"));
        const Sale otherCompany = Sale::fromJson(json("{'id': 1, 'company_id': 3}"));
        QVERIFY(a == sameSale);
        QCOMPARE(qHash(a), qHash(sameSale));
        QVERIFY(!(a == otherCompany));
        // The three sales collapse to 2 in a set because a and sameSale hash and compare alike.
        QCOMPARE(QSet<Sale>({a, sameSale, otherCompany}).size(), 2);
    }

    void readsPayments_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // An empty payment gets installments 1, not 0, and its created_at from the pinned clock.
        QTest::newRow("no installments: one")
            << jsonText("{}")
            << QByteArray(
                   "{\"id\":0,\"sale_id\":0,\"amount\":0.0,\"payment_method\":\"\","
                   "\"installments\":1,\"notes\":null,\"created_at\":\"") +
                   kNowIso + "\"}";
        // 2.0 is a real and unreadable as an integer, so the default of 1 applies, just as Sale's
        // integer fields fall to their default of 0.
        QTest::newRow("installments as a real: one")
            << jsonText("{'installments': 2.0}") << jsonText("{'installments': 1}");
        // An explicit 0 is kept; only a missing or unreadable value takes the default.
        QTest::newRow("installments zero stays zero")
            << jsonText("{'installments': 0}") << jsonText("{'installments': 0}");
        QTest::newRow("numbers as text")
            << jsonText("{'installments': '3', 'amount': '19.9', 'sale_id': '7'}")
            << jsonText("{'installments': 3, 'amount': 19.9, 'sale_id': 7}");
        // Comma-decimal text is unreadable for payments, as it is for sales.
        QTest::newRow("decimal comma amount reads 0")
            << jsonText("{'amount': '19,90'}") << jsonText("{'amount': 0.0}");
    }
    void readsPayments() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        COMPARE_SUBSET(Payment::fromJson(json(input)).toJson(), json(expected));
    }

    void paymentMethodLabels_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("cash") << "dinheiro"
                              << "Dinheiro";
        // formattedPaymentMethod matches known codes without regard to case, so CARTAO_CREDITO
        // gets the credit card label.
        QTest::newRow("credit card in capitals") << "CARTAO_CREDITO"
                                                 << "Cartão de Crédito";
        QTest::newRow("debit card") << "cartao_debito"
                                    << "Cartão de Débito";
        QTest::newRow("pix") << "pix"
                             << "PIX";
        QTest::newRow("credit sale") << "Fiado"
                                     << "Fiado";
        QTest::newRow("transfer") << "transferencia"
                                  << "Transferência";
        // outro is shown as stored, in lower case, although label(Other) gives Outro.
        QTest::newRow("other is shown as stored") << "outro"
                                                  << "outro";
        // An unknown code is shown unchanged, capitals included.
        QTest::newRow("unknown keeps its case") << "Boleto"
                                                << "Boleto";
        QTest::newRow("empty") << ""
                               << "";
    }
    void paymentMethodLabels() {
        QFETCH(QString, code);
        QFETCH(QString, label);
        // A Payment with only paymentMethod set is enough, since the label depends on no other
        // field.
        QCOMPARE(Payment{.paymentMethod = code}.formattedPaymentMethod(), label);
    }

    // Each method's label and code, and the method its code reads back as:
    // the sale sheet's card and provider share are stored under codes of
    // their own that read back as the credit card and "outro".
    void paymentMethodLabelsAndCodes_data() {
        // readBack is a column of its own because two methods write another method's code and so
        // can't round-trip.
        QTest::addColumn<PaymentMethod>("method");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");
        QTest::addColumn<PaymentMethod>("readBack");
        using M = PaymentMethod;
        QTest::newRow("cash") << M::Cash << "Dinheiro"
                              << "dinheiro" << M::Cash;
        // Card writes the credit card's code, so reading that code back yields CreditCard, not
        // Card.
        QTest::newRow("sale sheet card") << M::Card << "Cartão"
                                         << "cartao_credito" << M::CreditCard;
        QTest::newRow("pix") << M::Pix << "PIX"
                             << "pix" << M::Pix;
        // MercadoPago writes outro and reads back as Other, so the provider share is not recovered
        // from a stored code.
        QTest::newRow("provider share") << M::MercadoPago << "Mercado Pago"
                                        << "outro" << M::Other;
        QTest::newRow("credit card") << M::CreditCard << "Cartão de Crédito"
                                     << "cartao_credito" << M::CreditCard;
        QTest::newRow("debit card") << M::DebitCard << "Cartão de Débito"
                                    << "cartao_debito" << M::DebitCard;
        QTest::newRow("transfer") << M::Transfer << "Transferência"
                                  << "transferencia" << M::Transfer;
        QTest::newRow("store credit") << M::StoreCredit << "Fiado"
                                      << "fiado" << M::StoreCredit;
        QTest::newRow("other") << M::Other << "Outro"
                               << "outro" << M::Other;
    }
    void paymentMethodLabelsAndCodes() {
        QFETCH(PaymentMethod, method);
        QFETCH(QString, label);
        QFETCH(QString, code);
        QFETCH(PaymentMethod, readBack);
        QCOMPARE(payment_method::label(method), label);
        QCOMPARE(payment_method::code(method), code);
        // fromCode has to accept every code that code() writes, whatever method it then yields.
        const std::optional<PaymentMethod> read = payment_method::fromCode(code);
        QVERIFY(read);
        QCOMPARE(int(*read), int(readBack));
    }

    // Codes are read exactly: anything else is no method, and is shown as stored.
    void unknownPaymentCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("another method") << "Boleto";
        QTest::newRow("empty") << "";
        QTest::newRow("a code in capitals") << "DINHEIRO";
        QTest::newRow("a label") << "Cartão de Crédito";
        QTest::newRow("blank around a code") << " pix ";
    }
    void unknownPaymentCodes() {
        QFETCH(QString, code);
        QVERIFY(!payment_method::fromCode(code));
        // fromCode is exact but formattedPaymentMethod ignores case, so DINHEIRO would show
        // Dinheiro; for that row only fromCode is checked.
        if (code != u"DINHEIRO")
            QCOMPARE(Payment{.paymentMethod = code}.formattedPaymentMethod(), code);
    }

    // Store credit records a debt, never money received: one rule says which
    // payments are such entries, for the customer's history and the sales
    // history alike, whatever case a record carries.
    void storeCreditEntries_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("storeCredit");
        QTest::addColumn<int>("method");  // -1: no method
        QTest::newRow("as the backend writes it")
            << "fiado" << true << int(PaymentMethod::StoreCredit);
        // isStoreCredit and method() ignore case, unlike payment_method::fromCode, so FIADO and
        // PIX still name a method.
        QTest::newRow("capitals") << "FIADO" << true << int(PaymentMethod::StoreCredit);
        QTest::newRow("capitalised") << "Fiado" << true << int(PaymentMethod::StoreCredit);
        QTest::newRow("cash") << "dinheiro" << false << int(PaymentMethod::Cash);
        QTest::newRow("pix in capitals") << "PIX" << false << int(PaymentMethod::Pix);
        // Surrounding blanks are not trimmed and a longer word does not match, so both give no
        // method and no store credit.
        QTest::newRow("blank around") << " fiado " << false << -1;
        QTest::newRow("a longer word") << "fiado_parcial" << false << -1;
        QTest::newRow("empty") << "" << false << -1;
    }
    void storeCreditEntries() {
        QFETCH(QString, code);
        QFETCH(bool, storeCredit);
        QFETCH(int, method);
        const Payment payment{.paymentMethod = code};
        QCOMPARE(payment.isStoreCredit(), storeCredit);
        QCOMPARE(payment.method() ? int(*payment.method()) : -1, method);
        // The customer's history shows a payment row only for money received, so a store-credit
        // entry gets none.
        QCOMPARE(credit_account::showsPaymentRow(payment), !storeCredit);
        // The same code, wrapped in a sales-history record, must give an isCreditSale that agrees
        // with isStoreCredit in every row.
        const QByteArray record =
            "{\"id\": 1, \"status\": \"completed\", \"payments\": "
            "[{\"payment_method\": \"" +
            code.toUtf8() + "\", \"amount\": 5}]}";
        QCOMPARE(SaleHistoryItem::fromJson(json(record)).isCreditSale(), storeCredit);
        // The stored code is what a record writes back.
        QCOMPARE(Payment::fromJson(payment.toJson()).paymentMethod, code);
    }

    void paymentTexts() {
        const Payment payment =
            Payment::fromJson(json("{'id': 31, 'amount': 30.5, 'payment_method': 'cartao_credito',"
                                   " 'created_at': '2025-03-05 14:31:00'}"));
        // A space-separated created_at reads as a local time, and toString shows the method's
        // label, not its code.
        QCOMPARE(payment.formattedAmount(), QStringLiteral("R$ 30,50"));
        QCOMPARE(payment.formattedPaymentDate(), QStringLiteral("05/03/2025"));
        QCOMPARE(payment.formattedPaymentDateTime(), QStringLiteral("05/03/2025 14:31"));
        QCOMPARE(payment.toString(),
                 QStringLiteral("Payment(id: 31, amount: R$ 30,50, method: Cartão de Crédito)"));
    }

    void saleLineTexts_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<QVariant>("productName");  // invalid: absent
        QTest::addColumn<QVariant>("sku");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("displayInfo");
        const QVariant none;
        QTest::newRow("named line with SKU")
            << 3.0 << 2.5 << QVariant("Caneta") << QVariant("C1") << "R$ 7,50"
            << "Caneta"
            << "Caneta (SKU: C1)";
        // With no name the product id is used, and an empty SKU adds nothing to the info text.
        QTest::newRow("no name: product number; empty SKU not shown")
            << 2.0 << 4.0 << none << QVariant("") << "R$ 8,00"
            << "Produto #61"
            << "Produto #61";
        // An empty name still counts as a name: it is shown, empty, instead of the product number.
        QTest::newRow("empty name stays empty") << 1.0 << 1.0 << QVariant("") << none << "R$ 1,00"
                                                << ""
                                                << "";
        QTest::newRow("quantity 0") << 0.0 << 9.99 << none << none << "R$ 0,00"
                                    << "Produto #61"
                                    << "Produto #61";
        // inf × 2 is infinite, not a finite total, so it shows R$ 0,00.
        QTest::newRow("infinite total is guarded")
            << std::numeric_limits<double>::infinity() << 2.0 << none << none << "R$ 0,00"
            << "Produto #61"
            << "Produto #61";
        // 0 × inf is NaN, which is shown as R$ 0,00 too.
        QTest::newRow("zero times infinity is guarded")
            << 0.0 << std::numeric_limits<double>::infinity() << none << none << "R$ 0,00"
            << "Produto #61"
            << "Produto #61";
    }
    void saleLineTexts() {
        QFETCH(double, quantity);
        QFETCH(double, unitPrice);
        QFETCH(QVariant, productName);
        QFETCH(QVariant, sku);
        // The optional fields are set only for valid variants, so an absent name and an empty one
        // stay distinct.
        SaleItemComplete line{.productId = 61, .quantity = quantity, .unitPrice = unitPrice};
        if (productName.isValid()) line.productName = productName.toString();
        if (sku.isValid()) line.sku = sku.toString();
        QTEST(line.formattedTotalPrice(), "total");
        QTEST(line.displayName(), "displayName");
        QTEST(line.displayInfo(), "displayInfo");
    }

    void saleLineTextForm() {
        // unit_price given as the text '2.5' reads like a number; quantity 2 shows as 2.0, and the
        // total is 2 × 2.50 = 5.00.
        const SaleItemComplete line = SaleItemComplete::fromJson(json(
            "{'product_id': 61, 'quantity': 2, 'unit_price': '2.5', 'product_name': 'Caneta'}"));
        QCOMPARE(line.toString(), QStringLiteral("SaleItemComplete(productName: Caneta, quantity: "
                                                 "2.0, unitPrice: R$ 2,50, total: R$ 5,00)"));
        QCOMPARE(line.formattedUnitPrice(), QStringLiteral("R$ 2,50"));
    }
};

int main(int argc, char** argv) {
    // useSaoPauloTime runs before the application object and before any slot reads or formats a
    // time.
    useSaoPauloTime();
    QCoreApplication app(argc, argv);
    TestSaleModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sale_models.moc"
