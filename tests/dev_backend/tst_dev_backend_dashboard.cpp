// The stand-in backend's dashboard: figures of the caller's company, worked
// out from its own sales.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "backend_state.h"
#include "dev_backend_server.h"
#include "services/http_client.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

// Every sale date below counts back from this instant, so the day, week, month and year boundaries
// fall the same way on each run.
const QDateTime kNow(QDate(2025, 6, 10), QTime(18, 0));  // a Tuesday

}  // namespace

class TestDevBackendDashboard : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;

    // HTTP status plus parsed body; data() unwraps the "data" envelope and gives an empty object
    // when it is absent.
    struct Reply {
        int status = 0;
        QJsonObject json;
        QJsonObject data() const { return json.value("data").toObject(); }
    };

    // An empty token sends no Authorization header, which is how the unauthenticated case is
    // tested.
    Reply get(const QString& token) {
        HttpHeaders headers{{"Accept", "application/json"}};
        if (!token.isEmpty()) headers.append({"Authorization", "Bearer " + token.toLatin1()});
        const QUrl url(
            QStringLiteral("http://127.0.0.1:%1/backend/api/financial_dashboard_real_simple")
                .arg(m_server->port()));
        const HttpResult r = awaitTask(HttpClient::send("GET", url, headers, {}, 10s));
        return {r.status, QJsonDocument::fromJson(r.body).object()};
    }

    // Signs in for company 1 and returns the token, or an empty string when the reply has none.
    QString signIn(const QString& email, const QString& password) {
        HttpHeaders headers{{"Content-Type", "application/json"}};
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/backend/api/simple_auth.php")
                           .arg(m_server->port()));
        const QByteArray body =
            QJsonDocument(
                QJsonObject{{"email", email}, {"password", password}, {"company_id", "1"}})
                .toJson(QJsonDocument::Compact);
        const HttpResult r = awaitTask(HttpClient::send("POST", url, headers, body, 10s));
        return QJsonDocument::fromJson(r.body)
            .object()
            .value("data")
            .toObject()
            .value("token")
            .toString();
    }

    // A sale of `amount` in one line of product 1, `daysAgo` days before now.
    void addSale(qint64 company, int daysAgo, const QTime& time, double amount,
                 const QString& status = QStringLiteral("completed"), bool fiado = false,
                 qint64 productId = 1, qint64 quantity = 1) {
        // Inserts straight into the server's state, bypassing HTTP. The seller is user 5 for
        // company 1 and user 11 otherwise, and only fiado sales get customer 1. The unit price is
        // split so quantity times price equals the amount, e.g. 100 over 4 units is 25 each.
        devbackend::BackendState& s = m_server->state();
        devbackend::Sale sale;
        sale.id = devbackend::BackendState::nextId(s.sales);
        sale.companyId = company;
        sale.userId = company == 1 ? 5 : 11;
        sale.status = status;
        sale.fiado = fiado;
        if (fiado) sale.customerId = 1;
        sale.totalAmount = sale.finalAmount = amount;
        sale.saleDate = QDateTime(kNow.date().addDays(-daysAgo), time);
        devbackend::SaleLine line;
        line.productId = productId;
        line.productName = QStringLiteral("Produto %1").arg(productId);
        line.quantity = quantity;
        line.unitPrice = amount / double(quantity);
        sale.items = {line};
        s.sales.insert(sale.id, sale);
    }

