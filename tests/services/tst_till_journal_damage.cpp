// What a damaged journal gives: each entry of every kind it writes is read
// as that kind, a reference or an id that the damage changed is never taken
// (it would match no record, or another one), and what cannot be recovered
// is named for the seller to look up, unprintable bytes escaped.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "services/till_journal.h"
#include "services/till_journal_p.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QString goneFileOf(const QString& path) {
    return path.chopped(5) + u'.' + QString(32, QLatin1Char('b')) + QStringLiteral(".json");
}

QByteArray pixEntry(const QByteArray& id) {
    return R"({"approved":true,"cents":2815,"code":"000201pix","id":")" + id +
           R"(","reference":"78","shown_at":"2026-12-15T10:00:00Z"})";
}

QByteArray shownPixEntry(const QByteArray& id) {
    return R"({"approved":false,"cents":990,"code":"000201pix","id":")" + id +
           R"(","reference":"79","shown_at":"2026-12-15T10:00:00Z"})";
}

QByteArray creditEntry(const QByteArray& reference) {
    return R"j({"cents":1924,"customer_id":12,"notes":"Venda fiada criada via app - Cliente: )j"
           R"j(Ana (ref. )j" +
           reference + R"j()","sent_at":"2026-12-15T10:05:00Z"})j";
}

QByteArray debtEntry(const QByteArray& reference) {
    return R"j({"cents":3000,"customer_id":12,"customer_name":"Ana","given_up":false,)j"
           R"j("method":"dinheiro","notes":"Pagamento (ref. )j" +
           reference + R"j()","reads":0,"reference":")j" + reference +
           R"j(","resent":false,"sale_ids":[301,302],"sent_at":"2026-12-15T10:10:00Z"})j";
}

QByteArray createEntry(const QByteArray& reference) {
    return R"({"cents":4550,"lines":[[3,2]],"reference":")" + reference +
           R"(","sent_at":"2026-12-15T10:00:00Z","user_id":7})";
}

// What a till made of the file: its notice (one expected) and whether it
// took anything.
struct Taken {
    QString notice;
    qsizetype pix = 0;
    qsizetype credits = 0;
    qsizetype givenUp = 0;
    qsizetype debtPayments = 0;
    qsizetype creates = 0;
    QList<qint64> drafts;
};

Taken takeOver(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
    write(goneFileOf(path), bytes);
    TillJournal journal(path);
    Taken taken;
    taken.drafts = journal.drafts();
    taken.pix = journal.pix().size();
    taken.credits = journal.unconfirmedCredits().size();
    taken.givenUp = journal.givenUpCredits().size();
    taken.debtPayments = journal.debtPayments().size();
    taken.creates = journal.unknownCreates().size();
    const QStringList notices = journal.takeNotices();
    if (notices.size() == 1) taken.notice = notices.first();
    return taken;
}

}  // namespace

