// The product list's filter, sort and item model: what the stock page shows
// for a search text, a category, the low-stock flag and each sort.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "hang_wait.h"
#include "providers/product_catalog.h"
#include "providers/product_list_model.h"

// Registering the filter type lets QTest::addColumn and QFETCH carry a whole ProductFilter through
// a data table.
Q_DECLARE_METATYPE(ProductFilter)

namespace {

// Each row the helpers turn into a Product; the defaults (10 in stock against a minimum of 5) keep
// a row out of the low-stock filter unless it sets its own numbers.
struct Spec {
    QString name;
    std::optional<QString> sku{};
    std::optional<qint64> category{};
    qint64 stock = 10;
    qint64 min = 5;
    std::optional<QString> barcode{};
    std::optional<QString> description{};
};

// Ids run from 1 in the order of the specs, so a product's id minus one is its row and list order
// is spec order.
QList<Product> products(const QList<Spec>& specs) {
    QList<Product> out;
    qint64 id = 1;
    for (const Spec& s : specs)
        out.append(Product{.id = id++,
                           .sku = s.sku,
                           .name = s.name,
                           .description = s.description,
                           .barcode = s.barcode,
                           .categoryId = s.category,
                           .stockQuantity = s.stock,
                           .minStock = s.min});
    return out;
}

// The filter answers with row indices into the catalogue, which are mapped back to names in the
// order the filter chose.
QStringList shownNames(const QList<Product>& list, const ProductFilter& filter) {
    const ProductCatalog catalog(list);
    QStringList out;
    for (int index : filter.apply(catalog)) out.append(catalog.product(index).name);
    return out;
}

QStringList shownSkus(const QList<Product>& list, ProductSort sort) {
    const ProductCatalog catalog(list);
    QStringList out;
    for (int index : ProductFilter{.sort = sort}.apply(catalog))
        out.append(catalog.product(index).sku.value_or(QStringLiteral("<none>")));
    return out;
}

// Five rows chosen for edge cases: "10" and "9" order differently as numbers and as text, Arroz
// has no SKU and a negative stock, abacate has an empty but present SKU and no category, and two
// names start with a lower-case letter.
const QList<Spec> kShop = {
    {.name = "Cenoura", .sku = "10", .category = 1, .stock = 5, .min = 5},
    {.name = "banana", .sku = "9", .category = 2, .stock = 6, .min = 5},
    {.name = "Óleo", .sku = "A1", .category = 1, .stock = 0, .min = 0},
    {.name = "Arroz", .category = 2, .stock = -2, .min = 1, .barcode = "7891"},
    {.name = "abacate", .sku = "", .stock = 50, .min = 5, .description = "Fruta madura"},
};

}  // namespace

