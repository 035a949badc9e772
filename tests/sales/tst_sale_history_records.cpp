// The sales listing's records and what the history and the receipt make of
// them: strict reading of kinds with tolerant amounts, whole-reply failures,
// the page and paging fields, status labels, payment and date texts, the
// failure messages of the row actions, and the sale read back for a resume.
#include <QTest>

#include "../models/model_json.h"
#include "models/sale_history_item.h"
#include "providers/sale_resume.h"
#include "providers/sales_history_provider.h"
#include "providers/sales_history_text.h"
#include "providers/sales_provider.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"
#include "utils/timezone_utils.h"

namespace {

// Absent text prints as "~", so in a described row an absent field and an empty string stay
// distinct.
QString optional(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("~");
}
QString optional(const std::optional<Money>& value) {
    return value ? QString::number(value->toDouble()) : QStringLiteral("~");
}

// Every field of a sale in one line, so a table row states the whole record.
QString describe(const SaleHistoryItem& s) {
    // The field order here is the column order that the readsSales table header lists. The tenth
    // field is the sale's own paymentMethod, which the rows show is taken from the first payment.
    QStringList parts{QString::number(s.id),
                      optional(s.customerName),
                      optional(s.customerCpf),
                      optional(s.userName),
                      QString::number(s.finalAmount.toDouble()),
                      QString::number(s.totalAmount.toDouble()),
                      QString::number(s.discountAmount.toDouble()),
                      QString::number(s.additionalAmount.toDouble()),
                      s.status,
                      optional(s.paymentMethod)};
    QStringList lines;
    for (const SaleHistoryItemDetail& l : s.items)
        lines << QStringLiteral("%1x%2@%3=%4")
                     .arg(l.productName)
                     .arg(l.quantity)
                     .arg(l.unitPrice.toDouble())
                     .arg(l.totalPrice.toDouble());
    // Each payment prints as method:amount/paid/change, with "~" wherever amount_paid or change is
    // absent.
    QStringList payments;
    for (const SaleHistoryPayment& p : s.payments)
        payments << QStringLiteral("%1:%2/%3/%4")
                        .arg(p.paymentMethod)
                        .arg(p.amount.toDouble())
                        .arg(optional(p.amountPaid), optional(p.change));
    // The brackets keep an empty list visible as "[]", so a sale with no lines or payments still
    // has both trailing columns.
    parts << QLatin1Char('[') + lines.join(QLatin1Char(',')) + QLatin1Char(']')
          << QLatin1Char('[') + payments.join(QLatin1Char(',')) + QLatin1Char(']');
    return parts.join(QLatin1Char('|'));
}

}  // namespace

