/*
 * Checks Customer's lenient reading, its three write bodies and its display texts, plus
 * CustomerCredit and PendingSale. init pins clock_source's now before every test and cleanup
 * clears it, so fields that fall back to the current time, such as missing timestamps and a
 * missing sale date, give fixed text. Write bodies are compared as exact serialised text, leniency
 * rows through COMPARE_SUBSET, and formatting rows through QTEST against a named column. Customer
 * identity rests on id and company, which the set test checks together with qHash.
 */
#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include "model_json.h"
#include "models/customer.h"
#include "models/customer_credit.h"
#include "models/pending_sale.h"
#include "utils/ordered_json.h"

namespace {

// A full reply mixing numbers sent as text ('12', '500', '2', '1') with real numbers, used both
// for the write bodies and for the display texts.
const char* kFullCustomer =
    "{'id': '12', 'company_id': 2, 'name': 'Maria Souza', 'email': 'maria@x.com',"
    " 'phone': '11987654321', 'document': '12345678901', 'document_type': 'cpf',"
    " 'address': 'Rua A, 1', 'city': 'São Paulo', 'state': 'SP', 'zip_code': '01001000',"
    " 'birth_date': '1990-05-20', 'credit_limit': '500', 'pending_debt': 120.5,"
    " 'pending_sales_count': '2', 'is_active': '1', 'created_at': '2025-01-10 08:00:00',"
    " 'updated_at': '2025-03-01T12:00:00Z'}";

// The editable keys in the order the bodies write them, without braces, so the full, create and
// update expectations can wrap it with their own leading and trailing keys.
const char* kEditable =
    "'name':'Maria Souza','email':'maria@x.com','phone':'11987654321','document':'12345678901',"
    "'document_type':'cpf','address':'Rua A, 1','city':'São Paulo','state':'SP',"
    "'zip_code':'01001000','birth_date':'1990-05-20'";

}  // namespace

