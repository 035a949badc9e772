// What the till must settle later survives the program: every change is on
// disk at once, readable by its owner only, and read back whole. Two tills of
// one company never settle or erase each other's entries, and a file that
// does not read is kept aside and told, never read as empty.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "services/till_journal.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteGroup | QFileDevice::WriteOther;

const QDateTime kAsideTime(QDate(2026, 12, 16), QTime(9, 30, 5));
const QString kAsideSuffix = QStringLiteral(".ilegivel-20261216-093005");

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(não abriu)");
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// What the earlier program wrote: the same keys, no version.
const QByteArray kEarlierFile =
    R"({"drafts":[78],"unknown_creates":[{"user_id":7,"cents":4550,"lines":[[3,2],[9,1.5]]}],)"
    R"("pix":[{"id":"555","code":"000201pix","cents":2250,"reference":"78","approved":true,)"
    R"("shown_at":"2026-12-15T10:00:00Z"}],"unconfirmed_credit":[{"customer_id":12,"cents":1924,)"
    R"("notes":"Venda fiada criada via app - Cliente: Ana","sent_at":"2026-12-15T10:05:00Z"}],)"
    R"("known_credit":[300]})";

// The files of the folder whose name starts with `prefix`.
QStringList filesLike(const QString& folder, const QString& prefix) {
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::System |
                                                      QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(prefix)) found << name;
    return found;
}

// The other program of the two-process test: a till of its own on the
// journal given, which keeps a draft and a paid PIX, says so, and runs
// until its input closes (or it is killed).
int runOtherTill(const QString& path) {
    TillJournal journal(path);
    journal.addDraft(901);
    journal.pixShown(QStringLiteral("pix-901"), QStringLiteral("000201outro"),
                     Money::fromCents(2815), QStringLiteral("901"));
    journal.pixApproved(QStringLiteral("pix-901"), Money::fromCents(2815), QStringLiteral("901"));
    // What it finds of the first till: nothing, while that one runs.
    const bool seesOther = journal.drafts().contains(100);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return 2;
    out.write((journal.lastWriteOk() && !seesOther ? "ready\n" : "failed\n"));
    out.flush();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return 2;
    while (!in.atEnd() && in.readLine() != "add\n") {
    }
    journal.addDraft(902);
    out.write("added\n");
    out.flush();
    in.readAll();
    return 0;
}

}  // namespace

namespace {

// A creation whose answer was lost, and a credit sale not yet confirmed,
// as the settlement tests keep them.
TillJournal::UnknownCreate lostCreate() {
    return {7,
            Money::fromCents(4550),
            {{3, 2.0}},
            QStringLiteral("0123456789ab"),
            QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
}
TillJournal::UnconfirmedCredit unconfirmedCredit() {
    return {12, Money::fromCents(1924),
            QStringLiteral("Venda fiada criada via app - Cliente: Ana (ref. 0a0b0c0d0e0f)"),
            QDateTime(QDate(2026, 12, 15), QTime(10, 5), Qt::UTC)};
}

}  // namespace

class TestTillJournal : public QObject {
    Q_OBJECT

private slots:
    void survivesARestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        const TillJournal::UnknownCreate lost{
            7,
            Money::fromCents(4550),
            {{3, 2.0}, {9, 1.0}},
            QStringLiteral("1a2b3c4d5e6f"),
            QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
        const TillJournal::UnconfirmedCredit credit{
            12, Money::fromCents(1924), QStringLiteral("Venda fiada criada via app - Cliente: Ana"),
            QDateTime::currentDateTimeUtc()};
        QString tillFile;
        {
            TillJournal journal(path);
            tillFile = journal.tillFilePath();
            journal.addDraft(77);
            journal.addDraft(78);
            journal.removeDraft(77);
            journal.addUnknownCreate(lost);
            journal.pixShown(QStringLiteral("555"), QStringLiteral("000201pix"),
                             Money::fromCents(2250), QStringLiteral("78"));
            journal.pixShown(QStringLiteral("556"), QStringLiteral("000201pox"),
                             Money::fromCents(1000), QStringLiteral("78"));
            journal.pixApproved(QStringLiteral("556"), Money::fromCents(1000),
                                QStringLiteral("78"));
            journal.setUnconfirmedCredit(credit);
            journal.addKnownCreditSale(300);
            journal.cancelSending({140, Money::fromCents(2597), true, false});
            journal.cancelAnswered(140);
            QVERIFY(journal.lastWriteOk());
            QVERIFY(journal.takeNotices().isEmpty());
            // Owner-only: payment ids and codes are the shop's business.
            QCOMPARE(QFile::permissions(tillFile) & kOthers, QFileDevice::Permissions());
            QCOMPARE(QJsonDocument::fromJson(readAll(tillFile))
                         .object()
                         .value(QLatin1String("version"))
                         .toInt(),
                     TillJournal::kVersion);
        }

        TillJournal again(path);
        QCOMPARE(again.drafts(), QList<qint64>{78});
        QCOMPARE(again.unknownCreates(), QList<TillJournal::UnknownCreate>{lost});
        QCOMPARE(again.unapprovedPix().size(), 1);
        QCOMPARE(again.unapprovedPix().first().paymentId, QStringLiteral("555"));
        QCOMPARE(again.unapprovedPix().first().code, QStringLiteral("000201pix"));
        QCOMPARE(again.unapprovedPix().first().amount.cents(), 2250);
        QCOMPARE(again.approvedPix().size(), 1);
        QCOMPARE(again.approvedPix().first().paymentId, QStringLiteral("556"));
        QVERIFY(again.unconfirmedCredit(12));
        QCOMPARE(again.unconfirmedCredit(12)->finalAmount.cents(), 1924);
        QVERIFY(!again.unconfirmedCredit(13));
        QVERIFY(again.knowsCreditSale(300));
        const QList<TillJournal::SaleCancel> cancels{{140, Money::fromCents(2597), true, true}};
        QCOMPARE(again.cancels(), cancels);
        QVERIFY(!again.cancelSentThisRun(140));
        // Taken over whole: the gone till's file is gone, its entries in this one's.
        QVERIFY(!QFileInfo::exists(tillFile));
        QVERIFY(QFileInfo::exists(again.tillFilePath()));
        QVERIFY(again.takeNotices().isEmpty());

        again.removeDraft(78);
        again.removeUnknownCreate(lost);
        again.forgetPix(QStringLiteral("555"));
        again.forgetPix(QStringLiteral("556"));
        again.clearUnconfirmedCredit(credit);
        QVERIFY(!again.isEmpty());
        again.cancelShown(140);
        QVERIFY(again.isEmpty());
        QVERIFY(TillJournal(path).isEmpty());
    }

