// The dashboard model: its one request, what it keeps of each reply, its
// states and the tolerant reading of every figure.
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "hang_wait.h"
#include "providers/financial_provider.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "test_support.h"

using namespace std::chrono_literals;

// Tests FinancialProvider against a FakeBackend reached through TransportUnderTest: the number
// readers _safeToDouble and _safeToInt, the single dashboard GET and its headers, the figures kept
// from a full reply, the defaults, the error text for each kind of failure, and the loading flag
// and change signals. Loaded bundles a backend, its transport and a model, so a test scripts a
// reply with script() and runs a whole load with load(). dashboardReply wraps figures in the
// success envelope the provider reads. Rows that expect a warning tell QTest to swallow the
// matching log line. FakeReply is registered as a metatype so it can be a test-data column.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The one endpoint the provider calls; every scripted reply is registered on this path.
const QString kPath = QStringLiteral("/backend/api/financial_dashboard_real_simple");

// Puts the figures under data in a success reply; the extra test key travels along with them.
FakeReply dashboardReply(const QByteArray& data) {
    return FakeReply::json(200, "{\"success\":true,\"data\":" + data + ",\"test\":\"ok\"}");
}

// A reply with every figure, some of them written as texts.
const QByteArray kFullData = R"({
    "today_revenue": 1500.5, "week_revenue": "6000", "month_revenue": 12000,
    "year_revenue": 150000.25, "today_sales_count": 10, "week_sales_count": "42",
    "month_sales_count": 120.0, "year_sales_count": 1400,
    "pending_sales_count": 2, "pending_sales_amount": "80.10",
    "today_fiado_count": 3, "today_fiado_amount": 300, "today_not_fiado_count": 7,
    "today_not_fiado_amount": 1200.5, "weekly_growth": 12.46, "peak_hour": "10:00 - 11:00",
    "best_day_of_week": "Sábado",
    "top_products": [{"name": "Arroz", "quantity": 12, "revenue": 300.0}, 5],
    "recent_transactions": [{"status": "completed", "customer": "Ana", "seller": "Rui",
                             "amount": 20}]
})";

// Members are built in declaration order: the backend first, then the transport over it, then the
// model, given the kHangWait timeout.
struct Loaded {
    FakeBackend backend;
    TransportUnderTest transport{backend};
    FinancialProvider model{kHangWait};

    // The next answers are `reply`, whatever was scripted before.
    void script(const FakeReply& reply) {
        backend.clear();
        backend.on("GET", kPath, reply);
    }
    void load(const FakeReply& reply) {
        script(reply);
        // load() waits for the whole load, so the model's state is settled when it returns.
        awaitTask(model.loadDashboard());
    }
};

}  // namespace

class TestFinancialProvider : public QObject {
    Q_OBJECT
private slots:
    // Null gives 0 without a warning; numbers and numeric text, exponent form included, convert;
    // anything else gives 0 and a warning.
    void safeToDouble_data() {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("warns");
        QTest::newRow("null") << OrderedJson() << 0.0 << false;
        QTest::newRow("integer 150") << OrderedJson(150) << 150.0 << false;
        QTest::newRow("real 150.0") << OrderedJson(150.0) << 150.0 << false;
        QTest::newRow("text 150") << OrderedJson("150") << 150.0 << false;
        QTest::newRow("text 150.75") << OrderedJson("150.75") << 150.75 << false;
        QTest::newRow("text -3") << OrderedJson("-3") << -3.0 << false;
        QTest::newRow("text 1e3") << OrderedJson("1e3") << 1000.0 << false;
        // A decimal comma is not accepted: 150,50 reads as 0 with a warning.
        QTest::newRow("decimal comma") << OrderedJson("150,50") << 0.0 << true;
        QTest::newRow("empty text") << OrderedJson("") << 0.0 << true;
        QTest::newRow("letters") << OrderedJson("abc") << 0.0 << true;
        QTest::newRow("true") << OrderedJson(true) << 0.0 << true;
        QTest::newRow("list") << OrderedJson::array() << 0.0 << true;
        QTest::newRow("object") << OrderedJson::object() << 0.0 << true;
    }
    void safeToDouble() {
        QFETCH(OrderedJson, value);
        QFETCH(double, number);
        QFETCH(bool, warns);
        // Warning rows must log a debug line starting with this prefix; QTest fails the row if an
        // ignored message never comes.
        if (warns) QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^⚠️ FINANCIAL: "));
        QCOMPARE(FinancialProvider::_safeToDouble(value), number);
    }

