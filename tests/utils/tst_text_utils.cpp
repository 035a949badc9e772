/*
 * Table-driven tests for three TextUtils tidiers: first-letter capitalisation, product names and
 * free-text descriptions. Each row pairs raw input with the exact tidied text expected. Blank and
 * empty input always give an empty string.
 */
#include <QTest>

#include "utils/text_utils.h"

class TestTextUtils : public QObject {
    Q_OBJECT
private slots:
    // capitalizeFirstLetter trims the ends, lowers every letter and raises only the first. Inner
    // runs of spaces stay as typed, so "  caneta   azul " gives "Caneta   azul".
    void capitalizeFirstLetter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidy");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "  \t "
                               << "";
        QTest::newRow("capitals lowered") << "NOTEBOOK Dell"
                                          << "Notebook dell";
        QTest::newRow("trimmed, inner spaces kept") << "  caneta   azul "
                                                    << "Caneta   azul";
        QTest::newRow("accented first letter")
            << QString::fromUtf8("ÓCULOS DE SOL") << QString::fromUtf8("Óculos de sol");
        // A leading digit stays as is, and the rest is still lowered.
        QTest::newRow("digit first") << "2 PEÇAS" << QString::fromUtf8("2 peças");
        // This first letter takes two UTF-16 units in a QString, so the case change has to act on
        // the whole code point rather than on one unit.
        QTest::newRow("letter outside the basic plane")
            << QString::fromUtf8("\xf0\x90\x90\xb7X") << QString::fromUtf8("\xf0\x90\x90\x8fx");
    }
    void capitalizeFirstLetter() {
        QFETCH(QString, text);
        QFETCH(QString, tidy);
        QCOMPARE(TextUtils::capitalizeFirstLetter(text), tidy);
    }

    // formatProductName also collapses every run of whitespace, including tabs and line breaks,
    // into one space before capitalising.
    void formatProductName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidy");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("spaces only") << "    "
                                     << "";
        QTest::newRow("single letter") << "a"
                                       << "A";
        QTest::newRow("spaces around and between") << "  camisa   POLO    azul  "
                                                   << "Camisa polo azul";
        QTest::newRow("tabs and line breaks") << "camisa\t\tpolo\n\nazul"
                                              << "Camisa polo azul";
        // A non-breaking space next to an ordinary one still collapses to a single space.
        QTest::newRow("non-breaking space")
            << QString::fromUtf8("camisa\xc2\xa0 polo") << "Camisa polo";
    }
    void formatProductName() {
        QFETCH(QString, text);
        QFETCH(QString, tidy);
        QCOMPARE(TextUtils::formatProductName(text), tidy);
    }

    // formatDescription keeps line breaks but collapses runs of spaces and tabs. A sentence starts
    // only after ".", "!" or "?" followed by whitespace, so "bom.fim" stays lower-case.
    void formatDescription_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidy");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << " \n\t "
                               << "";
        QTest::newRow("sentences") << QString::fromUtf8("bom produto.  ótimo estado! muito bom.fim")
                                   << QString::fromUtf8("Bom produto. ótimo estado! Muito bom.fim");
        QTest::newRow("line break alone does not start a sentence") << "linha um\nlinha dois"
                                                                    << "Linha um\nlinha dois";
        QTest::newRow("line break after a full stop does") << "fim.\nnovo"
                                                           << "Fim.\nNovo";
        // "\t\t " between words becomes one space, and "\n\n  " keeps both breaks but leaves one
        // space, giving "\n\n Tres".
        QTest::newRow("tabs collapse, line breaks stay") << "um\t\t dois.\n\n  tres"
                                                         << "Um dois.\n\n Tres";
        QTest::newRow("question and capitals")
            << "SERVE? SIM! É NOVO" << QString::fromUtf8("Serve? Sim! é novo");
    }
    void formatDescription() {
        QFETCH(QString, text);
        QFETCH(QString, tidy);
        QCOMPARE(TextUtils::formatDescription(text), tidy);
    }
};

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_text_utils.moc"
