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

    // The offset belongs to the rows shown: a load asks from the first page
    // (a restart) or from the rows shown (a resume), and the offset moves
    // only when a reply is taken; a load that fails or is overtaken leaves
    // it where the shown rows end, whatever the unit.
    void theOffsetMovesOnlyWhenAReplyIsTaken_data() {
        QTest::addColumn<int>("firstOffset");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("row offsets") << 0 << 50;
        QTest::newRow("page numbers") << 1 << 1;
    }
    void theOffsetMovesOnlyWhenAReplyIsTaken() {
        QFETCH(int, firstOffset);
        QFETCH(int, pageSize);
        ListLoad load(firstOffset);
        QCOMPARE(load.offset(), firstOffset);
        for (int i = 0; i < 3; ++i) {
            const ListLoad::Ticket page = load.resume();
            QCOMPARE(page.offset, firstOffset + i * pageSize);
            load.take(page, page.offset + pageSize);
            load.finish();
        }
        const int shown = firstOffset + 3 * pageSize;
        QCOMPARE(load.offset(), shown);

        // A refresh asks from the first page and fails: nothing moves.
        const ListLoad::Ticket failed = load.restart();
        QCOMPARE(failed.offset, firstOffset);
        QVERIFY(load.isLoading());
        QCOMPARE(load.offset(), shown);
        load.fail(QStringLiteral("Erro ao carregar: sem rede"));
        QCOMPARE(load.offset(), shown);
        QCOMPARE(load.resume().offset, shown);  // the next page after the rows shown

        // A refresh overtakes that page; the page's reply is never taken.
        const ListLoad::Ticket page = load.resume();
        const ListLoad::Ticket refresh = load.restart();
        QVERIFY(!load.isCurrent(page));
        QCOMPARE(load.offset(), shown);
        load.take(refresh, firstOffset + pageSize);
        QCOMPARE(load.offset(), firstOffset + pageSize);
        QCOMPARE(load.error(),
                 std::optional<QString>(QStringLiteral("Erro ao carregar: sem rede")));

        // Emptied by other means: back at the first page, nothing loads,
        // every load begun before is stale.
        const ListLoad::Ticket before = load.resume();
        load.reset();
        QVERIFY(!load.isLoading());
        QVERIFY(!load.isCurrent(before));
        QCOMPARE(load.offset(), firstOffset);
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
