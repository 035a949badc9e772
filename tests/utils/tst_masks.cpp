/*
 * Checks the two input masks and the digit helpers. The CEP and phone formatters each get an old
 * and a proposed TextEditValue, as a text field would send them, and must return the masked text,
 * a collapsed caret and no composing range. edit builds these values, and checkEdit runs one data
 * row against any formatter type, so both mask tables share the columns set up by addEditColumns.
 * The caret rows show that the proposed offset is read as a count of digits, not characters.
 */
#include <QTest>

#include "utils/brazilian_cep_formatter.h"
#include "utils/brazilian_phone_formatter.h"
#include "utils/format_utils.h"

namespace {
// When extent is left at the marker -2 the selection collapses to a caret at base; the composing
// range -1, -1 means no composition.
TextEditValue edit(const QString& text, int base, int extent = -2) {
    return {text, base, extent == -2 ? base : extent, -1, -1};
}
}  // namespace

class TestMasks : public QObject {
    Q_OBJECT
private:
    void addEditColumns() {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<int>("oldCaret");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("newCaret");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("caret");
    }
    // A Formatter only needs a default constructor and formatEditUpdate(old, proposed) returning a
    // TextEditValue.
    template <typename Formatter>
    void checkEdit() {
        QFETCH(QString, oldText);
        QFETCH(int, oldCaret);
        QFETCH(QString, newText);
        QFETCH(int, newCaret);
        QFETCH(QString, shown);
        QFETCH(int, caret);
        // An input method may be composing in the proposed value; the mask ends that.
        TextEditValue proposed = edit(newText, newCaret);
        proposed.composingStart = 0;
        proposed.composingEnd = int(newText.size());
        const TextEditValue result =
            Formatter().formatEditUpdate(edit(oldText, oldCaret), proposed);
        QCOMPARE(result.text, shown);
        QCOMPARE(result.selectionBase, caret);
        QCOMPARE(result.selectionExtent, caret);
        // A composing range of -1 in the result shows that the mask ended the input method's
        // composition.
        QCOMPARE(result.composingStart, -1);
        QCOMPARE(result.composingEnd, -1);
    }

private slots:
    void cepMask_data() {
        addEditColumns();
        // The CEP mask is five digits, a dash and three digits; the dash appears only once a sixth
        // digit exists. Offset 6 as digits lands after the 6, at 7.
        QTest::newRow("sixth digit brings the dash")
            << "12345" << 5 << "123456" << 6 << "12345-6" << 7;
        // A ninth digit is refused, and the old text and caret come back unchanged.
        QTest::newRow("ninth digit refused")
            << "12345-678" << 9 << "12345-6789" << 10 << "12345-678" << 9;
        QTest::newRow("paste eight digits") << "" << 0 << "12345678" << 8 << "12345-678" << 9;
        QTest::newRow("paste with dots and dash")
            << "" << 0 << "12.345-678" << 10 << "12345-678" << 9;
        // Deleting the sixth digit leaves five, so the dash goes too.
        QTest::newRow("deleting the 6 takes the dash")
            << "12345-6" << 7 << "12345-" << 6 << "12345" << 5;
        // With the caret at 0 in a non-empty proposed text, the caret ends up at the end of the
        // result, 8.
        QTest::newRow("deleting the first digit, caret at start goes to end")
            << "12345-678" << 1 << "2345-678" << 0 << "23456-78" << 8;
        // Offset 2 means two digits, so the caret stays after 12 even though the dash moves.
        QTest::newRow("deleting inside keeps the caret there")
            << "12345-678" << 3 << "1245-678" << 2 << "12456-78" << 2;
        // The offset 7 counts the dash as a character, so the caret is one digit past the 9.
        QTest::newRow("typing after the dash")
            << "12345-67" << 6 << "12345-967" << 7 << "12345-967" << 8;
        QTest::newRow("letters disappear") << "123" << 3 << "123a" << 4 << "123" << 3;
        QTest::newRow("cleared") << "12345-6" << 7 << "" << 0 << "" << 0;
    }
    void cepMask() { checkEdit<BrazilianCepFormatter>(); }

