// Which replies of a paged list still count, and where its paging stands.
#include <QTest>

#include "providers/list_load.h"

class TestListLoad : public QObject {
    Q_OBJECT
private slots:
    // Two loads start, their replies come back in either order: a reply
    // counts unless a load that replaced the list began after it.
    void onlyTheNewestGenerationCounts_data() {
        QTest::addColumn<bool>("firstReplaces");
        QTest::addColumn<bool>("secondReplaces");
        QTest::addColumn<bool>("firstCounts");
        QTest::addColumn<bool>("secondCounts");
        QTest::newRow("a refresh overtakes a next page") << false << true << false << true;
        QTest::newRow("a refresh overtakes a refresh") << true << true << false << true;
        QTest::newRow("a next page after a refresh") << true << false << true << true;
        QTest::newRow("two next pages") << false << false << true << true;
    }
    void onlyTheNewestGenerationCounts() {
        QFETCH(bool, firstReplaces);
        QFETCH(bool, secondReplaces);
        QFETCH(bool, firstCounts);
        QFETCH(bool, secondCounts);
        ListLoad load;
        const ListLoad::Ticket first = firstReplaces ? load.restart() : load.resume();
        const ListLoad::Ticket second = secondReplaces ? load.restart() : load.resume();
        // Checked in both orders: the answer does not depend on which reply comes first.
        QCOMPARE(load.isCurrent(second), secondCounts);
        QCOMPARE(load.isCurrent(first), firstCounts);
    }

    void supersedingDropsEveryLoadBegunBefore() {
        ListLoad load;
        const ListLoad::Ticket page = load.resume();
        const ListLoad::Ticket refresh = load.restart();
        load.supersede();
        QVERIFY(!load.isCurrent(page));
        QVERIFY(!load.isCurrent(refresh));
        QVERIFY(load.isCurrent(load.resume()));
    }

    // A restart goes back to the first page whatever the unit, and leaves
    // "has more" and the error for the list to decide.
    void restartGoesBackToTheFirstPage_data() {
        QTest::addColumn<int>("firstOffset");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("row offsets") << 0 << 3 << 50;
        QTest::newRow("page numbers") << 1 << 2 << 1;
    }
    void restartGoesBackToTheFirstPage() {
        QFETCH(int, firstOffset);
        QFETCH(int, pages);
        QFETCH(int, pageSize);
        ListLoad load(firstOffset);
        QCOMPARE(load.offset(), firstOffset);
        for (int i = 0; i < pages; ++i) {
            load.resume();
            load.advance(pageSize);
            load.finish();
        }
        QCOMPARE(load.offset(), firstOffset + pages * pageSize);
        load.setHasMore(false);
        load.fail(QStringLiteral("Erro ao carregar: sem rede"));
        load.restart();
        QCOMPARE(load.offset(), firstOffset);
        QVERIFY(load.isLoading());
        QVERIFY(!load.hasMore());
        QCOMPARE(load.error(),
                 std::optional<QString>(QStringLiteral("Erro ao carregar: sem rede")));
    }

    void aNextPageWaitsForMoreAndForTheRunningLoad() {
        ListLoad load(0, true, true);
        QVERIFY(!load.canLoadMore());  // a list that starts loading
        load.finish();
        QVERIFY(load.canLoadMore());
        load.resume();
        QVERIFY(!load.canLoadMore());
        load.fail(QStringLiteral("x"));
        QVERIFY(load.hasFailed());
        QVERIFY(!load.isLoading());
        QVERIFY(load.canLoadMore());  // a failed page may be asked for again
        load.clearError();
        QVERIFY(!load.hasFailed());
        load.setHasMore(false);
        QVERIFY(!load.canLoadMore());
    }
};

QTEST_GUILESS_MAIN(TestListLoad)
#include "tst_list_load.moc"