    // What a till settles is settled on disk too: the program started again
    // (its till gone, its file taken over) finds what was removed gone and
    // the rest still there, and a PIX approved for another amount than the
    // one shown carries the approved one.
    void settlingReachesTheFile_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("PIX carried by a sale") << QStringLiteral("forget pix");
        QTest::newRow("PIX approved") << QStringLiteral("approve pix");
        QTest::newRow("draft settled") << QStringLiteral("remove draft");
        QTest::newRow("creation found") << QStringLiteral("remove create");
        QTest::newRow("credit sale confirmed") << QStringLiteral("clear credit");
        QTest::newRow("credit sale given up, then saved again") << QStringLiteral("give up credit");
    }
    void settlingReachesTheFile() {
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        const TillJournal::UnknownCreate lost = lostCreate();
        const TillJournal::UnconfirmedCredit credit = unconfirmedCredit();
        {
            TillJournal journal(path);
            journal.addDraft(78);
            journal.addUnknownCreate(lost);
            journal.pixShown(QStringLiteral("555"), QStringLiteral("000201pix"),
                             Money::fromCents(2250), QStringLiteral("78"));
            journal.setUnconfirmedCredit(credit);
            if (change == QLatin1String("forget pix")) journal.forgetPix(QStringLiteral("555"));
            if (change == QLatin1String("approve pix"))
                journal.pixApproved(QStringLiteral("555"), Money::fromCents(2000),
                                    QStringLiteral("78"));
            if (change == QLatin1String("remove draft")) journal.removeDraft(78);
            if (change == QLatin1String("remove create")) journal.removeUnknownCreate(lost);
            if (change == QLatin1String("clear credit")) journal.clearUnconfirmedCredit(credit);
            if (change == QLatin1String("give up credit")) {
                journal.giveUpCredit(credit);
                journal.creditResent(12, Money::fromCents(1924));
            }
            QVERIFY(journal.lastWriteOk());
        }
        TillJournal again(path);
        QCOMPARE(again.drafts().isEmpty(), change == QLatin1String("remove draft"));
        QCOMPARE(again.unknownCreates().isEmpty(), change == QLatin1String("remove create"));
        QCOMPARE(again.pix().isEmpty(), change == QLatin1String("forget pix"));
        const bool creditSettled =
            change == QLatin1String("clear credit") || change == QLatin1String("give up credit");
        QCOMPARE(bool(again.unconfirmedCredit(12)), !creditSettled);
        // Given up, it is still looked for (a day), known as sent again.
        again.setClock([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC); });
        const QList<TillJournal::GivenUpCredit> givenUp = again.givenUpCredits(12);
        QCOMPARE(givenUp.size(), change == QLatin1String("give up credit") ? 1 : 0);
        if (!givenUp.isEmpty()) {
            QCOMPARE(givenUp.first().sent.notes, credit.notes);
            QVERIFY(givenUp.first().resent);
        }
        if (change == QLatin1String("approve pix")) {
            QCOMPARE(again.approvedPix().size(), 1);
            QCOMPARE(again.approvedPix().first().amount.cents(), 2000);
            QVERIFY(again.unapprovedPix().isEmpty());
        } else if (change != QLatin1String("forget pix")) {
            QCOMPARE(again.unapprovedPix().size(), 1);
            QCOMPARE(again.unapprovedPix().first().amount.cents(), 2250);
        }
    }

    // Two credit sales of unknown outcome, of two customers or of one
    // (this till's and a gone till's): settling one leaves the other to be
    // looked for, in memory and on disk.
    void settlingOneCreditSaleKeepsTheOther_data() {
        QTest::addColumn<qint64>("otherCustomer");
        QTest::newRow("another customer") << qint64(13);
        QTest::newRow("the same customer, from a gone till") << qint64(12);
    }
    void settlingOneCreditSaleKeepsTheOther() {
        QFETCH(qint64, otherCustomer);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        const QDateTime sent(QDate(2026, 12, 15), QTime(10, 5), Qt::UTC);
        const TillJournal::UnconfirmedCredit other{
            otherCustomer, Money::fromCents(1000),
            QStringLiteral("Venda fiada criada via app - Cliente: Bia (ref. 111111111111)"), sent};
        const TillJournal::UnconfirmedCredit mine{
            12, Money::fromCents(1924),
            QStringLiteral("Venda fiada criada via app - Cliente: Ana (ref. 222222222222)"),
            sent.addSecs(60)};
        TillJournal(path).setUnconfirmedCredit(other);  // a till that closed
        {
            TillJournal journal(path);
            journal.setUnconfirmedCredit(mine);
            QCOMPARE(journal.unconfirmedCredit(12)->notes, mine.notes);
            journal.clearUnconfirmedCredit(mine);
            QVERIFY(journal.unconfirmedCredit(otherCustomer));
            QCOMPARE(journal.unconfirmedCredit(otherCustomer)->notes, other.notes);
            if (otherCustomer != 12) QVERIFY(!journal.unconfirmedCredit(12));
        }
        TillJournal again(path);
        QVERIFY(again.unconfirmedCredit(otherCustomer));
        QCOMPARE(again.unconfirmedCredit(otherCustomer)->notes, other.notes);
        again.clearUnconfirmedCredit(other);
        QVERIFY(again.isEmpty());
    }

    // A till that took over a gone till's file and died after writing its
    // own file but before removing the gone one's: the next till finds the
    // same entries in both files and keeps each once, so a lost creation is
    // not looked for (nor a credit sale checked) twice.
    void crashWhileTakingOverKeepsEachEntryOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        const TillJournal::UnknownCreate lost = lostCreate();
        const TillJournal::UnconfirmedCredit credit = unconfirmedCredit();
        QString goneFile;
        {
            TillJournal gone(path);
            gone.addDraft(78);
            gone.addUnknownCreate(lost);
            gone.pixApproved(QStringLiteral("555"), Money::fromCents(2250), QStringLiteral("78"));
            gone.setUnconfirmedCredit(credit);
            gone.addKnownCreditSale(300);
            goneFile = gone.tillFilePath();
        }
        const QByteArray goneBytes = readAll(goneFile);
        {
            TillJournal taker(path);
            QCOMPARE(taker.unknownCreates().size(), 1);
            QVERIFY(!QFileInfo::exists(goneFile));
            // The crash: the gone till's file was never removed.
            write(goneFile, goneBytes);
        }
        TillJournal next(path);
        QCOMPARE(next.unknownCreates(), QList<TillJournal::UnknownCreate>{lost});
        QCOMPARE(next.drafts(), QList<qint64>{78});
        QCOMPARE(next.approvedPix().size(), 1);
        QVERIFY(next.takeNotices().isEmpty());
        next.removeUnknownCreate(lost);
        next.clearUnconfirmedCredit(credit);
        next.removeDraft(78);
        next.forgetPix(QStringLiteral("555"));
        QVERIFY(next.unknownCreates().isEmpty());
        QVERIFY(!next.unconfirmedCredit(12));
        QVERIFY(next.isEmpty());
    }

    // The same crash, and two tills start at that moment: while one takes the
    // files over, the other takes none, so each entry goes to one till, once
    // (one paid PIX never pays two sales).
    void twoTillsStartingAfterACrashedTakeOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        const TillJournal::UnconfirmedCredit credit = unconfirmedCredit();
        QString goneFile, takerFile;
        {
            TillJournal gone(path);
            gone.addDraft(78);
            gone.pixApproved(QStringLiteral("555"), Money::fromCents(2815), QStringLiteral("78"));
            gone.setUnconfirmedCredit(credit);
            goneFile = gone.tillFilePath();
        }
        const QByteArray goneBytes = readAll(goneFile);
        {
            TillJournal taker(path);
            QCOMPARE(taker.approvedPix().size(), 1);
            takerFile = taker.tillFilePath();
            write(goneFile, goneBytes);  // killed before removing what it took
        }
        TillJournal first(path);
        TillJournal second(path);
        QList<TillJournal::Pix> firstSaw;
        {
            // The second is in the middle of its take-over: it holds the
            // company's take-over lock and the lock of the file it took first.
            QLockFile takingOver(second.takeOverLockPath());
            QLockFile takenFirst(takerFile.chopped(5) + QStringLiteral(".lock"));
            QVERIFY(takingOver.tryLock(0));
            QVERIFY(takenFirst.tryLock(0));
            firstSaw = first.approvedPix();
        }
        const QList<TillJournal::Pix> secondSaw = second.approvedPix();
        QCOMPARE(firstSaw.size() + secondSaw.size() + first.approvedPix().size(), 1);
        QCOMPARE(first.drafts().size() + second.drafts().size(), 1);
        QCOMPARE(int(bool(first.unconfirmedCredit(12))) + int(bool(second.unconfirmedCredit(12))),
                 1);
        QVERIFY(!QFileInfo::exists(goneFile));
        QVERIFY(!QFileInfo::exists(takerFile));
        QVERIFY(first.takeNotices().isEmpty());
        QVERIFY(second.takeNotices().isEmpty());
    }

    // Copies of one entry that went different ways (the gone till's file
    // could not be removed, and the till that took it went on): the entry is
    // kept once, as far as it went: a credit sale given up is not looked for
    // again as unconfirmed, a PIX seen approved stays approved.
    void copiesThatWentApartAreKeptOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        const TillJournal::UnconfirmedCredit credit = unconfirmedCredit();
        QString goneFile;
        {
            TillJournal gone(path);
            gone.pixShown(QStringLiteral("555"), QStringLiteral("000201pix"),
                          Money::fromCents(2815), QStringLiteral("78"));
            gone.setUnconfirmedCredit(credit);
            gone.cancelSending({140, Money::fromCents(2597), true, false});
            goneFile = gone.tillFilePath();
        }
        const QByteArray goneBytes = readAll(goneFile);
        {
            TillJournal taker(path);
            QVERIFY(taker.unconfirmedCredit(12));
            taker.giveUpCredit(credit);
            taker.cancelAnswered(140);
            taker.pixApproved(QStringLiteral("555"), Money::fromCents(2815), QStringLiteral("78"));
            write(goneFile, goneBytes);
        }
        TillJournal next(path);
        QVERIFY(!next.unconfirmedCredit(12));
        next.setClock([] { return QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC); });
        QCOMPARE(next.givenUpCredits(12).size(), 1);
        QCOMPARE(next.pix().size(), 1);
        QCOMPARE(next.approvedPix().size(), 1);
        QCOMPARE(next.cancels().size(), 1);
        QVERIFY(next.cancels().first().answered);
    }

    // A gone till's lock that names no holder (empty, garbled, a link) is
    // judged by whether a running program holds it: none does, so its file
    // is taken over and the link's target left as it was. One a running
    // program holds is left to it; one that cannot be judged is told once.
    void goneTillsLockIsJudged_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("told");
        QTest::newRow("empty") << QStringLiteral("empty") << true << QString();
        QTest::newRow("garbled") << QStringLiteral("garbled") << true << QString();
        QTest::newRow("a link to another file") << QStringLiteral("link") << true << QString();
        QTest::newRow("a link to nowhere") << QStringLiteral("dangling") << true << QString();
        QTest::newRow("held by a running program") << QStringLiteral("held") << false << QString();
        QTest::newRow("held by a running program, garbled")
            << QStringLiteral("held garbled") << false
            << QStringLiteral("não diz qual programa a mantém");
        QTest::newRow("a folder in its place")
            << QStringLiteral("folder") << false << QStringLiteral("há uma pasta");
    }
    void goneTillsLockIsJudged() {
        QFETCH(QString, lock);
        QFETCH(bool, taken);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        QString goneFile;
        {
            TillJournal gone(path);
            gone.addDraft(78);
            gone.pixApproved(QStringLiteral("555"), Money::fromCents(2815), QStringLiteral("78"));
            goneFile = gone.tillFilePath();
        }
        const QString lockFile = goneFile.chopped(5) + QStringLiteral(".lock");
        const QString target = dir.filePath(QStringLiteral("documento.txt"));
        write(target, "documento importante\n");
        std::unique_ptr<QLockFile> holder;
        if (lock == QLatin1String("empty")) write(lockFile, "");
        if (lock == QLatin1String("garbled")) write(lockFile, "\x01lixo\n\xff\n");
        if (lock == QLatin1String("link")) QVERIFY(QFile::link(target, lockFile));
        if (lock == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nada")), lockFile));
        if (lock == QLatin1String("folder")) QVERIFY(QDir().mkpath(lockFile));
        if (lock.startsWith(QLatin1String("held"))) {
            holder = std::make_unique<QLockFile>(lockFile);
            QVERIFY(holder->tryLock(0));
        }
        if (lock == QLatin1String("held garbled")) write(lockFile, "lixo");

        TillJournal next(path);
        QCOMPARE(next.approvedPix().size(), taken ? 1 : 0);
        QCOMPARE(next.drafts(), taken ? QList<qint64>{78} : QList<qint64>{});
        QCOMPARE(QFileInfo::exists(goneFile), !taken);
        const QStringList notices = next.takeNotices();
        if (told.isEmpty()) {
            QVERIFY2(notices.isEmpty(), qPrintable(notices.join(" | ")));
        } else {
            QCOMPARE(notices.size(), 1);
            QVERIFY2(notices.first().contains(told), qPrintable(notices.first()));
            QVERIFY(notices.first().contains(QFileInfo(goneFile).fileName()));
        }
        QVERIFY(next.drafts().size() == (taken ? 1 : 0));
        QVERIFY(next.takeNotices().isEmpty());  // told once
        QCOMPARE(readAll(target), QByteArray("documento importante\n"));
        // The program that held it closes: its file is taken over then.
        if (holder) {
            holder.reset();
            QCOMPARE(next.approvedPix().size(), 1);
            QVERIFY(!QFileInfo::exists(goneFile));
        }
    }

    // A damaged file still gives each entry that is whole: the till takes
    // them as it takes a sound file's, and the next till finds them again.
    // A number the damage cut short is not taken (it would name another
    // sale), and what is too broken to take is named for the seller.
    void damagedFileGivesItsWholeEntries_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QList<qint64>>("drafts");
        QTest::addColumn<int>("pix");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("named");
        QTest::newRow("cut inside the credit sale")
            << QStringLiteral("cut credit") << QList<qint64>{78, 79} << 2 << false
            << QStringLiteral("vendas fiadas de referência 0a0b0c0d0e0f");
        QTest::newRow("garbage between the PIX")
            << QStringLiteral("garbage") << QList<qint64>{78, 79} << 2 << true << QString();
        QTest::newRow("cut inside a draft's number")
            << QStringLiteral("cut draft") << QList<qint64>{78} << 0 << false << QString();
    }
    void damagedFileGivesItsWholeEntries() {
        QFETCH(QString, damage);
        QFETCH(QList<qint64>, drafts);
        QFETCH(int, pix);
        QFETCH(bool, credit);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        QString goneFile;
        {
            TillJournal gone(path);
            gone.addDraft(78);
            gone.addDraft(79);
            gone.pixApproved(QStringLiteral("555"), Money::fromCents(2815), QStringLiteral("78"));
            gone.pixShown(QStringLiteral("556"), QStringLiteral("000201pix"),
                          Money::fromCents(1000), QStringLiteral("79"));
            gone.setUnconfirmedCredit(unconfirmedCredit());
            goneFile = gone.tillFilePath();
        }
        QByteArray bytes = readAll(goneFile);
        if (damage == QLatin1String("cut credit"))
            bytes.truncate(bytes.indexOf("\"sent_at\"", bytes.indexOf("unconfirmed_credit")));
        if (damage == QLatin1String("garbage")) {
            const qsizetype between = bytes.indexOf("},{\"approved\"");
            QVERIFY(between > 0);
            bytes.replace(between + 1, 1, QByteArray("\x00}}]]\"{", 7));
        }
        if (damage == QLatin1String("cut draft")) bytes.truncate(bytes.indexOf("79]") + 1);
        write(goneFile, bytes);

        {
            TillJournal next(path);
            next.setClock([] { return kAsideTime; });
            QCOMPARE(next.drafts(), drafts);
            QCOMPARE(next.approvedPix().size(), pix / 2);
            QCOMPARE(next.unapprovedPix().size(), pix / 2);
            if (pix) QCOMPARE(next.approvedPix().first().amount.cents(), 2815);
            QCOMPARE(bool(next.unconfirmedCredit(12)), credit);
            const QStringList notices = next.takeNotices();
            QCOMPARE(notices.size(), 1);
            QVERIFY2(
                notices.first().contains(QStringLiteral("Foram recuperados os itens inteiros")),
                qPrintable(notices.first()));
            QVERIFY2(notices.first().contains(named), qPrintable(notices.first()));
            // Set aside as it was, and told.
            QCOMPARE(readAll(goneFile + kAsideSuffix), bytes);
            QVERIFY(!QFileInfo::exists(goneFile));
        }
        TillJournal after(path);
        QCOMPARE(after.drafts(), drafts);
        QCOMPARE(after.approvedPix().size(), pix / 2);
        QVERIFY(after.takeNotices().isEmpty());
    }

    // A credit sale of unknown outcome taken over from a gone till and a new
    // one of this till for the same customer are two attempts: both are
    // looked for, and settling this till's leaves the other.
    void newCreditSaleKeepsATakenOverOneOfTheSameCustomer() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        const TillJournal::UnconfirmedCredit other = unconfirmedCredit();
        TillJournal(path).setUnconfirmedCredit(other);  // a till that closed
        TillJournal::UnconfirmedCredit mine = other;
        mine.notes =
            QStringLiteral("Venda fiada criada via app - Cliente: Ana (ref. 222222222222)");
        mine.sentAt = other.sentAt.addSecs(600);
        {
            TillJournal journal(path);
            QCOMPARE(journal.unconfirmedCredit(12)->notes, other.notes);  // taken over
            journal.setUnconfirmedCredit(mine);
            journal.clearUnconfirmedCredit(mine);
            QVERIFY(journal.unconfirmedCredit(12));
            QCOMPARE(journal.unconfirmedCredit(12)->notes, other.notes);
        }
        TillJournal again(path);
        QVERIFY(again.unconfirmedCredit(12));
        QCOMPARE(again.unconfirmedCredit(12)->notes, other.notes);
    }

    // The one file of the earlier program is taken over, then removed.
    void earlierProgramsFileIsTakenOver() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        write(path, kEarlierFile);
        TillJournal journal(path);
        QCOMPARE(journal.drafts(), QList<qint64>{78});
        const TillJournal::UnknownCreate lost{7, Money::fromCents(4550), {{3, 2.0}, {9, 1.5}}};
        QCOMPARE(journal.unknownCreates(), QList<TillJournal::UnknownCreate>{lost});
        QCOMPARE(journal.approvedPix().size(), 1);
        QCOMPARE(journal.approvedPix().first().amount.cents(), 2250);
        QCOMPARE(journal.unconfirmedCredit(12)->finalAmount.cents(), 1924);
        QVERIFY(journal.knowsCreditSale(300));
        QVERIFY(journal.takeNotices().isEmpty());
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(readAll(journal.tillFilePath()).contains("000201pix"));
    }

    // Amounts reach the file as whole cents, as every version of the program
    // has written and read them: the file a till leaves is read by the next
    // version, and by an older one still running on another computer.
    void amountsAreWrittenAsWholeCents() {
        QTemporaryDir dir;
        TillJournal journal(dir.filePath(QStringLiteral("caixa.json")));
        const QDateTime shown(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
        journal.setClock([shown] { return shown; });
        journal.addUnknownCreate(lostCreate());
        journal.pixShown(QStringLiteral("555"), QStringLiteral("000201pix"),
                         Money::fromCents(123'456'789'012), QStringLiteral("78"));
        const TillJournal::UnconfirmedCredit credit = unconfirmedCredit();
        journal.setUnconfirmedCredit(credit);
        journal.giveUpCredit(credit);
        journal.setUnconfirmedCredit(
            {13, Money::fromCents(5), QStringLiteral("Venda fiada"), shown.addSecs(60)});
        QCOMPARE(
            readAll(journal.tillFilePath()),
            QByteArray(R"j({"drafts":[],"given_up_credit":[{"cents":1924,"customer_id":12,)j"
                       R"j("notes":"Venda fiada criada via app - Cliente: Ana (ref. )j"
                       R"j(0a0b0c0d0e0f)","resent":false,"sent_at":"2026-12-15T10:05:00Z"}],)j"
                       R"j("known_credit":[],"pix":[{"approved":false,"cents":123456789012,)j"
                       R"j("code":"000201pix","id":"555","reference":"78",)j"
                       R"j("shown_at":"2026-12-15T10:00:00Z"}],"unconfirmed_credit":[)j"
                       R"j({"cents":5,"customer_id":13,"notes":"Venda fiada",)j"
                       R"j("sent_at":"2026-12-15T10:01:00Z"}],"unknown_creates":[{"cents":4550,)j"
                       R"j("lines":[[3,2]],"reference":"0123456789ab",)j"
                       R"j("sent_at":"2026-12-15T10:00:00Z","user_id":7}],"version":1})j"));
    }

    // A file that does not read is moved aside whole, named with the time,
    // and the seller is told what came out of it; nothing of it is
    // overwritten by the next change.
    void fileThatDoesNotReadIsSetAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QList<qint64>>("recoveredDrafts");
        QTest::addColumn<int>("recoveredPix");

        const QList<qint64> none;
        // Damaged: the entries still whole are taken, the rest is named.
        QTest::newRow("damaged") << QByteArray("{\"drafts\":[78]]}garbage")
                                 << "danificado ou incompleto). Foram recuperados os itens "
                                    "inteiros: 1 venda em aberto"
                                 << QList<qint64>{78} << 0;
        QTest::newRow("truncated")
            << kEarlierFile.left(kEarlierFile.size() / 2)
            << "inteiros: 1 venda em aberto, 1 venda sem confirmação de criação, que serão "
               "conferidos como os demais. Incompletos, e por isso não recuperados: PIX 555 "
            << QList<qint64>{78} << 0;
        QTest::newRow("empty") << QByteArray() << "está vazio" << none << 0;
        QTest::newRow("only spaces") << QByteArray("  \n") << "está vazio" << none << 0;
        QTest::newRow("not an object") << QByteArray("[78]") << "danificado" << none << 0;
        QTest::newRow("newer version") << QByteArray(R"({"version":2,"drafts":[78]})")
                                       << "outra versão do programa (versão 2)" << none << 0;
        QTest::newRow("version in words")
            << QByteArray(R"({"version":"um","drafts":[78]})") << "outra versão" << none << 0;
        QTest::newRow("oversized") << QByteArray() << "mais que o limite de 4 MB" << none << 0;
        QTest::newRow("id out of range")
            << QByteArray(R"({"version":1,"drafts":[1e300,78,-4,2.5,"79"]})")
            << "4 itens ilegíveis foram deixados de fora e foram recuperados: 1 venda em aberto"
            << QList<qint64>{78} << 0;
        QTest::newRow("cents out of range")
            << QByteArray(
                   R"({"drafts":[78],"pix":[{"id":"1","code":"","cents":1e19,"reference":"78",)"
                   R"("approved":true,"shown_at":""},{"id":"2","code":"","cents":-100,)"
                   R"("reference":"78","approved":true,"shown_at":""},{"id":"3","code":"",)"
                   R"("cents":2250,"reference":"78","approved":true,"shown_at":""}]})")
            << "2 itens ilegíveis foram deixados de fora e foram recuperados: 1 venda em aberto, "
               "1 PIX"
            << QList<qint64>{78} << 1;
        QTest::newRow("quantity out of range")
            << QByteArray(R"({"unknown_creates":[{"user_id":7,"cents":100,"lines":[[3,1e300]]},)"
                          R"({"user_id":7,"cents":100,"lines":[[3,-1]]}]})")
            << "2 itens ilegíveis foram deixados de fora e nada mais havia para recuperar" << none
            << 0;
        QTest::newRow("number past a double")
            << QByteArray(R"({"drafts":[78,1e999]})") << "danificado" << QList<qint64>{78} << 0;
        QTest::newRow("list of another kind")
            << QByteArray(R"({"drafts":"78","known_credit":[300]})")
            << "1 item ilegível foi deixado de fora" << none << 0;
    }
    void fileThatDoesNotReadIsSetAside() {
        QFETCH(QByteArray, content);
        QFETCH(QString, told);
        QFETCH(QList<qint64>, recoveredDrafts);
        QFETCH(int, recoveredPix);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        if (QByteArray(QTest::currentDataTag()) == "oversized") {
            // Valid up to its end, and larger than any journal: refused unread.
            content = "{\"drafts\":[78]," + QByteArray(TillJournal::kMaxFileBytes, ' ') + "}";
        }
        write(path, content);

        TillJournal journal(path);
        journal.setClock([] { return kAsideTime; });
        QCOMPARE(journal.drafts(), recoveredDrafts);
        QCOMPARE(journal.approvedPix().size(), recoveredPix);
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(told), qPrintable(notices.first()));
        QVERIFY2(notices.first().contains(QStringLiteral("caixa-3.json") + kAsideSuffix),
                 qPrintable(notices.first()));
        const bool partly = notices.first().contains(QStringLiteral("deixado de fora")) ||
                            notices.first().contains(QStringLiteral("deixados de fora"));
        QCOMPARE(notices.first().contains(QStringLiteral("Nada pôde ser recuperado")),
                 !partly && recoveredDrafts.isEmpty());
        QVERIFY(journal.takeNotices().isEmpty());

        // Kept whole, under its name and the time; never written over.
        journal.addDraft(80);
        journal.removeDraft(80);
        QCOMPARE(readAll(path + kAsideSuffix), content);
        QVERIFY(!QFileInfo::exists(path));
        // Told once: the file set aside is not read again.
        QCOMPARE(journal.drafts(), recoveredDrafts);
        QVERIFY(journal.takeNotices().isEmpty());
        TillJournal another(path);
        QVERIFY(another.drafts().isEmpty());
        QVERIFY(another.takeNotices().isEmpty());
    }

    // A file that cannot be opened, or something else in its place, is not
    // read as empty either.
    void fileThatCannotBeOpenedIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no read permission") << QStringLiteral("mode 000");
        QTest::newRow("a folder in its place") << QStringLiteral("folder");
    }
    void fileThatCannotBeOpenedIsSetAside() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/dentro")));
        } else {
#ifdef Q_OS_UNIX
            if (::geteuid() == 0) QSKIP("the superuser reads a file of mode 000");
#endif
            write(path, kEarlierFile);
            QVERIFY(QFile::setPermissions(path, {}));
        }
        TillJournal journal(path);
        journal.setClock([] { return kAsideTime; });
        QVERIFY(journal.isEmpty());
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(kind == QLatin1String("folder")
                                              ? QStringLiteral("uma pasta")
                                              : QStringLiteral("não pôde ser aberto")),
                 qPrintable(notices.first()));
        QVERIFY(present(path + kAsideSuffix));
        QVERIFY(!QFileInfo::exists(path));
        if (kind == QLatin1String("folder"))
            QVERIFY(QFileInfo::exists(path + kAsideSuffix + QStringLiteral("/dentro")));
    }

    // A link in place of a journal is never followed: neither read nor
    // written, nor its target's rights changed. It is moved aside (the link
    // itself) and the seller told.
    void linkInPlaceOfTheFileIsRefused_data() {
        QTest::addColumn<bool>("ownFile");
        QTest::newRow("the company's file") << false;
        QTest::newRow("this till's own file") << true;
    }
    void linkInPlaceOfTheFileIsRefused() {
        QFETCH(bool, ownFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        const QString target = dir.filePath(QStringLiteral("documento-importante.txt"));
        write(target, kEarlierFile);
        const QFileDevice::Permissions rights = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                QFileDevice::ReadUser | QFileDevice::WriteUser;
        QVERIFY(QFile::setPermissions(target, rights));

        TillJournal journal(path);
        journal.setClock([] { return kAsideTime; });
        const QString link = ownFile ? journal.tillFilePath() : path;
        QVERIFY(QFile::link(target, link));
        journal.addDraft(80);
        QCOMPARE(journal.drafts(), QList<qint64>{80});
        journal.addDraft(81);

        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("era um atalho")),
                 qPrintable(notices.first()));
        QVERIFY(journal.lastWriteOk());
        QCOMPARE(readAll(target), kEarlierFile);
        QCOMPARE(QFile::permissions(target), rights);
        QVERIFY(QFileInfo(link + kAsideSuffix).isSymLink());
        // What was in the target is not taken as the till's.
        QCOMPARE(journal.drafts(), (QList<qint64>{80, 81}));
        QVERIFY(!journal.knowsCreditSale(300));
        QVERIFY(!QFileInfo(journal.tillFilePath()).isSymLink());
        QVERIFY(readAll(journal.tillFilePath()).contains("81"));
    }

    // A file that cannot be written is said so; the till goes on in memory.
    void unwritableFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no such place") << QStringLiteral("/proc/quorvel-nao-existe");
        QTest::newRow("a file where the folder would be") << QStringLiteral("arquivo");
        // The payments would land wherever the link points.
        QTest::newRow("a link in the folder's place") << QStringLiteral("link");
    }
    void unwritableFolder() {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("outra"));
        if (folder == u"link") {
            QVERIFY(QDir().mkpath(target));
            folder = dir.filePath(QStringLiteral("dados"));
            QVERIFY(QFile::link(target, folder));
        } else if (!folder.startsWith(u'/')) {
            write(dir.filePath(folder), "não é uma pasta");
            folder = dir.filePath(folder);
        }
        TillJournal journal(folder + QStringLiteral("/caixa.json"));
        QVERIFY(!journal.checkWritable());
        journal.addDraft(5);
        QVERIFY(!journal.lastWriteOk());
        QCOMPARE(journal.drafts(), QList<qint64>{5});
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("não podem ser gravadas")),
                 qPrintable(notices.first()));
        journal.addDraft(6);
        QVERIFY(journal.takeNotices().isEmpty());
        QVERIFY(!journal.checkWritable());
        QVERIFY(!QFileInfo::exists(target) || QDir(target).isEmpty());
    }

    // A write that failed is said so until one succeeds: asked before a
    // sale, the till does not answer that the journal works while what it
    // keeps lives in memory only. Once the folder is back, the next check
    // writes what was kept.
    void failedWriteIsNotTakenForWritable() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("dados"));
        QVERIFY(QDir().mkpath(folder));
        TillJournal journal(folder + QStringLiteral("/caixa.json"));
        QVERIFY(journal.checkWritable());
        // The folder is lost under the running till (a network folder, a drive).
        QVERIFY(QDir(folder).removeRecursively());
        journal.addDraft(5);
        QVERIFY(!journal.lastWriteOk());
        QVERIFY(!journal.checkWritable());
        QVERIFY(!journal.checkWritable());
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().contains(QStringLiteral("não podem ser gravadas")));

        QVERIFY(QDir().mkpath(folder));
        QVERIFY(journal.checkWritable());
        QVERIFY(journal.lastWriteOk());
        QVERIFY(readAll(journal.tillFilePath()).contains("\"drafts\":[5]"));
    }

    // Two tills of one company in one folder: neither sees, settles or
    // erases what the other keeps while it runs; the entries of one that
    // closed go to the next that reads, and to one only.
    void anotherTillsEntriesWaitUntilItIsGone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        auto first = std::make_unique<TillJournal>(path);
        TillJournal second(path);
        TillJournal third(path);
        first->addDraft(100);
        first->pixApproved(QStringLiteral("pix-100"), Money::fromCents(2815),
                           QStringLiteral("100"));
        second.addDraft(200);
        QCOMPARE(second.drafts(), QList<qint64>{200});
        QVERIFY(second.approvedPix().isEmpty());
        second.removeDraft(200);
        QVERIFY(second.isEmpty());
        QCOMPARE(first->drafts(), QList<qint64>{100});
        QCOMPARE(first->approvedPix().size(), 1);

        first.reset();
        QCOMPARE(second.drafts(), QList<qint64>{100});
        QCOMPARE(second.approvedPix().size(), 1);
        QVERIFY(third.isEmpty());
    }

    // The same with two programs: the other till keeps a draft and a paid
    // PIX; this one, started while it runs, neither sees nor touches them,
    // and takes them over once the other is killed.
    void twoProgramsShareOneJournal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        TillJournal mine(path);
        mine.addDraft(100);

        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_OTHER_TILL"), path);
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(other.waitForStarted(10000));
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine(), QByteArray("ready\n"));

        // Changes on both sides while both run.
        mine.addDraft(101);
        other.write("add\n");
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine(), QByteArray("added\n"));
        mine.removeDraft(100);
        QCOMPARE(mine.drafts(), QList<qint64>{101});
        QVERIFY(mine.approvedPix().isEmpty());

        other.kill();
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(mine.drafts(), (QList<qint64>{101, 901, 902}));
        QCOMPARE(mine.approvedPix().size(), 1);
        QCOMPARE(mine.approvedPix().first().paymentId, QStringLiteral("pix-901"));
        QCOMPARE(mine.approvedPix().first().amount.cents(), 2815);
        QVERIFY(mine.takeNotices().isEmpty());
        // Taken over by this till only: its file and lock are gone, and a
        // record says which till took what, for the one that comes back.
        QStringList files = filesLike(dir.path(), QStringLiteral("caixa-3."));
        QCOMPARE(files.removeIf([](const QString& f) { return f.contains(".assumido."); }), 1);
        QCOMPARE(files, (QStringList{QFileInfo(mine.tillFilePath()).fileName(),
                                     QFileInfo(mine.tillFilePath()).completeBaseName() +
                                         QStringLiteral(".lock")}));
    }

private:
    static bool present(const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString otherTill = qEnvironmentVariable("QUORVEL_OTHER_TILL");
    if (!otherTill.isEmpty()) return runOtherTill(otherTill);
    TestTillJournal test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_till_journal.moc"
