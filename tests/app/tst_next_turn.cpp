// Deferred work runs one piece per turn of the event loop, so the window
// draws between pieces asked for while building a page.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "hang_wait.h"
#include "platform/ui/window_shell.h"

namespace {

// Counts the passes of the event loop's timers: a zero timer fires once in each.
struct TurnCount {
    TurnCount() {
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [this] { ++count; });
        ticker.start();
    }
    int count = 0;
    QTimer ticker;
};

}  // namespace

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
        TurnCount turns;
        QObject owner;
        QList<int> order;
        QList<int> ranAt;
        for (int i = 0; i < jobs; ++i)
            window_shell::nextTurn(&owner, [&, i] {
                order << i;
                ranAt << turns.count;
            });
        QCoreApplication::sendPostedEvents();
        QVERIFY(order.isEmpty());  // never in the turn that asked
        QTRY_COMPARE(order.size(), jobs);
        for (int i = 0; i < jobs; ++i) QCOMPARE(order[i], i);
        for (int i = 1; i < jobs; ++i)
            QVERIFY2(ranAt[i] > ranAt[i - 1], qPrintable(QString::number(i)));
    }

    // Asked for by a timer in a pass where the queue's own timer is due too:
    // the job still waits for a later pass.
    void askedWithinAPassWaitsForTheNext() {
        TurnCount turns;
        QObject owner;
        int askedAt = -1;
        int ranAt = -1;
        QTimer asker;
        asker.setSingleShot(true);
        connect(&asker, &QTimer::timeout, &owner, [&] {
            askedAt = turns.count;
            window_shell::nextTurn(&owner, [&] { ranAt = turns.count; });
        });
        asker.start(0);
        auto* gone = new QObject;
        window_shell::nextTurn(gone, [] {});  // the queue's timer falls due after the asker's
        delete gone;
        QTRY_VERIFY(ranAt >= 0);
        QVERIFY2(ranAt > askedAt, qPrintable(QStringLiteral("%1 %2").arg(askedAt).arg(ranAt)));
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
