// The installer's signature check outside Windows: osslsigncode against a
// test certificate authority made here, with no network.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "authenticode_fixtures.h"
#include "await_task.h"
#include "platform/authenticode_certificate.h"
#include "platform/installer_signature_osslsigncode.h"

namespace {

// The publisher verify expects by default; initTestCase also writes it into the vendor certificate
// as both O and CN.
const QString kVendor = QStringLiteral("Quorvel Teste Ltda");

}  // namespace

// initTestCase builds every CA, key, certificate and signed or damaged program once, in m_dir.
// Each test function then only reads those files, apart from damaged.exe, which
// signatureTableIsReadStrictly rewrites.
class TestUpdateSignature : public QObject {
    Q_OBJECT

private:
    // Lives as long as the fixture object and is removed with it, taking every generated file
    // along.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Merges stdout and stderr and waits at most 30 s. A program that fails to start, times out or
    // exits non-zero is reported with its command line and output, so a failing QVERIFY shows the
    // tool's own message.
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

    // A code-signing certificate for `subject`, issued by `ca`; `config` (an
    // openssl req configuration) can choose the strings' ASN.1 type.
    bool makeSigner(const QString& name, const QString& subject, const QString& ca,
                    const QString& config = {}) {
        // code.cnf is written in initTestCase, so makeSigner works only after that. It makes each
        // signer a non-CA certificate limited to digital signatures and code signing.
        const QString ext = path(QStringLiteral("code.cnf"));
        // With -utf8, openssl reads the subject as UTF-8, so accented names reach the certificate
        // intact.
        QStringList request{QStringLiteral("req"), QStringLiteral("-utf8")};
        if (!config.isEmpty()) request << QStringLiteral("-config") << path(config);
        request << QStringLiteral("-newkey") << QStringLiteral("rsa:2048")
                << QStringLiteral("-nodes") << QStringLiteral("-keyout") << path(name + ".key")
                << QStringLiteral("-out") << path(name + ".csr") << QStringLiteral("-subj")
                << subject;
        // Two steps: a new key and signing request, and then the named CA issues the certificate
        // from that request.
        if (!run(QStringLiteral("openssl"), request)) return false;
        // The serial is random in [1, 2^30), so the many certificates issued by one CA are very
        // unlikely to share a serial.
        return run(QStringLiteral("openssl"),
                   {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                    path(name + ".csr"), QStringLiteral("-CA"), path(ca + ".pem"),
                    QStringLiteral("-CAkey"), path(ca + ".key"), QStringLiteral("-set_serial"),
                    QString::number(QRandomGenerator::global()->bounded(1, 1 << 30)),
                    QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"), ext,
                    QStringLiteral("-out"), path(name + ".pem")});
    }

