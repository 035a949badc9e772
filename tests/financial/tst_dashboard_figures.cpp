// What the dashboard page works out from the backend's figures.
#include <QTest>

#include "providers/dashboard_figures.h"

using namespace dashboard_figures;

// Table-driven checks of the dashboard_figures helpers: the average ticket, the trend bars' width
// ratio and short money label, the split of fiado against other sales into bar flexes and labels,
// and the weekly growth text. Each *_data slot lists rows of inputs and expected results, and the
// matching slot fetches one row and compares every output. The rows pin the edge cases the helpers
// keep: a zero or negative count, a missing month total, values past the month, halves rounded
// away from zero, amounts of 1000 and up shown in thousands, and NaN.
class TestDashboardFigures : public QObject {
    Q_OBJECT
private slots:
    void averageTicket_data() {
        QTest::addColumn<double>("revenue");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<double>("ticket");
        QTest::newRow("3 sales of 100") << 100.0 << qint64(3) << 100.0 / 3;
        QTest::newRow("one sale") << 42.5 << qint64(1) << 42.5;
        // A count of zero or below gives 0 instead of dividing.
        QTest::newRow("no sale") << 100.0 << qint64(0) << 0.0;
        QTest::newRow("negative count") << 100.0 << qint64(-2) << 0.0;
    }
    void averageTicket() {
        QFETCH(double, revenue);
        QFETCH(qint64, count);
        QFETCH(double, ticket);
        QCOMPARE(dashboard_figures::averageTicket(revenue, count), ticket);
    }

