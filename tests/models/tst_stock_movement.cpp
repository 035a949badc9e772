/*
 * Checks how a stock movement is read from JSON and written back, and which movements count as a
 * stock increase. Unlike the lenient sale models, required numbers and the creation date must be
 * valid or fromJson throws FormatException, while the optional texts accept any value. Every row
 * starts from one set of required keys and adds or replaces keys through movement(). The read rows
 * compare toJson's exact bytes, so key order and the writing of nulls are checked as well.
 */
#include <QCoreApplication>
#include <QTest>

#include "model_json.h"
#include "models/stock_movement.h"
#include "utils/format_exception.h"
#include "utils/ordered_json.h"

namespace {

// The required keys; rows add to or override them.
const char* kRequired =
    "'id': 1, 'company_id': 2, 'product_id': 3, 'movement_type': 'in', 'quantity': 5,"
    " 'previous_quantity': 10, 'new_quantity': 15, 'user_id': 4,"
    " 'created_at': '2025-03-05 10:20:30'";

// extra is appended only when it isn't empty, so the object never gets a stray comma; a key
// repeated in extra comes after the required one, and the rows expect the later value to be the
// one read.
QByteArray movement(const char* extra = "") {
    QByteArray text = "{" + jsonText(kRequired);
    if (*extra) text += ", " + jsonText(extra);
    return text + "}";
}

}  // namespace