class TestProductListModel : public QObject {
    Q_OBJECT

private slots:
    // Every row runs against kShop, whose list order is Cenoura, banana, Óleo, Arroz, abacate.
    void filterAndSort_data() {
        QTest::addColumn<ProductFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        using F = ProductFilter;
        // Case is ignored, so "abacate" (a-b) comes before "Arroz" (a-r), and "Óleo" sorts as an O
        // after "Cenoura".
        QTest::newRow("names ascending, case ignored, accents with their letter")
            << F{} << QStringList{"abacate", "Arroz", "banana", "Cenoura", "Óleo"};
        QTest::newRow("names descending")
            << F{.sort = ProductSort::NameDesc}
            << QStringList{"Óleo", "Cenoura", "banana", "Arroz", "abacate"};
        // ProductSort::None gives back the rows as kShop lists them.
        QTest::newRow("unknown sort keeps list order")
            << F{.sort = ProductSort::None}
            << QStringList{"Cenoura", "banana", "Óleo", "Arroz", "abacate"};
        // Of the five names only "banana" holds "an" once case is ignored.
        QTest::newRow("search in name") << F{.search = "AN"} << QStringList{"banana"};
        QTest::newRow("search in barcode") << F{.search = "789"} << QStringList{"Arroz"};
        QTest::newRow("search in description") << F{.search = "MADURA"} << QStringList{"abacate"};
        // Cenoura's name ends in "a" and its SKU is "10", so "a10" would only match if the two
        // fields were searched as one joined text.
        QTest::newRow("search never spans two fields") << F{.search = "a10"} << QStringList{};
        // No field starts with a space, so a padded query finds nothing.
        QTest::newRow("search is not trimmed") << F{.search = " banana"} << QStringList{};
        QTest::newRow("category") << F{.categoryId = 1} << QStringList{"Cenoura", "Óleo"};
        // abacate has no category, so it is left out; the two rows left still follow the default
        // name order.
        QTest::newRow("category drops products without one")
            << F{.categoryId = 2} << QStringList{"Arroz", "banana"};
        // Cenoura sits exactly at its minimum of 5, Óleo has 0 with a minimum of 0, and Arroz is
        // at -2; banana (6 over 5) and abacate (50 over 5) stay out.
        QTest::newRow("low stock: at the minimum, zero and negative")
            << F{.lowStockOnly = true} << QStringList{"Arroz", "Cenoura", "Óleo"};
        // Category 1 keeps Cenoura and Óleo, both low on stock and both holding an "o", and
        // NameDesc puts Óleo first.
        QTest::newRow("everything at once") << F{.search = "o",
                                                 .categoryId = 1,
                                                 .lowStockOnly = true,
                                                 .sort = ProductSort::NameDesc}
                                            << QStringList{"Óleo", "Cenoura"};
    }
    void filterAndSort() {
        QFETCH(ProductFilter, filter);
        QFETCH(QStringList, expected);
        QCOMPARE(shownNames(products(kShop), filter), expected);
    }

