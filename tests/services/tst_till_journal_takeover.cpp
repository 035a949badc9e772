// Taking over what gone tills left: a file near the size limit is read off
// the window's thread and only its first entries are taken, the rest named;
// another till's take-over in progress is told and waited for once per
// start, never at every read; a running till's file is never taken; and
// copies of one entry give the same journal whichever is read first.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <optional>

#include "await_task.h"
#include "services/till_journal.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(não abriu)");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file a gone till left, named as a till names its own.
QString goneFileOf(const QString& path, char digit = 'a') {
    return path.chopped(5) + u'.' + QString(32, QLatin1Char(digit)) + QStringLiteral(".json");
}

// A paid PIX and `drafts` draft ids, 1 and up: 500,000 of them come near
// the 4 MB a journal may have.
QByteArray journalWithDrafts(int drafts) {
    QByteArray bytes = R"({"version":1,"pix":[{"approved":true,"cents":2815,"code":"000201pix",)"
                       R"("id":"555","reference":"78","shown_at":"2026-12-15T10:00:00Z"}],)"
                       R"("drafts":[)";
    bytes.reserve(bytes.size() + drafts * 8);
    for (int id = 1; id <= drafts; ++id) {
        if (id > 1) bytes += ',';
        bytes += QByteArray::number(id);
    }
    return bytes + "]}";
}

// The other program: holds the company's take-over lock, as a till in the
// middle of a take-over does, until its input closes.
int holdTakeOverLock(const QString& lockPath) {
    QLockFile lock(lockPath);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 2;
    out.write(lock.tryLock(0) ? "held\n" : "failed\n");
    out.flush();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return 2;
    in.readAll();
    return 0;
}

// Copies of one PIX and two credit sales as two tills kept them: one that
// went further (the PIX approved, the credit sale sent again, read more,
// one still looked for given up) and one that did not.
QByteArray copy(bool further) {
    const QByteArray approved = further ? "true" : "false";
    const QByteArray resent = further ? "true" : "false";
    const QByteArray reads = further ? "3" : "1";
    QByteArray credit13 =
        R"j({"cents":5000,"customer_id":13,"notes":"Venda fiada criada via app - Cliente: )j"
        R"j(Bia (ref. 0d0d0d0d0d0d)","sent_at":"2026-12-15T11:00:00Z")j";
    QByteArray bytes = R"({"version":1,"pix":[{"approved":)" + approved +
                       R"(,"cents":2815,"code":"000201pix","id":"555","reference":"78",)"
                       R"("shown_at":"2026-12-15T10:00:00Z"}],"given_up_credit":[)"
                       R"({"cents":1924,"customer_id":12,"notes":"Venda fiada criada via app - )"
                       R"j(Cliente: Ana (ref. 0a0b0c0d0e0f)","sent_at":"2026-12-15T10:05:00Z",)j"
                       R"("resent":)" +
                       resent + R"(,"later_reads":)" + reads + '}';
    if (further) bytes += ',' + credit13 + R"(,"resent":false})";
    bytes += "]";
    if (!further) bytes += R"(,"unconfirmed_credit":[)" + credit13 + "}]";
    return bytes + '}';
}

// One entry of each kind as a till writes it at one step of its life.
QByteArray creditAt(const QByteArray& tail) {
    return R"j({"cents":1924,"customer_id":12,"notes":"Venda fiada criada via app - Cliente: )j"
           R"j(Ana (ref. 0a0b0c0d0e0f)","sent_at":"2026-12-15T10:05:00Z")j" +
           tail + '}';
}
QByteArray createAt(const QByteArray& tail) {
    return R"({"cents":4550,"lines":[[3,2]],"reference":"0123456789ab",)"
           R"("sent_at":"2026-12-15T10:00:00Z","user_id":7)" +
           tail + '}';
}
QByteArray pixAt(const QByteArray& approved) {
    return R"({"approved":)" + approved +
           R"(,"cents":2815,"code":"000201pix","id":"555","reference":"78",)"
           R"("shown_at":"2026-12-15T10:00:00Z"})";
}
QByteArray debtAt(const QByteArray& givenUp, const QByteArray& tail) {
    return R"j({"cents":3000,"customer_id":12,"customer_name":"Ana","given_up":)j" + givenUp +
           R"j(,"method":"dinheiro","notes":"Pagamento (ref. 0c0c0c0c0c0c)",)j"
           R"j("reference":"0c0c0c0c0c0c","sale_ids":[301,302],)j"
           R"j("sent_at":"2026-12-15T10:10:00Z")j" +
           tail + '}';
}
QByteArray journalOf(const QByteArray& lists) {
    return R"({"version":1,)" + lists + '}';
}

}  // namespace

