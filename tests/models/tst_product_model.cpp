/*
 * Checks Product's JSON round trip. fromApiMap reads a backend reply tolerantly, toApiMap builds
 * an ordered JSON value, and ProductApiExtension's direct writers must yield those same bytes.
 * Most slots read input with fromApiMap and judge it by what toApiMap writes back, comparing
 * either a subset of keys or whole fixture files. Other slots cover prices that are not money, the
 * range of cents Money holds, expiry against a fixed clock, copyWith and packTexts.
 * directWriterCases feeds one list of edge-case products to several slots, and cleanup resets the
 * test clock after each function.
 */
#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "model_json.h"
#include "models/product.h"
#include "models/sale_item.h"
#include "models/sellable_price.h"
#include "utils/date_time.h"
#include "utils/format_exception.h"
#include "utils/json_text_writer.h"
#include "utils/ordered_json.h"

// Registering Product as a metatype lets it be a QTest column type (addColumn<Product>) and be
// fetched with QFETCH.
Q_DECLARE_METATYPE(Product)

class TestProductModel : public QObject {
    Q_OBJECT
    static QList<Product> directWriterCases(QStringList* names = nullptr);

private slots:
    // cleanup runs after every test function. Dropping the fixed time that expiryTests installs
    // keeps it from reaching later slots.
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }

    // Reading never fails: each value by its JSON kind, fixed fallbacks for
    // what cannot be read. Checked on what the product writes back.
    void readsTolerantly_data() {
        // expected lists only the keys a row checks; readsTolerantly compares it as a subset of
        // the full written map.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        // '7.0' in an integer field reads 0 because integer fields take only whole decimal text.
        // '19,90' reads 0.0 because a comma is no decimal point. ' Yes ' becomes true, so flag
        // texts are read with blanks trimmed and case ignored.
        QTest::newRow("numeric texts, comma decimal, padded yes, bare date")
            << jsonText(
                   "{'id': '12', 'stock_quantity': '7.0', 'sale_price': '19,90',"
                   " 'is_active': ' Yes ', 'expiry_date': '2025-12-31'}")
            << jsonText(
                   "{'id': 12, 'stock_quantity': 0, 'sale_price': 0.0, 'is_active': true,"
                   " 'expiry_date': '2025-12-31', 'category_id': 0, 'description': '',"
                   " 'name': '', 'sku': ''}");
        // Truncation goes toward zero: 7.9 reads 7 and -7.9 reads -7, not -8.
        QTest::newRow("reals truncate toward zero, padded integer text")
            << jsonText("{'stock_quantity': 7.9, 'min_stock': ' 3 ', 'id': -7.9}")
            << jsonText("{'stock_quantity': 7, 'min_stock': 3, 'id': -7}");
        // '+4' reads 4 through the whole-number grammar, while '1.234', '12abc' and the empty text
        // each read 0.
        QTest::newRow("integer texts that are not whole decimals read 0")
            << jsonText(
                   "{'id': '12abc', 'category_id': '1.234', 'supplier_id': '', 'min_stock': '+4'}")
            << jsonText("{'id': 0, 'category_id': 0, 'supplier_id': 0, 'min_stock': 4}");
        QTest::newRow("other kinds in integer fields read 0")
            << jsonText("{'id': true, 'stock_quantity': [1], 'min_stock': {'a': 1}}")
            << jsonText("{'id': 0, 'stock_quantity': 0, 'min_stock': 0}");
        QTest::newRow("real texts: sign, exponent; integers become reals")
            << jsonText("{'sale_price': '-3', 'purchase_price': ' 1e3 ', 'weight': 2}")
            << jsonText("{'sale_price': -3.0, 'purchase_price': 1000.0, 'weight': 2.0}");
        // A numeric flag is true only for the integer 1, so 2 reads false. Of the texts, only
        // true, 1 and yes count, in any case.
        QTest::newRow("flags: only true, 1, and true/1/yes texts")
            << jsonText("{'is_active': 2, 'is_kit': 'TRUE', 'has_grid': 1}")
            << jsonText("{'is_active': false, 'is_kit': true, 'has_grid': true}");
        // The real 1.0 is false even though it equals 1, while the padded text ' 1 ' is true once
        // trimmed.
        QTest::newRow("flags: sim and the real 1.0 are false")
            << jsonText("{'is_active': 'sim', 'is_kit': 1.0, 'has_grid': ' 1 '}")
            << jsonText("{'is_active': false, 'is_kit': false, 'has_grid': true}");
        // Non-text kinds are written as their textForm (42 becomes '42'), text keeps its padding,
        // and null becomes the empty text.
        QTest::newRow("texts: other kinds as text, untrimmed, null empty")
            << jsonText(
                   "{'name': 42, 'sku': 12.5, 'notes': true, 'description': '  x ',"
                   " 'barcode': null}")
            << jsonText(
                   "{'name': '42', 'sku': '12.5', 'notes': 'true', 'description': '  x ',"
                   " 'barcode': ''}");
        // Expiry takes only a bare date: a date with a time of day reads as absent, and absent is
        // written as null.
        QTest::newRow("expiry with a time of day, empty, or a number is absent")
            << jsonText("{'expiry_date': '2025-12-31 00:00:00'}")
            << jsonText("{'expiry_date': null}");
        QTest::newRow("empty expiry is absent")
            << jsonText("{'expiry_date': '  '}") << jsonText("{'expiry_date': null}");
        QTest::newRow("numeric expiry is absent")
            << jsonText("{'expiry_date': 20251231}") << jsonText("{'expiry_date': null}");
        // The backend's space-separated timestamp, padding trimmed, is written back in ISO form
        // with milliseconds and no zone, so it reads as local time. Unreadable text such as
        // 'ontem' becomes null.
        QTest::newRow("timestamps: backend form, zone, padding, garbage")
            << jsonText("{'created_at': ' 2025-03-05 10:00:00 ', 'updated_at': 'ontem'}")
            << jsonText("{'created_at': '2025-03-05T10:00:00.000', 'updated_at': null}");
        // A trailing Z is kept: the value reads as UTC and writes back with milliseconds before
        // the Z.
        QTest::newRow("UTC timestamp keeps its zone")
            << jsonText("{'updated_at': '2025-03-05T10:00:00Z'}")
            << jsonText("{'updated_at': '2025-03-05T10:00:00.000Z'}");
        // No maximum and no weight stay absent: writing back 0 would turn
        // "no limit" into a limit of 0 on the next edit.
        QTest::newRow("missing max_stock and weight stay absent")
            << jsonText("{'name': 'x'}") << jsonText("{'max_stock': null, 'weight': null}");
        QTest::newRow("null max_stock and weight stay absent")
            << jsonText("{'max_stock': null, 'weight': null}")
            << jsonText("{'max_stock': null, 'weight': null}");
        QTest::newRow("present max_stock and weight read by kind")
            << jsonText("{'max_stock': '50', 'weight': '1.5'}")
            << jsonText("{'max_stock': 50, 'weight': 1.5}");
        // Only a missing or null max_stock or weight stays absent. Text that is present but
        // unreadable reads 0, so 'muito' and the comma text '1,5' both give zero.
        QTest::newRow("unreadable max_stock and weight read 0")
            << jsonText("{'max_stock': 'muito', 'weight': '1,5'}")
            << jsonText("{'max_stock': 0, 'weight': 0.0}");
    }
    // Prices that are not money are known for what they are; what reads as
    // a number still does. A sale price the reply gives as no number at all
    // (absent, null, empty, a truth value, a list, an object) is no price
    // either: it reads as 0, but the shop never set that 0. A 0 it gave is
    // a price like any other.
    void pricesThatAreNotMoney_data() {
        // readsAsNumber is true in every row: even the 'NaN' text and 1e999 leave number()
        // something other than NaN, so whether a price is sellable comes from the price check, not
        // from the number.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("sellable");
        QTest::addColumn<bool>("readsAsNumber");
        QTest::addColumn<QString>("shown");
        // The invalid label is the exact text salePriceText shows for any price that is not
        // sellable.
        const QString invalid = QStringLiteral("Preço inválido");
        QTest::newRow("comma decimal")
            << jsonText("{'sale_price': '19,90'}") << false << true << invalid;
        QTest::newRow("NaN text") << jsonText("{'sale_price': 'NaN'}") << false << true << invalid;
        QTest::newRow("infinity") << jsonText("{'sale_price': 1e999}") << false << true << invalid;
        // 1e16 is finite but past the ceiling for money, so it is refused as a price; the 1e15 row
        // further down shows that Money already holds no amount there.
        QTest::newRow("above the ceiling")
            << jsonText("{'sale_price': 1e16}") << false << true << invalid;
        QTest::newRow("negative") << jsonText("{'sale_price': '-3'}") << false << true << invalid;
        // Padding around valid text does not block a sale: ' 19.90 ' is sellable and shows as R$
        // 19.90, with a point and two decimals.
        QTest::newRow("padded text")
            << jsonText("{'sale_price': ' 19.90 '}") << true << true << "R$ 19.90";
        QTest::newRow("missing") << jsonText("{}") << false << true << invalid;
        QTest::newRow("null") << jsonText("{'sale_price': null}") << false << true << invalid;
        QTest::newRow("empty text") << jsonText("{'sale_price': ''}") << false << true << invalid;
        QTest::newRow("blank text") << jsonText("{'sale_price': '  '}") << false << true << invalid;
        QTest::newRow("true") << jsonText("{'sale_price': true}") << false << true << invalid;
        QTest::newRow("false") << jsonText("{'sale_price': false}") << false << true << invalid;
        QTest::newRow("empty list") << jsonText("{'sale_price': []}") << false << true << invalid;
        QTest::newRow("list of a price")
            << jsonText("{'sale_price': [19.9]}") << false << true << invalid;
        QTest::newRow("empty object") << jsonText("{'sale_price': {}}") << false << true << invalid;
        QTest::newRow("object with a price")
            << jsonText("{'sale_price': {'valor': 19.9}}") << false << true << invalid;
        // A zero the reply actually gave, as an integer, a real or text, is a real price: sellable
        // and shown as R$ 0.00.
        QTest::newRow("zero") << jsonText("{'sale_price': 0}") << true << true << "R$ 0.00";
        QTest::newRow("zero as a real")
            << jsonText("{'sale_price': 0.0}") << true << true << "R$ 0.00";
        QTest::newRow("zero as text")
            << jsonText("{'sale_price': '0.00'}") << true << true << "R$ 0.00";
    }
    void pricesThatAreNotMoney() {
        QFETCH(QByteArray, input);
        QFETCH(bool, sellable);
        QFETCH(bool, readsAsNumber);
        QFETCH(QString, shown);
        const Product product = Product::fromApiMap(json(input));
        QCOMPARE(hasSellablePrice(product), sellable);
        QCOMPARE(salePriceText(product), shown);
        // !isnan turns the number into the readsAsNumber flag the row expects.
        QCOMPARE(!std::isnan(product.salePrice.number()), readsAsNumber);
        // A price marked unreadable must also hold the number 0, so code that reads number() alone
        // sees zero, never a leftover value.
        if (product.salePriceUnreadable) QCOMPARE(product.salePrice.number(), 0.0);
        // Its cart line carries a price the cart can charge only when the
        // product is sellable: no number never becomes R$ 0,00.
        QCOMPARE(isSellablePrice(saleItemOf(product).unitPrice), sellable);
        // The purchase price keeps its reading: the cart never charges it.
        QCOMPARE(Product::fromApiMap(json("{'purchase_price': '19,90'}")).purchasePrice.number(),
                 0.0);
    }

    // A price set again (a form, an edit) is the price: the product sells.
    void aNewPriceReplacesAnUnreadableOne() {
        // A null sale_price leaves the product unsellable until copyWith gives it a Money price.
        // 1250 cents then becomes a cart unit price of 12.5.
        const Product unpriced = Product::fromApiMap(json("{'id': 4, 'sale_price': null}"));
        QVERIFY(!hasSellablePrice(unpriced));
        ProductChanges changes;
        changes.salePrice = Money::fromCents(1250);
        const Product priced = unpriced.copyWith(changes);
        QVERIFY(hasSellablePrice(priced));
        QCOMPARE(saleItemOf(priced).unitPrice, 12.5);
    }

    // A price is money where Money holds it, as the cent it shows as; the
    // reply's number is written back as it came, fractions of a cent and
    // amounts no till holds included.
    void pricesAreMoneyWhereMoneyHoldsThem_data() {
        // Cents are the price rounded to a whole cent, while the written text is the reply's
        // double in its shortest form. For example, 12.345 holds 1235 cents but writes 12.345, and
        // 999999999999999.875 holds 99999999999999988 cents but writes 999999999999999.9. A whole
        // reply such as 25 writes as the real 25.0. From 1e15 up, Money holds no amount, though
        // the finite number is still written.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<std::optional<qint64>>("cents");  // none: no amount
        QTest::addColumn<QByteArray>("written");           // empty: no JSON text
        using Cents = std::optional<qint64>;
        QTest::newRow("cents") << QByteArray("19.9") << Cents(1990) << QByteArray("19.9");
        QTest::newRow("whole") << QByteArray("25") << Cents(2500) << QByteArray("25.0");
        QTest::newRow("negative") << QByteArray("-3") << Cents(-300) << QByteArray("-3.0");
        QTest::newRow("a fraction of a cent")
            << QByteArray("12.345") << Cents(1235) << QByteArray("12.345");
        QTest::newRow("just below 10^15")
            << QByteArray("999999999999999.875") << Cents(99999999999999988)
            << QByteArray("999999999999999.9");
        QTest::newRow("10^15") << QByteArray("1e15") << Cents() << QByteArray("1000000000000000.0");
        QTest::newRow("infinite") << QByteArray("1e999") << Cents() << QByteArray();
    }
    void pricesAreMoneyWhereMoneyHoldsThem() {
        QFETCH(QByteArray, reply);
        QFETCH(std::optional<qint64>, cents);
        QFETCH(QByteArray, written);
        const Product product =
            Product::fromApiMap(OrderedJson::parse("{\"sale_price\":" + reply + "}"));
        const std::optional<Money> amount = product.salePrice.amount();
        // Whether an amount exists is compared before cents are read, so the 1e15 and infinite
        // rows never dereference an empty optional.
        QCOMPARE(amount.has_value(), cents.has_value());
        if (amount) QCOMPARE(amount->cents(), *cents);
        if (written.isEmpty()) return;  // the writers refuse it (see below)
        QCOMPARE(product.toApiMap().value(u"sale_price").toJson(), written);
    }

    void readsTolerantly() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const Product product = Product::fromApiMap(json(input));
        // COMPARE_SUBSET checks only the keys in expected, so each row names just the fields it
        // concerns.
        COMPARE_SUBSET(product.toApiMap(), json(expected));
    }

    void writesExactBytes_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Even an empty reply writes every key, so its fixture fixes the full key list and the
        // fallback value for each key.
        QTest::newRow("empty object")
            << QByteArray("{}") << fixtureBytes("product_empty.expected.json");
        QTest::newRow("full reply")
            << fixtureBytes("product_full.json") << fixtureBytes("product_full.expected.json");
    }
    void writesExactBytes() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // This goes through ProductApiExtension's fromApiMap and toApiMap rather than Product's
        // own, and must yield the fixture's bytes exactly.
        QCOMPARE(
            ProductApiExtension::toApiMap(ProductApiExtension::fromApiMap(json(input))).toJson(),
            expected);
    }

    // Replies do not all list their keys in the same order.
    void readsKeysInAnyOrder() {
        const OrderedJson reply = json(fixtureBytes("product_full.json"));
        QList<OrderedJsonMember> members = reply.members();
        // Reversing the members and inserting them into a new object reverses the key order. The
        // output must still match the fixture byte for byte, so the written order comes from the
        // writer, not from the reply.
        std::reverse(members.begin(), members.end());
        OrderedJson reversed = OrderedJson::object();
        for (const auto& [key, value] : members) reversed.insert(key, value);
        QCOMPARE(Product::fromApiMap(reversed).toApiMap().toJson(),
                 fixtureBytes("product_full.expected.json"));
    }

    // Lists of products are written straight from the fields; that text must
    // be the one the value writer gives, byte for byte: keys, their order,
    // nulls, escapes and the form of every number.
    void directWriterMatchesValueWriter_data() {
        QTest::addColumn<Product>("product");
        QStringList names;
        // names is filled in step with cases, so names[i] labels cases[i].
        const QList<Product> cases = directWriterCases(&names);
        for (qsizetype i = 0; i < cases.size(); ++i)
            QTest::newRow(qPrintable(names[i])) << cases[i];
    }
    void directWriterMatchesValueWriter() {
        QFETCH(Product, product);
        JsonTextWriter out;
        ProductApiExtension::writeApiJson(product, out);
        // The direct writer's bytes and the value writer's bytes must be identical for every edge
        // case from directWriterCases.
        QCOMPARE(out.take(), product.toApiMap().toJson());
    }

    // Long enough for the list writer to reserve room for the rest from its
    // first products.
    void directListWriterMatchesValueWriter() {
        QList<Product> products;
        OrderedJson values = OrderedJson::array();
        // Twelve rounds of the fifteen cases give 180 products. values collects toApiMap for each
        // product, in the same order, as the reference array.
        for (int round = 0; round < 12; ++round) {
            for (const Product& product : directWriterCases()) {
                products.append(product);
                values.append(product.toApiMap());
            }
        }
        // This guard keeps the list long even if the case list shrinks.
        QVERIFY(products.size() >= 64);
        QCOMPARE(ProductApiExtension::toApiJson(products), values.toJson());
        // An empty list writes "[]", and a single product is written inside brackets with no
        // separator.
        QCOMPARE(ProductApiExtension::toApiJson({}), QByteArray("[]"));
        QCOMPARE(ProductApiExtension::toApiJson({products.first()}),
                 "[" + products.first().toApiMap().toJson() + "]");
    }

    // A price that is not finite has no JSON text: both writers refuse it
    // rather than send null (or anything else) in its place.
    void bothWritersRefusePricesThatAreNotFinite_data() {
        QTest::addColumn<Product>("product");
        // Each row makes just one field non-finite. Weight is not a price, but it is refused the
        // same way.
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        constexpr double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("purchase price NaN")
            << Product{.purchasePrice = ProductPrice::fromNumber(nan)};
        QTest::newRow("sale price infinite") << Product{.salePrice = ProductPrice::fromNumber(inf)};
        QTest::newRow("weight minus infinity") << Product{.weight = -inf};
    }
    void bothWritersRefusePricesThatAreNotFinite() {
        QFETCH(Product, product);
        JsonTextWriter out;
        // All three paths must throw FormatException: the direct writer, the value writer's toJson
        // and the list writer.
        QVERIFY_THROWS_EXCEPTION(FormatException, ProductApiExtension::writeApiJson(product, out));
        QVERIFY_THROWS_EXCEPTION(FormatException, product.toApiMap().toJson());
        QVERIFY_THROWS_EXCEPTION(FormatException, ProductApiExtension::toApiJson({product}));
    }

    void readsExpiryAsLocalMidnight() {
        // A bare date reads as a Local DateTime at midnight, written with milliseconds and no
        // zone.
        const Product product = Product::fromApiMap(json("{'expiry_date': '2025-12-31'}"));
        QVERIFY(product.expiryDate.has_value());
        QCOMPARE(product.expiryDate->kind(), DateTime::Kind::Local);
        QCOMPARE(product.expiryDate->toIso8601String(), QStringLiteral("2025-12-31T00:00:00.000"));
    }

    void formMadeProductWritesAbsentAsNull() {
        // Money 100 cents writes as 1.0 and 250 cents as 2.5. Every optional field left unset is
        // written as null rather than left out, in the fixed key order the literal shows.
        const Product product{.name = QStringLiteral("Caneta"),
                              .purchasePrice = Money::fromCents(100),
                              .salePrice = Money::fromCents(250),
                              .stockQuantity = 10,
                              .minStock = 1,
                              .isActive = true,
                              .isKit = false,
                              .hasGrid = false};
        QCOMPARE(product.toApiMap().toJson(),
                 jsonText("{'id':null,'sku':null,'name':'Caneta','description':null,'barcode':null,"
                          "'category_id':null,'purchase_price':1.0,'sale_price':2.5,"
                          "'stock_quantity':10,'min_stock':1,'max_stock':null,'photo_path':null,"
                          "'supplier_id':null,'is_active':true,'is_kit':false,'has_grid':false,"
                          "'weight':null,'dimensions':null,'notes':null,'endereco_estoque':null,"
                          "'expiry_date':null,'batch_number':null,'created_at':null,"
                          "'updated_at':null}"));
    }

    void expiryTests_data() {
        // INT_MIN is a marker for no expiry date, never a day offset.
        QTest::addColumn<int>("daysFromToday");  // INT_MIN: no expiry date
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("nearExpiry");
        QTest::newRow("no expiry date") << INT_MIN << false << false;
        QTest::newRow("today: not expired, near") << 0 << false << true;
        QTest::newRow("yesterday: expired, not near") << -1 << true << false;
        QTest::newRow("in 29 days: near") << 29 << false << true;
        // With now fixed at 2025-03-05 09:05, expiry 30 days out is 2025-04-04 00:00, before now
        // plus 30 days (2025-04-04 09:05), so it is near. 31 days out is 2025-04-05 00:00, past
        // that limit, so it is not. Expiry at today's midnight is not yet expired, and yesterday's
        // is expired and no longer near.
        QTest::newRow("in 30 days at midnight, before now + 30 days: near") << 30 << false << true;
        QTest::newRow("in 31 days: not near") << 31 << false << false;
    }
    void expiryTests() {
        QFETCH(int, daysFromToday);
        QFETCH(bool, expired);
        QFETCH(bool, nearExpiry);
        // Fixing the clock makes every offset land at a known distance from now; cleanup clears it
        // afterwards.
        clock_source::setNowForTesting(DateTime::local(2025, 3, 5, 9, 5));
        Product product;
        if (daysFromToday != INT_MIN)
            product.expiryDate = DateTime::local(2025, 3, 5).addDays(daysFromToday);
        QCOMPARE(product.isExpired(), expired);
        QCOMPARE(product.isNearExpiry(), nearExpiry);
    }

    void copyWithReplacesOnlyWhatIsGiven() {
        const Product original = Product::fromApiMap(json(fixtureBytes("product_full.json")));
        const DateTime newExpiry = DateTime::local(2027, 1, 1);
        const Product copy = original.copyWith({.id = 5,
                                                .name = QStringLiteral("Outro"),
                                                .salePrice = Money::fromCents(1000),
                                                .maxStock = 99,
                                                .isActive = false,
                                                .expiryDate = newExpiry});
        // Each field given to copyWith is replaced.
        QCOMPARE(copy.id, std::optional<qint64>(5));
        QCOMPARE(copy.name, QStringLiteral("Outro"));
        QCOMPARE(copy.salePrice.number(), 10.0);
        QCOMPARE(copy.maxStock, std::optional<qint64>(99));
        QCOMPARE(copy.isActive, false);
        QVERIFY(copy.expiryDate == newExpiry);
        // Everything else, SKU, supplier and creation time included, stays.
        QCOMPARE(copy.copyWith({.id = original.id,
                                .name = original.name,
                                .salePrice = original.salePrice,
                                .maxStock = original.maxStock,
                                .isActive = original.isActive,
                                .expiryDate = original.expiryDate}),
                 original);
    }

    // Packing moves the short texts into one shared block and changes no
    // value: absent stays absent, empty stays empty, long texts stay where
    // they were.
    void packedTextsKeepEveryValue() {
        // packTexts works in place on packed, so it is compared against the untouched original.
        QList<Product> original = directWriterCases();
        original.removeIf(
            [](const Product& p) { return !(p == p); });  // NaN prices never compare equal
        // The appended product has short texts to pack and a 300-character note.
        original.append(Product{.sku = "77", .name = "Feijão preto", .notes = QString(300, u'n')});
        QList<Product> packed = original;
        ProductApiExtension::packTexts(packed);
        QCOMPARE(packed, original);
        const Product& last = packed.last();
        // The long note keeps the same character buffer, so packing did not copy it.
        QCOMPARE(last.notes->constData(), original.last().notes->constData());  // long: not copied
        // The short name no longer points at its original buffer: it now lives in the shared
        // block.
        QVERIFY(last.name.constData() != original.last().name.constData());
        const auto blockOf = [](QString text) {
            return text.data_ptr().d_ptr();
        };  // a copy shares it
        // blockOf compares QString data headers. Name and sku of one product, and the name of the
        // product at index 1, all live in one block.
        QCOMPARE(blockOf(last.name), blockOf(*last.sku));
        QCOMPARE(blockOf(last.name), blockOf(packed.at(1).name));
        // The first case sets no sku, and it must still be absent after packing, not turned into
        // an empty text.
        QVERIFY(!packed.first().sku.has_value());
    }

    void copyWithCannotClearOptionalValues() {
        const Product original = Product::fromApiMap(json(fixtureBytes("product_full.json")));
        // A nullopt passed to copyWith means not given, so it cannot clear a field. The full
        // fixture's weight and expiry survive.
        const Product copy =
            original.copyWith({.weight = std::nullopt, .expiryDate = std::nullopt});
        QCOMPARE(copy, original);
        QVERIFY(copy.expiryDate.has_value());
        QVERIFY(copy.weight.has_value());
    }
};