    // The search compares many places of a key at once: a query must be
    // found at every place of a long field, first and last character
    // included, and a near miss (right ends, wrong middle) must not pass.
    // Names sort as a Portuguese reader expects: accents and cedillas count
    // with their letter, case is ignored, and equal names keep list order,
    // in a list built whole and in one grown a page at a time alike.
    void namesInPortugueseOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        // With ç counted as c and the accent dropped, the keys run "ac", "ag", "ar", "az".
        QTest::newRow("cedilla and accent with their letters")
            << QStringList{"Arroz", "Açúcar", "Azeite", "Água"}
            << QStringList{"Açúcar", "Água", "Arroz", "Azeite"};
        // É sorts as E, so Éclair (e-c) comes before Ervilha (e-r), and Óleo (o-l) before Ovo
        // (o-v).
        QTest::newRow("accented capitals among the others")
            << QStringList{"Ovo", "Óleo", "Ervilha", "Éclair", "feijão"}
            << QStringList{"Éclair", "Ervilha", "feijão", "Óleo", "Ovo"};
        // The three spellings of banana compare equal, so they keep the order the list gives them.
        QTest::newRow("case ignored, ties in list order")
            << QStringList{"banana", "Cenoura", "BANANA", "Banana"}
            << QStringList{"banana", "BANANA", "Banana", "Cenoura"};
        // maçã reads as "maca", a prefix of "macarrao", so it comes first; pão (p-a-o) comes
        // before papel (p-a-p).
        QTest::newRow("letter by letter, the cedilla a c: maçã before macarrão")
            << QStringList{"papel", "pão", "macarrão", "maçã"}
            << QStringList{"maçã", "macarrão", "pão", "papel"};
    }
    void namesInPortugueseOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QList<Spec> specs;
        for (const QString& name : names) specs.append({.name = name});
        QCOMPARE(shownNames(products(specs), ProductFilter{}), expected);
        // The descending order is expected to be the exact reverse of the ascending one.
        QStringList descending = expected;
        std::reverse(descending.begin(), descending.end());
        // Reversing would also swap the tied spellings of banana, while the sort keeps ties in
        // list order in both directions, so the tie row skips this check.
        if (!names.contains(QStringLiteral("BANANA")))  // ties stay in list order both ways
            QCOMPARE(shownNames(products(specs), ProductFilter{.sort = ProductSort::NameDesc}),
                     descending);

        // The same list grown one product at a time.
        ProductPages pages;
        // The first pass hands in a null previous catalogue; each later one is built while the old
        // catalogue is still alive, and the assignment frees the old one right after.
        std::unique_ptr<ProductCatalog> catalog;
        for (const Product& product : products(specs)) {
            pages.append(QList<Product>{product});
            catalog = std::make_unique<ProductCatalog>(pages, catalog.get());
        }
        QStringList grown;
        // The catalogue grown one product at a time must give the same order as the one built
        // whole above.
        for (int index : ProductFilter{}.apply(*catalog))
            grown.append(catalog->product(index).name);
        QCOMPARE(grown, expected);
    }

    // The last row repeats a single letter 80 times, which tests a query far longer than the
    // padding on each side of it.
    void searchFindsQueryAtEveryPlace_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("one character") << "q";
        QTest::newRow("two characters") << "qr";
        QTest::newRow("ten characters") << "qrstuvwxyz";
        QTest::newRow("accented, upper case typed") << "ÇÃO";
        QTest::newRow("longer than any field") << QString(80, QLatin1Char('q'));
    }
    void searchFindsQueryAtEveryPlace() {
        QFETCH(QString, query);
        // The lower-cased query is the form the near misses are built from and the form matches()
        // is asked about.
        const QString lower = query.toLower();
        QList<Spec> specs;
        // For 41 places (0 to 40) the query is padded to a constant 40 extra characters, so it
        // sits at every offset from the very first character to the very last.
        for (int place = 0; place <= 40; ++place) {
            specs.append({.name = QString(place, QLatin1Char('a')) + query +
                                  QString(40 - place, QLatin1Char('b'))});
            // Near misses keep both ends and break the middle: "qrstuvwxyz" becomes "q#stuvwxyz",
            // "qr" becomes "q#r", and a single letter becomes "#".
            QString nearMiss = lower;
            if (nearMiss.size() > 2)
                nearMiss[1] = QLatin1Char('#');
            else if (nearMiss.size() == 2)
                nearMiss.insert(1, QLatin1Char('#'));
            else
                nearMiss = QStringLiteral("#");
            // The near miss also goes into the description without its last character, so a second
            // field holds text that must not match either.
            specs.append({.name = QString(place, QLatin1Char('c')) + nearMiss +
                                  QString(40 - place, QLatin1Char('d')),
                          .description = nearMiss.left(nearMiss.size() - 1)});
        }
        // Each product is checked alone in a one-row catalogue, so the row-by-row match and the
        // filtered list must agree.
        QStringList expected;
        for (const Product& product : products(specs))
            if (ProductCatalog(QList<Product>{product}).matches(0, lower))
                expected.append(product.name);
        // Exactly 41 matches means every padded query was found and no near miss slipped through.
        QCOMPARE(expected.size(), 41);
        // ProductSort::None keeps list order, which is the order expected was built in.
        QCOMPARE(shownNames(products(specs), {.search = query, .sort = ProductSort::None}),
                 expected);
    }

    // Lower-casing can lengthen a text ("İ" becomes two characters): each
    // key must still start and end where its field does, so that a code is
    // found by its own text and never through its neighbours.
    void keysFollowLengthenedTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("stockFinds");
        QTest::addColumn<QStringList>("saleFinds");
        // "İpek" gets longer when lower-cased, yet "pek" must still be found at the end of the
        // name.
        QTest::newRow("name after the lengthened letter")
            << "pek" << QStringList{"İpek"} << QStringList{"İpek"};
        QTest::newRow("SKU after a lengthened name")
            << "ab1" << QStringList{"İpek"} << QStringList{"İpek"};
        QTest::newRow("barcode after a lengthened name")
            << "55" << QStringList{"İpek"} << QStringList{"İpek"};
        // The stock search looks at the description; SaleSearch does not.
        QTest::newRow("description: stock search only")
            << "seda" << QStringList{"İpek"} << QStringList{};
        QTest::newRow("SKU holding the lengthened letter")
            << "İ9" << QStringList{"Zeta"} << QStringList{"Zeta"};
        // "AB1" ends in 1 and the barcode "55" follows it, so "155" exists only if the SKU and
        // barcode keys run together.
        QTest::newRow("never across SKU and barcode") << "155" << QStringList{} << QStringList{};
        // The barcode "55" ends in 5 and the description "Seda" starts with s, so "5s" exists only
        // across those two fields.
        QTest::newRow("never across barcode and description")
            << "5s" << QStringList{} << QStringList{};
    }
    void keysFollowLengthenedTexts() {
        QFETCH(QString, text);
        const QList<Product> list{
            Product{.id = 1,
                    .sku = QStringLiteral("AB1"),
                    .name = QStringLiteral("İpek"),
                    .description = QStringLiteral("Seda"),
                    .barcode = QStringLiteral("55")},
            Product{.id = 2, .sku = QStringLiteral("İ9"), .name = QStringLiteral("Zeta")}};
        // QTEST compares against the "stockFinds" column of the current data row.
        QTEST(shownNames(list, {.search = text}), "stockFinds");
        const ProductCatalog catalog(list);
        QStringList saleFound;
        // SaleSearch runs over the same catalogue, so the two searches are compared on the same
        // keys.
        for (int index : SaleSearch(text).apply(catalog))
            saleFound.append(catalog.product(index).name);
        QTEST(saleFound, "saleFinds");
        // A shop's list is large: the catalogue keeps the given one, not a copy.
        QCOMPARE(catalog.products().block(0).constData(), list.constData());
    }

    void skuOrder_data() {
        QTest::addColumn<QStringList>("skus");  // "<none>" for an absent one
        QTest::addColumn<QStringList>("ascending");
        // 9 comes before 10 as a number, the absent SKU sorts as an empty text ahead of
        // everything, and "A1" comes after the numbers.
        QTest::newRow("numbers by value, texts as text, absent as empty")
            << QStringList{"10", "9", "A1", "<none>"} << QStringList{"<none>", "9", "10", "A1"};
        // Pairwise, "1a" is less than "9" as text, 9 is less than 10 as a number, and "10" is less
        // than "1a" as text, which is a cycle; the expected order puts the numbers first and "1a"
        // last.
        QTest::newRow("the triple that has no order by the pairwise rule")
            << QStringList{"1a", "10", "9"} << QStringList{"9", "10", "1a"};
        // Neither "-3" nor "0" counts as a number here, yet as text they still fall before "5" and
        // "b".
        QTest::newRow("zero and negatives compare as text")
            << QStringList{"5", "0", "-3", "b"} << QStringList{"-3", "0", "5", "b"};
        // Compared by character code, "B" comes before both lower-case letters.
        QTest::newRow("case-sensitive text")
            << QStringList{"b", "B", "a"} << QStringList{"B", "a", "b"};
    }
    void skuOrder() {
        QFETCH(QStringList, skus);
        QFETCH(QStringList, ascending);
        QList<Spec> specs;
        for (const QString& sku : skus)
            specs.append(Spec{.name = sku,
                              .sku = sku == QLatin1String("<none>") ? std::nullopt
                                                                    : std::optional<QString>(sku)});
        // The same rows are sorted both ways, and the descending result must be the exact reverse
        // of the ascending one.
        QCOMPARE(shownSkus(products(specs), ProductSort::SkuAsc), ascending);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shownSkus(products(specs), ProductSort::SkuDesc), descending);
    }

    void modelFollowsItsFilter() {
        ProductListModel model;
        // The tester checks every signal and index the model emits against the rules of
        // QAbstractItemModel, reporting breaks as QtTest failures.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setProducts(products(kShop));
        // The default filter sorts by name, so rows 0, 1 and 3 are abacate, Arroz and Cenoura.
        QCOMPARE(model.rowCount(), 5);
        const QModelIndex first = model.index(0, 0);
        QCOMPARE(first.data().toString(), QStringLiteral("abacate"));
        // abacate's SKU is present but empty: HasSkuRole is true while SkuRole reads as an empty
        // text.
        QCOMPARE(first.data(ProductListModel::HasSkuRole).toBool(), true);
        QCOMPARE(first.data(ProductListModel::SkuRole).toString(), QString());
        // Arroz has no SKU at all, which HasSkuRole tells apart from abacate's empty one.
        QCOMPARE(model.index(1, 0).data(ProductListModel::HasSkuRole).toBool(), false);
        QCOMPARE(model.index(1, 0).data(ProductListModel::StockQuantityRole).toLongLong(), -2);
        QCOMPARE(model.index(1, 0).data(ProductListModel::IsLowStockRole).toBool(), true);
        // Row 3 is Cenoura, whose SKU is "10"; its sort key comes back as a zero-padded text of 19
        // characters.
        QCOMPARE(model.index(3, 0).data(ProductListModel::SkuSortRole).toString(),
                 QStringLiteral("0000000000000000010"));

        // Only Arroz holds "rr" and is also low on stock.
        model.setFilter(ProductFilter{.search = QStringLiteral("RR"), .lowStockOnly = true});
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.productAt(0).name, QStringLiteral("Arroz"));
        const int before = int(resets.count());
        model.setFilter(model.filter());  // the same choices: nothing to redo
        QCOMPARE(resets.count(), before);
        // An empty list leaves no rows and must keep the tester's checks satisfied.
        model.setProducts({});
        QCOMPARE(model.rowCount(), 0);
    }

    // A catalogue built from the one before reuses its keys and merges the
    // new rows into its orders: every step must give what a catalogue built
    // over the whole list gives, ties across the old rows and the new ones
    // included (the old ones first, as the list has them).
    void aGrownListMatchesOneBuiltWhole_data() {
        QTest::addColumn<QString>(
            "steps");  // p: a page; f: a product in front; e: an edit; r: a new list
        // Each letter is one step, and after every step the grown catalogue is compared with one
        // built whole.
        QTest::newRow("pages after pages") << "ppppp";
        QTest::newRow("a product in front, then pages") << "fpp";
        QTest::newRow("an edit among pages") << "ppepp";
        QTest::newRow("a new list, then pages") << "pprpp";
    }
    void aGrownListMatchesOneBuiltWhole() {
        QFETCH(QString, steps);
        // Names and SKU keys repeat from page to page ("09" sorts as 9).
        const QList<Spec> page = {
            {.name = "Arroz", .sku = "9", .category = 1, .stock = 1, .min = 5},
            {.name = "arroz", .sku = "09", .category = 2},
            {.name = "Feijão", .sku = "B2", .description = "preto"},
            {.name = "banana", .sku = "10", .category = 1, .stock = 0, .min = 0},
        };
        // Every row starts from kShop, so the first step already grows a catalogue that holds
        // rows.
        ProductPages pages = products(kShop);
        auto previous = std::make_shared<const ProductCatalog>(pages);
        // New ids start at 100, well clear of kShop's 1 to 5, and they advance at every step, so
        // no two rows share an id.
        qint64 nextId = 100;
        for (const QChar step : steps) {
            QList<Product> added = products(page);
            for (Product& p : added) p.id = nextId++;
            if (step == u'p') pages.append(added);
            if (step == u'f') pages.prepend(added.first());
            // The edit takes the middle row: after "pp" there are 13 rows (5+4+4), so row 6, the
            // first page's "arroz", becomes "Aveia" with SKU "1".
            if (step == u'e') {
                Product edited = pages.at(pages.size() / 2);
                edited.name = QStringLiteral("Aveia");
                edited.sku = QStringLiteral("1");
                pages.replace(pages.size() / 2, edited);
            }
            // A new list drops every earlier row, so the previous catalogue has nothing left for
            // the new one to reuse.
            if (step == u'r') pages = ProductPages(added);
            const auto grown = std::make_shared<const ProductCatalog>(pages, previous.get());
            const ProductCatalog whole(pages.toList());
            QCOMPARE(grown->nameOrder(), whole.nameOrder());
            QCOMPARE(grown->skuOrder(), whole.skuOrder());
            // The filters cover a search on name text, a search on SKU text, category with low
            // stock and a SKU sort, and list order.
            for (const ProductFilter& filter :
                 {ProductFilter{.search = QStringLiteral("ar")},
                  ProductFilter{.search = QStringLiteral("b2")},
                  ProductFilter{
                      .categoryId = 1, .lowStockOnly = true, .sort = ProductSort::SkuDesc},
                  ProductFilter{.sort = ProductSort::None}})
                QCOMPARE(filter.apply(*grown), filter.apply(whole));
            // Per-row keys and flags must agree as well as the orders.
            for (qsizetype row = 0; row < pages.size(); ++row) {
                QCOMPARE(grown->searchKey(row), whole.searchKey(row));
                QCOMPARE(grown->isLowStock(row), whole.isLowStock(row));
            }
            // The next step grows from this catalogue, so the reuse is chained across every step.
            previous = grown;
        }
    }

    // The rows a long list shows are picked on the worker for the filter of
    // the moment; a filter changed meanwhile is the one that counts.
    void aFilterChangedWhilePreparingIsTheOneShown() {
        ProductListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // With a threshold of 3, both the five-row and six-row lists are prepared on the worker.
        model.setOffThreadThreshold(3);
        ProductPages pages = products(kShop);
        model.setProducts(pages);
        // The first list must finish before the second is handed in, so only one preparation is in
        // flight.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isPreparing(), kHangMs);
        pages.append(products({{.name = "Arroz integral", .category = 1}}));
        model.setProducts(pages);
        model.setFilter(ProductFilter{.search = QStringLiteral("arroz")});
        QTRY_VERIFY_WITH_TIMEOUT(!model.isPreparing(), kHangMs);
        // "Arroz" is a prefix of "Arroz integral", so it comes first in name order.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.productAt(0).name, QStringLiteral("Arroz"));
        QCOMPARE(model.productAt(1).name, QStringLiteral("Arroz integral"));
        // loadedCount counts every product handed in, not just the rows the filter shows.
        QCOMPARE(model.loadedCount(), 6);
    }

    void longListsArePreparedOffThreadAndOnlyTheNewestApplies() {
        ProductListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setOffThreadThreshold(3);
        QSignalSpy ready(&model, &ProductListModel::catalogReady);
        model.setProducts(products(kShop));  // prepared on a worker
        // The four-row list is handed in while the five-row one is still being prepared.
        model.setProducts(products({kShop[0], kShop[1], kShop[2], kShop[3]}));  // newer
        QVERIFY(model.isPreparing());
        QCOMPARE(model.rowCount(), 0);  // the previous list stays until then
        QTRY_VERIFY_WITH_TIMEOUT(!model.isPreparing(), kHangMs);
        // One catalogReady for two lists means the older preparation was never applied.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(model.rowCount(), 4);
    }
};

// The suite runs with a non-GUI application object, so no window system is needed.
QTEST_GUILESS_MAIN(TestProductListModel)
#include "tst_product_list_model.moc"