private slots:
    void init() {
        m_server = std::make_unique<devbackend::DevBackendServer>();
        m_server->state().setClock([] { return kNow; });
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        // Seed sales are dropped so the figures come only from the sales each test adds.
        m_server->state().sales.clear();
        QVERIFY(m_server->listenLocal(0) != 0);
    }
    void cleanup() { m_server.reset(); }

    void figuresFromTheCompanysSales() {
        // Today: the 100 sale and the 50 fiado sale count, the pending 30 and the cancelled 999 do
        // not, giving 150 from 2 sales.
        addSale(1, 0, QTime(10, 0), 100.0, "completed", false, 7, 4);
        addSale(1, 0, QTime(10, 30), 50.0, "completed", true, 16, 1);
        addSale(1, 0, QTime(11, 0), 30.0, "pending");
        addSale(1, 0, QTime(12, 0), 999.0, "cancelled");
        // The week adds 200 from three days ago, making 350 over 3 sales; the 400 from ten days
        // ago falls in the week before.
        addSale(1, 3, QTime(15, 0), 200.0, "completed", false, 7, 2);     // Saturday
        addSale(1, 10, QTime(15, 30), 400.0, "completed", false, 16, 3);  // Saturday, week before
        // The month adds the 400 for 750 over 4 sales; the 1000 from forty days ago brings the
        // year to 1750 over 5. Company 2's sale is never counted.
        addSale(1, 40, QTime(9, 0), 1000.0);  // this year, not this month
        addSale(2, 0, QTime(10, 0), 7777.0);  // another company

        const Reply r = get(signIn("ana@quorvel.dev", "ana12345"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("success").toBool(), true);
        const QJsonObject d = r.data();
        QCOMPARE(d.value("today_revenue").toDouble(), 150.0);
        QCOMPARE(d.value("today_sales_count").toInteger(), 2);
        QCOMPARE(d.value("week_revenue").toDouble(), 350.0);
        QCOMPARE(d.value("week_sales_count").toInteger(), 3);
        QCOMPARE(d.value("month_revenue").toDouble(), 750.0);
        QCOMPARE(d.value("month_sales_count").toInteger(), 4);
        QCOMPARE(d.value("year_revenue").toDouble(), 1750.0);
        QCOMPARE(d.value("year_sales_count").toInteger(), 5);
        QCOMPARE(d.value("pending_sales_count").toInteger(), 1);
        QCOMPARE(d.value("pending_sales_amount").toDouble(), 30.0);
        QCOMPARE(d.value("today_fiado_count").toInteger(), 1);
        QCOMPARE(d.value("today_fiado_amount").toDouble(), 50.0);
        QCOMPARE(d.value("today_not_fiado_count").toInteger(), 1);
        QCOMPARE(d.value("today_not_fiado_amount").toDouble(), 100.0);
        // (350 − 400) / 400 × 100 = −12.5.
        QCOMPARE(d.value("weekly_growth").toDouble(), -12.5);  // 350 against 400
        // Both counted sales at 10:00 and 10:30 fall in the 10–11 slot; the two Saturday sales
        // make it the best day.
        QCOMPARE(d.value("peak_hour").toString(), QString("10:00 - 11:00"));
        QCOMPARE(d.value("best_day_of_week").toString(), QString("Sábado"));

        const QJsonArray top = d.value("top_products").toArray();
        QCOMPARE(top.size(), 2);
        // Product 7 sold 4 + 2 = 6 units for 100 + 200 = 300, ahead of product 16 with 1 + 3 = 4;
        // the forty-day-old product 1 sale is not ranked.
        QCOMPARE(top[0].toObject().value("name").toString(), QString("Produto 7"));
        QCOMPARE(top[0].toObject().value("quantity").toInteger(), 6);
        QCOMPARE(top[0].toObject().value("revenue").toDouble(), 300.0);
        QCOMPARE(top[1].toObject().value("quantity").toInteger(), 4);

        // Newest first, cancelled sales left out, another company's never shown.
        const QJsonArray recent = d.value("recent_transactions").toArray();
        QStringList statuses;
        for (const QJsonValue& t : recent) statuses << t.toObject().value("status").toString();
        // Newest first: the pending 11:00 sale, then the 10:30 fiado sale, and the older completed
        // ones; the cancelled 12:00 sale is absent.
        QCOMPARE(statuses, (QStringList{"pending", "completed", "completed", "completed",
                                        "completed", "completed"}));
        // The fiado sale names customer 1 and seller user 5 from the seed.
        const QJsonObject fiado = recent[1].toObject();
        QCOMPARE(fiado.value("customer").toString(), QString("Maria Oliveira"));
        QCOMPARE(fiado.value("seller").toString(), QString("Elisa Costa"));
        QCOMPARE(fiado.value("amount").toDouble(), 50.0);
        // The pending sale has no customer, so the field is null.
        QVERIFY(recent[0].toObject().value("customer").isNull());
    }

    // Without sales there is nothing to compare or rank.
    void noSales() {
        const Reply r = get(signIn("ana@quorvel.dev", "ana12345"));
        const QJsonObject d = r.data();
        QCOMPARE(d.value("today_revenue").toDouble(), 0.0);
        // With no sales, growth, peak hour and best day are null rather than zero.
        QVERIFY(d.value("weekly_growth").isNull());
        QVERIFY(d.value("peak_hour").isNull());
        QVERIFY(d.value("best_day_of_week").isNull());
        QVERIFY(d.value("top_products").toArray().isEmpty());
        QVERIFY(d.value("recent_transactions").toArray().isEmpty());
    }

    // Only roles with the financial section may read it.
    void access() {
        // No token gives 401, while a signed-in user whose role lacks the financial section gets
        // 403.
        QCOMPARE(get(QString()).status, 401);
        QCOMPARE(get(signIn("vendedor@bompreco.dev", "vendedor123")).status, 403);
        QCOMPARE(get(signIn("admin@bompreco.dev", "admin123")).status, 403);
    }
};

QTEST_GUILESS_MAIN(TestDevBackendDashboard)
#include "tst_dev_backend_dashboard.moc"