    void phoneMask_data() {
        addEditColumns();
        QTest::newRow("first digit") << "" << 0 << "1" << 1 << "(1" << 2;
        // With two digits the area code closes with ") " and the caret jumps past the space to 5.
        QTest::newRow("area code gets its space") << "(1" << 2 << "(11" << 3 << "(11) " << 5;
        QTest::newRow("third digit") << "(11) " << 5 << "(11) 9" << 6 << "(11) 9" << 6;
        QTest::newRow("six digits, no dash")
            << "(11) 987" << 8 << "(11) 9876" << 9 << "(11) 9876" << 9;
        // Up to ten digits the dash follows four local digits.
        QTest::newRow("seventh digit brings the dash")
            << "(11) 9876" << 9 << "(11) 98765" << 10 << "(11) 9876-5" << 11;
        QTest::newRow("ten digits")
            << "(11) 9876-543" << 13 << "(11) 9876-5432" << 14 << "(11) 9876-5432" << 14;
        // An eleventh digit moves the dash one place right; the caret offset 15 is past the 11
        // digits, so the caret goes to the end.
        QTest::newRow("eleventh digit moves the dash")
            << "(11) 9876-5432" << 14 << "(11) 9876-54321" << 15 << "(11) 98765-4321" << 15;
        QTest::newRow("twelfth digit refused")
            << "(11) 98765-4321" << 15 << "(11) 98765-43210" << 16 << "(11) 98765-4321" << 15;
        // Offset 7 is read as seven digits, 1, 1, 9, 0, 8, 7, 6, which end after "(11) 90876", at
        // offset 10.
        QTest::newRow("insert after the 9, caret counts offset as digits")
            << "(11) 9876-5432" << 6 << "(11) 90876-5432" << 7 << "(11) 90876-5432" << 10;
        // The mask rebuilds "(11) " from the digits, so deleting the space has no effect.
        QTest::newRow("deleting the area code's space gives it back")
            << "(11) " << 5 << "(11)" << 4 << "(11) " << 5;
        QTest::newRow("letters disappear") << "(11) 9" << 6 << "(11) 9x" << 7 << "(11) 9" << 6;
        QTest::newRow("cleared") << "(11) 9" << 6 << "" << 0 << "" << 0;
    }
    void phoneMask() { checkEdit<BrazilianPhoneFormatter>(); }

    void refusedEditKeepsPreviousSelection() {
        const TextEditValue old = edit("(11) 98765-4321", 1, 5);
        const TextEditValue result =
            BrazilianPhoneFormatter().formatEditUpdate(old, edit("(11) 98765-43219", 16));
        // A refused edit returns the old value exactly, including a selection that is not
        // collapsed.
        QCOMPARE(result, old);
    }

    void pasteOverSelection() {
        // The end of the proposed selection is what counts, whichever way it was made.
        const TextEditValue result = BrazilianPhoneFormatter().formatEditUpdate(
            edit("(11) 9876-5432", 0, 14), edit("(21)987654321", 13, 2));
        QCOMPARE(result.text, QString("(21) 98765-4321"));
        // The end offset 13 is more than the 11 digits held, so the caret goes to the end of the
        // masked text.
        QCOMPARE(result.selectionBase, 15);
    }

    // The cep column expects exactly eight digits after stripping, and the phone column ten or
    // eleven.
    void digitChecks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("cep");
        QTest::addColumn<bool>("phone");
        QTest::newRow("masked cep") << "12345-678"
                                    << "12345678" << true << false;
        QTest::newRow("cep with dots and words") << "CEP 12.345-678"
                                                 << "12345678" << true << false;
        QTest::newRow("seven digits") << "1234-567"
                                      << "1234567" << false << false;
        QTest::newRow("nine digits") << "12345-6789"
                                     << "123456789" << false << false;
        QTest::newRow("landline") << "(11) 9876-5432"
                                  << "1198765432" << false << true;
        QTest::newRow("mobile") << "(11) 98765-4321"
                                << "11987654321" << false << true;
        // The two adjacent literals form one twelve-digit string, which is valid for neither.
        QTest::newRow("twelve digits") << "+55 11 9876-5432"
                                       << "55119876543"
                                          "2"
                                       << false << false;
        // getDigitsOnly drops the other script's digits, leaving eight ASCII digits, so the text
        // still counts as a CEP.
        QTest::newRow("other scripts' digits are not digits")
            << QString::fromUtf8("\xd9\xa1\xd9\xa2 12345678") << "12345678" << true << false;
        QTest::newRow("empty") << ""
                               << "" << false << false;
    }
    void digitChecks() {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QFETCH(bool, cep);
        QFETCH(bool, phone);
        QCOMPARE(FormatUtils::getDigitsOnly(text), digits);
        QCOMPARE(FormatUtils::isValidCep(text), cep);
        QCOMPARE(FormatUtils::isValidPhone(text), phone);
    }
};

// The formatters need no widgets, so a GUI-less Qt Test main is enough.
QTEST_GUILESS_MAIN(TestMasks)
#include "tst_masks.moc"
