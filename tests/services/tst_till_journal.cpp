// What the till must settle later survives the program: every change is on
// disk at once, readable by its owner only, and read back whole.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "services/till_journal.h"

class TestTillJournal : public QObject {
    Q_OBJECT

private slots:
    void survivesARestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa.json"));
        const TillJournal::UnknownCreate lost{7, 4550, {{3, 2.0}, {9, 1.0}}};
        {
            TillJournal journal(path);
            journal.addDraft(77);
            journal.addDraft(78);
            journal.removeDraft(77);
            journal.addUnknownCreate(lost);
            journal.pixShown(QStringLiteral("555"), QStringLiteral("000201pix"), 2250,
                             QStringLiteral("78"));
            journal.pixShown(QStringLiteral("556"), QStringLiteral("000201pox"), 1000,
                             QStringLiteral("78"));
            journal.pixApproved(QStringLiteral("556"), 1000, QStringLiteral("78"));
            journal.setUnconfirmedCredit(
                {12, 1924, QStringLiteral("Venda fiada criada via app - Cliente: Ana"),
                 QDateTime::currentDateTimeUtc()});
            journal.addKnownCreditSale(300);
            QVERIFY(journal.lastWriteOk());
        }
        // Owner-only: payment ids and codes are the shop's business.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());

        TillJournal again(path);
        QCOMPARE(again.drafts(), QList<qint64>{78});
        QCOMPARE(again.unknownCreates(), QList<TillJournal::UnknownCreate>{lost});
        QCOMPARE(again.unapprovedPix().size(), 1);
        QCOMPARE(again.unapprovedPix().first().paymentId, QStringLiteral("555"));
        QCOMPARE(again.unapprovedPix().first().code, QStringLiteral("000201pix"));
        QCOMPARE(again.unapprovedPix().first().cents, 2250);
        QCOMPARE(again.approvedPix().size(), 1);
        QCOMPARE(again.approvedPix().first().paymentId, QStringLiteral("556"));
        QVERIFY(again.unconfirmedCredit(12));
        QCOMPARE(again.unconfirmedCredit(12)->finalCents, 1924);
        QVERIFY(!again.unconfirmedCredit(13));
        QVERIFY(again.knowsCreditSale(300));

        again.removeDraft(78);
        again.removeUnknownCreate(lost);
        again.forgetPix(QStringLiteral("555"));
        again.forgetPix(QStringLiteral("556"));
        again.clearUnconfirmedCredit(12);
        QVERIFY(again.isEmpty());
        QVERIFY(TillJournal(path).isEmpty());
    }

    // A file that cannot be written is said so; the till goes on in memory.
    void unwritableFolder() {
        TillJournal journal(QStringLiteral("/proc/quorvel-nao-existe/caixa.json"));
        journal.addDraft(5);
        QVERIFY(!journal.lastWriteOk());
        QCOMPARE(journal.drafts(), QList<qint64>{5});
    }
};

QTEST_GUILESS_MAIN(TestTillJournal)
#include "tst_till_journal.moc"
