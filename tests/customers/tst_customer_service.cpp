/*
 * Table-driven QtTest suite for CustomerService. Each operation is wrapped as a Call that runs its
 * coroutine against a FakeBackend and renders either the result or the caught AppException as one
 * line of text. operations() checks both sides of each call: what was sent (method, path under
 * /backend/api/, exact query and body bytes, JSON content type, bearer token) and what came of the
 * scripted reply. It also checks that exactly one request left. The remaining slots cover a
 * missing token, a plain-http remote root, transport failures and their form messages, the
 * FailureReason carried by an Outcome, unknown-outcome marking of writes, the one-minute default
 * wait, and the history fallback to a second endpoint.
 */
#include <QTest>
#include <functional>

#include "services/api_service.h"
#include "services/app_config.h"
#include "services/customer_form_rules.h"
#include "services/customer_service.h"
#include "test_support.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"

using namespace std::chrono_literals;

// One operation call on a service, its result written as text.
using Call = std::function<QCoro::Task<QString>(CustomerService&)>;
// These declarations let QTest::addColumn and QFETCH carry these types through the data tables;
// without them the columns would not compile.
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(FailureKind)

namespace {

// Shorthand for a reply with status 200 and the given JSON body, the only status the list rows
// accept as a success.
FakeReply ok(const char* body) {
    return FakeReply::json(200, body);
}

// A customer as a form would send it: optional texts absent, a whole limit.
Customer customer(qint64 id) {
    // Id 0 is used for create and 9 for update, so only the update body gains an id member. Email,
    // address, state and zip are left unset and must serialize as null. The limit of 5000 cents
    // must appear as the real number 50.0 in kCreateBody.
    Customer c;
    c.id = id;
    c.companyId = 1;
    c.name = QStringLiteral("Ana Souza");
    c.phone = QStringLiteral("(11) 98765-4321");
    c.document = QStringLiteral("52998224725");
    c.city = QStringLiteral("São Paulo");
    c.birthDate = DateTime::local(1990, 3, 5);
    c.creditLimit = Money::fromCents(5000);
    return c;
}

// The exact bytes a create must send for customer(0). Key order, nulls for unset texts, the
// derived document_type and the real-valued limit all matter, because operations() compares bytes,
// not parsed JSON. The update rows reuse it without its first byte, the opening brace, so that an
// id member can be put in front.
const QByteArray kCreateBody =
    "{\"name\":\"Ana Souza\",\"email\":null,\"phone\":\"(11) "
    "98765-4321\",\"document\":\"52998224725\","
    "\"document_type\":\"cpf\",\"address\":null,\"city\":\"S\xc3\xa3o Paulo\",\"state\":null,"
    "\"zip_code\":null,\"birth_date\":\"1990-03-05\",\"credit_limit\":50.0}";

// Renders each customer as "id:name" joined by commas, e.g. "1:Ana,2:Bia". An empty list gives an
// empty string, which is why a list without pagination reads as "|null".
QString names(const QList<Customer>& customers) {
    QStringList parts;
    for (const Customer& c : customers) parts.append(QStringLiteral("%1:%2").arg(c.id).arg(c.name));
    return parts.join(u',');
}

// Serializes an OrderedJson so that a row can check that members pass through untouched: 4.0 stays
// 4.0, extra keys survive, and an absent member reads as null.
QString text(const OrderedJson& json) {
    return QString::fromUtf8(json.toJson());
}

// The page is captured by value because the lambda sits in the data table and is run only after
// listPage has returned.
Call listPage(int page) {
    return [page](CustomerService& s) -> QCoro::Task<QString> {
        // The pagination member is kept as raw JSON rather than mapped, so the expected text holds
        // it verbatim after the "|" separator.
        const CustomersPage result = co_await s.getCustomers(page);
        co_return names(result.customers) + u'|' + text(result.pagination);
    };
}

Call findOne() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        const Customer c = co_await s.getCustomer(7);
        co_return QStringLiteral("%1:%2").arg(c.id).arg(c.name);
    };
}

Call create() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        // The new id comes back as qint64 and is rendered as a plain number, so the id "42" given
        // as text and the id 42 given as a number both read "42".
        co_return QString::number(co_await s.createCustomer(customer(0)));
    };
}

Call update() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        // Using id 9 makes the expected PUT body start with "id":9 ahead of the create members.
        co_await s.updateCustomer(customer(9));
        co_return QStringLiteral("ok");
    };
}

Call remove() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        // Deleting id 7 must produce the JSON body {"id":7} even though the method is DELETE.
        co_await s.deleteCustomer(7);
        co_return QStringLiteral("ok");
    };
}

Call credit() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        // Rendered as limit/used/available. The rows expect available credit to be derived when it
        // is absent: 300 limit and 50 used give 250, while 10 limit and 20 used give 0, not -10.
        const CustomerCredit c = co_await s.checkCredit(5);
        co_return QStringLiteral("%1/%2/%3")
            .arg(c.creditLimit.toDouble())
            .arg(c.usedCredit.toDouble())
            .arg(c.availableCredit.toDouble());
    };
}

