/*
 * Drives StockNotificationProvider against a fake backend and a preference store held by
 * SessionFixture, with the provider's clock pinned to a value the test can move. Each test builds
 * a fresh AlertsFixture, stubs the low-stock and expiring-product GET endpoints with canned JSON,
 * and runs setters or checks through awaitTask. It then reads back the stored options, the number
 * of changed signals, the request count per path and the provider's results. Data-driven tests
 * pair a _data slot of rows with a slot that fetches each row and repeats one scenario for it.
 */
#include <QSignalSpy>
#include <QTest>

#include "providers/stock_notification_provider.h"
#include "services/notification_service.h"
#include "services/preference_store.h"
#include "services/stock_check_service.h"
#include "session_fixture.h"

namespace {

// Endpoint names used both to stub replies and to count GET requests per path.
const QString kLowStock = QStringLiteral("low_stock_products.php");
const QString kExpiring = QStringLiteral("expiring_products.php");

// Monday 14 December 2026, 10:00 local time.
QDateTime monday(int hour = 10, int minute = 0) {
    // The default 10:00 on a Monday falls inside the weekday 08:00 to 18:00 window the
    // workingHours rows expect, so the working-hours rule never holds a default check back.
    return QDateTime(QDate(2026, 12, 14), QTime(hour, minute));
}

// Builds a successful low-stock answer with `count` products, ids and names running 1..count (P1,
// P2, ...), each at stock 1 under a minimum of 5; count 0 gives an empty data array, which the
// provider reads as nothing low.
FakeReply lowStockReply(int count) {
    QByteArray items;
    for (int i = 1; i <= count; ++i) {
        // The comma goes before every item but the first, so count 3 yields three objects with no
        // trailing comma.
        if (i > 1) items += ',';
        items += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"P" + QByteArray::number(i) +
                 "\",\"stock_quantity\":1,\"min_stock\":5}";
    }
    return FakeReply::json(200, "{\"success\":true,\"data\":[" + items + "]}");
}

// Successful expiry answer with one product; a given summary is spliced in raw, so a test can send
// its counts as text, reals or null.
FakeReply expiringReply(const QByteArray& summary = {}) {
    QByteArray data = "{\"products\":[{\"id\":4,\"name\":\"Leite\"}]";
    if (!summary.isEmpty()) data += ",\"summary\":" + summary;
    // The first closing brace ends the data object opened in `data`, the second ends the outer
    // object.
    return FakeReply::json(200, "{\"success\":true,\"data\":" + data + "}}");
}

// A provider on a fixed clock, with no pause between single alerts.
struct AlertsFixture {
    SessionFixture session;
    StockNotificationProvider model;
    // The clock lambda reads this on every call, so assigning a new value to now moves the
    // provider's time without installing a new clock.
    QDateTime now = monday();

    AlertsFixture() {
        // The lambda captures this, so the fixture must outlive every check the model runs.
        model.setClock([this] { return now; });
        // Zero spacing keeps single (ungrouped) alerts from adding waits to the tests.
        model.setAlertSpacing(std::chrono::milliseconds(0));
    }
    PreferenceStore& store() { return session.store(); }
    // Counts only the GET requests to that path recorded so far by the fake backend.
    int requests(const QString& path) const { return session.backend.count("GET", path); }
};

}  // namespace

class TestStockNotificationProvider : public QObject {
    Q_OBJECT
private slots:
    // On this desktop build every notification service call reports failure or does nothing, and
    // each background-check operation leaves background_checks_enabled stored as false even right
    // after the test set it to true.
    void servicesOfThisDesktopAnswerNo() {
        SessionFixture session;
        // Two rounds show that a repeated initialize does not change the answer.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!awaitTask(NotificationService::initialize()));
            QVERIFY(!awaitTask(NotificationService::areNotificationsEnabled()));
        }
        awaitTask(NotificationService::showGroupedNotification({Product{}}));
        awaitTask(NotificationService::cancelAllNotifications());

