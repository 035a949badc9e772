/*
 * Table-driven checks of CustomerService's static document helpers: CPF and CNPJ check-digit
 * validation, the two display masks, and the e-mail shape test. Each _data slot builds rows of
 * input text and expected result. The matching slot fetches one row at a time and compares the
 * result of a single call, so every row runs and reports as its own case. The CPF and CNPJ rows
 * are chosen to reach each branch of the mod-11 rule, where a remainder below 2 gives a check
 * digit of 0 and any other remainder gives 11 minus it.
 */
#include <QTest>

#include "services/customer_service.h"

// CPF and CNPJ check digits, their masks and the e-mail shape.
class TestCustomerDocuments : public QObject {
    Q_OBJECT
private slots:
    void cpf_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // Worked check for this row: the first nine digits weighted 10 down to 2 sum to 295,
        // remainder 9, digit 11-9=2. The first ten weighted 11 down to 2 sum to 347, remainder 6,
        // digit 5, which gives the trailing 25.
        QTest::newRow("valid") << "52998224725" << true;
        QTest::newRow("valid with its mask") << "529.982.247-25" << true;
        // Every non-digit is dropped before counting, so blanks, letters and a slash around the
        // right eleven digits still pass.
        QTest::newRow("valid among blanks and letters") << " 529x982 247/25 " << true;
        QTest::newRow("first digit wrong") << "52998224735" << false;
        QTest::newRow("second digit wrong") << "52998224726" << false;
        QTest::newRow("first right, second wrong") << "11144477736" << false;
        // The weighted sum of 828836075 is 297, an exact multiple of 11, so the first check digit
        // must be 0; the next row puts 1 there and must fail.
        QTest::newRow("first remainder 0 expects 0") << "82883607508" << true;
        QTest::newRow("first remainder 0, digit 1 refused") << "82883607518" << false;
        QTest::newRow("first remainder 1 expects 0") << "70499962206" << true;
        QTest::newRow("first remainder 10 expects 1") << "81241586810" << true;
        QTest::newRow("second remainder 1 expects 0") << "73662585120" << true;
        QTest::newRow("second remainder 10 expects 1") << "83533740641" << true;
        QTest::newRow("second remainder 10, digit 0 refused") << "83533740640" << false;
        // Eleven equal digits satisfy both check digits (here both remainders are 10, giving 1 and
        // 1), so these two rows pin that all-equal inputs are refused on their own.
        QTest::newRow("all equal") << "11111111111" << false;
        QTest::newRow("all zeros") << "000.000.000-00" << false;
        QTest::newRow("ten digits") << "5299822472" << false;
        QTest::newRow("twelve digits") << "529982247250" << false;
        QTest::newRow("empty") << "" << false;
        // Length decides first: fourteen digits are never a CPF even when they form a valid CNPJ,
        // and the CNPJ table holds the mirror row.
        QTest::newRow("a valid CNPJ is no CPF") << "11222333000181" << false;
    }
    void cpf() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(CustomerService::isValidCPF(text), valid);
    }

    void cnpj_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // CNPJ weights run 5,4,3,2,9..2 for the first digit and 6,5,4,3,2,9..2 for the second.
        // Here the sums are 102 (remainder 3, digit 8) and 120 (remainder 10, digit 1).
        QTest::newRow("valid") << "11222333000181" << true;
        QTest::newRow("valid with its mask") << "11.222.333/0001-81" << true;
        QTest::newRow("another valid") << "45997418000153" << true;
        QTest::newRow("first digit wrong") << "11222333000191" << false;
        QTest::newRow("second digit wrong") << "11222333000182" << false;
        QTest::newRow("first remainder 0 expects 0") << "32760820137203" << true;
        QTest::newRow("first remainder 1 expects 0") << "10973284872005" << true;
        QTest::newRow("first remainder 10 expects 1") << "37341922639815" << true;
        QTest::newRow("second remainder 0 expects 0") << "49602904681000" << true;
        QTest::newRow("second remainder 10 expects 1") << "17378293939851" << true;
        QTest::newRow("second remainder 10, digit 0 refused") << "17378293939850" << false;
        QTest::newRow("all equal") << "22222222222222" << false;
        QTest::newRow("thirteen digits") << "1122233300018" << false;
        QTest::newRow("fifteen digits") << "112223330001810" << false;
        QTest::newRow("a valid CPF is no CNPJ") << "52998224725" << false;
    }
    void cnpj() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(CustomerService::isValidCNPJ(text), valid);
    }

    // Both formatters run on each text. Each keeps only the digits and applies its mask only when
    // the count is exactly its own length, 11 for CPF and 14 for CNPJ; any other count comes back
    // as bare digits, and empty stays empty.
    void formats_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("cnpj");
        QTest::newRow("eleven digits") << "52998224725"
                                       << "529.982.247-25"
                                       << "52998224725";
        // The dots and dash are stripped first, so an already masked CPF comes back unchanged,
        // while formatCNPJ turns it into its eleven bare digits.
        QTest::newRow("masked CPF masks again") << "529.982.247-25"
                                                << "529.982.247-25"
                                                << "52998224725";
        QTest::newRow("ten digits stay bare") << "5299822472"
                                              << "5299822472"
                                              << "5299822472";
        QTest::newRow("fourteen digits") << "11222333000181"
                                         << "11222333000181"
                                         << "11.222.333/0001-81";
        QTest::newRow("letters go before counting") << "ab11222333000181cd"
                                                    << "11222333000181"
                                                    << "11.222.333/0001-81";
        QTest::newRow("thirteen digits stay bare") << "1122233300018"
                                                   << "1122233300018"
                                                   << "1122233300018";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void formats() {
        QFETCH(QString, text);
        QFETCH(QString, cpf);
        QFETCH(QString, cnpj);
        QCOMPARE(CustomerService::formatCPF(text), cpf);
        QCOMPARE(CustomerService::formatCNPJ(text), cnpj);
    }

    // The rows fix the accepted shape: no blank anywhere, not even a trailing newline, ASCII only,
    // an at sign, and a final label of two or more letters with no digit. Case does not matter.
    void email_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ana@loja.com" << true;
        QTest::newRow("dots in the local part, several labels")
            << "ana.maria+x@mail.loja.com.br" << true;
        QTest::newRow("upper case") << "ANA@LOJA.COM" << true;
        QTest::newRow("last label of two letters") << "a@b.co" << true;
        QTest::newRow("last label of one letter") << "a@b.c" << false;
        QTest::newRow("last label with a digit") << "a@b.c0m" << false;
        QTest::newRow("no at sign") << "ana.loja.com" << false;
        QTest::newRow("blank inside") << "ana maria@loja.com" << false;
        QTest::newRow("leading blank") << " ana@loja.com" << false;
        QTest::newRow("trailing blank") << "ana@loja.com " << false;
        QTest::newRow("trailing newline") << "ana@loja.com\n" << false;
        QTest::newRow("accent") << QString::fromUtf8("joão@loja.com") << false;
        QTest::newRow("empty") << "" << false;
    }
    void email() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(CustomerService::isValidEmail(text), valid);
    }
};

// QTEST_GUILESS_MAIN starts only a core application, which is enough since these helpers build no
// widgets; the moc include is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCustomerDocuments)
#include "tst_customer_documents.moc"
