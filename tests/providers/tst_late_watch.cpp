// The one rule for time spent waiting on a lost answer: inside the run that
// sent a request, only the monotonic clock counts; across runs, the wall
// clock kept with the request, under the rules for a clock moved either way.
#include <QTest>

#include "providers/late_watch.h"

using namespace std::chrono_literals;

namespace {
const QDateTime kSent = QDateTime::fromString(QStringLiteral("2026-03-05T12:00:00Z"), Qt::ISODate);
const QString kRef = QStringLiteral("0123456789ab");
}  // namespace

class TestLateWatch : public QObject {
    Q_OBJECT

    std::chrono::milliseconds m_run{1'000'000};

private slots:
    void init() {
        late_watch::setMonotonicClock([this] { return m_run; });
        late_watch::forget(kRef);
    }
    void cleanup() {
        late_watch::forget(kRef);
        late_watch::setMonotonicClock({});
    }

    void graceInsideAndAcrossRuns_data() {
        QTest::addColumn<bool>("thisRun");       // this run sent it
        QTest::addColumn<qint64>("runMs");       // monotonic time since it left
        QTest::addColumn<qint64>("wallMs");      // the wall clock's move since it left
        QTest::addColumn<bool>("judgedByWall");  // the judge is given a wall time only
        QTest::addColumn<bool>("past");
        const qint64 grace = std::chrono::milliseconds(3min).count();
        const qint64 day = 24 * 3600 * 1000;
        QTest::newRow("this run, clock a day ahead, 1.5 s gone")
            << true << qint64(1500) << day << false << false;
        QTest::newRow("this run, clock put back, grace gone")
            << true << grace << -day << false << true;
        QTest::newRow("this run, a millisecond inside")
            << true << grace - 1 << grace - 1 << false << false;
        QTest::newRow("this run, at the grace") << true << grace << grace << false << true;
        QTest::newRow("an earlier run, clock a day ahead")
            << false << qint64(0) << day << false << true;
        QTest::newRow("an earlier run, clock put back")
            << false << qint64(0) << -day << false << false;
        QTest::newRow("this run, judged by a wall time only")
            << true << qint64(1500) << day << true << true;
    }
    void graceInsideAndAcrossRuns() {
        QFETCH(bool, thisRun);
        QFETCH(qint64, runMs);
        QFETCH(qint64, wallMs);
        QFETCH(bool, judgedByWall);
        QFETCH(bool, past);
        if (thisRun) late_watch::sentNow(kRef);
        QCOMPARE(late_watch::sentThisRun(kRef), thisRun);
        m_run += std::chrono::milliseconds(runMs);
        late_watch::Now now = late_watch::nowAt(kSent.addMSecs(wallMs));
        if (judgedByWall) now.run.reset();
        QCOMPARE(late_watch::pastGrace(kRef, kSent, now, 3min), past);
        late_watch::forget(kRef);
        QVERIFY(!late_watch::sentThisRun(kRef));
    }

    // A watch ends after a day AND its reads: inside the run the day is the
    // monotonic one, so a clock moved a day ahead does not end it.
    void watchEndsByTheRunsDay() {
        late_watch::sentNow(kRef);
        const late_watch::Now dayAhead = late_watch::nowAt(kSent.addDays(2));
        QVERIFY(!late_watch::over(kRef, kSent, late_watch::kWatchReads, dayAhead));
        m_run += late_watch::kWatchSpan;
        const late_watch::Now later = late_watch::nowAt(kSent);
        QVERIFY(!late_watch::over(kRef, kSent, late_watch::kWatchReads - 1, later));
        QVERIFY(late_watch::over(kRef, kSent, late_watch::kWatchReads, later));
    }
};

QTEST_GUILESS_MAIN(TestLateWatch)
#include "tst_late_watch.moc"
