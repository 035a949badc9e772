// The installer's signature check outside Windows: osslsigncode against a
// test certificate authority made here, with no network.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "await_task.h"
#include "platform/installer_signature_osslsigncode.h"

namespace {

const QString kVendor = QStringLiteral("Quorvel Teste Ltda");

// The smallest Windows program osslsigncode will sign: DOS and PE headers,
// one section of `sectionBytes` (rounded up to the file alignment).
QByteArray minimalPe(int sectionBytes = 0x200) {
    const int raw = (sectionBytes + 0x1FF) / 0x200 * 0x200;
    QByteArray file(0x200 + raw, '\0');
    char* d = file.data();
    auto u16 = [&](int at, quint16 v) { qToLittleEndian(v, d + at); };
    auto u32 = [&](int at, quint32 v) { qToLittleEndian(v, d + at); };
    d[0] = 'M';
    d[1] = 'Z';
    u32(0x3C, 0x40);
    memcpy(d + 0x40, "PE\0\0", 4);
    const int coff = 0x44;
    u16(coff, 0x14C);        // i386
    u16(coff + 2, 1);        // one section
    u16(coff + 16, 0xE0);    // size of the optional header
    u16(coff + 18, 0x0102);  // executable, 32-bit
    const int opt = coff + 20;
    u16(opt, 0x10B);  // PE32
    u32(opt + 4, quint32(raw));
    u32(opt + 16, 0x1000);  // entry point
    u32(opt + 20, 0x1000);  // base of code
    u32(opt + 24, 0x1000);  // base of data
    u32(opt + 28, 0x400000);
    u32(opt + 32, 0x1000);  // section alignment
    u32(opt + 36, 0x200);   // file alignment
    u16(opt + 40, 4);       // OS version
    u16(opt + 48, 4);       // subsystem version
    u32(opt + 56, quint32(0x1000 + (raw + 0xFFF) / 0x1000 * 0x1000));
    u32(opt + 60, 0x200);  // size of headers
    u16(opt + 68, 3);      // console
    u32(opt + 72, 0x100000);
    u32(opt + 76, 0x1000);
    u32(opt + 80, 0x100000);
    u32(opt + 84, 0x1000);
    u32(opt + 92, 16);  // data directories
    const int section = opt + 0xE0;
    memcpy(d + section, ".text", 5);
    u32(section + 8, quint32(raw));
    u32(section + 12, 0x1000);
    u32(section + 16, quint32(raw));
    u32(section + 20, 0x200);
    u32(section + 36, 0x60000020);
    d[0x200] = char(0xC3);
    return file;
}

}  // namespace