Call pending() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        const QList<PendingSale> sales = co_await s.getPendingSales(5);
        QStringList parts;
        // Each pending sale renders as "id:remaining". When remaining_amount is missing the rows
        // expect final_amount minus total_paid, e.g. 100 - 40 = 60.
        for (const PendingSale& p : sales)
            parts.append(QStringLiteral("%1:%2").arg(p.id).arg(p.remainingAmount.toDouble()));
        co_return parts.join(u',');
    };
}

Call pay() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        // Sale ids 3 and 4 and 5000 cents must go out as "sale_ids":[3,4] and
        // "payment_amount":50.0. The null QString notes must be sent as the empty string "" rather
        // than as null.
        const QList<qint64> ids{3, 4};
        const QString method = QStringLiteral("dinheiro");
        const DebtPaymentResult r =
            co_await s.payMultipleDebts(ids, Money::fromCents(5000), method, QString());
        // All four result members are raw JSON, so an empty data object makes each of them read
        // null.
        co_return text(r.processedSales) + u'|' + text(r.totalPayment) + u'|' +
            text(r.remainingPayment) + u'|' + text(r.message);
    };
}

Call limit() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        // 15000 cents must be sent as the real 150.0.
        co_await s.updateCreditLimit(5, Money::fromCents(15000));
        co_return QStringLiteral("ok");
    };
}

Call history() {
    return [](CustomerService& s) -> QCoro::Task<QString> {
        const CustomerSalesHistory h = co_await s.getSalesHistory(5);
        QStringList ids;
        // Sale ids are kept in reply order, not sorted, and are followed by the summary as raw
        // JSON. A null summary reads as {}.
        for (const Sale& sale : h.salesHistory) ids.append(QString::number(sale.id));
        co_return ids.join(u',') + u'|' + text(h.summary);
    };
}

}  // namespace

// Each test slot builds its own FakeBackend and TransportUnderTest before any service runs, and
// sets or clears the shared auth token itself.
class TestCustomerService : public QObject {
    Q_OBJECT

    void columns() {
        // Shared column set for operations_data. The columns are declared in the same order in
        // which QFETCH reads them in operations().
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        // operations() prefixes this with "/backend/api/" before comparing it with the path that
        // was sent.
        QTest::addColumn<QString>("path");  // relative to the API root
        QTest::addColumn<QList<FakeReply>>("replies");
        // Compared as raw bytes, so parameter order matters: "page=3&limit=20" passes and
        // "limit=20&page=3" fails.
        QTest::addColumn<QByteArray>("query");  // exact raw query
        QTest::addColumn<QByteArray>("body");   // exact bytes
        // The result as text, or "!" and the failure's text form; a trailing
        // "*" compares only what comes before it.
        QTest::addColumn<QString>("result");
    }

    // A trailing "*" turns the check into a prefix match. Rows use it where the end of the text
    // depends on the parser or the type printer, such as a FormatException detail.
    static void compareResult(const QString& actual, const QString& expected) {
        if (expected.endsWith(u'*')) {
            if (!actual.startsWith(expected.chopped(1)))
                QFAIL(qPrintable(QStringLiteral("got: ") + actual));
        } else {
            QCOMPARE(actual, expected);
        }
    }