class TestSaleHistoryRecords : public QObject {
    Q_OBJECT
private slots:
    // Every table date compares against São Paulo local time. For example, a UTC 15:30 reads as
    // 12:30 in the table column.
    void initTestCase() { useSaoPauloTime(); }
    // The clock is fixed before each test because a sale with no sale_date takes the moment of
    // reading. A fixed 2025-03-05 09:05 lets that case be compared exactly.
    void init() { clock_source::setNowForTesting(DateTime::local(2025, 3, 5, 9, 5)); }
    // This clears the fixed clock after each test, so no test's time leaks into the next.
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }

    void readsSales_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        // id|customer|cpf|seller|final|gross|discount|additional|status|first
        // method|[lines]|[payments]
        QTest::newRow("empty object: defaults")
            << jsonText("{}") << QStringLiteral("0|~|~|~|0|0|0|0|pending|~|[]|[]");
        // A null reads exactly like a missing key, even for keys such as id and status that fail
        // the page when they hold a value of the wrong kind.
        QTest::newRow("nulls read as absent")
            << jsonText(
                   "{'id': null, 'customer_name': null, 'status': null, 'items': null,"
                   " 'payments': null, 'final_amount': null, 'notes': null}")
            << QStringLiteral("0|~|~|~|0|0|0|0|pending|~|[]|[]");
        // Only money is read leniently here: the discount given as the text '5.10' reads as 5.1.
        // customer_phone and notes are read but are not part of the described row. A payment with
        // no amount_paid or change shows "~" for both.
        QTest::newRow("full sale")
            << jsonText(
                   "{'id': 12, 'customer_name': 'Ana', 'customer_phone': '11999',"
                   " 'customer_cpf': '52998224725', 'user_name': 'Elisa',"
                   " 'final_amount': 45.9, 'total_amount': 50, 'discount_amount': '5.10',"
                   " 'additional_amount': 1, 'status': 'completed', 'notes': 'ok',"
                   " 'items': [{'id': 1, 'product_id': 7, 'product_name': 'Leite',"
                   " 'quantity': 2, 'unit_price': '5.49', 'total_price': 10.98}],"
                   " 'payments': [{'id': 3, 'payment_method': 'pix', 'amount': 45.9,"
                   " 'installments': 1, 'notes': null}]}")
            << QStringLiteral(
                   "12|Ana|52998224725|Elisa|45.9|50|5.1|1|completed|pix|[Leitex2@5.49=10.98]|"
                   "[pix:45.9/~/~]");
        // Money text is trimmed (' 7 ' gives 7) and read with a point as the decimal mark. '45,90'
        // with a comma reads as 0 instead of failing, and so does a flag.
        QTest::newRow("tolerant amounts")
            << jsonText(
                   "{'final_amount': '45.90', 'total_amount': '45,90',"
                   " 'discount_amount': ' 7 ', 'additional_amount': true}")
            << QStringLiteral("0|~|~|~|45.9|0|7|0|pending|~|[]|[]");
        // Money of any unreadable kind falls back to 0 rather than failing the sale. Exponent text
        // still counts as a number: '1e3' gives 1000.
        QTest::newRow("amounts of other kinds read 0")
            << jsonText(
                   "{'final_amount': {}, 'total_amount': [1], 'discount_amount': 'abc',"
                   " 'additional_amount': '1e3'}")
            << QStringLiteral("0|~|~|~|0|0|0|1000|pending|~|[]|[]");
        // A payments value that is not a list is read as no payments. By contrast, a list holding
        // a non-object fails the whole page, as a row of the next table shows.
        QTest::newRow("payments that are not a list mean none")
            << jsonText("{'payments': 'pix'}") << QStringLiteral("0|~|~|~|0|0|0|0|pending|~|[]|[]");
        // The sale's method column takes only the first payment's method. The second payment's
        // amount, given as the text '5', still reads as 5.
        QTest::newRow("first method is the first payment's")
            << jsonText(
                   "{'payments': [{'payment_method': 'pix', 'amount': 10},"
                   " {'payment_method': 'dinheiro', 'amount': '5', 'amount_paid': 10,"
                   " 'change': 5}]}")
            << QStringLiteral("0|~|~|~|0|0|0|0|pending|pix|[]|[pix:10/~/~,dinheiro:5/10/5]");
        // A payment without a method reads "N/A" with amount 0. An unreadable change ('x') or
        // amount_paid ('muito') becomes 0, not absent; only null stays absent. The sale's method
        // column then also shows "N/A".
        QTest::newRow("payment defaults; null paid is none, unreadable paid is 0")
            << jsonText(
                   "{'payments': [{}, {'amount_paid': null, 'change': 'x'},"
                   " {'amount_paid': 'muito'}]}")
            << QStringLiteral("0|~|~|~|0|0|0|0|pending|N/A|[]|[N/A:0/~/~,N/A:0/~/0,N/A:0/0/~]");
        // A line without data reads as "Produto" with quantity 1 and both prices 0, and null
        // values give the same defaults.
        QTest::newRow("line defaults")
            << jsonText("{'items': [{}, {'product_name': null, 'quantity': null}]}")
            << QStringLiteral("0|~|~|~|0|0|0|0|pending|~|[Produtox1@0=0,Produtox1@0=0]|[]");
        // An unknown status is kept exactly as sent, including its capitals. Only the label and
        // tone functions compare statuses ignoring case.
        QTest::newRow("other status kept as received")
            << jsonText("{'status': 'REFUNDED'}")
            << QStringLiteral("0|~|~|~|0|0|0|0|REFUNDED|~|[]|[]");
    }
    // fromJson never fails in any of these rows, so only the described fields are compared.
    void readsSales() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        QCOMPARE(describe(SaleHistoryItem::fromJson(json(input))), expected);
    }

    // A value of the wrong kind anywhere fails the whole page: no partial list.
    void wrongKindsFailTheWholePage_data() {
        // The failure column holds the quoted key that the page's error text must contain, not the
        // whole message.
        QTest::addColumn<QByteArray>("sale");
        QTest::addColumn<QString>("failure");
        // The history id must be a JSON integer: both the text '15' and the real 15.0 fail. This
        // is stricter than the resume reader, which accepts the id '12' as text.
        QTest::newRow("id as text") << jsonText("{'id': '15'}") << QStringLiteral("\"id\"");
        QTest::newRow("id as real") << jsonText("{'id': 15.0}") << QStringLiteral("\"id\"");
        // Items must be a list of objects. This differs from payments, where a non-list is quietly
        // read as none.
        QTest::newRow("items an object")
            << jsonText("{'items': {}}") << QStringLiteral("\"items\"");
        QTest::newRow("items holding a number")
            << jsonText("{'items': [1]}") << QStringLiteral("\"items\"");
        QTest::newRow("quantity as real")
            << jsonText("{'items': [{'quantity': 2.0}]}") << QStringLiteral("\"quantity\"");
        QTest::newRow("product id as text")
            << jsonText("{'items': [{'product_id': '7'}]}") << QStringLiteral("\"product_id\"");
        QTest::newRow("product name a number")
            << jsonText("{'items': [{'product_name': 5}]}") << QStringLiteral("\"product_name\"");
        // A payment element that is not an object is reported under "payments", the list's key,
        // not under any field of the element.
        QTest::newRow("payment element not an object")
            << jsonText("{'payments': ['pix']}") << QStringLiteral("\"payments\"");
        QTest::newRow("payment method a number")
            << jsonText("{'payments': [{'payment_method': 1}]}")
            << QStringLiteral("\"payment_method\"");
        // installments must be an integer, so the text '1' fails even though money fields accept
        // text.
        QTest::newRow("installments as text") << jsonText("{'payments': [{'installments': '1'}]}")
                                              << QStringLiteral("\"installments\"");
        QTest::newRow("customer name a number")
            << jsonText("{'customer_name': 5}") << QStringLiteral("\"customer_name\"");
        QTest::newRow("phone a number")
            << jsonText("{'customer_phone': 11}") << QStringLiteral("\"customer_phone\"");
        QTest::newRow("status a flag")
            << jsonText("{'status': true}") << QStringLiteral("\"status\"");
        QTest::newRow("notes a number") << jsonText("{'notes': 1}") << QStringLiteral("\"notes\"");
        // sale_date must be readable date text. Unreadable text and a bare number both fail,
        // unlike a missing date, which takes the current moment.
        QTest::newRow("unreadable date")
            << jsonText("{'sale_date': 'ontem'}") << QStringLiteral("\"sale_date\"");
        QTest::newRow("date a number")
            << jsonText("{'sale_date': 20240310}") << QStringLiteral("\"sale_date\"");
    }
    // The bad sale is put after a valid one ({"id":1}). The failure therefore shows that one bad
    // record discards the earlier good record as well, and no partial list is returned.
    void wrongKindsFailTheWholePage() {
        QFETCH(QByteArray, sale);
        QFETCH(QString, failure);
        // has_more is set to true so that a page which would otherwise be valid and paged still
        // fails because of the bad record alone.
        const OrderedJson page = json(QByteArray(R"({"success":true,"data":[{"id":1},)") + sale +
                                      R"(],"pagination":{"has_more":true}})");
        const Outcome<SalesHistoryPage> read = readSalesHistoryPage(page);
        QVERIFY(!read.ok());
        // Every failure of this kind is reported with the "Erro ao carregar vendas: " prefix,
        // followed by a text naming the key.
        QVERIFY2(read.error().startsWith(QStringLiteral("Erro ao carregar vendas: ")),
                 qPrintable(read.error()));
        QVERIFY2(read.error().contains(failure), qPrintable(read.error()));
    }

    void pageAndPaging_data() {
        QTest::addColumn<QByteArray>("input");
        // A success prints as sale count/has pagination/has more, with each flag written as 0 or
        // 1.
        QTest::addColumn<QString>("expected");  // sales/pagination/more, or the failure
        QTest::newRow("paged") << jsonText(
                                      "{'success': true, 'data': [{}, {}],"
                                      " 'pagination': {'has_more': true}}")
                               << QStringLiteral("2/1/1");
        // A pagination object without has_more still marks the page as paginated, and has_more
        // defaults to false.
        QTest::newRow("no has_more") << jsonText("{'success': true, 'data': [], 'pagination': {}}")
                                     << QStringLiteral("0/1/0");
        QTest::newRow("null has_more")
            << jsonText("{'success': true, 'data': [], 'pagination': {'has_more': null}}")
            << QStringLiteral("0/1/0");
        // A reply with no pagination object reads its sales, with both paging flags false, so the
        // caller can tell this shape apart from a paged reply that has no more pages.
        QTest::newRow("older shape without pagination")
            << jsonText("{'success': true, 'data': [{}]}") << QStringLiteral("1/0/0");
        // A null pagination is treated the same as an absent one.
        QTest::newRow("null pagination")
            << jsonText("{'success': true, 'data': [], 'pagination': null}")
            << QStringLiteral("0/0/0");
        // A null data list fails with the reply's own message, without the loading prefix.
        QTest::newRow("data null: the reply's message")
            << jsonText("{'success': true, 'data': null, 'message': 'Sem acesso'}")
            << QStringLiteral("Sem acesso");
        // Without a message, the fallback is the bare loading text, with no colon and no detail.
        QTest::newRow("data null without message") << jsonText("{'success': true, 'data': null}")
                                                   << QStringLiteral("Erro ao carregar vendas");
        // An absent data key fails the same way as a null one.
        QTest::newRow("data absent")
            << jsonText("{'success': true}") << QStringLiteral("Erro ao carregar vendas");
        // Wrong kinds at the top level fail with a TypeError text naming the key, the kind held
        // and the kind expected, in the reader's own type names.
        QTest::newRow("data an object") << jsonText("{'success': true, 'data': {}}")
                                        << QStringLiteral(
                                               "Erro ao carregar vendas: TypeError: \"data\" holds "
                                               "Map<String, dynamic>, expected List<dynamic>");
        QTest::newRow("pagination a list")
            << jsonText("{'success': true, 'data': [], 'pagination': []}")
            << QStringLiteral(
                   "Erro ao carregar vendas: TypeError: \"pagination\" holds List<dynamic>, "
                   "expected Map<String, dynamic>");
        // has_more is not coerced from text: the string 'true' fails rather than reading as true.
        QTest::newRow("has_more as text")
            << jsonText("{'success': true, 'data': [], 'pagination': {'has_more': 'true'}}")
            << QStringLiteral(
                   "Erro ao carregar vendas: TypeError: \"has_more\" holds String, expected bool?");
    }
    void pageAndPaging() {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        const Outcome<SalesHistoryPage> read = readSalesHistoryPage(json(input));
        // Success and failure are compared through one string, so each row holds either the counts
        // or the exact error text.
        const QString got = read.ok() ? QStringLiteral("%1/%2/%3")
                                            .arg(read.value().sales.size())
                                            .arg(int(read.value().hasPagination))
                                            .arg(int(read.value().hasMore))
                                      : read.error();
        QCOMPARE(got, expected);
    }

    // Only times with a zone move to Brazil's clock in the table; the receipt
    // shows them as held.
    void saleDates_data() {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("receipt");
        // 15:30 UTC minus São Paulo's three hours gives 12:30 in the table, while the receipt
        // keeps the 15:30 that was received.
        QTest::newRow("Z") << "2024-03-10T15:30:00Z"
                           << "10/03/2024 12:30"
                           << "10/03/2024 15:30";
        // An explicit +00:00 offset is handled like Z.
        QTest::newRow("offset") << "2024-03-10T15:30:00+00:00"
                                << "10/03/2024 12:30"
                                << "10/03/2024 15:30";
        // A time without a zone is taken as local already, so both columns show it unchanged,
        // whether the separator is a space or T.
        QTest::newRow("no zone, space") << "2024-03-10 15:30:00"
                                        << "10/03/2024 15:30"
                                        << "10/03/2024 15:30";
        QTest::newRow("no zone, T") << "2024-03-10T00:10:00"
                                    << "10/03/2024 00:10"
                                    << "10/03/2024 00:10";
        // 01:00 UTC minus three hours crosses midnight back to 22:00 on the 9th, but only in the
        // table.
        QTest::newRow("UTC across midnight") << "2024-03-10T01:00:00Z"
                                             << "09/03/2024 22:00"
                                             << "10/03/2024 01:00";
        // A date with no time reads as local midnight.
        QTest::newRow("date alone") << "2024-03-10"
                                    << "10/03/2024 00:00"
                                    << "10/03/2024 00:00";
    }
    void saleDates() {
        QFETCH(QString, date);
        QFETCH(QString, table);
        QFETCH(QString, receipt);
        // The sale is built with sale_date as its only key, so every other field takes its
        // default.
        OrderedJson sale = OrderedJson::object();
        sale.insert(QStringLiteral("sale_date"), date);
        const SaleHistoryItem read = SaleHistoryItem::fromJson(sale);
        QCOMPARE(TimezoneUtils::formatForDisplay(read.saleDate), table);
        QCOMPARE(read.saleDate.formatDateTime(), receipt);
    }

    void missingDateIsTheMomentOfReading() {
        // The expected moment is the one fixed by init, so this shows a missing date is filled
        // from the clock source and not from the system time.
        QCOMPARE(SaleHistoryItem::fromJson(json("{}")).saleDate, DateTime::local(2025, 3, 5, 9, 5));
    }

    void statusLabelsAndTones_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        // Tone is used here as a data column, so it must be registered as a Qt metatype, in code
        // not shown here.
        QTest::addColumn<Tone>("tone");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("cancelled");
        // The amount: green, but a cancelled sale's is neutral.
        QTest::addColumn<Tone>("amountTone");
        // completed maps to "Concluída" with a success tone, and its amount stays green.
        QTest::newRow("completed")
            << "completed"
            << "Concluída" << Tone::Success << false << false << Tone::Success;
        // Status matching ignores case: "COMPLETED" and "Pending" map like their lowercase forms,
        // and isPending and isCancelled agree.
        QTest::newRow("capitals") << "COMPLETED"
                                  << "Concluída" << Tone::Success << false << false
                                  << Tone::Success;
        QTest::newRow("pending") << "Pending"
                                 << "Pendente" << Tone::Warning << true << false << Tone::Success;
        // Only a cancelled sale turns its amount neutral. Every other status, including pending
        // and unknown ones, keeps the success tone for the amount.
        QTest::newRow("cancelled in capitals")
            << "CANCELLED"
            << "Cancelada" << Tone::Danger << false << true << Tone::Neutral;
        QTest::newRow("cancelled") << "cancelled"
                                   << "Cancelada" << Tone::Danger << false << true << Tone::Neutral;
        // An unknown status is shown as it was received, with a neutral tone. An empty status
        // behaves the same and shows an empty label.
        QTest::newRow("other") << "Refunded"
                               << "Refunded" << Tone::Neutral << false << false << Tone::Success;
        QTest::newRow("empty") << ""
                               << "" << Tone::Neutral << false << false << Tone::Success;
    }
    void statusLabelsAndTones() {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(Tone, tone);
        QFETCH(bool, pending);
        QFETCH(bool, cancelled);
        QFETCH(Tone, amountTone);
        QCOMPARE(sale_status::text(status), label);
        QCOMPARE(sale_status::tone(status), tone);
        QCOMPARE(sale_status::amountTone(status), amountTone);
        // The status is set directly on a default SaleHistoryItem, so the predicates are tested
        // apart from JSON reading.
        SaleHistoryItem sale;
        sale.status = status;
        QCOMPARE(sale.isPending(), pending);
        QCOMPARE(sale.isCancelled(), cancelled);
    }

    void paymentColumn_data() {
        QTest::addColumn<QByteArray>("sale");
        QTest::addColumn<QString>("text");
        // With no payments at all the column reads "N/A".
        QTest::newRow("no payments") << jsonText("{}") << QStringLiteral("N/A");
        // Known method codes match ignoring case and get an emoji and a display name; 'PIX' maps
        // like 'pix'.
        QTest::newRow("pix in capitals")
            << jsonText("{'payments': [{'payment_method': 'PIX'}]}") << QStringLiteral("📱 PIX");
        // An empty method reads as "N/A", like an absent one.
        QTest::newRow("empty method")
            << jsonText("{'payments': [{'payment_method': ''}]}") << QStringLiteral("N/A");
        // An unknown code is shown as sent, with no emoji, when it is the only payment.
        QTest::newRow("unknown kept")
            << jsonText("{'payments': [{'payment_method': 'boleto'}]}") << QStringLiteral("boleto");
        QTest::newRow("each code")
            << jsonText("{'payments': [{'payment_method': 'transferencia'}]}")
            << QStringLiteral("🏦 Transferência");
        QTest::newRow("fiado") << jsonText("{'payments': [{'payment_method': 'fiado'}]}")
                               << QStringLiteral("💰 Fiado");
        QTest::newRow("outro") << jsonText("{'payments': [{'payment_method': 'outro'}]}")
                               << QStringLiteral("📑 Outro");
        QTest::newRow("credit") << jsonText("{'payments': [{'payment_method': 'cartao_credito'}]}")
                                << QStringLiteral("💳 Cartão de Crédito");
        QTest::newRow("debit") << jsonText("{'payments': [{'payment_method': 'cartao_debito'}]}")
                               << QStringLiteral("💳 Cartão de Débito");
        // With more than one payment, the column shows the distinct emojis and the payment count.
        // Credit and debit share 💳, so only one emoji appears, with "(2 métodos)".
        QTest::newRow("credit and debit")
            << jsonText(
                   "{'payments': [{'payment_method': 'cartao_credito'}, {'payment_method': "
                   "'cartao_debito'}]}")
            << QStringLiteral("💳 (2 métodos)");
        // Distinct emojis are joined by " + " in order of first appearance, and the count is of
        // payments, not of distinct methods: dinheiro, pix, dinheiro gives two emojis and 3.
        QTest::newRow("cash, pix, cash")
            << jsonText(
                   "{'payments': [{'payment_method': 'dinheiro'}, {'payment_method': 'pix'},"
                   " {'payment_method': 'dinheiro'}]}")
            << QStringLiteral("💵 + 📱 (3 métodos)");
        // An unknown code, a payment with no method and 'outro' all map to 📑, so three payments
        // show a single emoji.
        QTest::newRow("unknown methods share one emoji")
            << jsonText(
                   "{'payments': [{'payment_method': 'boleto'}, {}, {'payment_method': 'outro'}]}")
            << QStringLiteral("📑 (3 métodos)");
    }
    void paymentColumn() {
        QFETCH(QByteArray, sale);
        QFETCH(QString, text);
        QCOMPARE(sales_history_text::payments(SaleHistoryItem::fromJson(json(sale))), text);
    }

    void namesInTheTable() {
        const SaleHistoryItem bare = SaleHistoryItem::fromJson(json("{}"));
        // With no customer name the table shows "Consumidor", and with no seller it shows "-".
        QCOMPARE(sales_history_text::customer(bare), QStringLiteral("Consumidor"));
        QCOMPARE(sales_history_text::seller(bare), QStringLiteral("-"));
        const SaleHistoryItem named =
            SaleHistoryItem::fromJson(json("{'customer_name': 'Ana', 'user_name': 'Elisa'}"));
        QCOMPARE(sales_history_text::customer(named), QStringLiteral("Ana"));
        QCOMPARE(sales_history_text::seller(named), QStringLiteral("Elisa"));
    }

    void actionFailureMessages_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("onDelete");
        QTest::addColumn<QString>("onResume");
        // The failure text is searched for case-sensitive substrings, and "404" is checked before
        // anything else for both actions, even when "connection", "timeout" and "permission" also
        // appear.
        QTest::newRow("404 wins") << "ApiException: 404 connection timeout permission"
                                  << "Venda não encontrada"
                                  << "Venda não encontrada ou já foi finalizada";
        // Only the delete message knows "permission". Resume falls back to its own prefix followed
        // by the raw failure.
        QTest::newRow("permission") << "ApiException: no permission"
                                    << "Sem permissão para excluir esta venda"
                                    << "Erro ao retomar venda: ApiException: no permission";
        // A text containing both "connection" and "timeout" gets the connection message for both
        // actions, so connection is checked before timeout.
        QTest::newRow("connection before timeout") << "Exception: connection timeout"
                                                   << "Erro de conexão. Verifique sua internet"
                                                   << "Erro de conexão. Verifique sua internet";
        // Only resume knows "timeout". Delete falls back to its prefix followed by the raw
        // failure.
        QTest::newRow("timeout") << "ApiException: timeout"
                                 << "Erro ao excluir venda: ApiException: timeout"
                                 << "Timeout na requisição. Tente novamente";
        // "Connection Timeout" in capitals matches none of the substrings, so both actions use
        // their fallback.
        QTest::newRow("case-sensitive")
            << "ApiException: Connection Timeout"
            << "Erro ao excluir venda: ApiException: Connection Timeout"
            << "Erro ao retomar venda: ApiException: Connection Timeout";
    }
    void actionFailureMessages() {
        QFETCH(QString, failure);
        QFETCH(QString, onDelete);
        QFETCH(QString, onResume);
        QCOMPARE(sales_history_text::deleteFailureMessage(failure), onDelete);
        QCOMPARE(sales_history_text::resumeFailureMessage(failure), onResume);
    }

    // Before a cancel the seller learns what was taken on the sale; after it,
    // the stock is named only when the sale had taken goods out of it: a
    // finished sale did, a credit sale once paid off, a draft never; a PIX
    // paid on the provider page is named to refund.
    void cancelTexts_data() {
        QTest::addColumn<QByteArray>("sale");
        // The received line is the sum of the payments that are not credit entries, shown as R$
        // with a comma as the decimal mark.
        QTest::addColumn<QString>("received");  // the question's line, empty when none
        QTest::addColumn<bool>("stock");
        QTest::addColumn<QString>("refund");  // what the done message adds, empty when none
        // Every row shares id 12 and a final amount of 30.37, so the expected texts name venda #12
        // and compare received sums against 30.37.
        const QByteArray head = R"({"id":12,"final_amount":30.37,)";
        QTest::newRow("finished sale, no payments listed")
            << head + R"("status":"completed"})" << QString() << true << QString();
        QTest::newRow("finished sale paid in cash")
            << head +
                   R"("status":"completed","payments":[{"payment_method":"dinheiro","amount":30.37}]})"
            << "Valor já recebido nesta venda: R$ 30,37." << true << QString();
        // A credit sale whose payment_status is pending has not yet taken its goods from stock, so
        // the done message leaves the stock unnamed.
        QTest::newRow("credit sale, part received")
            << head +
                   R"("status":"completed","is_fiado":true,"payment_status":"pending","payments":[{"payment_method":"dinheiro","amount":2.02}]})"
            << "Valor já recebido nesta venda: R$ 2,02." << false << QString();
        // A fiado payment marks a credit sale even without is_fiado. Its 30.37 is left out of the
        // received sum, which comes to the 2.02 of pix.
        QTest::newRow("credit sale told by its credit entry, part received")
            << head +
                   R"("status":"completed","payments":[{"payment_method":"fiado","amount":30.37},{"payment_method":"pix","amount":2.02}]})"
            << "Valor já recebido nesta venda: R$ 2,02." << false << QString();
        // is_fiado given as 1 counts as true. No payments means no received line and no stock.
        QTest::newRow("credit sale, nothing received")
            << head + R"("status":"completed","is_fiado":1,"payments":[]})" << QString() << false
            << QString();
        // payment_status completed marks the credit sale as paid off, so stock is named.
        QTest::newRow("credit sale paid off")
            << head +
                   R"("status":"completed","is_fiado":true,"payment_status":"completed","payments":[{"payment_method":"dinheiro","amount":30.37}]})"
            << "Valor já recebido nesta venda: R$ 30,37." << true << QString();
        // Without a payment_status, the payments decide. The non-fiado amounts 30.0 + 0.37 = 30.37
        // reach the final 30.37, so the sale counts as paid off and stock is named; the 'FIADO'
        // entry in capitals still counts as credit.
        QTest::newRow("credit sale paid off, told by its payments")
            << head +
                   R"("status":"completed","payments":[{"payment_method":"FIADO","amount":30.37},{"payment_method":"dinheiro","amount":30.0},{"payment_method":"pix","amount":0.37}]})"
            << "Valor já recebido nesta venda: R$ 30,37." << true << QString();
        // A pending sale is a draft: no received line and no stock.
        QTest::newRow("draft") << head + R"("status":"pending"})" << QString() << false
                               << QString();
        // A PIX paid on the provider page is the sale's for good: the cancel
        // names it to refund.
        QTest::newRow("finished sale with a PIX of the provider")
            << head +
                   R"("status":"completed","payments":[{"payment_method":"outro","amount":20.37,"mercadopago_payment_id":"1325"},{"payment_method":"dinheiro","amount":10.0}]})"
            << "Valor já recebido nesta venda: R$ 30,37." << true
            << " Devolva ao cliente o PIX de R$ 20,37 pago nela.";
        // The provider id is recognised whether it is sent as text or as a number.
        QTest::newRow("finished sale with a provider id given as a number")
            << head +
                   R"("status":"completed","payments":[{"payment_method":"outro","amount":30.37,"mercadopago_payment_id":1325}]})"
            << "Valor já recebido nesta venda: R$ 30,37." << true
            << " Devolva ao cliente o PIX de R$ 30,37 pago nela.";
    }
    void cancelTexts() {
        QFETCH(QByteArray, sale);
        QFETCH(QString, received);
        QFETCH(bool, stock);
        const SaleHistoryItem item = SaleHistoryItem::fromJson(json(sale));
        // The question is the heading, then the received line followed by a blank line only when
        // there is one, then the closing warning.
        QCOMPARE(sales_history_text::cancelQuestion(item),
                 QStringLiteral("Deseja realmente cancelar a venda #12?\n\n") +
                     (received.isEmpty() ? QString() : received + QStringLiteral("\n\n")) +
                     QStringLiteral("Esta ação não pode ser desfeita."));
        QFETCH(QString, refund);
        // The refund text starts with its own space and is appended straight after whichever done
        // message applies.
        QCOMPARE(sales_history_text::cancelledMessage(item),
                 (stock ? QStringLiteral("Venda #12 cancelada com sucesso! Estoque restaurado.")
                        : QStringLiteral("Venda #12 cancelada com sucesso!")) +
                     refund);
    }

    void resumedSaleLines_data() {
        QTest::addColumn<QByteArray>("item");
        // Absent barcodes print as "~" through the same optional helper.
        QTest::addColumn<QString>("line");  // id|name|quantity|price|barcode
        QTest::newRow("full") << jsonText(
                                     "{'product_id': 7, 'product_name': 'Leite', 'quantity': 2,"
                                     " 'unit_price': 5.49, 'product_barcode': '789'}")
                              << QStringLiteral("7|Leite|2|5.49|789");
        // A resumed line with no data gets id 0, name "Produto", quantity 1 and price 0, and null
        // values give the same defaults.
        QTest::newRow("absent") << jsonText("{}") << QStringLiteral("0|Produto|1|0|~");
        QTest::newRow("nulls") << jsonText(
                                      "{'product_id': null, 'product_name': null, 'quantity': null,"
                                      " 'unit_price': null, 'product_barcode': null}")
                               << QStringLiteral("0|Produto|1|0|~");
        // Quantity text is read with a point as the decimal mark: '2.5' gives 2.5. '2,5' is
        // unreadable and falls back to 1 instead of failing.
        QTest::newRow("quantity 2.5 as text")
            << jsonText("{'quantity': '2.5'}") << QStringLiteral("0|Produto|2.5|0|~");
        QTest::newRow("quantity 2,5 unreadable")
            << jsonText("{'quantity': '2,5'}") << QStringLiteral("0|Produto|1|0|~");
        // Price text is trimmed before it is read, so ' 12.50 ' gives 12.5.
        QTest::newRow("price as text")
            << jsonText("{'unit_price': ' 12.50 '}") << QStringLiteral("0|Produto|1|12.5|~");
    }
    void resumedSaleLines() {
        QFETCH(QByteArray, item);
        QFETCH(QString, line);
        const ResumedSale sale =
            ResumedSale::fromJson(json(QByteArray(R"({"id":12,"items":[)") + item + "]}"));
        QCOMPARE(sale.lines.size(), 1);
        const SaleItem& l = sale.lines.first();
        QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(l.productId)
                     .arg(l.productName)
                     .arg(l.quantity)
                     .arg(l.unitPrice)
                     .arg(optional(l.barcode)),
                 line);
        // Resuming never fills a photo path or a SKU, so both stay empty.
        QVERIFY(!l.photoPath && !l.sku);
    }

    void resumedSaleFailures_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("failure");
        // A missing or null sale id fails with this Exception text, before any line is read.
        QTest::newRow("no id") << jsonText("{'items': []}")
                               << QStringLiteral(
                                      "Exception: Dados da venda não encontrados ou inválidos");
        QTest::newRow("null id") << jsonText("{'id': null}")
                                 << QStringLiteral(
                                        "Exception: Dados da venda não encontrados ou inválidos");
        // The product id must be a JSON integer. The first line is valid, but the second line's
        // text id fails the whole sale with a TypeError.
        QTest::newRow("product id as text")
            << jsonText("{'id': 3, 'items': [{'product_id': 1}, {'product_id': '9'}]}")
            << QStringLiteral("TypeError: \"product_id\" holds String, expected int?");
        QTest::newRow("product id as real")
            << jsonText("{'id': 3, 'items': [{'product_id': 9.0}]}")
            << QStringLiteral("TypeError: \"product_id\" holds double, expected int?");
        // A line priced in no money is never resumed as a free (or negative) line.
        const QString unpriced = QStringLiteral(
            "Exception: Preço inválido no item \"Leite\": a venda não pode ser retomada.");
        // Each bad price is tried as the second line, after a line priced 2 that is valid. The row
        // name is built from the price so each case reports separately, and 1e999 is tried both as
        // a number and as text.
        for (const char* price : {"'x'", "'NaN'", "1e999", "'1e999'", "-3", "1e16", "'-0.01'"})
            QTest::newRow(qPrintable(QStringLiteral("unit price %1").arg(QLatin1String(price))))
                << jsonText((QByteArray("{'id': 3, 'items': [{'product_id': 1, 'unit_price': 2},"
                                        " {'product_id': 2, 'product_name': 'Leite',"
                                        " 'unit_price': ") +
                             price + "}]}")
                                .constData())
                << unpriced;
        // A barcode must be text, so a number fails with a TypeError.
        QTest::newRow("barcode a number")
            << jsonText("{'id': 3, 'items': [{'product_barcode': 789}]}")
            << QStringLiteral("TypeError: \"product_barcode\" holds int, expected String?");
    }
    void resumedSaleFailures() {
        QFETCH(QByteArray, data);
        QFETCH(QString, failure);
        // attemptNow turns a failure thrown inside fromJson into an error outcome, so its text can
        // be compared whole.
        const auto read = attemptNow([&] { return ResumedSale::fromJson(json(data)); });
        QVERIFY(!read.ok());
        QCOMPARE(read.error(), failure);
    }

    // The cart becomes the sale as a whole: lines merged by product,
    // discount and surcharge only when above 0, credit mode and sale id left.
    void replacesTheWholeCart() {
        // The cart starts with an unrelated product, credit mode and sale id 77, so the test can
        // show that each of them is cleared by the replacement.
        SalesProvider cart;
        cart.addItem(
            SaleItem{.productId = 99, .productName = QStringLiteral("Outro"), .unitPrice = 3});
        cart.setFiadoMode({{QStringLiteral("id"), 4}}, {{QStringLiteral("available"), 1.0}});
        cart.setCurrentSaleId(77);
        // The id given as the text '12' is accepted here, and a discount of '0.00' is not applied.
        const ResumedSale sale = ResumedSale::fromJson(json(
            "{'id': '12', 'discount_amount': '0.00', 'additional_amount': 5,"
            " 'items': [{'product_id': 7, 'product_name': 'Leite', 'quantity': 2, 'unit_price': 5},"
            " {'product_id': 8, 'product_name': 'Pão', 'quantity': '1', 'unit_price': '4.5'},"
            " {'product_id': 7, 'product_name': 'Leite 1 L', 'quantity': 3, 'unit_price': 5.5}]}"));
        QCOMPARE(sale.idText, QStringLiteral("12"));
        // replaceCart drops product 99 and fills the cart from the resumed lines.
        replaceCart(cart, sale);
        const QList<SaleItem> lines = cart.saleItems();
        // The two product 7 lines merge into one: quantity 2 + 3 = 5, with the name and price of
        // the later line.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].productId, qint64(7));
        QCOMPARE(lines[0].quantity, 5.0);
        QCOMPARE(lines[0].productName, QStringLiteral("Leite 1 L"));  // the later line wins
        QCOMPARE(lines[1].productId, qint64(8));
        QCOMPARE(cart.discount(), 0.0);
        QCOMPARE(cart.additionalAmount(), 5.0);
        // The merged line uses the later price: 5.5 × 5 = 27.5, plus 4.5 for the bread gives 32,
        // plus the surcharge of 5 gives 37.
        QCOMPARE(cart.finalAmount(), 5.5 * 5 + 4.5 + 5);
        // Credit mode and the earlier sale id do not survive the replacement.
        QVERIFY(!cart.isFiadoMode());
        QVERIFY(!cart.currentSaleId());
    }

    void discountIsHeldToTheLines() {
        SalesProvider cart;
        // The lines total 2 × 10 = 20, so a discount of 50 is held to 20, and a negative surcharge
        // of -3 is not applied.
        replaceCart(cart, ResumedSale::fromJson(json(
                              "{'id': 1, 'discount_amount': '50', 'additional_amount': '-3',"
                              " 'items': [{'product_id': 1, 'quantity': 2, 'unit_price': 10}]}")));
        QCOMPARE(cart.discount(), 20.0);
        QCOMPARE(cart.additionalAmount(), 0.0);
        // 20 − 20 + 0 leaves a final amount of 0, never a negative one.
        QCOMPARE(cart.finalAmount(), 0.0);
    }
};

// The tests run without a GUI application, since none of them draws anything.
QTEST_GUILESS_MAIN(TestSaleHistoryRecords)
#include "tst_sale_history_records.moc"
