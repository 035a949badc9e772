// The product forms' rules without a window: typing filters, live
// normalisers, checks on save for both forms, and the product each form sends.
#include <QTest>

#include "models/product_form.h"
#include "utils/ordered_json.h"

using namespace product_form;

namespace {

// Types `keys` one at a time at the end, as a user would, through `filter`.
QString typeInto(TextEditValue (*filter)(const TextEditValue&, const TextEditValue&),
                 const QString& keys) {
    // Each key is proposed as the old text plus that key with the caret at the end, and the
    // filter's answer becomes the old value for the next key. A refused key therefore just
    // disappears: for "1e2" through filterPrice, "1" is kept, "1e" comes back as "1", and "12" is
    // kept, giving "12".
    TextEditValue value = TextEditValue::withCaret(QString(), 0);
    for (QChar key : keys) {
        const QString proposed = value.text + key;
        value = filter(value, TextEditValue::withCaret(proposed, int(proposed.size())));
    }
    return value.text;
}

// A paste is one edit from an empty field to the whole text, so the filter must judge the full
// string at once. It may reshape it, as batch does by stripping "L 24.03/15" to "L240315", or
// return the old empty value, as weight does for "0,1255kg".
QString paste(TextEditValue (*filter)(const TextEditValue&, const TextEditValue&),
              const QString& text) {
    return filter(TextEditValue::withCaret(QString(), 0),
                  TextEditValue::withCaret(text, int(text.size())))
        .text;
}

using Filter = TextEditValue (*)(const TextEditValue&, const TextEditValue&);

}  // namespace

// Registering the function-pointer type lets QTest::addColumn and QFETCH carry the filter under
// test in the data table, as Mode is carried for the checks.
Q_DECLARE_METATYPE(Filter)
Q_DECLARE_METATYPE(product_form::Mode)

class TestProductFormRules : public QObject {
    Q_OBJECT

private slots:
    // One row per filter case: the keys, whether they arrive one at a time or as a single paste,
    // and the text the field ends up holding.
    void typingFilters_data() {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("kept");
        // Price keeps two decimals after the comma. Typing "12,345" accepts "12,34" and then
        // refuses the "5".
        QTest::newRow("price: third decimal refused")
            << Filter(&filterPrice) << "12,345" << false << "12,34";
        QTest::newRow("price: decimal comma") << Filter(&filterPrice) << "1,5" << false << "1,5";
        QTest::newRow("price: pasted decimal comma")
            << Filter(&filterPrice) << "1,5" << true << "1,5";
        // Dots are accepted before the decimal comma, so "1.234,56" survives typing key by key.
        QTest::newRow("price: grouping dots")
            << Filter(&filterPrice) << "1.234,56" << false << "1.234,56";
        QTest::newRow("price: no exponent") << Filter(&filterPrice) << "1e2" << false << "12";
        // Typed as "1.", "1.2", then "1.2." which is refused, then "1.23" which is accepted, so
        // only the second point is lost.
        QTest::newRow("price: second point refused")
            << Filter(&filterPrice) << "1.2.3" << false << "1.23";
        QTest::newRow("price: leading point") << Filter(&filterPrice) << ".5" << false << ".5";
        QTest::newRow("price: letters refused") << Filter(&filterPrice) << "a1b2" << false << "12";
        // Weight allows one more decimal than price: "2,1234" stops at "2,123".
        QTest::newRow("weight: fourth decimal refused")
            << Filter(&filterWeight) << "2,1234" << false << "2,123";
        // Unlike batch, weight does not trim a bad paste. The whole text is refused and the field
        // stays empty.
        QTest::newRow("weight: a paste that does not read is refused")
            << Filter(&filterWeight) << "0,1255kg" << true << "";
        QTest::newRow("weight: decimal comma") << Filter(&filterWeight) << "0,5" << false << "0,5";
        QTest::newRow("batch: symbols dropped")
            << Filter(&filterBatch) << "lote-01/b" << false << "lote01b";
        QTest::newRow("batch: pasted symbols")
            << Filter(&filterBatch) << "L 24.03/15" << true << "L240315";
        // Batch is capped at fifteen characters. Typing refuses the sixteenth key, while a longer
        // paste is cut to the first fifteen instead of being refused.
        QTest::newRow("batch: fifteen kept")
            << Filter(&filterBatch) << "ABCDEFGHIJKLMNO" << false << "ABCDEFGHIJKLMNO";
        QTest::newRow("batch: sixteenth refused")
            << Filter(&filterBatch) << "ABCDEFGHIJKLMNOP" << false << "ABCDEFGHIJKLMNO";
        QTest::newRow("batch: long paste cut")
            << Filter(&filterBatch) << "ABCDEFGHIJKLMNOPQRS" << true << "ABCDEFGHIJKLMNO";
        // Accented letters are dropped like symbols, so of "Ção1" only "o1" remains.
        QTest::newRow("batch: accents dropped") << Filter(&filterBatch) << "Ção1" << false << "o1";
    }
    // The pasted column decides whether the keys go through paste or typeInto. The result is
    // compared with the text the field should keep.
    void typingFilters() {
        QFETCH(Filter, filter);
        QFETCH(QString, keys);
        QFETCH(bool, pasted);
        QFETCH(QString, kept);
        QCOMPARE(pasted ? paste(filter, keys) : typeInto(filter, keys), kept);
    }