        const QString key = QStringLiteral("background_checks_enabled");
        for (auto* operation :
             {&StockCheckService::initialize, &StockCheckService::schedulePeriodicChecks,
              &StockCheckService::cancelPeriodicChecks}) {
            // Set to true before each operation so each one is seen turning it off on its own.
            session.store().setBool(key, true);
            awaitTask(operation());
            QCOMPARE(session.store().getBool(key), std::optional(false));
        }
    }

    // Each row names a setter, its one or two arguments, the key it saves, the value expected
    // there and the expected work_end_hour. Interval is kept within 1..24 and days within 1..365.
    // For hours the start is kept within 0..23 and the end is lowered to 24 when above it and
    // raised to start + 1 when not after the start: 20-18 gives 20 and 21, 5-30 gives 5 and 24,
    // -2-0 gives 0 and 1. The other setters leave the default end of 18.
    void settersKeepTheirBounds_data() {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("storedEnd");  // work_end_hour, for the working hours

        QTest::newRow("interval 0")
            << "interval" << 0 << 0 << "stock_check_interval_hours" << 1 << 18;
        QTest::newRow("interval 1")
            << "interval" << 1 << 0 << "stock_check_interval_hours" << 1 << 18;
        QTest::newRow("interval 24")
            << "interval" << 24 << 0 << "stock_check_interval_hours" << 24 << 18;
        QTest::newRow("interval 48")
            << "interval" << 48 << 0 << "stock_check_interval_hours" << 24 << 18;
        QTest::newRow("days 0") << "days" << 0 << 0 << "expiry_days_ahead" << 1 << 18;
        QTest::newRow("days 365") << "days" << 365 << 0 << "expiry_days_ahead" << 365 << 18;
        QTest::newRow("days 400") << "days" << 400 << 0 << "expiry_days_ahead" << 365 << 18;
        QTest::newRow("hours 20-18") << "hours" << 20 << 18 << "work_start_hour" << 20 << 21;
        QTest::newRow("hours 23-5") << "hours" << 23 << 5 << "work_start_hour" << 23 << 24;
        QTest::newRow("hours -2-0") << "hours" << -2 << 0 << "work_start_hour" << 0 << 1;
        QTest::newRow("hours 5-30") << "hours" << 5 << 30 << "work_start_hour" << 5 << 24;
        QTest::newRow("hours 0-24") << "hours" << 0 << 24 << "work_start_hour" << 0 << 24;
    }
    void settersKeepTheirBounds() {
        QFETCH(QString, setter);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(int, storedEnd);
        AlertsFixture f;
        // Each setter is expected to emit changed exactly once, even when its value was clamped.
        QSignalSpy changed(&f.model, &StockNotificationProvider::changed);
        if (setter == u"interval")
            awaitTask(f.model.setCheckInterval(first));
        else if (setter == u"days")
            awaitTask(f.model.setExpiryDaysAhead(first));
        else
            awaitTask(f.model.setWorkingHours(first, second));
        QCOMPARE(changed.count(), 1);
        // The store holds the clamped value, not the argument.
        QCOMPARE(f.store().getInt(key), std::optional<qint64>(stored));
        QCOMPARE(f.store().getInt(QStringLiteral("work_end_hour")),
                 std::optional<qint64>(storedEnd));
        QCOMPARE(f.model.workEndHour(), storedEnd);
        // Every save writes all nine options.
        for (const char* k :
             {"stock_notifications_enabled", "group_stock_notifications", "only_working_hours",
              "expiry_notifications_enabled", "include_expired_products"})
            QVERIFY2(f.store().getBool(QString::fromLatin1(k)).has_value(), k);
        // Saving options does not run a check: no last-check time is stored and no low-stock
        // request is sent.
        QVERIFY(!f.store().contains(QStringLiteral("last_stock_check")));
        QCOMPARE(f.requests(kLowStock), 0);
    }

    void masterSwitchOnlyActsOnAChange() {
        AlertsFixture f;
        f.session.backend.on("GET", kLowStock, lowStockReply(0));
        f.session.backend.on("GET", kExpiring, expiringReply());
        QSignalSpy changed(&f.model, &StockNotificationProvider::changed);
        // The provider starts with alerts on, so this call changes nothing: no signal and not a
        // single key written.
        awaitTask(f.model.setNotificationsEnabled(true));  // already on
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.store().keys().isEmpty());

        // Unlike the master switch, the grouping setter saves and signals whatever it is given.
        awaitTask(f.model.setGroupNotifications(true));  // same value: still saves
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.store().getBool(QStringLiteral("group_stock_notifications")),
                 std::optional(true));

        // Switching off also stores background_checks_enabled as false and sends no request.
        awaitTask(f.model.setNotificationsEnabled(false));
        QCOMPARE(f.store().getBool(QStringLiteral("stock_notifications_enabled")),
                 std::optional(false));
        QCOMPARE(f.store().getBool(QStringLiteral("background_checks_enabled")),
                 std::optional(false));
        QCOMPARE(f.requests(kLowStock), 0);

        // Switching on runs a check at once.
        awaitTask(f.model.setNotificationsEnabled(true));
        QVERIFY(f.model.notificationsEnabled());
        QCOMPARE(f.requests(kLowStock), 1);
        // lastStockCheck takes the fixture clock value, which is saved as local ISO text with
        // milliseconds.
        QCOMPARE(f.model.lastStockCheck(), std::optional(f.now));
        QCOMPARE(f.store().getBool(QStringLiteral("stock_notifications_enabled")),
                 std::optional(true));
        QCOMPARE(f.store().getString(QStringLiteral("last_stock_check")),
                 std::optional(QStringLiteral("2026-12-14T10:00:00.000")));
    }

    // secondsSinceLast places an earlier check that far before Monday 10:00. With the default 6 h
    // interval a check is due when none was made or when at least 21600 s have passed, so 21540 s
    // is not due, and a check an hour in the future (-3600) is not due either.
    void dueRule_data() {
        QTest::addColumn<qint64>("secondsSinceLast");  // -1: never checked
        QTest::addColumn<bool>("checks");
        QTest::newRow("never checked") << qint64(-1) << true;
        QTest::newRow("5 h 59 min ago") << qint64(5 * 3600 + 59 * 60) << false;
        QTest::newRow("6 h 0 min ago") << qint64(6 * 3600) << true;
        QTest::newRow("one hour ahead") << qint64(-3600) << false;
    }
    void dueRule() {
        QFETCH(qint64, secondsSinceLast);
        QFETCH(bool, checks);
        AlertsFixture f;
        f.session.backend.on("GET", kLowStock, lowStockReply(1));
        if (secondsSinceLast != -1) {
            // The earlier check runs at the shifted clock so lastStockCheck lands there; the clock
            // then returns to Monday 10:00.
            f.now = monday().addSecs(-secondsSinceLast);
            awaitTask(f.model.checkStockAndNotify());
            f.now = monday();
        }
        // Counting from here leaves out the request the earlier check made.
        const int before = f.requests(kLowStock);
        awaitTask(f.model._checkIfShouldPerformStockCheck());
        QCOMPARE(f.requests(kLowStock) - before, checks ? 1 : 0);

        // Alerts off: never due.
        awaitTask(f.model.setNotificationsEnabled(false));
        // Three days later would be due by the interval, but with alerts off the due test sends
        // nothing.
        f.now = monday().addDays(3);
        awaitTask(f.model._checkIfShouldPerformStockCheck());
        QCOMPARE(f.requests(kLowStock) - before, checks ? 1 : 0);
    }

    // Rows cover the weekend and both edges of the weekday window: 08:00 is inside and 18:00
    // outside, so the start hour counts and the end hour does not.
    void workingHours_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("passes");
        QTest::newRow("Saturday 10:00") << QDateTime(QDate(2026, 12, 19), QTime(10, 0)) << false;
        QTest::newRow("Sunday 10:00") << QDateTime(QDate(2026, 12, 20), QTime(10, 0)) << false;
        QTest::newRow("Monday 07:59") << monday(7, 59) << false;
        QTest::newRow("Monday 08:00") << monday(8, 0) << true;
        QTest::newRow("Friday 17:59") << QDateTime(QDate(2026, 12, 18), QTime(17, 59)) << true;
        QTest::newRow("Monday 18:00") << monday(18, 0) << false;
    }
    void workingHours() {
        QFETCH(QDateTime, now);
        QFETCH(bool, passes);
        AlertsFixture f;
        f.now = now;
        f.session.backend.on("GET", kLowStock, lowStockReply(0));
        // An empty product list lets the stock check go on to expiry without failing.
        f.session.backend.on("GET", kExpiring, expiryReplyWithoutSummary());
        // Checked before the option is on: _isWorkingHours answers from the clock alone.
        QCOMPARE(f.model._isWorkingHours(), passes);

        // The rule holds back both checks only while it is on.
        awaitTask(f.model.setOnlyWorkingHours(true));
        awaitTask(f.model.forceStockCheck());
        awaitTask(f.model.forceExpiryCheck());
        QCOMPARE(f.requests(kLowStock), passes ? 1 : 0);
        // Two expiry requests inside the window: one from the stock check, which goes on to expiry
        // when nothing is low, and one from forceExpiryCheck.
        QCOMPARE(f.requests(kExpiring), passes ? 2 : 0);
        awaitTask(f.model.setOnlyWorkingHours(false));
        awaitTask(f.model.forceStockCheck());
        // With the option off the forced stock check runs at any time, adding one request to
        // whatever ran before.
        QCOMPARE(f.requests(kLowStock), passes ? 2 : 1);
    }

    void initSwitchesAlertsOffAndStoresIt() {
        AlertsFixture f;
        QSignalSpy changed(&f.model, &StockNotificationProvider::changed);
        // init stores the defaults (interval 6, hours 8 to 18, 30 days ahead, nine keys in all)
        // with alerts off, and sends no request.
        awaitTask(f.model.init());
        QVERIFY(!f.model.notificationsEnabled());
        QCOMPARE(f.model.initCount(), 1);
        // One changed signal for the whole init, not one per option.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.store().getBool(QStringLiteral("stock_notifications_enabled")),
                 std::optional(false));
        QCOMPARE(f.store().getInt(QStringLiteral("stock_check_interval_hours")),
                 std::optional<qint64>(6));
        QCOMPARE(f.store().getInt(QStringLiteral("work_start_hour")), std::optional<qint64>(8));
        QCOMPARE(f.store().getInt(QStringLiteral("work_end_hour")), std::optional<qint64>(18));
        QCOMPARE(f.store().getInt(QStringLiteral("expiry_days_ahead")), std::optional<qint64>(30));
        QCOMPARE(f.store().keys().size(), 9);
        QVERIFY(f.session.backend.requests().isEmpty());

        // Alerts switched on from the page stay on until the next init; the
        // options changed meanwhile are read back.
        f.session.backend.on("GET", kLowStock, lowStockReply(0));
        f.session.backend.on("GET", kExpiring, expiryReplyWithoutSummary());
        awaitTask(f.model.setNotificationsEnabled(true));
        awaitTask(f.model.setCheckInterval(12));
        // A second provider on the same store stands for a restart; it has no fixed clock but only
        // reads the stored times.
        StockNotificationProvider restarted;
        awaitTask(restarted.init());
        // init switches alerts off again and saves that, whatever was stored.
        QVERIFY(!restarted.notificationsEnabled());
        QCOMPARE(restarted.checkIntervalHours(), 12);
        QCOMPARE(restarted.lastStockCheck(), std::optional(f.now));
        QVERIFY(!restarted.lastExpiryCheck());  // stored, never read back
        QCOMPARE(f.store().getBool(QStringLiteral("stock_notifications_enabled")),
                 std::optional(false));
    }

    // Each row spoils one stored value with a value of another kind, and the expected columns show
    // how far loading got. Loading reads the keys in order and keeps defaults for every key after
    // the spoilt one: text in only_working_hours leaves start hour 8 and 30 days, a number in
    // expiry_notifications_enabled leaves 30 days, and undated text in last_stock_check loses only
    // that time.
    void loadStopsAtAValueOfAnotherKind_data() {
        QTest::addColumn<QString>("badKey");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("startHour");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("lastCheckRead");
        QTest::newRow("only_working_hours as text")
            << "only_working_hours" << 12 << 8 << 30 << false;
        QTest::newRow("expiry_notifications_enabled as number")
            << "expiry_notifications_enabled" << 12 << 10 << 30 << false;
        QTest::newRow("last_stock_check no date") << "last_stock_check" << 12 << 10 << 90 << false;
        QTest::newRow("nothing wrong") << QString() << 12 << 10 << 90 << true;
    }
    void loadStopsAtAValueOfAnotherKind() {
        QFETCH(QString, badKey);
        QFETCH(int, interval);
        QFETCH(int, startHour);
        QFETCH(int, days);
        QFETCH(bool, lastCheckRead);
        AlertsFixture f;
        PreferenceStore& s = f.store();
        s.setBool(QStringLiteral("stock_notifications_enabled"), false);
        s.setInt(QStringLiteral("stock_check_interval_hours"), 12);
        s.setBool(QStringLiteral("only_working_hours"), true);
        s.setInt(QStringLiteral("work_start_hour"), 10);
        s.setInt(QStringLiteral("work_end_hour"), 16);
        s.setInt(QStringLiteral("expiry_days_ahead"), 90);  // beyond the page's slider: taken as is
        // Local time with milliseconds; the good row expects it read back to the millisecond.
        s.setString(QStringLiteral("last_stock_check"), QStringLiteral("2026-12-13T09:30:00.250"));
        if (badKey == u"only_working_hours")
            s.setString(badKey, QStringLiteral("sim"));
        else if (badKey == u"expiry_notifications_enabled")
            s.setInt(badKey, 1);
        else if (badKey == u"last_stock_check")
            s.setString(badKey, QStringLiteral("ontem"));

        awaitTask(f.model.init());
        QCOMPARE(f.model.checkIntervalHours(), interval);
        QCOMPARE(f.model.workStartHour(), startHour);
        QCOMPARE(f.model.expiryDaysAhead(), days);
        QCOMPARE(f.model.lastStockCheck().has_value(), lastCheckRead);
        if (lastCheckRead)
            QCOMPARE(*f.model.lastStockCheck(),
                     QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0, 250)));
        // Read as off before the failure: nothing switched, nothing saved.
        QCOMPARE(f.model.initCount(), 1);
        QVERIFY(!f.model.notificationsEnabled());
        if (badKey == u"only_working_hours")
            QCOMPARE(s.getString(badKey), std::optional(QStringLiteral("sim")));
    }

    // Finding low stock ends the check: the expiry endpoint is never asked, and the next check is
    // set one interval (6 h) after now.
    void lowStockFoundEndsTheCheckWithoutExpiry() {
        AlertsFixture f;
        f.session.backend.on("GET", kLowStock, lowStockReply(7));
        f.session.backend.on("GET", kExpiring, expiringReply());
        QSignalSpy changed(&f.model, &StockNotificationProvider::changed);
        awaitTask(f.model.checkStockAndNotify());
        QCOMPARE(f.model.lowStockProducts().size(), 7);
        QCOMPARE(f.model.lowStockProducts().first().name, QStringLiteral("P1"));
        QVERIFY(!f.model.isChecking());
        // Two signals, one as the check starts and one as it ends.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(f.requests(kExpiring), 0);
        QCOMPARE(f.model.nextScheduledCheck(), std::optional(f.now.addSecs(6 * 3600)));

        // Single alerts: the same end.
        awaitTask(f.model.setGroupNotifications(false));
        // forceStockCheck runs even though the last check was just now.
        awaitTask(f.model.forceStockCheck());
        QCOMPARE(f.requests(kLowStock), 2);
        QCOMPARE(f.requests(kExpiring), 0);
    }

    // An answer with success false is not an error: the results become empty and the check times
    // still move to now.
    void replyWithoutSuccessIsAnEmptyResult() {
        AlertsFixture f;
        f.session.backend.on("GET", kLowStock,
                             FakeReply::json(200, "{\"success\":false,\"message\":\"x\"}"));
        f.session.backend.on("GET", kExpiring,
                             FakeReply::json(200, "{\"success\":false,\"message\":\"x\"}"));
        // Expiry alerts go off first, so the stock check, finding nothing low, does not go on to
        // the expiry endpoint.
        awaitTask(f.model.setExpiryNotificationsEnabled(false));
        QSignalSpy changed(&f.model, &StockNotificationProvider::changed);
        QList<bool> busy;
        connect(&f.model, &StockNotificationProvider::changed, this,
                [&] { busy.append(f.model.isChecking()); });
        awaitTask(f.model.checkStockAndNotify());
        QCOMPARE(busy, (QList<bool>{true, false}));
        QVERIFY(f.model.lowStockProducts().isEmpty());
        QCOMPARE(f.model.lastStockCheck(), std::optional(f.now));
        QCOMPARE(f.requests(kExpiring), 0);

        awaitTask(f.model.setExpiryNotificationsEnabled(true));
        awaitTask(f.model.checkExpiryAndNotify());
        QVERIFY(f.model.expiringProducts().isEmpty());
        // An unsuccessful expiry answer leaves a summary with all five counters at zero rather
        // than an empty map.
        QCOMPARE(f.model.expirySummary(), zeroSummary());
        QCOMPARE(f.model.lastExpiryCheck(), std::optional(f.now));
        QCOMPARE(f.store().getString(QStringLiteral("last_expiry_check")),
                 std::optional(QStringLiteral("2026-12-14T10:00:00.000")));
    }

    // The summary takes each count from a number, a numeric text or a real, with null giving 0.
    // Keys a given summary lacks are not added, so entries counts only what the server sent, while
    // a reply with no summary at all gives the five zero counters.
    void expirySummary_data() {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<int>("expired");
        QTest::addColumn<int>("critical");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("entries");
        QTest::newRow("no summary") << QByteArray() << 0 << 0 << 0 << 5;
        QTest::newRow("numbers")
            << QByteArray("{\"total\":5,\"expired\":1,\"critical\":2,\"warning\":1,\"normal\":1}")
            << 1 << 2 << 5 << 5;
        QTest::newRow("text and reals")
            << QByteArray("{\"total\":\"4\",\"expired\":2.0,\"critical\":null}") << 2 << 0 << 4
            << 3;
        QTest::newRow("empty summary") << QByteArray("{}") << 0 << 0 << 0 << 0;
    }
    void expirySummary() {
        QFETCH(QByteArray, summary);
        QFETCH(int, expired);
        QFETCH(int, critical);
        QFETCH(int, total);
        QFETCH(int, entries);
        AlertsFixture f;
        f.session.backend.on("GET", kExpiring, expiringReply(summary));
        awaitTask(f.model.checkExpiryAndNotify());
        QCOMPARE(f.model.expiringProducts().size(), 1);
        QCOMPARE(f.model.expirySummary().size(), entries);
        QCOMPARE(f.model.expirySummary().value(QStringLiteral("expired")), expired);
        QCOMPARE(f.model.expirySummary().value(QStringLiteral("critical")), critical);
        QCOMPARE(f.model.expirySummary().value(QStringLiteral("total")), total);
        const RecordedRequest asked = f.session.backend.last();
        // The query is built from the defaults: 30 days ahead with expired products included.
        QCOMPARE(asked.rawQuery, QByteArray("days=30&include_expired=true"));
    }

    // With nothing low, forceCompleteCheck asks for low stock and then for expiry twice, once as
    // the stock check goes on and once in the complete check's own expiry step; the query follows
    // the setters.
    void completeCheckRunsExpiryTwiceWhenNothingIsLow() {
        AlertsFixture f;
        f.session.backend.on("GET", kLowStock, lowStockReply(0));
        f.session.backend.on("GET", kExpiring, expiringReply());
        awaitTask(f.model.setExpiryDaysAhead(7));
        awaitTask(f.model.setIncludeExpiredProducts(false));
        awaitTask(f.model.forceCompleteCheck());
        QStringList order;
        for (const RecordedRequest& r : f.session.backend.requests())
            order.append(r.path.section('/', -1));
        QCOMPARE(order, (QStringList{kLowStock, kExpiring, kExpiring}));
        QCOMPARE(f.session.backend.last().rawQuery, QByteArray("days=7&include_expired=false"));

        // Expiry alerts off: no expiry step, and the forced expiry check does nothing.
        awaitTask(f.model.setExpiryNotificationsEnabled(false));
        // With expiry alerts off the complete check asks only for low stock, and forceExpiryCheck
        // returns without a request.
        awaitTask(f.model.forceCompleteCheck());
        awaitTask(f.model.forceExpiryCheck());
        QCOMPARE(f.requests(kExpiring), 2);
        QCOMPARE(f.requests(kLowStock), 2);
    }

    // A reply delayed by 200 ms keeps the first check running. isChecking is already true when
    // checkStockAndNotify hands back its task, and further stock or expiry checks meanwhile end
    // without a request.
    void aCheckWhileAnotherRunsDoesNothing() {
        AlertsFixture f;
        FakeReply slow = lowStockReply(2);
        slow.delayMs = 200;
        f.session.backend.on("GET", kLowStock, slow);
        auto first = f.model.checkStockAndNotify();
        QVERIFY(f.model.isChecking());
        awaitTask(f.model.checkStockAndNotify());
        awaitTask(f.model.checkExpiryAndNotify());
        QVERIFY(f.model.isChecking());
        awaitTask(std::move(first));
        QVERIFY(!f.model.isChecking());
        QCOMPARE(f.requests(kLowStock), 1);
        QCOMPARE(f.requests(kExpiring), 0);
        QCOMPARE(f.model.lowStockProducts().size(), 2);
    }

    // Each endpoint answers once with data and then with 500. The failed second round still emits
    // changed twice per check, but it keeps the lists, the summary and the check times from the
    // first round.
    void failedFetchKeepsTheEarlierResults() {
        AlertsFixture f;
        f.session.backend.on("GET", kLowStock,
                             QList<FakeReply>{lowStockReply(3), FakeReply::json(500, "{}")});
        f.session.backend.on(
            "GET", kExpiring,
            QList<FakeReply>{expiringReply("{\"expired\":4}"), FakeReply::json(500, "{}")});
        awaitTask(f.model.checkStockAndNotify());
        awaitTask(f.model.checkExpiryAndNotify());
        const QDateTime first = f.now;
        // Two hours later, so a check time moved by the failed round would differ from first.
        f.now = f.now.addSecs(7200);
        QSignalSpy changed(&f.model, &StockNotificationProvider::changed);
        awaitTask(f.model.checkStockAndNotify());
        awaitTask(f.model.checkExpiryAndNotify());
        QCOMPARE(changed.count(), 4);
        QVERIFY(!f.model.isChecking());
        QCOMPARE(f.model.lowStockProducts().size(), 3);
        QCOMPARE(f.model.lastStockCheck(), std::optional(first));
        QCOMPARE(f.model.expiringProducts().size(), 1);
        QCOMPARE(f.model.expirySummary().value(QStringLiteral("expired")), 4);
        QCOMPARE(f.model.lastExpiryCheck(), std::optional(first));
    }

private:
    // Successful expiry answer with no products and no summary.
    static FakeReply expiryReplyWithoutSummary() {
        return FakeReply::json(200, "{\"success\":true,\"data\":{\"products\":[]}}");
    }
    // The summary expected after an unsuccessful expiry reply.
    static QMap<QString, int> zeroSummary() {
        return {{QStringLiteral("total"), 0},
                {QStringLiteral("expired"), 0},
                {QStringLiteral("critical"), 0},
                {QStringLiteral("warning"), 0},
                {QStringLiteral("normal"), 0}};
    }
};

QTEST_GUILESS_MAIN(TestStockNotificationProvider)
#include "tst_stock_notification_provider.moc"