    // A self-signed root allowed to sign certificates. Only "ca" is trusted by verify, while
    // "stranger-ca" issues a certificate that chains nowhere trusted.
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
        // Writes a signed copy to out and leaves the input file as it was.
        return run(QStringLiteral("osslsigncode"),
                   {QStringLiteral("sign"), QStringLiteral("-certs"), path(signer + ".pem"),
                    QStringLiteral("-key"), path(signer + ".key"), QStringLiteral("-in"), in,
                    QStringLiteral("-out"), out});
    }

    // A second signature nested in the first, as Authenticode tools add one.
    bool nest(const QString& signer, const QString& in, const QString& out) {
        // With -nest, the signature already in `in` is kept and a second one is added to it,
        // instead of being replaced.
        return run(QStringLiteral("osslsigncode"),
                   {QStringLiteral("sign"), QStringLiteral("-nest"), QStringLiteral("-certs"),
                    path(signer + ".pem"), QStringLiteral("-key"), path(signer + ".key"),
                    QStringLiteral("-in"), in, QStringLiteral("-out"), out});
    }

    QByteArray signatureOf(const QString& file) {
        // Output is named after the file's base name, so vendor.exe and other.exe extract to
        // different files.
        const QString out = path(QFileInfo(file).completeBaseName() + QStringLiteral(".p7"));
        if (!run(QStringLiteral("osslsigncode"),
                 {QStringLiteral("extract-signature"), QStringLiteral("-in"), file,
                  QStringLiteral("-out"), out}))
            return {};
        QFile der(out);
        // Returns empty bytes when extraction or reading fails; makeTwoSigners relies on an empty
        // join to report that.
        return der.open(QIODevice::ReadOnly) ? der.readAll() : QByteArray();
    }

    // The vendor's signature with a stranger's signer added beside its own.
    bool makeTwoSigners(const QString& out) {
        // Reads vendor.exe and other.exe, so it must run after the signing loop in initTestCase.
        // It fails on an unreadable file, an empty join or a short write.
        QFile vendor(path(QStringLiteral("vendor.exe")));
        if (!vendor.open(QIODevice::ReadOnly)) return false;
        const QByteArray joined = joinSigners(signatureOf(path(QStringLiteral("vendor.exe"))),
                                              signatureOf(path(QStringLiteral("other.exe"))));
        if (joined.isEmpty()) return false;
        const QByteArray bytes = withSignature(vendor.readAll(), joined);
        QFile file(out);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    SignatureCheck verify(const QString& file, const QString& publisher = kVendor) {
        // Only ca.pem is trusted, so files signed under stranger-ca must fail the trust check.
        OsslsigncodeVerifier verifier(path(QStringLiteral("ca.pem")));
        return awaitTask(verifier.verify(file, publisher));
    }

private slots:
    // A missing tool fails the run rather than skipping it. Steps run in dependency order:
    // extension file, configurations, roots, signers, the unsigned program, signed copies, the
    // tampered copy, nested copies, and finally the joined signature.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("osslsigncode")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QFAIL("osslsigncode and openssl are needed (scripts/install-deps)");
        QVERIFY(m_dir.isValid());
        // Every makeSigner call passes this file to openssl as the extension file.
        QFile ext(path(QStringLiteral("code.cnf")));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write(
            "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=codeSigning\n");
        ext.close();
        // Every string of the subject as a BMPString (UTF-16), as some
        // certificate authorities write names.
        QFile bmp(path(QStringLiteral("bmp.cnf")));
        QVERIFY(bmp.open(QIODevice::WriteOnly));
        bmp.write("[req]\ndistinguished_name = dn\nstring_mask = MASK:0x800\nutf8 = yes\n[dn]\n");
        bmp.close();
        // The trusted root and an untrusted one, each with its own key pair in m_dir.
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
        // The name is right, but the chain leads to stranger-ca, so the verdict is the generic
        // invalid signature and the name is never reached.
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
        // The text a signature tool prints for "Vendor" with its last byte
        // escaped, as the name itself ("\\" is one backslash to openssl).
        QVERIFY(makeSigner(QStringLiteral("escape-text"), QStringLiteral("/CN=Vendo\\\\x72"),
                           QStringLiteral("ca")));
        // bmp.cnf stores the subject strings in the type the comment at its creation describes;
        // the name must still read back as "Vendor".
        QVERIFY(makeSigner(QStringLiteral("bmp"), QStringLiteral("/O=Loja/CN=Vendor"),
                           QStringLiteral("ca"), QStringLiteral("bmp.cnf")));
        // "+" puts O and CN into one RDN, and the CN must still be found there.
        QVERIFY(makeSigner(QStringLiteral("multi-valued"), QStringLiteral("/O=Loja+CN=Vendor"),
                           QStringLiteral("ca")));
        QVERIFY(makeSigner(QStringLiteral("bmp-accented"),
                           QStringLiteral("/CN=Distribuidora São João"), QStringLiteral("ca"),
                           QStringLiteral("bmp.cnf")));

        QFile pe(path(QStringLiteral("plain.exe")));
        QVERIFY(pe.open(QIODevice::WriteOnly));
        // minimalPe comes from the fixtures header; every signed program is a copy of this
        // unsigned file.
        pe.write(minimalPe(4096));
        pe.close();
        // Each signer signs plain.exe into <signer>.exe, so each name here must match a key and
        // certificate made above.
        for (const QString& signer :
             {QStringLiteral("vendor"), QStringLiteral("other"), QStringLiteral("disguised"),
              QStringLiteral("untrusted"), QStringLiteral("two-names"),
              QStringLiteral("trailing-space"), QStringLiteral("leading-space"),
              QStringLiteral("trailing-tab"), QStringLiteral("accented"),
              QStringLiteral("escape-text"), QStringLiteral("bmp"), QStringLiteral("multi-valued"),
              QStringLiteral("bmp-accented")})
            QVERIFY(sign(signer, pe.fileName(), path(signer + QStringLiteral(".exe"))));

        // One byte of the program changed after signing.
        QFile signedFile(path(QStringLiteral("vendor.exe")));
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        QByteArray bytes = signedFile.readAll();
        bytes[0x200 + 100] = 'X';
        QFile tampered(path(QStringLiteral("tampered.exe")));
        QVERIFY(tampered.open(QIODevice::WriteOnly));
        tampered.write(bytes);
        tampered.close();

        // The vendor's signature over changed code, or a self-made vendor
        // certificate, each with a valid stranger's signature nested after it.
        QVERIFY(nest(QStringLiteral("other"), tampered.fileName(),
                     path(QStringLiteral("nested-after-mismatch.exe"))));
        QVERIFY(nest(QStringLiteral("other"), path(QStringLiteral("untrusted.exe")),
                     path(QStringLiteral("nested-after-self-made.exe"))));
        // Both signatures valid, the vendor's first, and the reverse.
        QVERIFY(nest(QStringLiteral("other"), path(QStringLiteral("vendor.exe")),
                     path(QStringLiteral("vendor-then-nested.exe"))));
        QVERIFY(nest(QStringLiteral("vendor"), path(QStringLiteral("other.exe")),
                     path(QStringLiteral("nested-vendor.exe"))));
        // Joins vendor.exe and other.exe, so it must run after both are signed.
        QVERIFY(makeTwoSigners(path(QStringLiteral("two-signers.exe"))));
    }

    // Two kinds of problem text appear. Any integrity or trust failure, a missing file included,
    // gives the generic message. A trusted signature with the wrong names gives "assinado por
    // outro editor (...)", listing the common names joined by ", " with blanks and tabs kept as
    // they are.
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

    // The name compared and the signature verified are one and the same: a
    // file passes on its one signature, never on another one beside it.
    void oneSignatureJudgedWhole_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");  // empty: valid
        // A nested file fails even when the trust check passes, and its problem is "assinante não
        // identificado: " followed by the reader's own text. For example, vendor-then-nested.exe
        // gives that prefix plus "assinatura com outra assinatura aninhada". two-signers.exe and
        // nested-after-mismatch.exe already fail the trust check, so the generic message wins
        // there.
        QTest::newRow("genuine") << "vendor.exe"
                                 << "";
        QTest::newRow("changed byte under a genuine signature")
            << "tampered.exe"
            << "assinatura digital ausente ou inválida";
        QTest::newRow("nested after a failing vendor signature")
            << "nested-after-mismatch.exe"
            << "assinatura digital ausente ou inválida";
        QTest::newRow("nested after a self-made vendor certificate")
            << "nested-after-self-made.exe"
            << "assinatura digital ausente ou inválida";
        QTest::newRow("two signers") << "two-signers.exe"
                                     << "assinatura digital ausente ou inválida";
        QTest::newRow("nested after a genuine signature")
            << "vendor-then-nested.exe"
            << "assinante não identificado: assinatura com outra assinatura aninhada";
        QTest::newRow("genuine nested after a stranger's")
            << "nested-vendor.exe"
            << "assinante não identificado: assinatura com outra assinatura aninhada";
    }
    void oneSignatureJudgedWhole() {
        QFETCH(QString, file);
        QFETCH(QString, problem);
        const SignatureCheck check = verify(path(file));
        QCOMPARE(check.problem, problem);
        // A check is valid exactly when its problem is empty.
        QCOMPARE(check.valid, problem.isEmpty());
    }

    // Two signers or a nested signature are refused by the certificate
    // reader itself, whatever the trust check made of the file.
    void readerRefusesASecondSignature_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("problem");
        QTest::newRow("nested") << "vendor-then-nested.exe"
                                << "assinatura com outra assinatura aninhada";
        QTest::newRow("nested after a failing signature")
            << "nested-after-mismatch.exe"
            << "assinatura com outra assinatura aninhada";
        QTest::newRow("two signers") << "two-signers.exe"
                                     << "assinatura com mais de um assinante";
    }
    void readerRefusesASecondSignature() {
        QFETCH(QString, file);
        QFETCH(QString, problem);
        // readAuthenticodeSigner works on the file alone, without osslsigncode or a trusted root.
        const AuthenticodeSigner signer = readAuthenticodeSigner(path(file));
        QCOMPARE(signer.problem, problem);
        // Once the reader reports a problem, it returns no names either.
        QVERIFY(signer.commonNames.isEmpty());
    }

    // A tool that exits 0 while its report tells of a failed signature has
    // not vouched for the file.
    void failureInTheReportRefuses_data() {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<bool>("valid");
        // The rows show that a failure anywhere in the report refuses the file, even when a later
        // "ok" or a final "Succeeded" follows.
        QTest::newRow("all verified")
            << QByteArray("Signature verification: ok\nSucceeded\n") << true;
        QTest::newRow("digest mismatch")
            << QByteArray("Calculated message digest : 7F3F     MISMATCH!!!\nSucceeded\n") << false;
        QTest::newRow("signature failed")
            << QByteArray(
                   "Signature verification: failed\nSignature verification: ok\n"
                   "Succeeded\n")
            << false;
        QTest::newRow("failed at the end")
            << QByteArray("Number of verified signatures: 1\nFailed\n") << false;
    }
    void failureInTheReportRefuses() {
        QFETCH(QByteArray, report);
        QFETCH(bool, valid);
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile reportFile(bin.filePath(QStringLiteral("report.txt")));
        QVERIFY(reportFile.open(QIODevice::WriteOnly));
        reportFile.write(report);
        reportFile.close();
        QFile tool(bin.filePath(QStringLiteral("osslsigncode")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\ncat '" + reportFile.fileName().toUtf8() + "'\nexit 0\n");
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray oldPath = qgetenv("PATH");
        // Restores PATH on every way out of the function, including early returns from a failing
        // QCOMPARE, so later tests use the real tool again.
        const auto restore = qScopeGuard([&oldPath] { qputenv("PATH", oldPath); });
        // Uses ':' as the separator, as on the non-Windows systems this check targets.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        // vendor.exe is genuinely valid, so any refusal here comes only from the report text.
        const SignatureCheck check = verify(path(QStringLiteral("vendor.exe")));
        QCOMPARE(check.valid, valid);
        if (!valid)
            QCOMPARE(check.problem, QStringLiteral("assinatura digital ausente ou inválida"));
    }

    // Exact match only: a prefix of the name fails, an empty publisher fails, and accents are not
    // folded away.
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
        // Valid only for exactly one name equal to the publisher. The publisher listed among two
        // names, or twice, fails. An empty list is shown as "desconhecido". Case matters. An empty
        // publisher does not match even an empty name.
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
        // judgeSigner is static and needs no file, so the rule can be tested on name lists alone.
        const SignatureCheck check = InstallerSignatureVerifier::judgeSigner(names, publisher);
        QCOMPARE(check.valid, problem.isEmpty());
        QCOMPARE(check.problem, problem);
    }

    // The signer's name is read from its certificate, whatever the string
    // type and whatever shares its RDN, and compared exactly.
    void signerNameFromTheCertificate_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("problem");  // empty: valid
        // The common name is the literal backslash text: it matches "Vendo\x72" as written, and
        // not the name its escape stands for.
        QTest::newRow("escaped text is not the byte it stands for")
            << "escape-text.exe"
            << "Vendor"
            << "assinado por outro editor (Vendo\\x72)";
        QTest::newRow("escaped text matches only itself") << "escape-text.exe"
                                                          << "Vendo\\x72"
                                                          << "";
        // BMPString names are decoded to the same text as UTF8String names, accents included.
        // Dropping the accents therefore fails, as it does for UTF8String.
        QTest::newRow("BMPString") << "bmp.exe"
                                   << "Vendor"
                                   << "";
        QTest::newRow("inside a multi-valued RDN") << "multi-valued.exe"
                                                   << "Vendor"
                                                   << "";
        QTest::newRow("BMPString outside ASCII") << "bmp-accented.exe"
                                                 << "Distribuidora São João"
                                                 << "";
        QTest::newRow("BMPString outside ASCII, accents dropped")
            << "bmp-accented.exe"
            << "Distribuidora Sao Joao"
            << "assinado por outro editor (Distribuidora São João)";
        QTest::newRow("UTF8String outside ASCII") << "accented.exe"
                                                  << "Comércio São João"
                                                  << "";
    }
    void signerNameFromTheCertificate() {
        QFETCH(QString, file);
        QFETCH(QString, publisher);
        QFETCH(QString, problem);
        const SignatureCheck check = verify(path(file), publisher);
        QCOMPARE(check.problem, problem);
        QCOMPARE(check.valid, problem.isEmpty());
    }

    // The certificate table is read from the file: one signature entry and
    // nothing else, every length checked.
    void signatureTableIsReadStrictly_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("problem");
        QTest::newRow("intact") << ""
                                << "";
        QTest::newRow("no table") << "no table"
                                  << "arquivo sem assinatura";
        QTest::newRow("table past the end") << "table past the end"
                                            << "tabela de certificados inválida";
        QTest::newRow("entry longer than the table") << "long entry"
                                                     << "tabela de certificados inválida";
        QTest::newRow("a second entry") << "second entry"
                                        << "mais de uma entrada na tabela de certificados";
        QTest::newRow("not a program") << "not a program"
                                       << "não é um programa do Windows";
    }
    void signatureTableIsReadStrictly() {
        QFETCH(QString, damage);
        QFETCH(QString, problem);
        QFile signedFile(path(QStringLiteral("vendor.exe")));
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        QByteArray bytes = signedFile.readAll();
        // PE32: the security directory is the fifth, after 96 bytes of fields.
        const int directory = 0x44 + 20 + 96 + 4 * 8;
        const quint32 at = qFromLittleEndian<quint32>(bytes.constData() + directory);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + directory + 4);
        // Precondition for the damage below: the table is more than 8 bytes long and ends exactly
        // at the end of the file.
        QVERIFY(at > 0 && size > 8 && at + size == quint32(bytes.size()));
        if (damage == u"no table") {
            qToLittleEndian<quint32>(0, bytes.data() + directory);
            qToLittleEndian<quint32>(0, bytes.data() + directory + 4);
        } else if (damage == u"table past the end") {
            // Growing the size by 8 makes the table claim 8 bytes beyond the end of the file.
            qToLittleEndian<quint32>(size + 8, bytes.data() + directory + 4);
        } else if (damage == u"long entry") {
            // The first four bytes of an entry hold its length. Making that length size + 8 lets
            // the entry overrun its own table.
            qToLittleEndian<quint32>(size + 8, bytes.data() + at);
        } else if (damage == u"second entry") {
            // The copy keeps the table at the end of the file, now [at, at + 2 * size), so only
            // the second entry can cause the refusal.
            const QByteArray entry = bytes.mid(at, size);
            bytes.append(entry);
            qToLittleEndian<quint32>(size * 2, bytes.data() + directory + 4);
        } else if (damage == u"not a program") {
            bytes[0x40] = 'X';
        }
        const QString damaged = path(QStringLiteral("damaged.exe"));
        QFile out(damaged);
        // damaged.exe is rewritten for every row, so it is truncated first.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const AuthenticodeSigner signer = readAuthenticodeSigner(damaged);
        QCOMPARE(signer.problem, problem);
        // For the intact row, the reader must still return exactly the one vendor name, so a
        // refusal in the other rows can come only from the damage.
        if (problem.isEmpty()) QCOMPARE(signer.commonNames, QStringList{kVendor});
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_update_signature.moc"
