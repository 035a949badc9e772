// The category and grid forms' rules without a window: the name and
// description checks and the grid's value checks.
#include <QTest>

#include "models/record_form_rules.h"

using Errors = QList<std::optional<QString>>;
// Registers the list of optional error texts as a metatype, so a QTest data column can hold it and
// QCOMPARE can compare whole lists entry by entry.
Q_DECLARE_METATYPE(Errors)

namespace {

// An entry of kNone means the field at that position has no error; valueErrors gives one entry per
// input field, in input order.
const std::optional<QString> kNone = std::nullopt;
const QString kDuplicate = QStringLiteral("Valor duplicado");
const QString kTooLong = QStringLiteral("Valor deve ter no máximo 50 caracteres");

}  // namespace

class TestRecordFormRules : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a raw name and description and the expected error for each, with an empty
    // string standing for no error. The rows show that trimming comes before every check: "  a  "
    // trims to one letter and fails the minimum, a name of spaces only counts as empty, and 100
    // letters between spaces pass while 101 fail.
    void nameAndDescriptionRules_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("descriptionError");
        // nameError takes the "required" text from its caller, so the test passes this same
        // wording again when it calls the rule.
        const QString required = QStringLiteral("Nome da categoria é obrigatório");
        const QString tooShort = QStringLiteral("Nome deve ter pelo menos 2 caracteres");
        const QString nameLong = QStringLiteral("Nome deve ter no máximo 100 caracteres");
        const QString descLong = QStringLiteral("Descrição deve ter no máximo 500 caracteres");
        QTest::newRow("empty") << ""
                               << "" << required << "";
        QTest::newRow("spaces only") << "   "
                                     << "   " << required << "";
        QTest::newRow("one letter in spaces") << "  a  "
                                              << "" << tooShort << "";
        QTest::newRow("two letters") << "ab"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("100 after trimming") << " " + QString(100, 'n') + " "
                                            << ""
                                            << ""
                                            << "";
        QTest::newRow("101") << QString(101, 'n') << "" << nameLong << "";
        // The description limit also counts after trimming, and the trailing newline is trimmed
        // like a space, so 500 letters pass.
        QTest::newRow("description 500 after trimming") << "ok"
                                                        << "  " + QString(500, 'd') + "\n"
                                                        << ""
                                                        << "";
        QTest::newRow("description 501") << "ok" << QString(501, 'd') << "" << descLong;
    }
    void nameAndDescriptionRules() {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, nameError);
        QFETCH(QString, descriptionError);
        const QString required = QStringLiteral("Nome da categoria é obrigatório");
        // value_or turns a missing error into an empty QString, which is what lets the rows above
        // use "" for no error.
        QCOMPARE(record_form::nameError(name, required).value_or(QString()), nameError);
        QCOMPARE(record_form::descriptionError(description).value_or(QString()), descriptionError);
    }

    // valueErrors marks each field, while collectValues returns the trimmed, non-empty values in
    // field order. Its output keeps the typed case and keeps duplicates, since flagging them is
    // left to valueErrors.
    void valueRules_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<Errors>("errors");
        QTest::addColumn<QStringList>("collected");
        QTest::newRow("P, M and an empty third")
            << QStringList{"P", "M", ""} << Errors{kNone, kNone, kNone} << QStringList{"P", "M"};
        QTest::newRow("case and spaces make duplicates")
            << QStringList{"Azul", "  azul "} << Errors{kDuplicate, kDuplicate}
            << QStringList{"Azul", "azul"};
        // "G", "g" and " G" all match once trimmed and case-folded, so all three are marked,
        // including the first. "M" stands alone and stays clear.
        QTest::newRow("every member of a set is marked")
            << QStringList{"G", "M", "g", " G"} << Errors{kDuplicate, kNone, kDuplicate, kDuplicate}
            << QStringList{"G", "M", "g", "G"};
        // Empty and blank fields are skipped by both rules: they are neither marked nor collected.
        QTest::newRow("empty fields are never duplicates")
            << QStringList{"", "  ", "P"} << Errors{kNone, kNone, kNone} << QStringList{"P"};
        // Case folding reaches accented letters too, so the two spellings match.
        QTest::newRow("unicode lower case")
            << QStringList{"ÉTÉ", "été"} << Errors{kDuplicate, kDuplicate}
            << QStringList{"ÉTÉ", "été"};
        QTest::newRow("50 after trimming passes, 51 fails")
            << QStringList{" " + QString(50, 'v') + " ", QString(51, 'w')}
            << Errors{kNone, kTooLong} << QStringList{QString(50, 'v'), QString(51, 'w')};
        // Both values are 51 letters long and equal ignoring case, yet each gets only the length
        // error. A field carries one error, and the length check wins.
        QTest::newRow("length comes before duplicate")
            << QStringList{QString(51, 'x'), QString(51, 'X')} << Errors{kTooLong, kTooLong}
            << QStringList{QString(51, 'x'), QString(51, 'X')};
    }
    void valueRules() {
        QFETCH(QStringList, values);
        QFETCH(Errors, errors);
        QFETCH(QStringList, collected);
        QCOMPARE(record_form::valueErrors(values), errors);
        QCOMPARE(record_form::collectValues(values), collected);
    }
};

QTEST_GUILESS_MAIN(TestRecordFormRules)
#include "tst_record_form_rules.moc"