class TestStockMovement : public QObject {
    Q_OBJECT
private slots:
    void readsMovements_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Every optional key is written even when absent, as null, and a space-separated
        // created_at is written in T form with milliseconds.
        QTest::newRow("required keys only: optional ones written as null")
            << movement()
            << jsonText(
                   "{'id':1,'company_id':2,'product_id':3,'variation_id':null,"
                   "'movement_type':'in','quantity':5,'previous_quantity':10,"
                   "'new_quantity':15,'reason':null,'reference_id':null,'reference_type':null,"
                   "'user_id':4,'created_at':'2025-03-05T10:20:30.000','product_name':null,"
                   "'product_sku':null,'variation_name':null,'user_name':null}");
        // Whole-number text, trimmed, reads for required and optional integers alike.
        QTest::newRow("whole numbers as text read like numbers")
            << movement(
                   "'quantity': '5', 'previous_quantity': 10, 'variation_id': '8',"
                   " 'reference_id': ' 9 '")
            << jsonText(
                   "{'id':1,'company_id':2,'product_id':3,'variation_id':8,"
                   "'movement_type':'in','quantity':5,'previous_quantity':10,"
                   "'new_quantity':15,'reason':null,'reference_id':9,'reference_type':null,"
                   "'user_id':4,'created_at':'2025-03-05T10:20:30.000','product_name':null,"
                   "'product_sku':null,'variation_name':null,'user_name':null}");
        // A Z time keeps its Z and its half second on write; product_sku 123 becomes '123', and an
        // explicit null stays null.
        QTest::newRow("optional texts: any value as its text, null as none")
            << movement(
                   "'reason': 'Venda', 'reference_type': 'sale', 'product_name': 'Caneta',"
                   " 'product_sku': 123, 'variation_name': null, 'user_name': 'Ana',"
                   " 'created_at': '2025-03-05T13:20:30.5Z'")
            << jsonText(
                   "{'id':1,'company_id':2,'product_id':3,'variation_id':null,"
                   "'movement_type':'in','quantity':5,'previous_quantity':10,"
                   "'new_quantity':15,'reason':'Venda','reference_id':null,"
                   "'reference_type':'sale','user_id':4,'created_at':'2025-03-05T13:20:30.500Z',"
                   "'product_name':'Caneta','product_sku':'123','variation_name':null,"
                   "'user_name':'Ana'}");
        // The history drops a movement without a type, so null must not read as "null".
        QTest::newRow("null type is empty and no failure; other kinds as text")
            << movement("'movement_type': null, 'reason': 42")
            << jsonText(
                   "{'id':1,'company_id':2,'product_id':3,'variation_id':null,"
                   "'movement_type':'','quantity':5,'previous_quantity':10,"
                   "'new_quantity':15,'reason':'42','reference_id':null,'reference_type':null,"
                   "'user_id':4,'created_at':'2025-03-05T10:20:30.000','product_name':null,"
                   "'product_sku':null,'variation_name':null,'user_name':null}");
        // A number given as the type is written as its text.
        QTest::newRow("numeric type")
            << movement("'movement_type': 3")
            << jsonText(
                   "{'id':1,'company_id':2,'product_id':3,'variation_id':null,"
                   "'movement_type':'3','quantity':5,'previous_quantity':10,"
                   "'new_quantity':15,'reason':null,'reference_id':null,'reference_type':null,"
                   "'user_id':4,'created_at':'2025-03-05T10:20:30.000','product_name':null,"
                   "'product_sku':null,'variation_name':null,'user_name':null}");
    }
    void readsMovements() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // Exact byte comparison, so any change in key order or number form fails these rows.
        QCOMPARE(StockMovement::fromJson(json(input)).toJson().toJson(), expected);
    }

    void failsOnBadNumbersAndDates_data() {
        QTest::addColumn<QByteArray>("input");
        // Required integers take only whole numbers or whole-number text, so 2.0 and '2.0' both
        // throw.
        QTest::newRow("quantity a real") << movement("'quantity': 2.0");
        QTest::newRow("quantity a decimal text") << movement("'quantity': '2.0'");
        QTest::newRow("id null") << movement("'id': null");
        QTest::newRow("user_id a word") << movement("'user_id': 'ana'");
        // Optional ids are strict as well: present but not whole throws instead of reading as
        // null.
        QTest::newRow("optional variation_id not whole") << movement("'variation_id': 'x'");
        QTest::newRow("optional reference_id a real") << movement("'reference_id': 1.5");
        // created_at is required, so a word or a null throws rather than falling back to now as
        // sale dates do.
        QTest::newRow("created_at a word") << movement("'created_at': 'ontem'");
        QTest::newRow("created_at null") << movement("'created_at': null");
        // Written out in full because movement() can only add or replace keys, never remove one.
        QTest::newRow("new_quantity missing") << jsonText(
            "{'id': 1, 'company_id': 2, 'product_id': 3, 'movement_type': 'in',"
            " 'quantity': 5, 'previous_quantity': 10, 'user_id': 4,"
            " 'created_at': '2025-03-05 10:20:30'}");
    }
    void failsOnBadNumbersAndDates() {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(FormatException, StockMovement::fromJson(json(input)));
    }

    void isIncrease_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("increase");
        // in is an increase whatever the quantities, even from 10 down to 5, and out never is.
        QTest::newRow("entry") << "in" << 10 << 5 << true;
        QTest::newRow("exit") << "out" << 10 << 15 << false;
        // Only adjustment compares the quantities: 10 to 12 is up, while 12 to 10 and 10 to 10 are
        // not.
        QTest::newRow("adjustment up") << "adjustment" << 10 << 12 << true;
        QTest::newRow("adjustment down") << "adjustment" << 12 << 10 << false;
        QTest::newRow("adjustment unchanged") << "adjustment" << 10 << 10 << false;
        QTest::newRow("transfer") << "transfer" << 10 << 12 << false;
        // Types are matched case-sensitively, so IN is not an increase, and neither is transfer.
        QTest::newRow("unknown type") << "IN" << 10 << 12 << false;
    }
    void isIncrease() {
        QFETCH(QString, type);
        QFETCH(int, previous);
        QFETCH(int, next);
        QFETCH(bool, increase);
        // Only the fields isIncrease reads are set.
        const StockMovement m{
            .movementType = type, .previousQuantity = previous, .newQuantity = next};
        QCOMPARE(m.isIncrease(), increase);
    }
};

int main(int argc, char** argv) {
    useSaoPauloTime();
    QCoreApplication app(argc, argv);
    TestStockMovement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stock_movement.moc"