    void safeToInt_data() {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("warns");
        QTest::newRow("null") << OrderedJson() << qint64(0) << false;
        QTest::newRow("integer 7") << OrderedJson(7) << qint64(7) << false;
        // Reals truncate toward zero: 7.9 to 7 and -2.7 to -2.
        QTest::newRow("real 7.9 truncates") << OrderedJson(7.9) << qint64(7) << false;
        QTest::newRow("real -2.7 toward zero") << OrderedJson(-2.7) << qint64(-2) << false;
        QTest::newRow("text 12") << OrderedJson("12") << qint64(12) << false;
        // Blanks around a text number are trimmed before reading.
        QTest::newRow("text with blanks") << OrderedJson(" 12 ") << qint64(12) << false;
        QTest::newRow("text 7.9") << OrderedJson("7.9") << qint64(7) << false;
        QTest::newRow("text -2.7") << OrderedJson("-2.7") << qint64(-2) << false;
        // Values beyond the qint64 range clamp to its largest value instead of wrapping, whether
        // they come as text or as a real.
        QTest::newRow("whole text beyond 64 bits")
            << OrderedJson("99999999999999999999") << std::numeric_limits<qint64>::max() << false;
        QTest::newRow("huge real clamps")
            << OrderedJson(1e300) << std::numeric_limits<qint64>::max() << false;
        QTest::newRow("letters") << OrderedJson("sete") << qint64(0) << true;
        QTest::newRow("decimal comma") << OrderedJson("7,5") << qint64(0) << true;
        // NaN and Infinity written as text are refused with a warning rather than converted.
        QTest::newRow("NaN text") << OrderedJson("NaN") << qint64(0) << true;
        QTest::newRow("Infinity text") << OrderedJson("Infinity") << qint64(0) << true;
        QTest::newRow("false") << OrderedJson(false) << qint64(0) << true;
        QTest::newRow("list") << OrderedJson::array() << qint64(0) << true;
    }
    void safeToInt() {
        QFETCH(OrderedJson, value);
        QFETCH(qint64, number);
        QFETCH(bool, warns);
        if (warns) QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^⚠️ FINANCIAL: "));
        QCOMPARE(FinancialProvider::_safeToInt(value), number);
    }