    // The old value is empty and the proposed "a-b" has its caret at 2, just after the dash. Once
    // the dash is dropped, only one kept character precedes the caret, so it lands at 1.
    void filterKeepsTheCaretInside() {
        // A caret after a dropped character moves left with the characters kept.
        const TextEditValue out =
            filterBatch({}, TextEditValue::withCaret(QStringLiteral("a-b"), 2));
        QCOMPARE(out.text, QStringLiteral("ab"));
        QCOMPARE(out.selectionExtent, 1);
    }

    // name picks liveName and otherwise liveDescription. Each row gives what the user typed and
    // what the field must show.
    void liveNormalisers_data() {
        QTest::addColumn<bool>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Runs of blanks are squeezed to one and leading blanks removed. Only the first letter is
        // upper case and the rest are lowered, yet one trailing blank survives so the next word
        // can be typed.
        QTest::newRow("name pasted") << true << "  arroz   TIPO  1 "
                                     << "Arroz tipo 1 ";
        QTest::newRow("name blank kept for the next word") << true << "arroz "
                                                           << "Arroz ";
        QTest::newRow("name leading blank") << true << " "
                                            << "";
        // A tab between name words becomes a single space.
        QTest::newRow("name tab between words") << true << "feijão\tpreto"
                                                << "Feijão preto";
        // Besides the first letter, the letters after "!" and "?" are capitalised.
        QTest::newRow("description sentences") << false << "bom. ótimo! barato? sim"
                                               << "Bom. ótimo! Barato? Sim";
        // A line break is kept as is, and the text after it is lowered rather than capitalised.
        QTest::newRow("description line break kept") << false << "linha um\nlinha DOIS"
                                                     << "Linha um\nlinha dois";
        QTest::newRow("description typed line break") << false << "linha um\n"
                                                      << "Linha um\n";
        // Blanks and a tab together collapse to one space: "a  \t b" shows as "A b".
        QTest::newRow("description blanks and tab") << false << "a  \t b"
                                                    << "A b";
    }
    void liveNormalisers() {
        QFETCH(bool, name);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // The first compare checks the typed text against the expected display.
        QCOMPARE(name ? liveName(typed) : liveDescription(typed), shown);
        // Applying the rule again changes nothing, so the field does not loop.
        QCOMPARE(name ? liveName(shown) : liveDescription(shown), shown);
    }