class TestCustomerModels : public QObject {
    Q_OBJECT
private slots:
    // Pinning the clock makes defaulted timestamps and formattedDate's fallback predictable;
    // cleanup resets it so the fixed time does not leak into later tests.
    void init() { clock_source::setNowForTesting(DateTime::local(2025, 3, 5, 9, 5)); }
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }

    // full is toJson, create is toCreateJson and update is toUpdateJson, each compared byte for
    // byte: create holds only the editable keys and credit_limit, update puts id before them, and
    // full adds company_id, debt, count, is_active and timestamps.
    void writesCustomerBodiesExactly_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("full");
        QTest::addColumn<QByteArray>("create");
        QTest::addColumn<QByteArray>("update");
        // With no keys, document_type defaults to 'cpf', money is written as 0.0, is_active as the
        // integer 0 and both timestamps as the pinned now.
        QTest::newRow("empty object: defaults, no birth date, times now")
            << jsonText("{}")
            << jsonText(
                   "{'id':0,'company_id':0,'name':'','email':null,'phone':null,'document':null,"
                   "'document_type':'cpf','address':null,'city':null,'state':null,"
                   "'zip_code':null,'birth_date':null,'credit_limit':0.0,'pending_debt':0.0,"
                   "'pending_sales_count':0,'is_active':0,"
                   "'created_at':'2025-03-05T09:05:00.000',"
                   "'updated_at':'2025-03-05T09:05:00.000'}")
            << jsonText(
                   "{'name':'','email':null,'phone':null,'document':null,'document_type':'cpf',"
                   "'address':null,'city':null,'state':null,'zip_code':null,'birth_date':null,"
                   "'credit_limit':0.0}")
            << jsonText(
                   "{'id':0,'name':'','email':null,'phone':null,'document':null,"
                   "'document_type':'cpf','address':null,'city':null,'state':null,"
                   "'zip_code':null,'birth_date':null,'credit_limit':0.0}");
        // Text numbers come out in the field's kind: '12' gives id 12, '500' gives credit_limit
        // 500.0 and '1' gives is_active 1; the UTC updated_at keeps its Z.
        QTest::newRow("full customer")
            << jsonText(kFullCustomer)
            << "{" + jsonText("'id':12,'company_id':2,") + jsonText(kEditable) +
                   jsonText(
                       ",'credit_limit':500.0,'pending_debt':120.5,'pending_sales_count':2,"
                       "'is_active':1,'created_at':'2025-01-10T08:00:00.000',"
                       "'updated_at':'2025-03-01T12:00:00.000Z'}")
            << "{" + jsonText(kEditable) + jsonText(",'credit_limit':500.0}")
            << "{" + jsonText("'id':12,") + jsonText(kEditable) +
                   jsonText(",'credit_limit':500.0}");
    }
    void writesCustomerBodiesExactly() {
        QFETCH(QByteArray, input);
        const Customer customer = Customer::fromJson(json(input));
        QTEST(customer.toJson().toJson(), "full");
        QTEST(customer.toCreateJson().toJson(), "create");
        QTEST(customer.toUpdateJson().toJson(), "update");
    }

    // None of these rows throws: a value of the wrong kind or form falls back to a default
    // instead.
    void readsCustomersLeniently_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // is_active is written as 1 only for integer 1 or JSON true; text 'true' and the real 1.0
        // give 0.
        QTest::newRow("text true is inactive")
            << jsonText("{'is_active': 'true'}") << jsonText("{'is_active': 0}");
        QTest::newRow("integer 1 is active")
            << jsonText("{'is_active': 1}") << jsonText("{'is_active': 1}");
        QTest::newRow("JSON true is active")
            << jsonText("{'is_active': true}") << jsonText("{'is_active': 1}");
        QTest::newRow("real 1.0 is inactive")
            << jsonText("{'is_active': 1.0}") << jsonText("{'is_active': 0}");
        // A birth date not in year-month-day form is dropped rather than failing the record, and a
        // time after the date is cut off.
        QTest::newRow("unreadable birth date is absent")
            << jsonText("{'birth_date': '20/05/1990'}") << jsonText("{'birth_date': null}");
        QTest::newRow("birth date with a time writes its date part")
            << jsonText("{'birth_date': '1990-05-20 00:00:00'}")
            << jsonText("{'birth_date': '1990-05-20'}");
        // An empty document_type is kept, not replaced by the 'cpf' default.
        QTest::newRow("empty document type is kept")
            << jsonText("{'document_type': ''}") << jsonText("{'document_type': ''}");
        // A real count and a decimal comma both read as 0, while an id text padded with blanks
        // still reads 7, unlike Category's.
        QTest::newRow("count as a real reads 0; limit with a comma reads 0")
            << jsonText("{'pending_sales_count': 2.0, 'credit_limit': '1.500,00', 'id': '  7'}")
            << jsonText("{'pending_sales_count': 0, 'credit_limit': 0.0, 'id': 7}");
    }
    void readsCustomersLeniently() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        COMPARE_SUBSET(Customer::fromJson(json(input)).toJson(), json(expected));
    }

    // Status turns on debt against limit: above the limit gives the over-limit label, debt up to
    // and including the limit the in-debt label, and no debt the up-to-date label; a limit of 0
    // makes any debt exceed it.
    void creditStatus_data() {
        QTest::addColumn<double>("debt");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("status");
        QTest::newRow("debt above the limit") << 150.0 << 100.0 << "LIMITE EXCEDIDO";
        QTest::newRow("debt within the limit") << 50.0 << 100.0 << "COM DÉBITO";
        QTest::newRow("debt equal to the limit") << 100.0 << 100.0 << "COM DÉBITO";
        QTest::newRow("no debt") << 0.0 << 100.0 << "EM DIA";
        QTest::newRow("any debt without a limit") << 10.0 << 0.0 << "LIMITE EXCEDIDO";
    }
    void creditStatus() {
        QFETCH(double, debt);
        QFETCH(double, limit);
        // Only the two amounts are set, built from doubles through Money::fromDouble.
        QTEST((Customer{.creditLimit = Money::fromDouble(limit),
                        .pendingDebt = Money::fromDouble(debt)}
                   .creditStatus()),
              "status");
    }

    // A mask is applied only when the digit count fits the lowercase type: 11 digits with 'cpf',
    // 14 with 'cnpj'. A mismatched count, a type in capitals or an already masked value comes back
    // as stored.
    void formattedDocument_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CPF digits") << "12345678901"
                                    << "cpf"
                                    << "123.456.789-01";
        QTest::newRow("11 digits typed as CNPJ") << "12345678901"
                                                 << "cnpj"
                                                 << "12345678901";
        QTest::newRow("CNPJ digits") << "12345678000199"
                                     << "cnpj"
                                     << "12.345.678/0001-99";
        QTest::newRow("CPF stored with its mask") << "123.456.789-01"
                                                  << "cpf"
                                                  << "123.456.789-01";
        QTest::newRow("type in capitals") << "12345678901"
                                          << "CPF"
                                          << "12345678901";
        QTest::newRow("empty") << ""
                               << "cpf"
                               << "";
    }
    void formattedDocument() {
        QFETCH(QString, document);
        QFETCH(QString, type);
        QTEST((Customer{.document = document, .documentType = type}.formattedDocument()), "shown");
        // Without a document the text is empty whatever the type.
        QCOMPARE(Customer{.documentType = type}.formattedDocument(), QString());
    }

    // Separators are stripped first: 11 digits take the mobile mask and 10 the landline mask, so
    // '11 3456.7890' becomes the digits 1134567890 and then (11) 3456-7890. Other counts, 9 or 12
    // here, are shown exactly as stored.
    void formattedPhone_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("mobile, 11 digits") << "11987654321"
                                           << "(11) 98765-4321";
        QTest::newRow("landline with mask characters") << "(11) 3456-7890"
                                                       << "(11) 3456-7890";
        QTest::newRow("landline with odd separators") << "11 3456.7890"
                                                      << "(11) 3456-7890";
        QTest::newRow("9 digits as stored") << "98765-4321"
                                            << "98765-4321";
        QTest::newRow("12 digits as stored") << "+55 11 3456 7890"
                                             << "+55 11 3456 7890";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formattedPhone() {
        QFETCH(QString, phone);
        QTEST(Customer{.phone = phone}.formattedPhone(), "shown");
    }

    // Money shows as 'R$ ' with a decimal comma and two places, and toString uses the masked
    // document and these money texts.
    void customerTexts() {
        const Customer customer = Customer::fromJson(json(kFullCustomer));
        QCOMPARE(customer.formattedCreditLimit(), QStringLiteral("R$ 500,00"));
        QCOMPARE(customer.formattedPendingDebt(), QStringLiteral("R$ 120,50"));
        QCOMPARE(customer.toString(),
                 QStringLiteral("Customer(id: 12, name: Maria Souza, document: 123.456.789-01, "
                                "creditLimit: R$ 500,00, pendingDebt: R$ 120,50)"));
    }

    // Equality and qHash look only at id and companyId, so a renamed copy is the same customer and
    // the set built from three holds two.
    void customersAreIdentifiedByIdAndCompany() {
        const Customer a{.id = 1, .companyId = 2, .name = QStringLiteral("A")};
        const Customer renamed{.id = 1, .companyId = 2, .name = QStringLiteral("B")};
        const Customer otherCompany{.id = 1, .companyId = 3};
        QVERIFY(a == renamed);
        QCOMPARE(qHash(a), qHash(renamed));
        QVERIFY(!(a == otherCompany));
        QCOMPARE(QSet<Customer>({a, renamed, otherCompany}).size(), 2);
    }

    // A numeric available_credit wins even when it disagrees with limit and used; given but
    // unreadable it is 0 rather than derived; null or absent it is limit minus used, floored at 0,
    // so 500 - 120.5 gives 379.5 and 500 - 650 gives 0.
    void readsCredit_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<double>("available");
        QTest::addColumn<QString>("availableText");
        QTest::newRow("derived: limit less used")
            << jsonText("{'credit_limit': 500, 'used_credit': '120.5'}") << 379.5 << "R$ 379,50";
        QTest::newRow("derived never below 0")
            << jsonText("{'credit_limit': 500, 'used_credit': 650}") << 0.0 << "R$ 0,00";
        QTest::newRow("given wins whatever the others say")
            << jsonText("{'credit_limit': 500, 'used_credit': 650, 'available_credit': 20}") << 20.0
            << "R$ 20,00";
        QTest::newRow("given but unreadable is 0")
            << jsonText("{'credit_limit': 500, 'available_credit': 'x'}") << 0.0 << "R$ 0,00";
        QTest::newRow("null is derived")
            << jsonText("{'credit_limit': '300', 'available_credit': null}") << 300.0
            << "R$ 300,00";
    }
    void readsCredit() {
        QFETCH(QByteArray, input);
        QFETCH(double, available);
        QFETCH(QString, availableText);
        const CustomerCredit credit = CustomerCredit::fromJson(json(input));
        QCOMPARE(credit.availableCredit.toDouble(), available);
        QCOMPARE(credit.formattedAvailableCredit(), availableText);
    }

    // No thousands separator is written (1000 shows as 1000,00), and 0.125 shows as 0,13, so the
    // half cent rounds up.
    void creditTexts() {
        const CustomerCredit credit =
            CustomerCredit::fromJson(json("{'credit_limit': '1000', 'used_credit': 0.125}"));
        QCOMPARE(credit.formattedCreditLimit(), QStringLiteral("R$ 1000,00"));
        QCOMPARE(credit.formattedUsedCredit(), QStringLiteral("R$ 0,13"));
    }

    // Remaining is final_amount minus total_paid, floored at 0 (80 - 30 = 50, 80 - 90 gives 0),
    // unless remaining_amount is given. Only 'fiado' gets a label; other methods show as stored
    // and a missing one as N/A. A missing or unreadable sale_date falls back to the pinned clock's
    // date, shown as day/month/year.
    void readsPendingSales_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("date");
        QTest::newRow("remaining derived, no method, no date")
            << jsonText("{'id': 4, 'final_amount': 80, 'total_paid': '30'}") << 50.0 << "N/A"
            << "05/03/2025";
        QTest::newRow("overpaid owes nothing")
            << jsonText("{'final_amount': 80, 'total_paid': 90}") << 0.0 << "N/A"
            << "05/03/2025";
        QTest::newRow("remaining given; transfer shown as stored")
            << jsonText(
                   "{'remaining_amount': '12.5', 'final_amount': 80,"
                   " 'payment_method': 'transferencia', 'sale_date': '2025-02-01 10:00:00'}")
            << 12.5 << "transferencia"
            << "01/02/2025";
        QTest::newRow("PIX in capitals")
            << jsonText("{'payment_method': 'PIX', 'sale_date': 'ontem'}") << 0.0 << "PIX"
            << "05/03/2025";
        QTest::newRow("credit sale label")
            << jsonText("{'payment_method': 'fiado'}") << 0.0 << "Fiado"
            << "05/03/2025";
    }
    void readsPendingSales() {
        QFETCH(QByteArray, input);
        QFETCH(double, remaining);
        const PendingSale sale = PendingSale::fromJson(json(input));
        QCOMPARE(sale.remainingAmount.toDouble(), remaining);
        QTEST(sale.formattedPaymentMethod(), "method");
        QTEST(sale.formattedDate(), "date");
    }

    // id and days_overdue accept integer text, and notes is kept as given.
    void pendingSaleFields() {
        const PendingSale sale = PendingSale::fromJson(
            json("{'id': '4', 'remaining_amount': 7.5, 'days_overdue': '3', 'notes': 'Mesa 2'}"));
        QCOMPARE(sale.id, 4);
        QCOMPARE(sale.daysOverdue, 3);
        QCOMPARE(sale.notes, std::optional<QString>(QStringLiteral("Mesa 2")));
        QCOMPARE(sale.formattedRemainingAmount(), QStringLiteral("R$ 7,50"));
    }
};

// The time zone is fixed before the tests, so the pinned local now and the expected local
// timestamps agree.
int main(int argc, char** argv) {
    useSaoPauloTime();
    QCoreApplication app(argc, argv);
    TestCustomerModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_customer_models.moc"
