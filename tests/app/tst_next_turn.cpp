// Deferred work runs one piece per turn of the event loop, so the window
// draws between pieces asked for while building a page.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/ui/window_shell.h"

class TestNextTurn : public QObject {
    Q_OBJECT
private slots:
    void askedTogetherRunOnePerTurn_data() {
        QTest::addColumn<int>("jobs");
        QTest::newRow("two") << 2;
        QTest::newRow("five") << 5;
    }
    void askedTogetherRunOnePerTurn() {
        QFETCH(int, jobs);
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        connect(&ticker, &QTimer::timeout, &ticker, [&turns] { ++turns; });
        ticker.start();
        QObject owner;
        QList<int> order;
        QList<int> ranAt;
        for (int i = 0; i < jobs; ++i)
            window_shell::nextTurn(&owner, [&, i] {
                order << i;
                ranAt << turns;
            });
        QCoreApplication::sendPostedEvents();
        QVERIFY(order.isEmpty());  // never in the turn that asked
        QTRY_COMPARE(order.size(), jobs);
        for (int i = 0; i < jobs; ++i) QCOMPARE(order[i], i);
        for (int i = 1; i < jobs; ++i)
            QVERIFY2(ranAt[i] > ranAt[i - 1], qPrintable(QString::number(i)));
    }

    // A job whose owner has gone neither runs nor holds the ones after it.
    void ownerGoneSkipsItsJob() {
        auto* gone = new QObject;
        QObject owner;
        QStringList ran;
        window_shell::nextTurn(gone, [&] { ran << QStringLiteral("gone"); });
        window_shell::nextTurn(&owner, [&] { ran << QStringLiteral("kept"); });
        delete gone;
        QTRY_COMPARE(ran, QStringList{QStringLiteral("kept")});
        QTest::qWait(0);
        QCOMPARE(ran, QStringList{QStringLiteral("kept")});
    }
};

QTEST_MAIN(TestNextTurn)
#include "tst_next_turn.moc"
