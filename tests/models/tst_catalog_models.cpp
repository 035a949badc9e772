/*
 * Checks that Category and ProductGrid read an API map the same way and write it back through
 * toApiMap, plus ProductGrid::copyWith and the stricter GridValue::fromMap. Category and grid rows
 * compare the whole serialised text, so key order, number kinds and nulls must all match, while
 * GridValue rows compare fields one by one. Bad timestamps must throw FormatException from both
 * types, whereas GridValue's wrongly kinded keys throw JsonTypeError.
 */
#include <QCoreApplication>
#include <QTest>

#include "model_json.h"
#include "models/category.h"
#include "models/grid_value.h"
#include "models/product_grid.h"
#include "utils/format_exception.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

// Categories and grids share their keys and rules; every row runs through both.
class TestCatalogModels : public QObject {
    Q_OBJECT
private slots:
    // expected is the exact toApiMap text, so the key order id, name, description, is_active,
    // created_at, updated_at is part of what is checked.
    void readsCategoriesAndGrids_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty object")
            << jsonText("{}")
            << jsonText(
                   "{'id':0,'name':'','description':null,'is_active':false,'created_at':null,"
                   "'updated_at':null}");
        // Text '7' gives id 7 and integer 1 counts as active; the local created_at is written
        // without a zone and the UTC updated_at keeps its Z.
        QTest::newRow("full reply, local and UTC times")
            << jsonText(
                   "{'id': '7', 'name': 'Bebidas', 'description': 'Frias', 'is_active': 1,"
                   " 'created_at': '2025-03-05 10:20:30', 'updated_at': '2025-03-05T10:20:30Z'}")
            << jsonText(
                   "{'id':7,'name':'Bebidas','description':'Frias','is_active':true,"
                   "'created_at':'2025-03-05T10:20:30.000',"
                   "'updated_at':'2025-03-05T10:20:30.000Z'}");
        // Unlike Customer, an id text with a leading blank reads 0 rather than 7; a numeric name
        // is written as its text.
        QTest::newRow("padded id text reads 0; text true is inactive; number names as text")
            << jsonText("{'id': ' 7', 'name': 12, 'description': null, 'is_active': 'true'}")
            << jsonText(
                   "{'id':0,'name':'12','description':null,'is_active':false,'created_at':null,"
                   "'updated_at':null}");
        // A real id is cut to its integer part, 7.9 giving 7, and text '1' counts as active here,
        // unlike Company.
        QTest::newRow("real id truncates; text 1 is active")
            << jsonText("{'id': 7.9, 'is_active': '1', 'created_at': null}")
            << jsonText(
                   "{'id':7,'name':'','description':null,'is_active':true,'created_at':null,"
                   "'updated_at':null}");
        // A JSON true id reads 0 instead of 1, and a numeric description comes out as text.
        QTest::newRow("id true reads 0; JSON true is active; number description as text")
            << jsonText("{'id': true, 'is_active': true, 'description': 5}")
            << jsonText(
                   "{'id':0,'name':'','description':'5','is_active':true,'created_at':null,"
                   "'updated_at':null}");
    }
    void readsCategoriesAndGrids() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // Both types must give identical output for the same input.
        QCOMPARE(Category::fromApiMap(json(input)).toApiMap().toJson(), expected);
        QCOMPARE(ProductGrid::fromApiMap(json(input)).toApiMap().toJson(), expected);
    }

    // One malformed timestamp fails the record, and with it the list.
    void failsOnBadTimestamps_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("created_at is a word") << jsonText("{'name': 'a', 'created_at': 'ontem'}");
        // A non-string timestamp throws FormatException here too, not JsonTypeError as it does for
        // User.
        QTest::newRow("updated_at is true") << jsonText("{'updated_at': true}");
        QTest::newRow("date and time twice")
            << jsonText("{'created_at': '2025-03-05T10:00:00T00:00:00'}");
    }
    void failsOnBadTimestamps() {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(FormatException, Category::fromApiMap(json(input)));
        QVERIFY_THROWS_EXCEPTION(FormatException, ProductGrid::fromApiMap(json(input)));
    }

    // copyWith replaces only the fields given: renaming keeps id, description, is_active and
    // created_at, and a null updated_at stays null.
    void gridCopyWithKeepsWhatIsNotGiven() {
        const ProductGrid grid = ProductGrid::fromApiMap(
            json("{'id': 3, 'name': 'Tamanho', 'description': 'Roupas', 'is_active': 1,"
                 " 'created_at': '2025-03-05 10:00:00'}"));
        const ProductGrid renamed = grid.copyWith({.name = QStringLiteral("Cor")});
        QCOMPARE(renamed.toApiMap().toJson(),
                 jsonText("{'id':3,'name':'Cor','description':'Roupas','is_active':true,"
                          "'created_at':'2025-03-05T10:00:00.000','updated_at':null}"));
        // Starting from a default grid, the given id, description and isActive are set while the
        // name survives.
        const ProductGrid created = ProductGrid{.name = QStringLiteral("Voltagem")}.copyWith(
            {.id = 9, .description = QStringLiteral("110/220"), .isActive = true});
        QCOMPARE(created.toApiMap().toJson(),
                 jsonText("{'id':9,'name':'Voltagem','description':'110/220','is_active':true,"
                          "'created_at':null,'updated_at':null}"));
    }

    void readsGridValues_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<qint64>("id");  // -1: absent
        QTest::addColumn<qint64>("gridId");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("active");
        // GridValue's is_active is true only for integer 1 in these rows: JSON true and text '1'
        // both read false.
        QTest::newRow("integer 1 is active")
            << jsonText("{'id': 1, 'grid_id': 3, 'value': 'P', 'is_active': 1}") << qint64(1)
            << qint64(3) << "P" << true;
        QTest::newRow("null id; JSON true is inactive")
            << jsonText("{'id': null, 'grid_id': 3, 'value': 'M', 'is_active': true}") << qint64(-1)
            << qint64(3) << "M" << false;
        QTest::newRow("text 1 is inactive; no id")
            << jsonText("{'grid_id': 4, 'value': 'GG', 'is_active': '1'}") << qint64(-1)
            << qint64(4) << "GG" << false;
    }
    void readsGridValues() {
        QFETCH(QByteArray, input);
        QFETCH(qint64, id);
        QFETCH(qint64, gridId);
        QFETCH(QString, value);
        QFETCH(bool, active);
        const GridValue gridValue = GridValue::fromMap(json(input));
        // value_or(-1) turns an absent id into the column's marker.
        QCOMPARE(gridValue.id.value_or(-1), id);
        QCOMPARE(gridValue.gridId, gridId);
        QCOMPARE(gridValue.value, value);
        QCOMPARE(gridValue.isActive, active);
    }

    void gridValueFailsOnWrongKinds_data() {
        QTest::addColumn<QByteArray>("input");
        // grid_id must be a present JSON integer, value a present string, and id, when given, an
        // integer; any other kind throws JsonTypeError.
        QTest::newRow("grid_id as text") << jsonText("{'grid_id': '3', 'value': 'P'}");
        QTest::newRow("grid_id as real") << jsonText("{'grid_id': 3.0, 'value': 'P'}");
        QTest::newRow("grid_id missing") << jsonText("{'value': 'P'}");
        QTest::newRow("value missing") << jsonText("{'grid_id': 3}");
        QTest::newRow("value a number") << jsonText("{'grid_id': 3, 'value': 38}");
        QTest::newRow("id as text") << jsonText("{'id': '1', 'grid_id': 3, 'value': 'P'}");
    }
    void gridValueFailsOnWrongKinds() {
        QFETCH(QByteArray, input);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, GridValue::fromMap(json(input)));
    }
};

// The time zone is fixed before the tests so local timestamps print without a zone suffix, as the
// expected text requires.
int main(int argc, char** argv) {
    useSaoPauloTime();
    QCoreApplication app(argc, argv);
    TestCatalogModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalog_models.moc"