// Builds the shared edge-case products in a fixed order. When names is given, it is appended in
// the same order so each name lines up with its product. Callers that only want the products pass
// nothing.
QList<Product> TestProductModel::directWriterCases(QStringList* names) {
    // The backend's numbers as a reply gives them, fractions of a cent and
    // amounts no till holds included: they are written back as they came.
    constexpr auto price = ProductPrice::fromNumber;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    // The full fixture is read once and reused as a case, and the other slots read the same file.
    const Product full = Product::fromApiMap(json(fixtureBytes("product_full.json")));
    const QList<std::pair<QString, Product>> cases = {
        {"nothing set", Product{}},
        {"full reply", full},
        {"form-made, absent values", Product{.name = "Caneta",
                                             .purchasePrice = Money::fromCents(100),
                                             .salePrice = Money::fromCents(250),
                                             .stockQuantity = 10,
                                             .minStock = 1,
                                             .isActive = true}},
        {"empty texts, zero ids", Product{.id = 0,
                                          .sku = "",
                                          .name = "",
                                          .description = "",
                                          .barcode = "",
                                          .categoryId = 0,
                                          .photoPath = "",
                                          .supplierId = 0,
                                          .dimensions = "",
                                          .notes = "",
                                          .enderecoEstoque = "",
                                          .batchNumber = ""}},
        {"escapes and control characters",
         Product{.sku = "a\"b",
                 .name = "barra \\ aspas \" fim",
                 .description = "linha\nnova\ttab",
                 .barcode = QString(QChar(1)) + QChar(0x1f) + QChar(0) + "x\b\f\r",
                 .notes = QString(QChar(0x7f)) + "/"}},
        {"accents, three-byte and four-byte characters",
         Product{.name = "Açúcar refinado União",
                 .description = "€ 5 — café ☕",
                 .notes = QString::fromUtf8("caixa \xF0\x9F\x93\xA6 \xF0\x9F\x8D\x8E"),
                 .enderecoEstoque = "Corredor Ω"}},
        {"lone surrogates", Product{.name = QString(QChar(0xD800)) + "a" + QChar(0xDC00),
                                    .description = QString("12345678") + QChar(0xDBFF)}},
        {"texts of 7, 8, 9 and 17 characters", Product{.sku = "1234567",
                                                       .name = "12345678",
                                                       .description = "123456789",
                                                       .barcode = "12345678901234567",
                                                       .photoPath = "uploads/products/1.jpg"}},
        {"whole and signed zero prices",
         Product{.purchasePrice = price(-0.0), .salePrice = price(25.0), .weight = 0.0}},
        {"decimal prices",
         Product{.purchasePrice = price(0.1), .salePrice = price(12.345), .weight = 0.35}},
        {"prices needing an exponent",
         Product{.purchasePrice = price(1e21), .salePrice = price(1.5e-7), .weight = 1e300}},
        {"large and tiny reals", Product{.purchasePrice = price(123456789012.5),
                                         .salePrice = price(5e-324),
                                         .weight = -2.5e-308}},
        {"integer limits", Product{.id = most,
                                   .categoryId = least,
                                   .stockQuantity = least,
                                   .minStock = most,
                                   .maxStock = -1,
                                   .supplierId = least}},
        {"flags in every state", Product{.isActive = false, .isKit = true, .hasGrid = true}},
        {"dates: local with microseconds, UTC, expiry",
         Product{.expiryDate = DateTime::local(2026, 2, 28),
                 .createdAt = DateTime::local(2025, 3, 5, 9, 5, 0, 12, 345),
                 .updatedAt = DateTime::utc(2025, 12, 31, 23, 59, 59, 999)}},
    };
    QList<Product> out;
    for (const auto& [name, product] : cases) {
        if (names) names->append(name);
        out.append(product);
    }
    return out;
}

// main is written out rather than generated so that useSaoPauloTime runs before the application
// exists and before qExec starts any slot.
int main(int argc, char** argv) {
    useSaoPauloTime();
    QCoreApplication app(argc, argv);
    TestProductModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_product_model.moc"