class TestUpdateSignature : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            qWarning().noquote() << program << arguments.join(' ') << process.readAll();
            return false;
        }
        return true;
    }

    // A code-signing certificate for `commonName`, issued by `ca` (or by itself).
    bool makeSigner(const QString& name, const QString& subject, const QString& ca) {
        const QString ext = path(QStringLiteral("code.cnf"));
        if (!run(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-utf8"), QStringLiteral("-newkey"),
                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                  path(name + ".key"), QStringLiteral("-out"), path(name + ".csr"),
                  QStringLiteral("-subj"), subject}))
            return false;
        return run(QStringLiteral("openssl"),
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    path(name + ".csr"), QStringLiteral("-CA"), path(ca + ".pem"),
                    QStringLiteral("-CAkey"), path(ca + ".key"), QStringLiteral("-set_serial"),
                    QString::number(QRandomGenerator::global()->bounded(1, 1 << 30)),
                    QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), ext,
                    QStringLiteral("-out"), path(name + ".pem")});
    }

    bool makeCa(const QString& name, const QString& commonName) {
        return run(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    path(name + ".key"), QStringLiteral("-out"), path(name + ".pem"),
                    QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign")});
    }

    bool sign(const QString& signer, const QString& in, const QString& out) {
        return run(QStringLiteral("osslsigncode"),
                   {QStringLiteral("sign"), QStringLiteral("-certs"), path(signer + ".pem"),
                    QStringLiteral("-key"), path(signer + ".key"), QStringLiteral("-in"), in,
                    QStringLiteral("-out"), out});
    }

    SignatureCheck verify(const QString& file, const QString& publisher = kVendor) {
        OsslsigncodeVerifier verifier(path(QStringLiteral("ca.pem")));
        return awaitTask(verifier.verify(file, publisher));
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("osslsigncode")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QFAIL("osslsigncode and openssl are needed (scripts/install-deps)");
        QVERIFY(m_dir.isValid());
        QFile ext(path(QStringLiteral("code.cnf")));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write(
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=codeSigning\n");
        ext.close();
        QVERIFY(makeCa(QStringLiteral("ca"), QStringLiteral("Quorvel Test Root")));
        QVERIFY(makeCa(QStringLiteral("stranger-ca"), QStringLiteral("Untrusted Root")));
        QVERIFY(makeSigner(QStringLiteral("vendor"),
                           QStringLiteral("/O=") + kVendor + QStringLiteral("/CN=") + kVendor,
                           QStringLiteral("ca")));
        QVERIFY(makeSigner(QStringLiteral("other"), QStringLiteral("/CN=Outra Empresa"),
                           QStringLiteral("ca")));
        // The vendor's name hidden inside another attribute.
        QVERIFY(makeSigner(QStringLiteral("disguised"), QStringLiteral("/O=Evil\\/CN=") + kVendor,
                           QStringLiteral("ca")));
        QVERIFY(makeSigner(QStringLiteral("untrusted"), QStringLiteral("/CN=") + kVendor,
                           QStringLiteral("stranger-ca")));
        // The vendor's name first, a stranger's second: Windows once read the first only.
        QVERIFY(makeSigner(QStringLiteral("two-names"),
                           QStringLiteral("/CN=") + kVendor + QStringLiteral("/CN=Outra Empresa"),
                           QStringLiteral("ca")));

        // The vendor's name with a blank around it: a different name.
        QVERIFY(makeSigner(QStringLiteral("trailing-space"),
                           QStringLiteral("/CN=") + kVendor + QStringLiteral(" "),
                           QStringLiteral("ca")));
        QVERIFY(makeSigner(QStringLiteral("leading-space"), QStringLiteral("/CN= ") + kVendor,
                           QStringLiteral("ca")));
        QVERIFY(makeSigner(QStringLiteral("accented"), QStringLiteral("/CN=Comércio São João"),
                           QStringLiteral("ca")));
        QVERIFY(makeSigner(QStringLiteral("trailing-tab"),
                           QStringLiteral("/CN=") + kVendor + QStringLiteral("\t"),
                           QStringLiteral("ca")));

        QFile pe(path(QStringLiteral("plain.exe")));
        QVERIFY(pe.open(QIODevice::WriteOnly));
        pe.write(minimalPe(4096));
        pe.close();
        for (const QString& signer :
             {QStringLiteral("vendor"), QStringLiteral("other"), QStringLiteral("disguised"),
              QStringLiteral("untrusted"), QStringLiteral("two-names"),
              QStringLiteral("trailing-space"), QStringLiteral("leading-space"),
              QStringLiteral("trailing-tab"), QStringLiteral("accented")})
            QVERIFY(sign(signer, pe.fileName(), path(signer + QStringLiteral(".exe"))));

        // One byte of the program changed after signing.
        QFile signedFile(path(QStringLiteral("vendor.exe")));
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        QByteArray bytes = signedFile.readAll();
        bytes[0x200 + 100] = 'X';
        QFile tampered(path(QStringLiteral("tampered.exe")));
        QVERIFY(tampered.open(QIODevice::WriteOnly));
        tampered.write(bytes);
    }

    void verdicts_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("problem");
        QTest::newRow("vendor") << "vendor.exe" << true << "";
        QTest::newRow("unsigned") << "plain.exe" << false
                                  << "assinatura digital ausente ou inválida";
        QTest::newRow("tampered") << "tampered.exe" << false
                                  << "assinatura digital ausente ou inválida";
        QTest::newRow("other publisher")
            << "other.exe" << false << "assinado por outro editor (Outra Empresa)";
        QTest::newRow("name inside another attribute")
            << "disguised.exe" << false << "assinado por outro editor (desconhecido)";
        QTest::newRow("untrusted root")
            << "untrusted.exe" << false << "assinatura digital ausente ou inválida";
        QTest::newRow("two common names") << "two-names.exe" << false
                                          << "assinado por outro editor (Quorvel Teste Ltda, "
                                             "Outra Empresa)";
        QTest::newRow("publisher and a trailing blank")
            << "trailing-space.exe" << false << "assinado por outro editor (Quorvel Teste Ltda )";
        QTest::newRow("publisher after a leading blank")
            << "leading-space.exe" << false << "assinado por outro editor ( Quorvel Teste Ltda)";
        QTest::newRow("publisher and a tab")
            << "trailing-tab.exe" << false << "assinado por outro editor (Quorvel Teste Ltda\t)";
        QTest::newRow("missing file")
            << "none.exe" << false << "assinatura digital ausente ou inválida";
    }
    void verdicts() {
        QFETCH(QString, file);
        QFETCH(bool, valid);
        QFETCH(QString, problem);
        const SignatureCheck check = verify(path(file));
        QCOMPARE(check.valid, valid);
        QCOMPARE(check.problem, problem);
    }

    void publisherMustMatchExactly() {
        QVERIFY(verify(path(QStringLiteral("vendor.exe")), kVendor).valid);
        QVERIFY(!verify(path(QStringLiteral("vendor.exe")), QStringLiteral("Quorvel Teste")).valid);
        QVERIFY(!verify(path(QStringLiteral("vendor.exe")), QString()).valid);
        // A name with accents is read back as it was made.
        QVERIFY(verify(path(QStringLiteral("accented.exe")), QStringLiteral("Comércio São João"))
                    .valid);
        QVERIFY(!verify(path(QStringLiteral("accented.exe")), QStringLiteral("Comercio Sao Joao"))
                     .valid);
    }

    // One rule for both platforms, judged on the names each reads from the
    // signing certificate: exactly one common name, the publisher's.
    void signerRule_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("problem");  // empty: valid
        QTest::newRow("the publisher") << QStringList{kVendor} << kVendor << "";
        QTest::newRow("another") << QStringList{"Outra"} << kVendor
                                 << "assinado por outro editor (Outra)";
        QTest::newRow("publisher first of two")
            << QStringList{kVendor, "Outra"} << kVendor
            << "assinado por outro editor (Quorvel Teste Ltda, Outra)";
        QTest::newRow("publisher second of two")
            << QStringList{"Outra", kVendor} << kVendor
            << "assinado por outro editor (Outra, Quorvel Teste Ltda)";
        QTest::newRow("publisher twice") << QStringList{kVendor, kVendor} << kVendor
                                         << "assinado por outro editor (Quorvel Teste Ltda, "
                                            "Quorvel Teste Ltda)";
        QTest::newRow("no name") << QStringList{} << kVendor
                                 << "assinado por outro editor (desconhecido)";
        QTest::newRow("case differs") << QStringList{"quorvel teste ltda"} << kVendor
                                      << "assinado por outro editor (quorvel teste ltda)";
        QTest::newRow("no publisher configured")
            << QStringList{QString()} << QString() << "assinado por outro editor ()";
    }
    void signerRule() {
        QFETCH(QStringList, names);
        QFETCH(QString, publisher);
        QFETCH(QString, problem);
        const SignatureCheck check = InstallerSignatureVerifier::judgeSigner(names, publisher);
        QCOMPARE(check.valid, problem.isEmpty());
        QCOMPARE(check.problem, problem);
    }

    void signerSubjectReading_data() {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QStringList>("attributes");  // "key=value" in order
        QTest::newRow("vendor")
            << "Signer's certificate:\n\tSigner #0:\n\t\tSubject: /O=A B/CN=A B\n"
               "\t\tIssuer : /CN=Root\n"
            << QStringList{"O=A B", "CN=A B"};
        QTest::newRow("escaped slash") << "Signer's certificate:\n\t\tSubject: /O=Evil\\/CN=X\n"
                                       << QStringList{"O=Evil/CN=X"};
        QTest::newRow("escaped bytes")
            << "Signer's certificate:\n\t\tSubject: /CN=A\\x09B\\xC3\\xA3\n"
            << QStringList{QString::fromUtf8("CN=A\tB\xc3\xa3")};
        QTest::newRow("blanks kept") << "Signer's certificate:\n\t\tSubject: /CN=A B \n"
                                     << QStringList{"CN=A B "};
        QTest::newRow("chain subjects ignored")
            << "Subject: /CN=Before\nSigner's certificate:\n\t\tSubject: /CN=Signer\n"
               "\t\tSubject: /CN=Root\n"
            << QStringList{"CN=Signer"};
    }
    void signerSubjectReading() {
        QFETCH(QString, report);
        QFETCH(QStringList, attributes);
        const auto subject = OsslsigncodeVerifier::signerSubject(report);
        QVERIFY(subject);
        QStringList seen;
        for (const auto& [key, value] : *subject) seen.append(key + QLatin1Char('=') + value);
        QCOMPARE(seen, attributes);
        QVERIFY(!OsslsigncodeVerifier::signerSubject(QStringLiteral("Subject: /CN=X\n")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_update_signature.moc"
