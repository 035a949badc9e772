// Every list that keeps its rows when a load fails says how old they are:
// after a good load and a failed refresh each provider gives the time the
// rows arrived, a retry that fails again keeps it, and a good refresh clears
// it. The text the screens show is pinned here too.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <memory>

#include "providers/customers_provider.h"
#include "providers/list_load.h"
#include "providers/products_provider.h"
#include "providers/stock_movements_provider.h"
#include "services/api_service.h"
#include "test_support.h"
#include "utils/date_time.h"

// Lets noticeText carry DateTime values as a data column.
Q_DECLARE_METATYPE(DateTime)

namespace {

// Products answer with a bare array under "data", movements with an object holding "movements" and
// "total", and customers with top-level "customers" and "pagination". Each provider gets the shape
// of its own route.
FakeReply products() {
    return FakeReply::json(200, R"({"success":true,"data":[{"id":1,"name":"Leite","sale_price":10,)"
                                R"("stock_quantity":5,"min_stock":1}]})");
}
FakeReply movements() {
    return FakeReply::json(
        200, R"({"success":true,"data":{"movements":[{"id":1,"company_id":1,"product_id":7,)"
             R"("movement_type":"in","quantity":5,"previous_quantity":10,"new_quantity":15,)"
             R"("user_id":2,"created_at":"2025-03-01 14:05:00"}],"total":1}})");
}
FakeReply customers() {
    const QJsonObject body{{"success", true},
                           {"customers", QJsonArray{QJsonObject{{"id", 1},
                                                                {"company_id", 1},
                                                                {"name", "Cliente 1"},
                                                                {"credit_limit", 100},
                                                                {"pending_debt", 0},
                                                                {"is_active", 1}}}},
                           {"pagination", QJsonObject{{"total_pages", 1}, {"total", 1}}}};
    return FakeReply::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// One list as its screen uses it: its route, a good answer, and a refresh.
struct List {
    QString route;
    std::function<FakeReply()> good;
    std::function<std::unique_ptr<QObject>()> make;
    std::function<QCoro::Task<>(QObject*)> refresh;
    std::function<std::optional<DateTime>(QObject*)> keptSince;
};

// The static_cast in both lambdas holds only because `make` built a P. refresh is captured by
// copy, so the List outlives the argument.
template <typename P>
List list(const QString& route, std::function<FakeReply()> good,
          std::function<QCoro::Task<>(P*)> refresh) {
    return {route, std::move(good), [] { return std::make_unique<P>(); },
            [refresh](QObject* p) { return refresh(static_cast<P*>(p)); },
            [](QObject* p) { return static_cast<P*>(p)->keptSince(); }};
}

// Any name other than the first two gives the customers list.
List listNamed(const QString& name) {
    if (name == u"products")
        return list<ProductsProvider>(QStringLiteral("products.php"), products,
                                      [](ProductsProvider* p) { return p->loadProducts(true); });
    if (name == u"stock movements")
        return list<StockMovementsProvider>(
            QStringLiteral("stock_movements.php"), movements,
            [](StockMovementsProvider* p) { return p->loadMovements(true); });
    return list<CustomersProvider>(QStringLiteral("customers.php"), customers,
                                   [](CustomersProvider* p) { return p->loadCustomers(true); });
}

// Every time falls on the same fixed day with 5 seconds. The seconds never show in the text:
// at(14, 32) is written as "14:32".
DateTime at(int hour, int minute) {
    return DateTime::local(2025, 3, 14, hour, minute, 5);
}

}  // namespace

class TestKeptRows : public QObject {
    Q_OBJECT

private slots:
    // Runs even when a row fails halfway, so no fixed clock or token leaks into the next row.
    void cleanup() {
        clock_source::setNowForTesting(std::nullopt);
        ApiService::clearAuthToken();
    }

    void failedRefreshTellsTheTimeOfTheRows_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"products", "stock movements", "customers"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void failedRefreshTellsTheTimeOfTheRows() {
        QFETCH(QString, name);
        const List l = listNamed(name);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));  // the transport starts signed out
        const std::unique_ptr<QObject> provider = l.make();

        clock_source::setNowForTesting(at(14, 32));
        backend.on("GET", l.route, l.good());
        awaitTask(l.refresh(provider.get()));
        QCOMPARE(l.keptSince(provider.get()), std::nullopt);  // the newest rows: nothing to say

        clock_source::setNowForTesting(at(15, 10));
        backend.replace("GET", l.route, FakeReply::json(500, "{}"));
        // The kept time is that of the good load, 14:32, not the 15:10 of the failure.
        awaitTask(l.refresh(provider.get()));
        QCOMPARE(l.keptSince(provider.get()), std::optional(at(14, 32)));
        // Trying again and failing again: still the rows of 14:32.
        awaitTask(l.refresh(provider.get()));
        QCOMPARE(l.keptSince(provider.get()), std::optional(at(14, 32)));

        // A good answer clears the kept time, even after two failures in a row.
        backend.replace("GET", l.route, l.good());
        awaitTask(l.refresh(provider.get()));
        QCOMPARE(l.keptSince(provider.get()), std::nullopt);
    }

    // A list whose first load fails has no rows to vouch for.
    void firstLoadFailingKeepsNothing() {
        // Nothing was ever loaded, so the failure leaves an error and no kept time.
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("stock_movements.php"), FakeReply::json(500, "{}"));
        StockMovementsProvider provider;
        awaitTask(provider.loadMovements(true));
        QVERIFY(provider.error());
        QCOMPARE(provider.keptSince(), std::nullopt);
    }

    // A time on the same day as now is shown as HH:mm, with a leading zero such as 07:05. A time
    // from the day before adds dd/MM and "às", such as "13/03 às 14:32".
    void noticeText_data() {
        QTest::addColumn<DateTime>("since");
        QTest::addColumn<QString>("text");
        const QString head = QStringLiteral("Não foi possível atualizar — mostrando os dados de ");
        QTest::newRow("today") << at(14, 32) << head + QStringLiteral("14:32.");
        QTest::newRow("early today") << at(7, 5) << head + QStringLiteral("07:05.");
        QTest::newRow("yesterday")
            << at(14, 32).addDays(-1) << head + QStringLiteral("13/03 às 14:32.");
    }
    void noticeText() {
        QFETCH(DateTime, since);
        QFETCH(QString, text);
        // Now is fixed at 18:00 on the same day, so only the "yesterday" row crosses into the
        // previous day.
        QCOMPARE(keptRowsText(since, at(18, 0)), text);
    }
};

QTEST_MAIN(TestKeptRows)
#include "tst_kept_rows.moc"