    // An empty message means the check passes. For the other fields, extra is empty and unused.
    void checks_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<product_form::Mode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("extra");  // the minimum, for the maximum
        QTest::addColumn<QString>("message");
        const auto create = Mode::Create;
        const auto edit = Mode::Edit;
        QTest::newRow("name blank") << "name" << create << "   "
                                    << ""
                                    << "Nome é obrigatório";
        QTest::newRow("name given") << "name" << create << "Arroz"
                                    << ""
                                    << "";
        // Purchase price may be left empty on a new product, but an edit requires it.
        QTest::newRow("purchase empty, new") << "purchase" << create << ""
                                             << ""
                                             << "";
        QTest::newRow("purchase empty, edit") << "purchase" << edit << ""
                                              << ""
                                              << "Preço inválido";
        // A lone point is not read as a number for the purchase price. The sale price check
        // instead treats it as zero.
        QTest::newRow("purchase point only") << "purchase" << create << "."
                                             << ""
                                             << "Preço inválido";
        QTest::newRow("purchase zero") << "purchase" << edit << "0"
                                       << ""
                                       << "";
        // On create, the sale price check tells empty apart from zero, so 0, 0.00 and "." get the
        // "maior que zero" message. On edit, empty and 0.00 share one message.
        QTest::newRow("sale empty, new") << "sale" << create << ""
                                         << ""
                                         << "Preço de venda é obrigatório";
        QTest::newRow("sale zero, new") << "sale" << create << "0"
                                        << ""
                                        << "Preço deve ser maior que zero";
        QTest::newRow("sale 0.00, new") << "sale" << create << "0.00"
                                        << ""
                                        << "Preço deve ser maior que zero";
        QTest::newRow("sale point, new") << "sale" << create << "."
                                         << ""
                                         << "Preço deve ser maior que zero";
        QTest::newRow("sale 0.01, new") << "sale" << create << "0.01"
                                        << ""
                                        << "";
        QTest::newRow("sale empty, edit") << "sale" << edit << ""
                                          << ""
                                          << "Preço obrigatório";
        QTest::newRow("sale 0.00, edit") << "sale" << edit << "0.00"
                                         << ""
                                         << "Preço obrigatório";
        // Stock and minimum stock are optional on create and required on edit.
        QTest::newRow("stock empty, new") << "stock" << create << ""
                                          << ""
                                          << "";
        QTest::newRow("stock empty, edit") << "stock" << edit << ""
                                           << ""
                                           << "Quantidade inválida";
        // Twenty digits are rejected. The 19-digit row, 2^63 - 1 (the largest qint64), is
        // accepted.
        QTest::newRow("stock too long") << "stock" << create << "99999999999999999999"
                                        << ""
                                        << "Quantidade inválida";
        QTest::newRow("stock 19 digits") << "stock" << create << "9223372036854775807"
                                         << ""
                                         << "";
        QTest::newRow("min empty, new") << "min" << create << ""
                                        << ""
                                        << "";
        QTest::newRow("min empty, edit") << "min" << edit << ""
                                         << ""
                                         << "Valor inválido";
        // Maximum stock may equal the minimum. Anything below it is rejected with the minimum
        // quoted in the message.
        QTest::newRow("max equal to min") << "max" << create << "10"
                                          << "10"
                                          << "";
        QTest::newRow("max below min") << "max" << create << "9"
                                       << "10"
                                       << "Deve ser maior que estoque mínimo (10)";
        QTest::newRow("max 5, min 10") << "max" << create << "5"
                                       << "10"
                                       << "Deve ser maior que estoque mínimo (10)";
        // An empty minimum sets no bound, and an empty maximum is always accepted in these rows.
        QTest::newRow("max with empty min") << "max" << create << "5"
                                            << ""
                                            << "";
        QTest::newRow("max 0 under min 5") << "max" << edit << "0"
                                           << "5"
                                           << "Deve ser maior que estoque mínimo (5)";
        QTest::newRow("max empty") << "max" << edit << ""
                                   << "5"
                                   << "";
        QTest::newRow("max too long") << "max" << edit << "99999999999999999999"
                                      << ""
                                      << "Deve ser maior que estoque mínimo (0)";
    }
    // checkMaxStock is the only check given the minimum's text instead of the mode. A nullopt
    // result, meaning the check passed, becomes the empty string for the compare.
    void checks() {
        QFETCH(QString, field);
        QFETCH(product_form::Mode, mode);
        QFETCH(QString, text);
        QFETCH(QString, extra);
        QFETCH(QString, message);
        std::optional<QString> got;
        if (field == u"name") got = checkName(text);
        if (field == u"purchase") got = checkPurchasePrice(text, mode);
        if (field == u"sale") got = checkSalePrice(text, mode);
        if (field == u"stock") got = checkStockQuantity(text, mode);
        if (field == u"min") got = checkMinStock(text, mode);
        if (field == u"max") got = checkMaxStock(text, extra);
        QCOMPARE(got.value_or(QString()), message);
    }

    // Only name and sale price are filled. The name is trimmed and the sale text read as money.
    // Purchase price, stock and minimum default to zero, while every other optional field stays
    // absent. The product is active and is neither a kit nor gridded.
    void newProductWithNameAndPriceOnly() {
        Values v;
        v.name = QStringLiteral("  Arroz ");
        v.salePrice = QStringLiteral("15.9");
        const Product p = buildProduct(v);
        QCOMPARE(p.name, QStringLiteral("Arroz"));
        QCOMPARE(p.salePrice.number(), 15.9);
        QCOMPARE(p.purchasePrice.number(), 0.0);
        QCOMPARE(p.stockQuantity, 0);
        QCOMPARE(p.minStock, 0);
        QVERIFY(!p.maxStock && !p.weight && !p.categoryId && !p.photoPath && !p.expiryDate);
        QVERIFY(!p.description && !p.barcode && !p.dimensions && !p.notes && !p.enderecoEstoque &&
                !p.batchNumber);
        QVERIFY(p.isActive && !p.isKit && !p.hasGrid);
        QVERIFY(!p.id && !p.sku && !p.createdAt && !p.updatedAt);
        // What is sent: absent values as null, never as 0; keys in the backend's order.
        OrderedJson map = p.toApiMap();
        // The id key is removed, so the byte-exact compare covers every other key, its order and
        // its null or number form.
        map.remove(QStringLiteral("id"));
        QCOMPARE(
            map.toJson(),
            QByteArray(
                R"({"sku":null,"name":"Arroz","description":null,"barcode":null,"category_id":null,)"
                R"("purchase_price":0.0,"sale_price":15.9,"stock_quantity":0,"min_stock":0,"max_stock":null,)"
                R"("photo_path":null,"supplier_id":null,"is_active":true,"is_kit":false,"has_grid":false,)"
                R"("weight":null,"dimensions":null,"notes":null,"endereco_estoque":null,"expiry_date":null,)"
                R"("batch_number":null,"created_at":null,"updated_at":null})"));
    }

    // Every text field is filled, to check how each one is read. Description is trimmed, max stock
    // becomes a qint64, weight a double, the expiry text a date, and category, picture and the
    // three flags are copied.
    void everyFieldReadFromItsText() {
        Values v;
        v.name = QStringLiteral("Café");
        v.description = QStringLiteral(" Torrado ");
        v.barcode = QStringLiteral("789");
        v.purchasePrice = QStringLiteral("10.5");
        v.salePrice = QStringLiteral("15.90");
        v.stockQuantity = QStringLiteral("100");
        v.minStock = QStringLiteral("10");
        v.maxStock = QStringLiteral("1000");
        v.weight = QStringLiteral("0.5");
        v.dimensions = QStringLiteral("10x10x5");
        v.notes = QStringLiteral("Frágil");
        v.stockLocation = QStringLiteral("A1");
        v.expiryDate = QStringLiteral("2031-03-07");
        v.batchNumber = QStringLiteral("L1");
        v.categoryId = 3;
        v.isActive = false;
        v.isKit = true;
        v.hasGrid = true;
        v.photoPath = QStringLiteral("products/a.jpg");
        const Product p = buildProduct(v);
        QCOMPARE(p.description, std::optional<QString>(QStringLiteral("Torrado")));
        QCOMPARE(p.maxStock, std::optional<qint64>(1000));
        QCOMPARE(p.weight, std::optional<double>(0.5));
        QVERIFY(p.expiryDate);
        QCOMPARE(p.expiryDate->toDateString(), QStringLiteral("2031-03-07"));
        QCOMPARE(p.categoryId, std::optional<qint64>(3));
        QCOMPARE(p.photoPath, std::optional<QString>(QStringLiteral("products/a.jpg")));
        QVERIFY(!p.isActive && p.isKit && p.hasGrid);
    }

    // valuesOf turns a stored product back into form texts. Money is written with a point and two
    // decimals, so 1050 cents reads "10.50". Weight uses a comma and at least one decimal, so 2.0
    // reads "2,0". A zero maximum is kept as "0" rather than left blank.
    void editFormStartValues() {
        Product p;
        p.name = QStringLiteral("Arroz");
        p.purchasePrice = Money::fromCents(1050);
        p.salePrice = Money::fromCents(1500);
        p.stockQuantity = 7;
        p.minStock = 5;
        p.maxStock = 0;
        p.weight = 2.0;
        p.expiryDate = DateTime::local(2031, 3, 7);
        p.photoPath = QString();
        const Values v = valuesOf(p);
        QCOMPARE(v.purchasePrice, QStringLiteral("10.50"));
        QCOMPARE(v.salePrice, QStringLiteral("15.00"));
        QCOMPARE(v.stockQuantity, QStringLiteral("7"));
        QCOMPARE(v.maxStock, QStringLiteral("0"));
        QCOMPARE(v.weight, QStringLiteral("2,0"));
        QCOMPARE(v.expiryDate, QStringLiteral("2031-03-07"));
        QVERIFY(!v.photoPath);  // an empty path counts as no picture
        // formatWeight keeps up to three decimals and adds no grouping, so 1234.5 shows as
        // "1234,5".
        QCOMPARE(formatWeight(2.5), QStringLiteral("2,5"));
        QCOMPARE(formatWeight(0.125), QStringLiteral("0,125"));
        QCOMPARE(formatWeight(1234.5), QStringLiteral("1234,5"));
        // An edit form saved untouched sends what it was given: "0.125"
        // would read back as 125 kg, "10.50" must stay R$ 10,50.
        p.weight = 0.125;
        // The round trip is buildProduct(valuesOf(p)): 0.125 formats as "0,125" and must read back
        // as 0.125.
        QCOMPARE(buildProduct(valuesOf(p)).weight, std::optional<double>(0.125));
        QCOMPARE(buildProduct(valuesOf(p)).purchasePrice.number(), 10.5);
        // Absent maximum and weight turn into empty texts, not "0".
        p.maxStock.reset();
        p.weight.reset();
        QCOMPARE(valuesOf(p).maxStock, QString());
        QCOMPARE(valuesOf(p).weight, QString());
    }

    // Emptying a field on edit must leave it absent in the saved product rather than keeping the
    // original's value.
    void editedProductDropsEmptiedFields() {
        Product original;
        original.id = 42;
        original.sku = QStringLiteral("PRD42");
        original.supplierId = 9;
        original.createdAt = DateTime::utc(2024, 1, 2);
        original.name = QStringLiteral("Arroz");
        original.description = QStringLiteral("Tipo 1");
        original.maxStock = 100;
        original.weight = 1.0;
        original.expiryDate = DateTime::local(2031, 3, 7);
        original.photoPath = QStringLiteral("products/a.jpg");
        Values v = valuesOf(original);
        v.description.clear();
        v.maxStock.clear();
        v.weight.clear();
        v.expiryDate.clear();
        v.photoPath.reset();
        const DateTime now = DateTime::local(2025, 5, 1, 12);
        // The clock is passed in, so updatedAt can be compared exactly.
        const Product p = buildEditedProduct(v, original, now);
        QVERIFY(!p.description && !p.maxStock && !p.weight && !p.expiryDate && !p.photoPath);
        // id, sku, supplier and creation time are carried over from the original product, not read
        // from the form texts.
        QCOMPARE(p.id, original.id);
        QCOMPARE(p.sku, original.sku);
        QCOMPARE(p.supplierId, original.supplierId);
        QCOMPARE(p.createdAt, original.createdAt);
        QCOMPARE(p.updatedAt, std::optional<DateTime>(now));
    }

    // 31 Jan 2025 is a fixed day that crosses a short February. The first day is today. The last
    // day, 29 Jan 2035, matches today plus 3650 days, since the ten years hold two leap days. The
    // opening day, 2 Mar 2025, matches today plus 30 days: 28 days to 28 Feb, then 2 more.
    void expiryPickerRange() {
        const QDate today(2025, 1, 31);
        QCOMPARE(firstExpiryDay(today), today);
        QCOMPARE(lastExpiryDay(today), QDate(2035, 1, 29));
        QCOMPARE(defaultExpiryOpeningDay(today), QDate(2025, 3, 2));
        QCOMPARE(formatExpiry(QDate(2031, 3, 7)), QStringLiteral("2031-03-07"));
    }
};

// QTEST_GUILESS_MAIN runs these rules with no GUI application object, since no window is involved.
QTEST_GUILESS_MAIN(TestProductFormRules)
#include "tst_product_form_rules.moc"