    void trendBars_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("month");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("label");
        // The ratio is the value over the month total, 1500 / 12000 = 0.125; from 1000 up the
        // label is in thousands with one decimal, 1500 as 1.5k.
        QTest::newRow("today 1500") << 1500.0 << 12000.0 << 0.125 << "R$ 1.5k";
        QTest::newRow("week 6000") << 6000.0 << 12000.0 << 0.5 << "R$ 6.0k";
        QTest::newRow("month full") << 12000.0 << 12000.0 << 1.0 << "R$ 12.0k";
        // The ratio never drops below 0.05: 120 / 12000 = 0.01 is drawn as 0.05.
        QTest::newRow("1 % drawn at 5 %") << 120.0 << 12000.0 << 0.05 << "R$ 120";
        // Without a month total the ratio falls to that 0.05 floor.
        QTest::newRow("month without revenue") << 500.0 << 0.0 << 0.05 << "R$ 500";
        // The ratio is capped at 1.0 when the value exceeds the month.
        QTest::newRow("above the month") << 20000.0 << 12000.0 << 1.0 << "R$ 20.0k";
        // Below 1000 the label is a whole number, so 999.6 rounds to 1000 but keeps the short
        // form, while exactly 1000 already switches to 1.0k.
        QTest::newRow("999.6 rounds up, short form") << 999.6 << 1000.0 << 0.9996 << "R$ 1000";
        QTest::newRow("exactly 1000") << 1000.0 << 1000.0 << 1.0 << "R$ 1.0k";
        QTest::newRow("zero") << 0.0 << 0.0 << 0.05 << "R$ 0";
        QTest::newRow("half rounds away from zero") << 2.5 << 100.0 << 0.05 << "R$ 3";
        QTest::newRow("1250 to one decimal") << 1250.0 << 0.0 << 0.05 << "R$ 1.3k";
        QTest::newRow("1049.99") << 1049.99 << 0.0 << 0.05 << "R$ 1.0k";
        // 1234567 / 1000 = 1234.567, shown as 1234.6k with no thousands separator.
        QTest::newRow("a million, no separator") << 1234567.0 << 0.0 << 0.05 << "R$ 1234.6k";
        // NaN is labelled as 0 and drawn at the floor.
        QTest::newRow("not a number") << qQNaN() << 100.0 << 0.05 << "R$ 0";
    }
    void trendBars() {
        QFETCH(double, value);
        QFETCH(double, month);
        QFETCH(double, ratio);
        QFETCH(QString, label);
        QCOMPARE(trendBarRatio(value, month), ratio);
        QCOMPARE(trendBarLabel(value), label);
    }

    // Flexes are the integer widths of the two bar parts; a label is left empty where its part is
    // too narrow to hold one.
    void fiadoSplit_data() {
        QTest::addColumn<qint64>("sales");
        QTest::addColumn<qint64>("fiado");
        QTest::addColumn<int>("fiadoFlex");
        QTest::addColumn<int>("otherFlex");
        QTest::addColumn<QString>("fiadoLabel");
        QTest::addColumn<QString>("otherLabel");
        QTest::newRow("3 of 10") << qint64(10) << qint64(3) << 30 << 70 << "30%"
                                 << "70%";
        QTest::newRow("1 of 10: no room for a label") << qint64(10) << qint64(1) << 10 << 90 << ""
                                                      << "90%";
        // Labels appear only above 15 %: 3 of 20 is exactly 15 and gets none.
        QTest::newRow("exactly 15 % has no label") << qint64(20) << qint64(3) << 15 << 85 << ""
                                                   << "85%";
        QTest::newRow("just above 15 %") << qint64(100) << qint64(16) << 16 << 84 << "16%"
                                         << "84%";
        QTest::newRow("all on credit") << qint64(4) << qint64(4) << 100 << 0 << "100%"
                                       << "";
        // Fiado is capped at the sales count, so 5 of 2 counts as all of them.
        QTest::newRow("more credit sales than sales")
            << qint64(2) << qint64(5) << 100 << 0 << "100%"
            << "";
        QTest::newRow("no sales at all") << qint64(0) << qint64(0) << 0 << 100 << ""
                                         << "100%";
        // With no sales but some fiado the sales count is taken as 1, so 1 of 0 becomes 100 %.
        QTest::newRow("credit without sales counts against 1")
            << qint64(0) << qint64(1) << 100 << 0 << "100%"
            << "";
        // 1 of 3 is 33.33 %: both flexes truncate, to 33 and 66, while the labels round, so the
        // other part, 66.67, reads 67%.
        QTest::newRow("shares round, flex truncates") << qint64(3) << qint64(1) << 33 << 66 << "33%"
                                                      << "67%";
    }
    void fiadoSplit() {
        QFETCH(qint64, sales);
        QFETCH(qint64, fiado);
        QFETCH(int, fiadoFlex);
        QFETCH(int, otherFlex);
        QFETCH(QString, fiadoLabel);
        QFETCH(QString, otherLabel);
        const FiadoSplit split = dashboard_figures::fiadoSplit(sales, fiado);
        QCOMPARE(split.fiadoFlex, fiadoFlex);
        QCOMPARE(split.otherFlex, otherFlex);
        QCOMPARE(split.fiadoLabel, fiadoLabel);
        QCOMPARE(split.otherLabel, otherLabel);
        // In every row the two unrounded shares add up to 100.
        QCOMPARE(split.fiadoShare + split.otherShare, 100.0);
    }

    // No value prints N/A and counts as not rising; zero counts as rising and carries a plus sign.
    void growth_data() {
        QTest::addColumn<std::optional<double>>("growth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rising");
        QTest::newRow("none") << std::optional<double>() << "N/A" << false;
        QTest::newRow("zero") << std::optional<double>(0.0) << "+0.0%" << true;
        QTest::newRow("negative") << std::optional<double>(-3.2) << "-3.2%" << false;
        QTest::newRow("rounds to one decimal") << std::optional<double>(12.46) << "+12.5%" << true;
        // Halves round away from zero: 0.25 to 0.3 and -0.25 to -0.3.
        QTest::newRow("exact half away from zero")
            << std::optional<double>(0.25) << "+0.3%" << true;
        QTest::newRow("negative exact half") << std::optional<double>(-0.25) << "-0.3%" << false;
        // 0.35 is stored as a double slightly below 0.35, so it rounds down to 0.3.
        QTest::newRow("stored below the half") << std::optional<double>(0.35) << "+0.3%" << true;
        QTest::newRow("big") << std::optional<double>(250.0) << "+250.0%" << true;
    }
    void growth() {
        QFETCH(std::optional<double>, growth);
        QFETCH(QString, text);
        QFETCH(bool, rising);
        QCOMPARE(growthText(growth), text);
        QCOMPARE(growthRising(growth), rising);
    }
};

// A core application is enough for these pure functions.
QTEST_GUILESS_MAIN(TestDashboardFigures)
#include "tst_dashboard_figures.moc"