    // A fresh service per call keeps no state between rows. Only AppException is turned into "!"
    // plus its text form; any other exception escapes and fails the test.
    static QString outcome(const Call& call) {
        CustomerService service(kHangWait);
        try {
            return awaitTask(call(service));
        } catch (const AppException& e) {
            return QStringLiteral("!") + e.toString();
        }
    }

private slots:
    void operations_data() {
        columns();
        // A null byte array, used as the expected body of GET requests, which send nothing.
        const QByteArray none;
        // --- customers.php ---
        QTest::newRow("list: page and limit, pagination untouched")
            << listPage(3) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"customers\":[{\"id\":1,\"name\":\"Ana\"},{\"id\":\"2\","
                   "\"name\":\"Bia\"}],\"pagination\":{\"total_pages\":4.0,\"x\":[1]}}")}
            << QByteArray("page=3&limit=20") << none
            << "1:Ana,2:Bia|{\"total_pages\":4.0,\"x\":[1]}";
        // An empty customer list and no pagination member give an empty name list followed by
        // null.
        QTest::newRow("list: no pagination reads as null")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customers\":[]}")}
            << QByteArray("page=1&limit=20") << none << "|null";
        // On this endpoint a 500 gets its own server-error text, wrapped in the operation's text.
        // Other non-200 statuses get the generic connection text with the status, as the next two
        // rows show.
        QTest::newRow("list: 500 has its own text")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{FakeReply::json(500, "{\"success\":false,\"message\":\"boom\"}")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: Exception: Erro interno do servidor ao "
               "carregar clientes";
        QTest::newRow("list: 503 is a connection failure")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{FakeReply::json(503, "{\"message\":\"x\"}")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: Exception: Erro de conexão: 503";
        // Only 200 counts as success, so a 201 carrying a success body is still refused as a
        // connection failure with status 201.
        QTest::newRow("list: 201 is refused too")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{FakeReply::json(201, "{\"success\":true,\"customers\":[]}")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: Exception: Erro de conexão: 201";
        // success must be the JSON boolean true. The string "true" fails, and the server's
        // message, when present, becomes the error.
        QTest::newRow("list: success as text is no success, its message shows")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok(
                   "{\"success\":\"true\",\"message\":\"Sem acesso\",\"customers\":[]}")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: Exception: Sem acesso";
        // The number 1 also fails. With no message to show, the operation's own text appears
        // twice: once as the wrapper and once as the inner error.
        QTest::newRow("list: success 1 without message gives the own text")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":1,\"customers\":[]}")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: Exception: Erro ao carregar clientes";
        // A customers member holding an object instead of an array is a TypeError; the rest of the
        // type text is matched only as a prefix.
        QTest::newRow("list: customers that are no list")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customers\":{\"id\":1}}")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: TypeError: \"customers\" holds Map<String, "
               "dynamic>*";
        // A body that does not parse as JSON gives a FormatException whatever its content type.
        QTest::newRow("list: a body that is not JSON")
            << listPage(1) << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{FakeReply::raw(200, "<html>oops</html>", "text/html")}
            << QByteArray("page=1&limit=20") << none
            << "!Exception: Erro ao carregar clientes: FormatException: *";
        // The name byte in this body is not valid UTF-8, so the expected name matches only if the
        // charset in the reply header is honoured.
        QTest::newRow("find: one customer, Latin-1 named by the reply")
            << findOne() << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{FakeReply::raw(
                   200, "{\"success\":true,\"customer\":{\"id\":7,\"name\":\"Jos\xe9\"}}",
                   "application/json; charset=iso-8859-1")}
            << QByteArray("id=7") << none << QString::fromUtf8("7:José");
        // With a non-JSON content type and no charset, the body must still decode the same way as
        // in the previous row.
        QTest::newRow("find: Latin-1 when a non-JSON type names no charset")
            << findOne() << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{FakeReply::raw(
                   200, "{\"success\":true,\"customer\":{\"id\":7,\"name\":\"Jos\xe9\"}}",
                   "text/plain")}
            << QByteArray("id=7") << none << QString::fromUtf8("7:José");
        // success false with no message falls back to a fixed not-found text, not the operation's
        // wrapper text.
        QTest::newRow("find: refused without message")
            << findOne() << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":false}")} << QByteArray("id=7") << none
            << QString::fromUtf8(
                   "!Exception: Erro ao buscar cliente: Exception: Cliente não encontrado");
        // An array where an object is expected is a TypeError naming the customer member.
        QTest::newRow("find: customer that is no object")
            << findOne() << QByteArray("GET") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customer\":[]}")} << QByteArray("id=7")
            << none << "!Exception: Erro ao buscar cliente: TypeError: \"customer\" holds*";
        // The created id comes from customer_id; a whole JSON number is returned as is.
        QTest::newRow("create: body in order, 50.0 as a real, whole id")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customer_id\":42}")} << QByteArray()
            << kCreateBody << "42";
        QTest::newRow("create: id as text")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customer_id\":\"42\"}")} << QByteArray()
            << kCreateBody << "42";
        // A customer_id text that is not a number gives a FormatException, not the invalid-id
        // text.
        QTest::newRow("create: id text that is no number")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customer_id\":\"abc\"}")} << QByteArray()
            << kCreateBody << "!Exception: Erro ao criar cliente: FormatException: *";
        // A boolean or a null customer_id, in this row and the next, gives the invalid-id text
        // instead of a parse error.
        QTest::newRow("create: id true")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customer_id\":true}")} << QByteArray()
            << kCreateBody
            << QString::fromUtf8(
                   "!Exception: Erro ao criar cliente: Exception: ID do cliente inválido");
        QTest::newRow("create: id null")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true,\"customer_id\":null}")} << QByteArray()
            << kCreateBody
            << QString::fromUtf8(
                   "!Exception: Erro ao criar cliente: Exception: ID do cliente inválido");
        // For create, a 400 carrying a JSON message shows that message.
        QTest::newRow("create: 400 with the server's message")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{FakeReply::json(
                   400, "{\"success\":false,\"message\":\"Documento j\xc3\xa1 cadastrado\"}")}
            << QByteArray() << kCreateBody
            << QString::fromUtf8(
                   "!Exception: Erro ao criar cliente: Exception: Documento já cadastrado");
        // A 400 whose body is not JSON falls back to a fixed invalid-data text.
        QTest::newRow("create: 400 with an HTML page")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{FakeReply::raw(400, "<html>Bad</html>", "text/html")}
            << QByteArray() << kCreateBody
            << QString::fromUtf8("!Exception: Erro ao criar cliente: Exception: Dados inválidos");
        // Unlike the list, create gives a 500 no special text; it reads as a connection failure
        // with the status.
        QTest::newRow("create: 500 is a connection failure")
            << create() << QByteArray("POST") << "customers.php"
            << QList<FakeReply>{FakeReply::json(500, "{\"message\":\"x\"}")} << QByteArray()
            << kCreateBody
            << QString::fromUtf8(
                   "!Exception: Erro ao criar cliente: Exception: Erro de conexão: 500");
        // The update body is the create body with "id":9 placed first.
        QTest::newRow("update: id first, then the create body")
            << update() << QByteArray("PUT") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true}")} << QByteArray()
            << QByteArray("{\"id\":9," + kCreateBody.mid(1)) << "ok";
        // A 400 without a message shows the same invalid-data text that create uses.
        QTest::newRow("update: 400 without message")
            << update() << QByteArray("PUT") << "customers.php"
            << QList<FakeReply>{FakeReply::json(400, "{\"success\":false}")} << QByteArray()
            << QByteArray("{\"id\":9," + kCreateBody.mid(1))
            << QString::fromUtf8(
                   "!Exception: Erro ao atualizar cliente: Exception: Dados inválidos");
        // Refused with status 200 and no message, the inner text repeats the operation's wrapper.
        QTest::newRow("update: refused with 200")
            << update() << QByteArray("PUT") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":false}")} << QByteArray()
            << QByteArray("{\"id\":9," + kCreateBody.mid(1))
            << "!Exception: Erro ao atualizar cliente: Exception: Erro ao atualizar cliente";
        // DELETE still carries a JSON body holding the id.
        QTest::newRow("delete: DELETE with the id in its body")
            << remove() << QByteArray("DELETE") << "customers.php"
            << QList<FakeReply>{ok("{\"success\":true}")} << QByteArray()
            << QByteArray("{\"id\":7}") << "ok";
        // A 404 on delete is a connection failure; the message in its body is ignored.
        QTest::newRow("delete: 404")
            << remove() << QByteArray("DELETE") << "customers.php"
            << QList<FakeReply>{FakeReply::json(404, "{\"message\":\"x\"}")} << QByteArray()
            << QByteArray("{\"id\":7}")
            << QString::fromUtf8(
                   "!Exception: Erro ao excluir cliente: Exception: Erro de conexão: 404");
        // --- customer_credit ---
        const QByteArray creditQuery("action=check_credit&customer_id=5");
        // data.credit wins over a top-level credit member, which here is ignored. The used credit
        // given as the text "100" is read as a number.
        QTest::newRow("credit: from data.credit")
            << credit() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"data\":{\"credit\":{\"credit_limit\":500,\"used_credit\":"
                   "\"100\",\"available_credit\":400}},\"credit\":{\"credit_limit\":1}}")}
            << creditQuery << none << "500/100/400";
        // An empty data object falls back to the top-level credit, and available credit is derived
        // as 300 - 50 = 250.
        QTest::newRow("credit: top level when data has none")
            << credit() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{},\"credit\":{\"credit_limit\":300,"
                                   "\"used_credit\":50}}")}
            << creditQuery << none << "300/50/250";
        // Without any data member the top level is read too. 10 - 20 is below zero and must read
        // as 0.
        QTest::newRow("credit: top level without data at all")
            << credit() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"credit\":{\"credit_limit\":10,\"used_credit\":20}}")}
            << creditQuery << none << "10/20/0";
        // A null credit in data with no top-level credit is a TypeError, not zero amounts.
        QTest::newRow("credit: none anywhere")
            << credit() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"credit\":null}}")} << creditQuery
            << none
            << QString::fromUtf8("!Exception: Erro ao verificar crédito: TypeError: \"credit\"*");
        // Unlike customers.php, this endpoint shows the server's message for a 404 that has a JSON
        // body.
        QTest::newRow("credit: 404 shows the server's message")
            << credit() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{FakeReply::json(
                   404, "{\"success\":false,\"message\":\"Cliente n\xc3\xa3o existe\"}")}
            << creditQuery << none
            << QString::fromUtf8(
                   "!Exception: Erro ao verificar crédito: Exception: Cliente não existe");
        // A 404 without a JSON body falls back to the connection text with its status.
        QTest::newRow("credit: 404 without JSON")
            << credit() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{FakeReply::raw(404, "Not Found", "text/plain")} << creditQuery
            << none
            << QString::fromUtf8(
                   "!Exception: Erro ao verificar crédito: Exception: Erro de conexão: 404");
        // Pending sales, history and credit checks share one endpoint and are told apart by the
        // action parameter.
        const QByteArray pendingQuery("action=pending_sales&customer_id=5");
        // Sales stay in reply order; id 9 comes before id 3.
        QTest::newRow("pending: in reply order")
            << pending() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"data\":{\"pending_sales\":[{\"id\":9,\"remaining_amount\":"
                   "10.5},{\"id\":3,\"final_amount\":100,\"total_paid\":40}]}}")}
            << pendingQuery << none << "9:10.5,3:60";
        // A data object without the list gives an empty result, which renders as the empty string.
        QTest::newRow("pending: data without the list")
            << pending() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{}}")} << pendingQuery << none << "";
        // Without a data object the call fails even though a pending_sales list sits at the top
        // level.
        QTest::newRow("pending: no data object")
            << pending() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":true,\"pending_sales\":[]}")} << pendingQuery
            << none << "!Exception: Erro ao carregar vendas pendentes: TypeError: \"data\"*";
        // The action comes first in the body and the amount is sent as a real. The result members
        // are echoed exactly as received, e.g. 0 stays 0.
        QTest::newRow("pay: body in order, amount as a real, members as received")
            << pay() << QByteArray("POST") << "customer_credit"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"message\":\"Pago\",\"data\":{\"processed_sales\":"
                   "[{\"sale_id\":3}],\"total_payment\":50.0,\"remaining_payment\":0}}")}
            << QByteArray()
            << QByteArray(
                   "{\"action\":\"pay_multiple_debts\",\"sale_ids\":[3,4],\"payment_amount\":50.0,"
                   "\"payment_method\":\"dinheiro\",\"notes\":\"\"}")
            << "[{\"sale_id\":3}]|50.0|0|\"Pago\"";
        // A body of "*" tells operations() to skip the body comparison for this row.
        QTest::newRow("pay: absent message reads as null")
            << pay() << QByteArray("POST") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{}}")} << QByteArray()
            << QByteArray("*") << "null|null|null|null";
        QTest::newRow("pay: refused")
            << pay() << QByteArray("POST") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":false}")} << QByteArray() << QByteArray("*")
            << "!Exception: Erro ao processar pagamentos: Exception: Erro ao processar pagamentos";
        // The action comes first, then the id, then the limit as a real.
        QTest::newRow("limit: PUT with the action first")
            << limit() << QByteArray("PUT") << "customer_credit"
            << QList<FakeReply>{ok("{\"success\":true}")} << QByteArray()
            << QByteArray(
                   "{\"action\":\"update_credit_limit\",\"customer_id\":5,\"credit_limit\":150.0}")
            << "ok";
        // On this call a 400 reads as a connection failure, not as invalid data.
        QTest::newRow("limit: 400 is a connection failure here")
            << limit() << QByteArray("PUT") << "customer_credit"
            << QList<FakeReply>{FakeReply::json(400, "{\"message\":\"x\"}")} << QByteArray()
            << QByteArray("*")
            << QString::fromUtf8(
                   "!Exception: Erro ao atualizar limite: Exception: Erro de conexão: 400");
        // --- history, first source ---
        QTest::newRow("history: the credit endpoint's list and summary")
            << history() << QByteArray("GET") << "customer_credit"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"data\":{\"sales_history\":[{\"id\":28},{\"id\":27}],"
                   "\"summary\":{\"total_sales\":2,\"total_amount\":10.0}}}")}
            << QByteArray("action=sales_history&customer_id=5") << none
            << "28,27|{\"total_sales\":2,\"total_amount\":10.0}";
    }

    // Every operation: the request as sent (method, path, query, both
    // headers, body bytes) and what became of the reply.
    void operations() {
        // Every row sets up the same way: one route for its method and path, a token of "tok",
        // then a single call.
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QList<FakeReply>, replies);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);

        // The backend and transport are created before the service inside outcome(), so every
        // request made by the call reaches this backend.
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on(method, path, replies);
        // The token is global state shared with the other test slots, so it is set again before
        // each call.
        ApiService::setAuthToken(QStringLiteral("tok"));

        compareResult(outcome(call), result);

        // Exactly one request proves that no operation retries, even on a 500 or a refused reply.
        QCOMPARE(backend.requests().size(), 1);  // one attempt, never repeated
        const RecordedRequest sent = backend.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, QStringLiteral("/backend/api/") + path);
        QCOMPARE(sent.rawQuery, query);
        // "*" is a row's way of saying the body has already been checked elsewhere or does not
        // matter for that case.
        if (body != "*") QCOMPARE(sent.body, body);
        // The JSON content type is expected even on GET and DELETE requests.
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
    }

    // Without a login token nothing leaves, and the failure names the token.
    void noTokenSendsNothing_data() {
        // Every operation, including history and the credit calls, must check for the token before
        // anything is sent.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("wrap");
        QTest::newRow("list") << listPage(1) << "Erro ao carregar clientes";
        QTest::newRow("find") << findOne() << "Erro ao buscar cliente";
        QTest::newRow("create") << create() << "Erro ao criar cliente";
        QTest::newRow("update") << update() << "Erro ao atualizar cliente";
        QTest::newRow("delete") << remove() << "Erro ao excluir cliente";
        QTest::newRow("credit") << credit() << QString::fromUtf8("Erro ao verificar crédito");
        QTest::newRow("pending") << pending() << "Erro ao carregar vendas pendentes";
        QTest::newRow("history") << history()
                                 << QString::fromUtf8("Erro ao carregar histórico de vendas");
        QTest::newRow("pay") << pay() << "Erro ao processar pagamentos";
        QTest::newRow("limit") << limit() << "Erro ao atualizar limite";
    }
    // This slot sets no token itself, so it passes only if none is left over from an earlier test.
    void noTokenSendsNothing() {
        QFETCH(Call, call);
        QFETCH(QString, wrap);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The fallback would answer any request with success, so a call that sent something could
        // succeed; the zero request count is what proves that nothing left.
        backend.setFallback([](const RecordedRequest&) { return ok("{\"success\":true}"); });
        QCOMPARE(outcome(call), QStringLiteral("!Exception: ") + wrap +
                                    QString::fromUtf8(": Exception: Token não encontrado"));
        QCOMPARE(backend.requests().size(), 0);
    }

    // A root that would carry the token in the clear to another machine is
    // never used.
    void plainRootElsewhereSendsNothing() {
        // Changes the global API root. The call must fail with an ApiException inside the
        // operation's wrapper, before any request is recorded.
        FakeBackend backend;
        TransportUnderTest transport(backend);
        AppConfig::setApiRoot(QStringLiteral("http://example.com/backend/api"));
        ApiService::setAuthToken(QStringLiteral("tok"));
        QVERIFY(outcome(listPage(1))
                    .startsWith(
                        QStringLiteral("!Exception: Erro ao carregar clientes: ApiException: ")));
        QCOMPARE(backend.requests().size(), 0);
    }

    // The transport's failure reads in Portuguese wherever it is wrapped, and
    // the form shows it whole: never "SocketConnection refused" nor
    // "Timeoutsem resposta em 60 s".
    void transportFailuresAreWrapped_data() {
        // text is the caught exception's form; shown is what the customer form displays, which is
        // the same text without the "!Exception: " prefix.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("closed")
            << FakeReply::closeConnection()
            << "!Exception: Erro ao criar cliente: a conexão com o servidor foi interrompida"
            << "Erro ao criar cliente: a conexão com o servidor foi interrompida";
        // The seconds in the text follow the service's wait for this reply, shown with three
        // decimals.
        QTest::newRow("no answer")
            << FakeReply::neverAnswer()
            << "!Exception: Erro ao criar cliente: sem resposta do servidor em 0.300 s"
            << "Erro ao criar cliente: sem resposta do servidor em 0.300 s";
    }
    // Builds the service directly instead of going through outcome(), so the caught exception can
    // be kept for its FailureReason as well as its text.
    void transportFailuresAreWrapped() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("POST", QStringLiteral("customers.php"), reply);
        ApiService::setAuthToken(QStringLiteral("tok"));
        // The wait is chosen from the reply, so a reply that never answers fails within the test's
        // time rather than after the one-minute default.
        CustomerService service(waitFor(reply));
        QString actual;
        // Stays default-constructed if no exception is thrown; the comparison with text then fails
        // first.
        FailureReason failure;
        try {
            actual = QString::number(awaitTask(service.createCustomer(customer(0))));
        } catch (const AppException& e) {
            actual = QStringLiteral("!") + e.toString();
            failure = e.describe();
        }
        QCOMPARE(actual, text);
        QCOMPARE(customer_form::messageForFailure(failure).text, shown);
        // A create is sent once, even when the connection was cut or no answer came.
        QCOMPARE(backend.count("POST", QStringLiteral("customers.php")), 1);
    }

    // Nothing listening on the port: the seller reads that the server could
    // not be reached, in those words.
    void refusedConnectionReadsClearly() {
        // Port 1 on the loopback address is expected to refuse the connection, so the failure is a
        // Transport kind whose form text differs from the one for a dropped connection.
        FakeBackend backend;
        TransportUnderTest transport(backend);
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:1/backend/api"));
        ApiService::setAuthToken(QStringLiteral("tok"));
        CustomerService service(kHangWait);
        FailureReason failure;
        try {
            awaitTask(service.createCustomer(customer(0)));
        } catch (const AppException& e) {
            failure = e.describe();
        }
        QCOMPARE(failure.kind, FailureKind::Transport);
        QCOMPARE(customer_form::messageForFailure(failure).text,
                 QStringLiteral("Erro ao criar cliente: não foi possível conectar ao servidor"));
    }

    // A failed create tells its kind, the status and the backend's words
    // beside its wrapped text form.
    void failureTellsWhatHappened_data() {
        // One row per way a create can fail: the kind, the HTTP status (0 when none applies), the
        // backend's own words, and whether the create may have happened anyway.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unknown");
        // The server's message is kept verbatim, even when it already begins with "Exception: ".
        QTest::newRow("400 with words")
            << FakeReply::json(400, "{\"success\":false,\"message\":\"Exception: duplicado\"}")
            << FailureKind::Refused << 400 << "Exception: duplicado" << false;
        QTest::newRow("400 without words")
            << FakeReply::raw(400, "<html></html>", "text/html") << FailureKind::Refused << 400
            << QString::fromUtf8("Dados inválidos") << false;
        // A refusal that arrives with status 200 reports status 0, not 200.
        QTest::newRow("not a success") << ok("{\"success\":false,\"message\":\"Limite alto\"}")
                                       << FailureKind::Refused << 0 << "Limite alto" << false;
        QTest::newRow("not a success, without words")
            << ok("{\"success\":false}") << FailureKind::Refused << 0 << "Erro ao criar cliente"
            << false;
        // A 404 gives an HttpStatus kind whose outcome is known, while a 500 in the next row is
        // marked unknown.
        QTest::newRow("refused status") << FakeReply::json(404, "{\"message\":\"x\"}")
                                        << FailureKind::HttpStatus << 404 << "" << false;
        QTest::newRow("server error") << FakeReply::json(500, "{\"success\":false}")
                                      << FailureKind::HttpStatus << 500 << "" << true;
        // A lost connection, no answer in time, a reply that is not JSON and an id of the wrong
        // kind are all marked unknown, because the create may already have been stored.
        QTest::newRow("connection lost")
            << FakeReply::closeConnection() << FailureKind::Transport << 0 << "" << true;
        QTest::newRow("no answer in time")
            << FakeReply::neverAnswer() << FailureKind::TimedOut << 0 << "" << true;
        QTest::newRow("not JSON") << FakeReply::raw(200, "<html>oops</html>", "text/html")
                                  << FailureKind::Format << 0 << "" << true;
        QTest::newRow("id of the wrong kind") << ok("{\"success\":true,\"customer_id\":true}")
                                              << FailureKind::Other << 0 << "" << true;
    }
    // attempt() turns a thrown failure into an Outcome, so the FailureReason is read without a try
    // block.
    void failureTellsWhatHappened() {
        QFETCH(FakeReply, reply);
        QFETCH(FailureKind, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, unknown);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("POST", QStringLiteral("customers.php"), reply);
        ApiService::setAuthToken(QStringLiteral("tok"));
        CustomerService service(waitFor(reply));
        const Outcome<qint64> created = awaitTask(attempt(service.createCustomer(customer(0))));
        QVERIFY(!created.ok());
        // The error text keeps the same wrapper as a thrown failure.
        QVERIFY2(created.error().startsWith(QStringLiteral("Exception: Erro ao criar cliente: ")),
                 qPrintable(created.error()));
        QCOMPARE(created.reason().kind, kind);
        QCOMPARE(created.reason().status, status);
        QCOMPARE(created.reason().message, message);
        QCOMPARE(created.reason().outcomeUnknown, unknown);
    }

    // The token is cleared explicitly here, so this check does not depend on the state left by
    // other tests.
    void withoutTokenNobodyIsSignedIn() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::clearAuthToken();
        // The default-constructed service is used because the call must fail before any wait can
        // matter.
        CustomerService service;
        const Outcome<qint64> created = awaitTask(attempt(service.createCustomer(customer(0))));
        QCOMPARE(created.reason().kind, FailureKind::NotSignedIn);
        QCOMPARE(backend.requests().size(), 0);
    }

    // Tests wait far less; a shop's backend gets a minute per reply.
    void waitsAMinuteForAReply() {
        // The default wait, as opposed to the shorter waits the other tests pass in.
        QCOMPARE(CustomerService().timeout(), std::chrono::milliseconds(60'000));
    }

    // A change the backend may have made without saying so is marked, so
    // that it is read back and not sent again; one it refused, or one that
    // never left, is a plain failure. A read is never marked.
    void unknownOutcomesAreMarked_data() {
        // Writes (pay, limit) are marked unknown when the reply leaves open whether the change
        // happened. Refusals are not marked, and neither is any read.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("pay: 500") << pay() << QByteArray("POST") << FakeReply::json(500, "{}")
                                  << true;
        QTest::newRow("pay: 503 without JSON")
            << pay() << QByteArray("POST") << FakeReply::raw(503, "<html>", "text/html") << true;
        QTest::newRow("pay: connection lost")
            << pay() << QByteArray("POST") << FakeReply::closeConnection() << true;
        QTest::newRow("pay: no answer in time")
            << pay() << QByteArray("POST") << FakeReply::neverAnswer() << true;
        // A reply body cut short leaves the payment's fate open even though its status was 200.
        QTest::newRow("pay: reply cut")
            << pay() << QByteArray("POST")
            << FakeReply::cutBody(200, "{\"success\":true,\"data\":{}}") << true;
        // A success without the data object cannot confirm what was paid, so it counts as unknown.
        QTest::newRow("pay: success without data")
            << pay() << QByteArray("POST") << ok("{\"success\":true}") << true;
        QTest::newRow("pay: 201") << pay() << QByteArray("POST") << FakeReply::json(201, "{}")
                                  << true;
        // An explicit refusal or a 404 (next row) means nothing was changed, so it is a plain
        // failure.
        QTest::newRow("pay: refused")
            << pay() << QByteArray("POST")
            << ok("{\"success\":false,\"message\":\"Venda #3 n\xc3\xa3o est\xc3\xa1 em aberto\"}")
            << false;
        QTest::newRow("pay: 404") << pay() << QByteArray("POST") << FakeReply::json(404, "{}")
                                  << false;
        QTest::newRow("limit: 500")
            << limit() << QByteArray("PUT") << FakeReply::json(500, "{}") << true;
        // The same 500 and lost connection that mark a pay leave a pending-sales read unmarked.
        QTest::newRow("pending: 500")
            << pending() << QByteArray("GET") << FakeReply::json(500, "{}") << false;
        QTest::newRow("pending: connection lost")
            << pending() << QByteArray("GET") << FakeReply::closeConnection() << false;
    }
    // Every row routes only customer_credit, since pay, limit and pending all use that endpoint.
    void unknownOutcomesAreMarked() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(FakeReply, reply);
        QFETCH(bool, unknown);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on(method, QStringLiteral("customer_credit"), reply);
        ApiService::setAuthToken(QStringLiteral("tok"));
        CustomerService service(waitFor(reply));
        bool failed = false;
        bool marked = false;
        try {
            awaitTask(call(service));
        } catch (const OutcomeUnknownException& e) {
            failed = marked = true;
            // The same text form as any other failure of the service.
            QVERIFY2(e.toString().startsWith(QStringLiteral("Exception: Erro ao ")),
                     qPrintable(e.toString()));
        } catch (const AppException&) {
            failed = true;
        }
        // Each row must fail in some way; the only question is whether the failure carries the
        // mark.
        QVERIFY(failed);
        QCOMPARE(marked, unknown);
    }

    // The credit endpoint first; the general history when it fails; a
    // failure of both is reported, never made up.
    void historyFallsBackOnce_data() {
        // credit scripts the customer_credit reply and general the sales_history reply. The
        // history is expected to try the first and then, only on failure, the second.
        QTest::addColumn<FakeReply>("credit");
        QTest::addColumn<FakeReply>("general");
        QTest::addColumn<QString>("result");
        // A null summary in the fallback's reply reads as {} in the result.
        const FakeReply good =
            ok("{\"success\":true,\"data\":{\"sales_history\":[{\"id\":24}],\"summary\":null}}");
        QTest::newRow("first 500, second answers") << FakeReply::json(500, "{}") << good << "24|{}";
        QTest::newRow("first refused, second answers")
            << ok("{\"success\":false}") << good << "24|{}";
        // A success without data, or a list whose items are not objects (next row), also counts as
        // a failure of the first source.
        QTest::newRow("first without data") << ok("{\"success\":true}") << good << "24|{}";
        QTest::newRow("first maps badly")
            << ok("{\"success\":true,\"data\":{\"sales_history\":[1]}}") << good << "24|{}";
        // When both fail, the error reported is the second one's, here the 503.
        QTest::newRow("both fail") << FakeReply::json(500, "{}") << FakeReply::json(503, "{}")
                                   << QString::fromUtf8(
                                          "!Exception: Erro ao carregar histórico de vendas: "
                                          "Exception: Erro de conexão: 503");
        // A dropped connection on the second source keeps its transport text instead of a status
        // text.
        QTest::newRow("second unreachable")
            << FakeReply::json(404, "{}") << FakeReply::closeConnection()
            << QString::fromUtf8(
                   "!Exception: Erro ao carregar histórico de vendas: a conexão com o servidor foi "
                   "interrompida");
    }
    // Two routes are set, so both sources answer from this one backend.
    void historyFallsBackOnce() {
        QFETCH(FakeReply, credit);
        QFETCH(FakeReply, general);
        QFETCH(QString, result);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("customer_credit"), credit);
        backend.on("GET", QStringLiteral("sales_history"), general);
        ApiService::setAuthToken(QStringLiteral("tok"));

        compareResult(outcome(history()), result);

        // One request each (the network layer itself may resend a GET whose
        // connection dropped before any answer).
        QCOMPARE(backend.count("GET", QStringLiteral("customer_credit")), 1);
        // At least one, because the network layer may resend a GET whose connection dropped before
        // any answer came.
        QVERIFY(backend.count("GET", QStringLiteral("sales_history")) >= 1);
        // The first recorded request is the credit endpoint and the second is the general history.
        // This slot's rows always reach the second.
        const RecordedRequest first = backend.requests().at(0);
        const RecordedRequest second = backend.requests().at(1);
        QCOMPARE(first.rawQuery, QByteArray("action=sales_history&customer_id=5"));
        QCOMPARE(second.path, QStringLiteral("/backend/api/sales_history"));
        // The general history takes only customer_id, without an action.
        QCOMPARE(second.rawQuery, QByteArray("customer_id=5"));
        // The fallback request must carry the same token and content type as the first.
        for (const RecordedRequest& r : backend.requests()) {
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
            QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        }
    }
};

// Runs the suite without a GUI application. The .moc include that follows is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCustomerService)
#include "tst_customer_service.moc"
