/*
 * Checks that LocalFile::read refuses four kinds of unreadable path, reporting the expected
 * Problem with no bytes, and that LocalFile::describe then tells the failure in Portuguese. The
 * four paths are a bound Unix socket, a symbolic link to itself, an overlong name, and a path
 * whose folder is a regular file. Each data row picks the path to build in a temporary folder, the
 * Problem read must report, and the tail the message must end with.
 */
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "platform/local_file.h"

// Lets LocalFile::Problem be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(LocalFile::Problem)

// What a settings file or a journal could not be is told to a shop in
// Portuguese: the system's own words for its errors are English ("No such
// device or address" for a socket) and reached the user as they were.
class TestLocalFileWords : public QObject {
    Q_OBJECT

private slots:
    void failuresAreToldInPortuguese_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<LocalFile::Problem>("problem");
        QTest::addColumn<QString>("told");  // after the path; empty: nothing is told
        using P = LocalFile::Problem;
        QTest::newRow("socket") << "socket" << P::NotRegular
                                << " não é um arquivo comum (é um soquete)";
        QTest::newRow("link to itself")
            << "loop" << P::Unreadable << QStringLiteral(" (links em círculo no caminho)");
        QTest::newRow("name too long")
            << "long" << P::Unreadable << QStringLiteral(" (nome longo demais)");
        // A regular file standing where the folder should be makes the path Missing, and for that
        // case describe must return an empty string.
        QTest::newRow("a file where its folder should be") << "not a folder" << P::Missing << "";
    }
    void failuresAreToldInPortuguese() {
        QFETCH(QString, kind);
        QFETCH(LocalFile::Problem, problem);
        QFETCH(QString, told);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("quorvel.ini"));
        int listening = -1;
        if (kind == u"socket") {
            listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(listening >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            // The name is copied without its terminating zero, which comes from the
            // value-initialised address, so the name must be strictly shorter than sun_path.
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // Binding creates the socket file at the path; the descriptor stays open until after
            // the read.
            QCOMPARE(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (kind == u"loop") {
            // A link whose target is itself makes every lookup through the path loop.
            QVERIFY(QFile::link(path, path));
        } else if (kind == u"long") {
            // 300 letters plus ".ini" make a 304-character name, longer than one name may be on
            // common Linux file systems.
            path = dir.filePath(QString(300, u'a') + QStringLiteral(".ini"));
        } else {
            QFile blocker(dir.filePath(QStringLiteral("pasta")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            // Opening blocker for writing creates the empty regular file "pasta", and the path
            // then asks for a file inside it.
            path = blocker.fileName() + QStringLiteral("/quorvel.ini");
        }

        const LocalFile::Contents read = LocalFile::read(path, 1024);
        if (listening >= 0) ::close(listening);
        QCOMPARE(read.check.problem, problem);
        QVERIFY(read.bytes.isEmpty());
        const QString shown = LocalFile::describe(path, read.check);
        if (told.isEmpty()) {
            QCOMPARE(shown, QString());
        } else {
            // The message may begin with a Portuguese lead-in or with the path in native
            // separators, so either start is accepted.
            QVERIFY2(shown.startsWith(QStringLiteral("não foi possível ler ")) ||
                         shown.startsWith(QDir::toNativeSeparators(path)),
                     qPrintable(shown));
            QVERIFY2(shown.endsWith(told), qPrintable(shown));
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalFileWords)
#include "tst_local_file_words.moc"