class TestTillJournalTakeOver : public QObject {
    Q_OBJECT

private slots:
    // A gone till's file near the 4 MB limit (500,000 draft ids) is read
    // and parsed on a worker, whether a start awaits the take-over or a
    // reader meets the file: the window's thread goes on turning its loop
    // while the worker is held, and no reader waits for it meanwhile. Only
    // the first entries are taken (the paid PIX first), the file is kept
    // aside, and the seller reads what was not taken.
    void fileNearTheLimitIsReadOffTheWindowsThread_data() {
        QTest::addColumn<bool>("awaited");
        QTest::newRow("awaited at the start") << true;
        QTest::newRow("met by a reader") << false;
    }
    void fileNearTheLimitIsReadOffTheWindowsThread() {
        QFETCH(bool, awaited);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        const QString gone = goneFileOf(path);
        const QByteArray bytes = journalWithDrafts(500'000);
        QVERIFY(bytes.size() > 3 * 1024 * 1024 && bytes.size() <= TillJournal::kMaxFileBytes);
        write(gone, bytes);
        TillJournal journal(path);

        // The shared workers are all busy until the test lets one go.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int workers = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        pool->start([&gate] { gate.acquire(); });
        const auto letGo = qScopeGuard([&] {
            gate.release();
            pool->waitForDone();
            pool->setMaxThreadCount(workers);
        });

        bool done = false;
        const auto takeOver = [&]() -> QCoro::Task<> {
            co_await journal.takeOverGoneTills();
            done = true;
        };
        std::optional<QCoro::Task<>> running;
        if (awaited)
            running.emplace(takeOver());
        else
            QVERIFY(journal.drafts().isEmpty());
        int turns = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, this, [&] { ++turns; });
        ticking.start(0);
        QTRY_VERIFY_WITH_TIMEOUT(turns >= 5, 60000);
        QVERIFY(!done);
        // Readers meanwhile neither wait nor take it a second time.
        QVERIFY(journal.approvedPix().isEmpty());
        QVERIFY(journal.drafts().isEmpty());
        QVERIFY(QFileInfo::exists(gone));

        gate.release();
        if (awaited) {
            QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(gone), 120000);
        }
        QCOMPARE(journal.approvedPix().size(), 1);
        QCOMPARE(journal.drafts().size(), TillJournal::kMostEntriesTaken - 1);
        QCOMPARE(journal.drafts().first(), 1);
        QCOMPARE(journal.drafts().last(), TillJournal::kMostEntriesTaken - 1);
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("499001 não foram assumidas")),
                 qPrintable(notices.first().left(600)));
        QVERIFY2(notices.first().contains(QStringLiteral("venda #1000, venda #1001")),
                 qPrintable(notices.first().left(600)));
        // Kept whole under another name; this till's file holds what it took.
        const QStringList aside =
            QDir(dir.path())
                .entryList({QFileInfo(gone).fileName() + QStringLiteral(".ilegivel-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), bytes);
        QVERIFY(QFileInfo(journal.tillFilePath()).size() < 64 * 1024);
    }

    // Both sides of the limit: a file of exactly kMostEntriesTaken entries
    // is taken whole and removed; one more, and that one is named.
    void entriesPastTheLimitAreNamed_data() {
        QTest::addColumn<int>("drafts");
        QTest::addColumn<bool>("whole");
        QTest::newRow("at the limit") << TillJournal::kMostEntriesTaken - 1 << true;
        QTest::newRow("one past it") << TillJournal::kMostEntriesTaken << false;
    }
    void entriesPastTheLimitAreNamed() {
        QFETCH(int, drafts);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        write(goneFileOf(path), journalWithDrafts(drafts));
        TillJournal journal(path);
        QCOMPARE(journal.drafts().size(), TillJournal::kMostEntriesTaken - 1);
        QCOMPARE(journal.approvedPix().size(), 1);
        QVERIFY(!QFileInfo::exists(goneFileOf(path)));
        const QStringList notices = journal.takeNotices();
        if (whole) {
            QVERIFY2(notices.isEmpty(), qPrintable(notices.join(" | ")));
        } else {
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(QStringLiteral("1 não foram assumidas (venda #%1)")
                                                  .arg(TillJournal::kMostEntriesTaken)),
                     qPrintable(notices.first()));
        }
    }

    // Another program holds the company's take-over lock: the start waits
    // for it once, without holding the thread, and tells the seller; the
    // reads after it neither wait nor tell again, and the gone till's paid
    // PIX is taken once the lock is let go.
    void heldTakeOverLockIsToldAndWaitedForOncePerStart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        write(goneFileOf(path), journalWithDrafts(1));
        TillJournal journal(path);

        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_HOLD_LOCK"), journal.takeOverLockPath());
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(other.waitForStarted(10000));
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine(), QByteArray("held\n"));

        awaitTask(journal.takeOverGoneTills());
        QCOMPARE(journal.takeOverWaits(), 1);
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(QStringLiteral(
                     "Outro caixa está assumindo as pendências de um caixa fechado…")),
                 qPrintable(notices.first()));
        for (int read = 0; read < 10; ++read) {
            QVERIFY(journal.approvedPix().isEmpty());
            QVERIFY(journal.drafts().isEmpty());
        }
        QCOMPARE(journal.takeOverWaits(), 1);
        QVERIFY(!journal.hasNotices());
        // The next start waits once more, and says nothing new.
        awaitTask(journal.takeOverGoneTills());
        QCOMPARE(journal.takeOverWaits(), 2);
        QVERIFY(!journal.hasNotices());

        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(journal.approvedPix().size(), 1);
        QCOMPARE(journal.drafts(), QList<qint64>{1});
        QCOMPARE(journal.takeOverWaits(), 2);
        QVERIFY(!journal.hasNotices());
    }

    // Beside a gone till's file, one of a till still running: only the gone
    // one is taken, by a reader and by a start alike, and the running till's
    // file and lock stay as they were.
    void runningTillsFileIsNeverTakenBesideAGoneOne_data() {
        QTest::addColumn<bool>("awaited");
        QTest::newRow("met by a reader") << false;
        QTest::newRow("awaited at the start") << true;
    }
    void runningTillsFileIsNeverTakenBesideAGoneOne() {
        QFETCH(bool, awaited);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        TillJournal running(path);
        running.addDraft(100);
        running.pixApproved(QStringLiteral("pix-100"), Money::fromCents(1000),
                            QStringLiteral("100"));
        const QByteArray runningBytes = readAll(running.tillFilePath());
        const QString runningLock = running.tillFilePath().chopped(5) + QStringLiteral(".lock");
        {
            TillJournal gone(path);
            gone.addDraft(200);
            gone.pixApproved(QStringLiteral("pix-200"), Money::fromCents(2000),
                             QStringLiteral("200"));
        }

        TillJournal mine(path);
        if (awaited) awaitTask(mine.takeOverGoneTills());
        QCOMPARE(mine.drafts(), QList<qint64>{200});
        QCOMPARE(mine.approvedPix().size(), 1);
        QCOMPARE(mine.approvedPix().first().paymentId, QStringLiteral("pix-200"));
        QVERIFY(mine.takeNotices().isEmpty());
        QCOMPARE(readAll(running.tillFilePath()), runningBytes);
        QVERIFY(QFileInfo::exists(runningLock));
        QCOMPARE(running.drafts(), QList<qint64>{100});
        QCOMPARE(running.approvedPix().size(), 1);
        QCOMPARE(running.approvedPix().first().paymentId, QStringLiteral("pix-100"));
    }

    // Window A dies with a credit sale on its way and a paid PIX; window B,
    // already running, takes A's file at its next read. A started again
    // while B runs reads B's file without taking or changing it, and learns
    // what was taken and by which window; B's seller hears of it once; the
    // record leaves the folder once a window other than B has told it and
    // settled what it holds, and B's own telling leaves it for the window
    // that comes back.
    void takenEntriesAreToldToTheWindowThatComesBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        TillJournal b(path);
        QVERIFY(b.takenOverNotices(true).isEmpty());
        {
            TillJournal a(path);
            a.setUnconfirmedCredit({12, Money::fromCents(8200),
                                    QStringLiteral("Venda fiada criada via app - Cliente: Ana "
                                                   "(ref. 0a0b0c0d0e0f)"),
                                    QDateTime::currentDateTimeUtc()});
            a.pixApproved(QStringLiteral("555"), Money::fromCents(2815), QStringLiteral("78"));
        }
        // B's next press takes it over and tells its seller, once.
        QCOMPARE(b.unconfirmedCredits().size(), 1);
        const QList<TillJournal::TakenNotice> ours = b.takenOverNotices(false);
        QCOMPARE(ours.size(), 1);
        QVERIFY(ours.first().ours);
        QVERIFY2(ours.first().text.contains(QStringLiteral("R$ 82,00 para Ana")),
                 qPrintable(ours.first().text));
        b.takenOverTold(ours);
        QVERIFY(b.takenOverNotices(false).isEmpty());
        QVERIFY(b.pixTakenOver(QStringLiteral("555")));

        const QByteArray bFile = readAll(b.tillFilePath());
        TillJournal again(path);
        QVERIFY(again.unconfirmedCredits().isEmpty());
        QCOMPARE(again.creditsElsewhere(12).size(), 1);
        QVERIFY(again.creditsElsewhere(13).isEmpty());
        QVERIFY2(again.creditsElsewhere(12).first().first.startsWith(
                     QStringLiteral("o caixa aberto às")),
                 qPrintable(again.creditsElsewhere(12).first().first));
        const QList<TillJournal::TakenNotice> told = again.takenOverNotices(true);
        QCOMPARE(told.size(), 1);
        QVERIFY(!told.first().ours);
        for (const QString& part :
             {QStringLiteral("o caixa aberto às"), QStringLiteral("R$ 82,00 para Ana"),
              QStringLiteral("PIX pago de R$ 28,15 (pagamento 555)")})
            QVERIFY2(told.first().text.contains(part), qPrintable(told.first().text));
        again.takenOverTold(told);
        QCOMPARE(readAll(b.tillFilePath()), bFile);
        QCOMPARE(b.unconfirmedCredits().size(), 1);
        // Until the seller there has settled the credit sale it holds, and
        // the press that did so has ended, a start (after a kill, say) tells
        // it again.
        QCOMPARE(TillJournal(path).takenOverNotices(true).size(), 1);
        again.lookedAtElsewhere(QStringLiteral("0a0b0c0d0e0f"));
        QCOMPARE(TillJournal(path).takenOverNotices(true).size(), 1);
        again.saleSettled();

        TillJournal later(path);
        QVERIFY(later.takenOverNotices(true).isEmpty());
        // Once looked at here, another window's attempt is not held for again this run.
        later.lookedAtElsewhere(QStringLiteral("0a0b0c0d0e0f"));
        QVERIFY(later.creditsElsewhere(12).isEmpty());
    }

    // A file taken at a window's first look is most often its own, from
    // before a restart: a window opened while the taker runs is told of it
    // (the window that died may be that one, opened again), but once the
    // taker has closed, nobody is told again of what its own start told.
    void firstLookTakingIsToldOnlyWhileItsTakerRuns() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-4.json"));
        {
            TillJournal gone(path);
            gone.addDraft(300);
        }
        auto taker = std::make_unique<TillJournal>(path);
        QCOMPARE(taker->drafts(), QList<qint64>{300});
        QVERIFY(taker->takenOverNotices(false).isEmpty());
        {
            TillJournal back(path);
            const QList<TillJournal::TakenNotice> told = back.takenOverNotices(true);
            QCOMPARE(told.size(), 1);
            QVERIFY2(told.first().text.contains(QStringLiteral("a venda #300")),
                     qPrintable(told.first().text));
        }
        taker.reset();
        TillJournal later(path);
        QVERIFY(later.takenOverNotices(true).isEmpty());
        QVERIFY(later.takenOverNotices(false).isEmpty());
    }

    // Two files hold copies of the same entries, one copy further along than
    // the other: whichever is read first, the PIX is approved, the given-up
    // credit sale is marked sent again with the most reads, and the one
    // given up in either copy is not looked for again.
    // Two copies of one entry, taken at two steps of its life (the gone
    // till's file could not be removed and the till that took it went on):
    // whichever file is read first, the journal holds what the copy further
    // along holds, as if it had been read alone. Every kind.
    void mergeKeepsTheCopyThatWentFurther_data() {
        QTest::addColumn<QByteArray>("earlier");
        QTest::addColumn<QByteArray>("further");
        QTest::newRow("credit sale: sent, answered")
            << journalOf(R"("unconfirmed_credit":[)" + creditAt({}) + "]")
            << journalOf(R"("unconfirmed_credit":[)" + creditAt(R"(,"sale_id":901)") +
                         R"(],"known_credit":[901])");
        QTest::newRow("credit sale: answered, told")
            << journalOf(R"("unconfirmed_credit":[)" + creditAt(R"(,"sale_id":901)") +
                         R"(],"known_credit":[901])")
            << journalOf(R"("unconfirmed_credit":[)" + creditAt(R"(,"sale_id":901,"told":true)") +
                         R"(],"known_credit":[901])");
        QTest::newRow("credit sale: sent, given up")
            << journalOf(R"("unconfirmed_credit":[)" + creditAt({}) + "]")
            << journalOf(R"("given_up_credit":[)" + creditAt(R"(,"resent":false)") + "]");
        QTest::newRow("credit sale: given up, read again and saved again")
            << journalOf(R"("given_up_credit":[)" + creditAt(R"(,"resent":false)") + "]")
            << journalOf(R"("given_up_credit":[)" + creditAt(R"(,"resent":true,"later_reads":3)") +
                         "]");
        QTest::newRow("credit sale: given up, turned up")
            << journalOf(R"("given_up_credit":[)" + creditAt(R"(,"resent":false)") + "]")
            << journalOf(R"("unconfirmed_credit":[)" + creditAt(R"(,"sale_id":901,"told":true)") +
                         R"(],"known_credit":[901])");
        QTest::newRow("sale creation: sent, answered")
            << journalOf(R"("unknown_creates":[)" + createAt({}) + "]")
            << journalOf(R"("unknown_creates":[)" + createAt(R"(,"created_id":501)") +
                         R"(],"drafts":[501])");
        QTest::newRow("sale creation: read once, read three times")
            << journalOf(R"("unknown_creates":[)" + createAt(R"(,"later_reads":1)") + "]")
            << journalOf(R"("unknown_creates":[)" + createAt(R"(,"later_reads":3)") + "]");
        QTest::newRow("PIX: shown, paid") << journalOf(R"("pix":[)" + pixAt("false") + "]")
                                          << journalOf(R"("pix":[)" + pixAt("true") + "]");
        QTest::newRow("debt payment: sent, answered")
            << journalOf(R"("debt_payments":[)" + debtAt("false", R"(,"reads":0,"resent":false)") +
                         "]")
            << journalOf(R"("debt_payments":[)" +
                         debtAt("false", R"(,"reads":0,"resent":false,"found":"recorded")") + "]");
        QTest::newRow("debt payment: sent, given up")
            << journalOf(R"("debt_payments":[)" + debtAt("false", R"(,"reads":0,"resent":false)") +
                         "]")
            << journalOf(R"("debt_payments":[)" +
                         debtAt("true", R"(,"reads":0,"resent":false,"found":"not_recorded")") +
                         "]");
        QTest::newRow("debt payment: given up, told and read again")
            << journalOf(R"("debt_payments":[)" +
                         debtAt("true", R"(,"reads":0,"resent":false,"found":"not_recorded")") +
                         "]")
            << journalOf(R"("debt_payments":[)" + debtAt("true", R"(,"reads":4,"resent":true)") +
                         "]");
        QTest::newRow("debt payment: watched, arrived late")
            << journalOf(R"("debt_payments":[)" + debtAt("true", R"(,"reads":4,"resent":true)") +
                         "]")
            << journalOf(R"("debt_payments":[)" +
                         debtAt("true", R"(,"reads":4,"resent":true,"found":"arrived_late")") +
                         "]");
    }
    void mergeKeepsTheCopyThatWentFurther() {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, further);
        // The further copy read alone: what the merge must give.
        QByteArray alone;
        {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
            write(goneFileOf(path), further);
            TillJournal journal(path);
            journal.adoptGoneTills();
            QVERIFY(journal.takeNotices().isEmpty());
            alone = readAll(journal.tillFilePath());
            QVERIFY2(alone.contains("version"), alone.constData());
        }
        for (const bool furtherFirst : {true, false}) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
            // Listed by name: the zeros' file is read first.
            write(goneFileOf(path, '0'), furtherFirst ? further : earlier);
            write(goneFileOf(path, 'f'), furtherFirst ? earlier : further);
            TillJournal journal(path);
            journal.adoptGoneTills();
            QVERIFY(journal.takeNotices().isEmpty());
            const QByteArray merged = readAll(journal.tillFilePath());
            QVERIFY2(merged == alone,
                     qPrintable(QStringLiteral("%1 first:\n%2\nalone:\n%3")
                                    .arg(furtherFirst ? "further" : "earlier",
                                         QString::fromUtf8(merged), QString::fromUtf8(alone))));
        }
    }

    void mergeGivesTheSameResultInBothOrders_data() {
        QTest::addColumn<bool>("furtherFirst");
        QTest::newRow("the copy further along read first") << true;
        QTest::newRow("the copy further along read last") << false;
    }
    void mergeGivesTheSameResultInBothOrders() {
        QFETCH(bool, furtherFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        // Listed by name: the zeros' file is read first.
        write(goneFileOf(path, '0'), copy(furtherFirst));
        write(goneFileOf(path, 'f'), copy(!furtherFirst));
        TillJournal journal(path);
        journal.setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC); });
        QCOMPARE(journal.pix().size(), 1);
        QCOMPARE(journal.approvedPix().size(), 1);
        const QList<TillJournal::GivenUpCredit> ana = journal.givenUpCredits(12);
        QCOMPARE(ana.size(), 1);
        QVERIFY(ana.first().resent);
        QCOMPARE(ana.first().laterReads, 3);
        QVERIFY(!journal.unconfirmedCredit(13));
        QCOMPARE(journal.givenUpCredits(13).size(), 1);
        QVERIFY(journal.unconfirmedCredits().isEmpty());
        QVERIFY(journal.takeNotices().isEmpty());
        QVERIFY(!QFileInfo::exists(goneFileOf(path, '0')));
        QVERIFY(!QFileInfo::exists(goneFileOf(path, 'f')));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString lock = qEnvironmentVariable("QUORVEL_HOLD_LOCK");
    if (!lock.isEmpty()) return holdTakeOverLock(lock);
    TestTillJournalTakeOver test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_till_journal_takeover.moc"