    // One GET, no query, JSON headers and the bearer token only while one is held.
    void sendsOneRequest_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("signed in") << "tok-9";
        QTest::newRow("no token") << "";
    }
    void sendsOneRequest() {
        QFETCH(QString, token);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The token is global ApiService state, so it is set only for the signed-in row and
        // cleared at the end.
        if (!token.isEmpty()) ApiService::setAuthToken(token);
        backend.on("GET", kPath, dashboardReply("{}"));
        FinancialProvider model;
        awaitTask(model.loadDashboard());
        // Exactly one request for one load.
        QCOMPARE(backend.requests().size(), 1);
        const RecordedRequest r = backend.last();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, kPath);
        QCOMPARE(r.rawQuery, QByteArray());
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        // The Authorization header appears only while a token is held, as Bearer followed by the
        // token.
        QCOMPARE(r.hasHeader("Authorization"), !token.isEmpty());
        if (!token.isEmpty()) QCOMPARE(r.header("Authorization"), "Bearer " + token.toUtf8());
        ApiService::clearAuthToken();
    }

    // A default-built provider waits 30 s; other tests pass a shorter or longer wait to the
    // constructor.
    void waitsThirtySecondsByDefault() { QCOMPARE(FinancialProvider().requestTimeout(), 30000ms); }

    // Never to a root that would carry the token in the clear.
    void refusesAnUnsafeRoot() {
        // The configured root is saved and put back, so later tests keep their usual root.
        const QString root = AppConfig::apiRoot();
        AppConfig::setApiRoot(QStringLiteral("http://example.com/backend/api"));
        ApiService::setAuthToken(QStringLiteral("tok"));
        // ApiService reports the root at critical level and the provider logs a warning; both
        // lines are expected.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("API_SERVICE"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        FinancialProvider model;
        awaitTask(model.loadDashboard());
        QVERIFY(model.error().has_value());
        // The refusal comes back as an ApiException text behind the connection-error prefix.
        QVERIFY(model.error()->startsWith("Erro de conexão: ApiException: "));
        ApiService::clearAuthToken();
        AppConfig::setApiRoot(root);
    }

    void readsEveryFigure() {
        Loaded f;
        // Texts such as "6000" and "80.10" and the real 120.0 are read as numbers, so each figure
        // equals its plain value.
        f.load(dashboardReply(kFullData));
        const FinancialProvider& m = f.model;
        QCOMPARE(m.error(), std::nullopt);
        QCOMPARE(m.todayRevenue(), 1500.5);
        QCOMPARE(m.weekRevenue(), 6000.0);
        QCOMPARE(m.monthRevenue(), 12000.0);
        QCOMPARE(m.yearRevenue(), 150000.25);
        QCOMPARE(m.todaySalesCount(), 10);
        QCOMPARE(m.weekSalesCount(), 42);
        QCOMPARE(m.monthSalesCount(), 120);
        QCOMPARE(m.yearSalesCount(), 1400);
        QCOMPARE(m.pendingSalesCount(), 2);
        QCOMPARE(m.pendingSalesAmount(), 80.10);
        QCOMPARE(m.todayFiadoCount(), 3);
        QCOMPARE(m.todayFiadoAmount(), 300.0);
        QCOMPARE(m.todayNotFiadoCount(), 7);
        QCOMPARE(m.todayNotFiadoAmount(), 1200.5);
        QCOMPARE(m.weeklyGrowth(), std::optional<double>(12.46));
        QCOMPARE(m.peakHour(), std::optional<QString>("10:00 - 11:00"));
        QCOMPARE(m.bestDayOfWeek(), std::optional<QString>("Sábado"));
        // The element that is not an object is left out.
        QCOMPARE(m.topProducts().size(), 1);
        QCOMPARE(m.topProducts()[0].value("name").toString(), QString("Arroz"));
        QCOMPARE(m.recentTransactions().size(), 1);
    }

    // "success" true without "data", and before any load: every default.
    void defaultsWithoutFigures_data() {
        QTest::addColumn<bool>("load");
        QTest::newRow("before any load") << false;
        QTest::newRow("success without data") << true;
    }
    void defaultsWithoutFigures() {
        QFETCH(bool, load);
        Loaded f;
        // Both rows share every check: a reply without data must leave the model as it was before
        // any load.
        if (load) f.load(FakeReply::json(200, R"({"success":true})"));
        const FinancialProvider& m = f.model;
        QCOMPARE(m.error(), std::nullopt);
        QVERIFY(!m.isLoading());
        QCOMPARE(m.todayRevenue() + m.weekRevenue() + m.monthRevenue() + m.yearRevenue(), 0.0);
        QCOMPARE(m.todaySalesCount() + m.weekSalesCount() + m.monthSalesCount() +
                     m.yearSalesCount() + m.pendingSalesCount() + m.todayFiadoCount() +
                     m.todayNotFiadoCount(),
                 0);
        QCOMPARE(m.pendingSalesAmount() + m.todayFiadoAmount() + m.todayNotFiadoAmount(), 0.0);
        QCOMPARE(m.weeklyGrowth(), std::nullopt);
        QCOMPARE(m.peakHour(), std::nullopt);
        QCOMPARE(m.bestDayOfWeek(), std::nullopt);
        QVERIFY(m.topProducts().isEmpty());
        QVERIFY(m.recentTransactions().isEmpty());
    }

    void weeklyGrowth_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<double>>("growth");
        // An absent or null growth stays empty, while any present value becomes a number, so
        // letters read as 0.
        QTest::newRow("absent") << QByteArray("{}") << std::optional<double>();
        QTest::newRow("null") << QByteArray(R"({"weekly_growth":null})") << std::optional<double>();
        QTest::newRow("text") << QByteArray(R"({"weekly_growth":"-3.2"})")
                              << std::optional<double>(-3.2);
        QTest::newRow("letters read as 0")
            << QByteArray(R"({"weekly_growth":"muito"})") << std::optional<double>(0.0);
    }
    void weeklyGrowth() {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<double>, growth);
        Loaded f;
        f.load(dashboardReply(data));
        // The warning is set up after the load and before weeklyGrowth() is read, so the text is
        // converted at read time, not while loading.
        if (data.contains("muito"))
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^⚠️ FINANCIAL: "));
        QCOMPARE(f.model.weeklyGrowth(), growth);
    }

    // What error() holds after each kind of failed load, and that it drops the figures.
    void errorTexts_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");  // exact, or a pattern when it starts with "^"
        QTest::newRow("refused with message")
            << FakeReply::json(200, R"({"success":false,"message":"Sem acesso"})") << "Sem acesso";
        QTest::newRow("refused without message")
            << FakeReply::json(200, R"({"success":false})") << "Erro ao carregar dashboard";
        // Only the JSON value true counts as success: the text "true" and the number 1 are
        // refusals, and a refusal's message is used whenever one is present.
        QTest::newRow("success as text is a refusal")
            << FakeReply::json(200, R"({"success":"true","data":{}})")
            << "Erro ao carregar dashboard";
        QTest::newRow("success as 1 is a refusal")
            << FakeReply::json(200, R"({"success":1,"message":"não"})") << "não";
        // Any status other than 200 is an error, even 201, and the body is quoted after the
        // status.
        QTest::newRow("status 500")
            << FakeReply::json(500, R"({"success":false,"message":"falhou"})")
            << R"(Erro de conexão: Exception: Erro HTTP: 500 - {"success":false,"message":"falhou"})";
        QTest::newRow("other 2xx")
            << FakeReply::json(201, R"({"success":true})")
            << R"(Erro de conexão: Exception: Erro HTTP: 201 - {"success":true})";
        QTest::newRow("body not JSON")
            << FakeReply::raw(200, "<html>oops</html>", "text/html") << "^Erro de conexão: .+";
        // A top-level list instead of an object gives a type error.
        QTest::newRow("JSON list")
            << FakeReply::json(200, "[1]") << "^Erro de conexão: TypeError: .*List.*";
        QTest::newRow("data not an object") << FakeReply::json(200, R"({"success":true,"data":[]})")
                                            << "^Erro de conexão: TypeError: .*";
        QTest::newRow("message not a text")
            << FakeReply::json(200, R"({"success":false,"message":5})")
            << "^Erro de conexão: TypeError: .*";
        // A connection closed without an answer has its own text.
        QTest::newRow("connection closed")
            << FakeReply::closeConnection()
            << "^Erro de conexão: a conexão com o servidor foi interrompida$";
    }
    void errorTexts() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        Loaded f;
        // A full load comes first, so the failure can be shown to wipe the figures it left.
        f.load(dashboardReply(kFullData));
        QCOMPARE(f.model.todayRevenue(), 1500.5);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        f.load(reply);
        QVERIFY(f.model.error().has_value());
        if (error.startsWith(u'^'))
            QVERIFY2(QRegularExpression(error).match(*f.model.error()).hasMatch(),
                     qPrintable(*f.model.error()));
        else
            QCOMPARE(*f.model.error(), error);
        QVERIFY(!f.model.isLoading());
        // No figure of the earlier load is left behind.
        QCOMPARE(f.model.todayRevenue(), 0.0);
        QCOMPARE(f.model.todaySalesCount(), 0);
        QCOMPARE(f.model.peakHour(), std::nullopt);
        QVERIFY(f.model.topProducts().isEmpty());
    }

    // A server page sent with an error status is quoted only in part.
    void errorBodyIsCutShort() {
        Loaded f;
        // The body is padded with 5000 characters so it is longer than kErrorBodyLimit.
        const QByteArray page = "<html><body>" + QByteArray(5000, 'x') + "</body></html>";
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        f.load(FakeReply::raw(502, page, "text/html"));
        const QString prefix = QStringLiteral("Erro de conexão: Exception: Erro HTTP: 502 - ");
        QVERIFY(f.model.error()->startsWith(prefix));
        const QString quoted = f.model.error()->mid(prefix.size());
        // The quote keeps the first kErrorBodyLimit characters of the page and ends with an
        // ellipsis, U+2026.
        QCOMPARE(quoted, QString::fromLatin1(page.left(FinancialProvider::kErrorBodyLimit)) +
                             QChar(0x2026));
    }

    // A 50 ms wait for a reply that never comes; the text gives the wait in seconds with three
    // decimals, 50 ms as 0.050 s.
    void timeOut() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", kPath, FakeReply::neverAnswer());
        FinancialProvider model(50ms);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        awaitTask(model.loadDashboard());
        QCOMPARE(*model.error(),
                 QStringLiteral("Erro de conexão: sem resposta do servidor em 0.050 s"));
    }

    // A backend that is not there: the transport's own text follows the prefix.
    void backendDown() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Nothing listens on port 1 of the local host, so the connection itself fails.
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:1/backend/api"));
        FinancialProvider model(kHangWait);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        awaitTask(model.loadDashboard());
        QCOMPARE(*model.error(),
                 QStringLiteral("Erro de conexão: não foi possível conectar ao servidor"));
    }

    // Loading, then loaded: two notifications, the flag set in between.
    void notifiesAroundALoad() {
        Loaded f;
        f.backend.on("GET", kPath, dashboardReply(kFullData));
        QList<bool> loadingSeen;
        QList<bool> errorSeen;
        // Records the flags each time changed fires: the first after loading starts, the second
        // after it ends.
        connect(&f.model, &FinancialProvider::changed, this, [&] {
            loadingSeen.append(f.model.isLoading());
            errorSeen.append(f.model.error().has_value());
        });
        awaitTask(f.model.loadDashboard());
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QCOMPARE(errorSeen, (QList<bool>{false, false}));
    }

    // While loading the error is cleared and the figures stay.
    void loadingKeepsFiguresAndClearsError() {
        Loaded f;
        f.load(dashboardReply(kFullData));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        // A refused load sets an error, and the full load after it clears the error again.
        f.load(FakeReply::json(200, R"({"success":false,"message":"x"})"));
        f.load(dashboardReply(kFullData));
        // The next request never answers, so the load stays pending and the state read below is
        // the state while loading.
        f.script(FakeReply::neverAnswer());
        // The true argument starts a refresh even though a load may be running.
        auto task = f.model.loadDashboard(true);
        QVERIFY(f.model.isLoading());
        QCOMPARE(f.model.error(), std::nullopt);
        QCOMPARE(f.model.todayRevenue(), 1500.5);
        // The task is never awaited and is dropped at the end of the test.
        Q_UNUSED(task);
    }

    // A plain load asked for while one runs returns at once, sending nothing and emitting nothing;
    // only the first load's two signals and one request are counted.
    void noSecondLoadWhileOneRuns() {
        Loaded f;
        f.backend.on("GET", kPath, dashboardReply(kFullData));
        QSignalSpy changes(&f.model, &FinancialProvider::changed);
        auto first = f.model.loadDashboard();
        awaitTask(f.model.loadDashboard());  // returns at once
        QCOMPARE(changes.size(), 1);
        awaitTask(std::move(first));
        QCOMPARE(f.backend.requests().size(), 1);
        QCOMPARE(changes.size(), 2);
    }

    // A refresh starts even while a load runs; the newer answer is the one kept,
    // whichever arrives last.
    void refreshKeepsTheNewestAnswer() {
        Loaded f;
        FakeReply slow = dashboardReply(R"({"today_revenue":1})");
        // The first reply is held back 300 ms, so the refresh's reply arrives before it.
        slow.delayMs = 300;
        // Replies are handed out in order: the slow one answers the first request, the other
        // answers the refresh.
        f.backend.on("GET", kPath, {slow, dashboardReply(R"({"today_revenue":2})")});
        auto first = f.model.loadDashboard();
        // Waits until the first request has reached the server before starting the refresh.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.requests().size(), 1, kHangMs);
        awaitTask(f.model.loadDashboard(true));
        QCOMPARE(f.backend.requests().size(), 2);
        QVERIFY(!f.model.isLoading());
        QCOMPARE(f.model.todayRevenue(), 2.0);
        // When the slow first reply finally lands it is not kept, so the figure stays 2.
        awaitTask(std::move(first));
        QCOMPARE(f.model.todayRevenue(), 2.0);
    }
};

// A core application is enough, since no widget is created here.
QTEST_GUILESS_MAIN(TestFinancialProvider)
#include "tst_financial_provider.moc"