class TestTillJournalDamage : public QObject {
    Q_OBJECT

private slots:
    // An entry that cannot be taken as it stands is named by what the seller
    // can look up: its PIX id or its reference, with a NUL or a broken byte
    // written as \xNN, and one cut short marked as such. A reference of other
    // than twelve hex digits is refused even in a file that reads whole, and
    // named with the customer and the amount it still tells.
    void whatCannotBeRecoveredIsNamed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        const QByteArray head = R"({"version":1,)";
        QTest::newRow("a paid PIX whose id holds a NUL byte") << head + R"("pix":[)" +
                                                                     pixEntry(QByteArray("55\x00"
                                                                                         "5",
                                                                                         4)) +
                                                                     "]}"
                                                              << QStringLiteral("PIX 55\\x005");
        QTest::newRow("a paid PIX whose id holds broken UTF-8")
            << head + R"("pix":[)" +
                   pixEntry(
                       "55\xff\xfe"
                       "5") +
                   "]}"
            << QStringLiteral("PIX 55\\xff\\xfe5");
        QTest::newRow("a paid PIX whose id holds an escaped NUL, in a whole file")
            << head + R"("pix":[)" + pixEntry(R"(55\u00005)") + "]}"
            << QStringLiteral("PIX 55\\x005");
        QTest::newRow("a credit sale whose reference the file's end cut short")
            << head + R"("unconfirmed_credit":[)" + creditEntry("0a0b0c").left(130)
            << QStringLiteral("vendas fiadas de referência 0a0b0c (incompleta)");
        QTest::newRow("a credit sale whose reference is six digits, in a whole file")
            << head + R"("unconfirmed_credit":[)" + creditEntry("0a0b0c") + "]}"
            << QStringLiteral("vendas fiadas de referência 0a0b0c (Ana, R$ 19,24)");
        QTest::newRow("a given-up credit sale whose reference is six digits")
            << head + R"("given_up_credit":[)" + creditEntry("0a0b0c").chopped(1) +
                   R"(,"resent":true}]})"
            << QStringLiteral("vendas fiadas de referência 0a0b0c (Ana, R$ 19,24)");
        QTest::newRow("a debt payment whose reference is six digits, in a whole file")
            << head + R"("debt_payments":[)" + debtEntry("0a0b0c") + "]}"
            << QStringLiteral("pagamentos de dívida de referência 0a0b0c (Ana, R$ 30,00)");
        QTest::newRow("a debt payment whose reference is six digits, in a cut file")
            << head + R"("debt_payments":[)" + debtEntry("0a0b0c") + ",{\"cen"
            << QStringLiteral("pagamentos de dívida de referência 0a0b0c (incompleta)");
        QTest::newRow("a lost sale creation whose reference is six digits")
            << head + R"("unknown_creates":[)" + createEntry("012345") + "]}"
            << QStringLiteral("vendas de referência 012345");
        // Both sides of twelve, and the digits in upper case: none is whole.
        for (const QByteArray& reference :
             {QByteArray("0a0b0c0d0e0"), QByteArray("0a0b0c0d0e0f1"), QByteArray("0A0B0C0D0E0F")}) {
            const QString name = QString::fromLatin1(reference);
            QTest::addRow("a credit sale of reference %s", reference.constData())
                << head + R"("unconfirmed_credit":[)" + creditEntry(reference) + "]}"
                << QStringLiteral("vendas fiadas de referência ") + name;
            QTest::addRow("a given-up credit sale of reference %s", reference.constData())
                << head + R"("given_up_credit":[)" + creditEntry(reference).chopped(1) +
                       R"(,"resent":true}]})"
                << QStringLiteral("vendas fiadas de referência ") + name;
            QTest::addRow("a debt payment of reference %s", reference.constData())
                << head + R"("debt_payments":[)" + debtEntry(reference) + "]}"
                << QStringLiteral("pagamentos de dívida de referência ") + name;
            QTest::addRow("a debt payment of reference %s, in a cut file", reference.constData())
                << head + R"("debt_payments":[)" + debtEntry(reference) + ",{\"cen"
                << QStringLiteral("pagamentos de dívida de referência %1 (incompleta)").arg(name);
            QTest::addRow("a credit sale of reference %s, in a cut file", reference.constData())
                << head + R"("unconfirmed_credit":[)" + creditEntry(reference) + ",{\"cen"
                << QStringLiteral("vendas fiadas de referência %1 (incompleta)").arg(name);
            QTest::addRow("a lost sale creation of reference %s", reference.constData())
                << head + R"("unknown_creates":[)" + createEntry(reference) + "]}"
                << QStringLiteral("vendas de referência ") + name;
        }
    }
    void whatCannotBeRecoveredIsNamed() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        const Taken taken = takeOver(bytes);
        QCOMPARE(taken.pix, 0);
        QCOMPARE(taken.credits, 0);
        QCOMPARE(taken.givenUp, 0);
        QCOMPARE(taken.debtPayments, 0);
        QCOMPARE(taken.creates, 0);
        QVERIFY2(taken.notice.contains(named), qPrintable(taken.notice));
        QVERIFY2(!taken.notice.contains(QStringLiteral("Nada pôde ser recuperado")),
                 qPrintable(taken.notice));
    }

    // Whole entries of every kind with a twelve-digit reference are taken
    // from a damaged file as the kind they are: a debt payment is a debt
    // payment, never a credit sale given up (which would have it paid again).
    void damagedFileGivesEachKindAsItself() {
        const QByteArray bytes = R"({"version":1,"debt_payments":[)" + debtEntry("0c0c0c0c0c0c") +
                                 R"(],"unconfirmed_credit":[)" + creditEntry("0a0b0c0d0e0f") +
                                 R"(],"unknown_creates":[)" + createEntry("0123456789ab") +
                                 R"(],"pix":[)" + pixEntry("555") + ",{\"appr";
        const Taken taken = takeOver(bytes);
        QCOMPARE(taken.debtPayments, 1);
        QCOMPARE(taken.givenUp, 0);
        QCOMPARE(taken.credits, 1);
        QCOMPARE(taken.creates, 1);
        QCOMPARE(taken.pix, 1);
        QVERIFY2(taken.notice.contains(QStringLiteral("1 pagamento de dívida sem confirmação")),
                 qPrintable(taken.notice));
        QVERIFY2(!taken.notice.contains(QStringLiteral("0c0c0c0c0c0c")), qPrintable(taken.notice));
        QVERIFY2(!taken.notice.contains(QStringLiteral("0a0b0c0d0e0f")), qPrintable(taken.notice));
    }

    // A file of 1000 PIX shown to customers and never paid, then 12 that
    // were paid: the cap takes the paid ones first, damaged file or whole,
    // and names shown ones as not taken.
    void capTakesPaidPixFirst_data() {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole file") << false;
        QTest::newRow("damaged file") << true;
    }
    void capTakesPaidPixFirst() {
        QFETCH(bool, damaged);
        QByteArray bytes = R"({"version":1,"pix":[)";
        for (int i = 0; i < TillJournal::kMostEntriesTaken; ++i)
            bytes += shownPixEntry("s" + QByteArray::number(i)) + ',';
        for (int i = 0; i < 12; ++i) bytes += pixEntry("p" + QByteArray::number(i)) + ',';
        bytes.chop(1);
        bytes += damaged ? QByteArray(",{\"appr") : QByteArray("]}");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        write(goneFileOf(path), bytes);
        TillJournal journal(path);
        QCOMPARE(journal.pix().size(), TillJournal::kMostEntriesTaken);
        QCOMPARE(journal.approvedPix().size(), 12);
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("12 não foram assumidas (PIX s")),
                 qPrintable(notices.first()));
    }

    // A damaged file whose first part would take a reader long (objects
    // opened and never closed, marks of references with no entry around
    // them) still gives every whole paid PIX after it, each one taken.
    void hostileStartLeavesNoPaidPixBehind_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("objects opened, never closed") << QByteArray(R"({"a":)").repeated(20'000);
        QTest::newRow("strings opened in objects")
            << QByteArray("{\"a\":\"{\"b\":").repeated(10'000);
        QTest::newRow("braces") << QByteArray("{").repeated(100'000);
        QTest::newRow("reference marks") << QByteArray("(ref. 0a0b ").repeated(10'000);
    }
    void hostileStartLeavesNoPaidPixBehind() {
        QFETCH(QByteArray, start);
        QByteArray bytes = R"({"version":1,"junk":[)" + start + R"(],"pix":[)";
        for (int i = 0; i < 20; ++i) bytes += pixEntry("p" + QByteArray::number(i)) + ',';
        bytes += "{\"appr";
        const Taken taken = takeOver(bytes);
        QCOMPARE(taken.pix, 20);
    }

    // Naming what a damaged file of marks holds grows in line with it: a
    // file near the limit, every mark cut and an entry's size from the
    // brace before it, is read by the take-over's worker while the window
    // goes on, and what it names is told.
    void namingCutReferencesIsLinear() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        QByteArray bytes =
            "{\"version\":1,\"debt_payments\":[{\"method\":\"dinheiro\",\"notes\":\"";
        const QByteArray mark = "(ref. ";
        // A brace every 60 KB: each mark lies up to an entry's size from one.
        const QByteArray block = mark.repeated(60 * 1024 / mark.size()) + '{';
        bytes += block.repeated((TillJournal::kMaxFileBytes - 200) / block.size());
        QVERIFY(bytes.size() > TillJournal::kMaxFileBytes - 64 * 1024);
        write(goneFileOf(path), bytes);
        // Looking back from each mark to its entry read the file once per
        // mark: held to a few passes by the bytes looked at, not by a clock
        // a loaded machine can stop.
        const till_journal_detail::FileRead read =
            till_journal_detail::readJournalFile(goneFileOf(path));
        QVERIFY(read.salvaged);
        QVERIFY2(read.fragmentBytesRead <= 2 * bytes.size(),
                 qPrintable(QString::number(read.fragmentBytesRead)));
        TillJournal journal(path);
        awaitTask(journal.takeOverGoneTills());
        const QStringList notices = journal.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains(QStringLiteral("pagamentos de dívida de referência")),
                 qPrintable(notices.first().left(2000)));
        QVERIFY2(notices.first().contains(QStringLiteral("(incompleta)")),
                 qPrintable(notices.first().left(2000)));
    }

    // A draft id the damage cut short is never taken, whatever follows the
    // cut: it would name another sale. The ids before it are.
    void draftCutShortIsNotSalvaged_data() {
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("zero bytes") << QByteArray(16, '\0');
        QTest::newRow("another write's bytes") << QByteArray(R"("pix":[)") + pixEntry("555") + "]}";
        QTest::newRow("broken bytes") << QByteArray("\xff\xfe\x01]");
        QTest::newRow("the end of the file") << QByteArray();
    }
    void draftCutShortIsNotSalvaged() {
        QFETCH(QByteArray, after);
        // 1234 cut to 12.
        const Taken taken = takeOver(R"({"version":1,"drafts":[78,12)" + after);
        QCOMPARE(taken.drafts, QList<qint64>{78});
        QVERIFY2(taken.notice.contains(QStringLiteral("1 venda em aberto")),
                 qPrintable(taken.notice));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestTillJournalDamage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_till_journal_damage.moc"
