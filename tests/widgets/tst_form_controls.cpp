/*
 * Exercises the app's form widgets with QtTest: CustomTextField validation, input formatters on
 * single- and multi-line editors and their change notifications, LoadingButton's busy state,
 * SearchField's clear action, and setWidgetSoon on scroll areas. PairMask gives a formatter whose
 * output and caret can be traced by hand, so the caret cases have exact expected numbers. Each
 * slot whose name ends in _data feeds rows to the test of the same name without the suffix.
 * initTestCase turns Motion animations off before any test runs. Every test builds its own
 * widgets, so no state passes between slots.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "utils/brazilian_cep_formatter.h"
#include "utils/brazilian_phone_formatter.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/form_state.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/motion.h"
#include "widgets/common/search_field.h"
#include "widgets/common/when_shown.h"

namespace {

// A small mask for the tests: up to six digits in pairs joined by dashes
// ("12-34-56"). A seventh digit is refused; the caret goes after as many
// digits as stood before it in the proposed text.
struct PairMask {
    // When set, each call appends the old value it was given, so a test can see what the field
    // passed in. Left null, the mask records nothing.
    QList<TextEditValue>* seenOld = nullptr;

    // Keeps only the digits of the proposed text and counts those that sit before selectionExtent,
    // which serves as the caret. More than six digits returns the old value unchanged, which is
    // how the field refuses a keystroke. Otherwise it rebuilds the pairs and places the caret
    // right after the same digit.
    TextEditValue operator()(const TextEditValue& oldValue, const TextEditValue& newValue) const {
        if (seenOld) seenOld->append(oldValue);
        QString digits;
        int digitsBeforeCaret = 0;
        for (int i = 0; i < newValue.text.size(); ++i) {
            if (!newValue.text[i].isDigit()) continue;
            digits.append(newValue.text[i]);
            // Counting positions in the proposed text means dashes before the caret are not
            // counted. The caret therefore follows its digit wherever regrouping moves the dashes.
            if (i < newValue.selectionExtent) ++digitsBeforeCaret;
        }
        // A refusal hands back the old text and caret. refusedEditReportsNothing shows that
        // nothing is reported in that case.
        if (digits.size() > 6) return oldValue;
        QString text;
        int caret = 0;
        // Worked example: with "12-34", the caret at 1 and "9" typed, the proposed text is
        // "192-34" with the caret at 2. That gives the digits "19234", of which two stand before
        // the caret. The rebuilt text is "19-23-4", and the caret is set to 2 when the second
        // digit is appended.
        for (int i = 0; i < digits.size(); ++i) {
            // A dash goes before the digits at index 2 and 4, giving at most "12-34-56", which is
            // eight characters.
            if (i > 0 && i % 2 == 0) text.append('-');
            text.append(digits[i]);
            // When no digit stood before the caret, digitsBeforeCaret is 0, this never matches,
            // and the caret stays at 0.
            if (i + 1 == digitsBeforeCaret) caret = int(text.size());
        }
        return TextEditValue::withCaret(text, caret);
    }
};

// Whitespace-only text counts as empty. A returned message means invalid; nullopt means valid.
std::optional<QString> required(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Campo obrigatório");
    return std::nullopt;
}

// findChild returns null when no label carries this object name. The tests dereference the result,
// so the name must match the one the field gives its error label.
QLabel* errorLabel(CustomTextField* field) {
    return field->findChild<QLabel*>(QStringLiteral("customTextFieldError"));
}

}  // namespace

class TestFormControls : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot.
    void initTestCase() { Motion::setAnimationsEnabled(false); }

    // A page built behind another gets its content on a turn of its own, so
    // the click that first shows it does not wait on it; shown before that
    // turn, it has its content at once.
    void scrolledPageGetsItsContentBehindOrWhenShown() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* behind = new QScrollArea(&window);
        auto* chosen = new QScrollArea(&window);
        layout->addWidget(behind);
        layout->addWidget(chosen);
        behind->hide();
        chosen->hide();
        window.show();
        auto* behindContent = new QLabel(QStringLiteral("Atrás"), behind);
        auto* chosenContent = new QLabel(QStringLiteral("Escolhida"), chosen);
        // Both areas are hidden when their content is handed over, so neither gets it on the spot.
        setWidgetSoon(behind, behindContent);
        setWidgetSoon(chosen, chosenContent);
        // Showing chosen before the event loop turns is the "shown before that turn" case. The
        // next check runs without processing any events.
        chosen->show();
        QCOMPARE(chosen->widget(), chosenContent);
        // QTRY_COMPARE spins the event loop until the deferred turn sets the hidden page's
        // content. The next check confirms that this did not make it visible.
        QTRY_COMPARE(behind->widget(), behindContent);
        QVERIFY(!behind->isVisible());
        QCOMPARE(chosen->widget(), chosenContent);
    }

    void validatorErrorShowsAndClears() {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        // Only a label and a validator are set. The field starts empty, so `required` fails.
        auto* field = new CustomTextField({.label = "Nome", .validator = required});
        layout->addWidget(field);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // validate returns false and shows the message from the validator. The next checks confirm
        // the label's text and that it is shown as plain text.
        QVERIFY(!field->validate());
        QCOMPARE(field->errorText(), std::optional<QString>("Campo obrigatório"));
        QVERIFY(errorLabel(field)->isVisible());
        QCOMPARE(errorLabel(field)->text(), QStringLiteral("Campo obrigatório"));
        QCOMPARE(errorLabel(field)->textFormat(), Qt::PlainText);

        // The error stays while the user types; the next validation clears it.
        QTest::keyClicks(field->lineEdit(), "Ana");
        // Typing valid text does not clear the error by itself. Only the validate call below does.
        QVERIFY(field->hasError());
        QVERIFY(field->validate());
        QVERIFY(!field->hasError());
        QVERIFY(!errorLabel(field)->isVisible());
    }

    void formValidatesEveryFieldAtOnce() {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* first = new CustomTextField({.label = "Nome", .validator = required});
        auto* second = new CustomTextField({.label = "E-mail", .validator = required});
        auto* valid = new CustomTextField({.label = "Obs", .validator = required});
        valid->setText("ok");
        for (auto* f : {first, second, valid}) layout->addWidget(f);
        // FormState is built on the form that holds the three fields. The checks below show that
        // one validate call reaches each field and marks both failing ones.
        FormState state(&form);
        bool comboValid = false;
        // The extra check captures comboValid by reference, so flipping it at 137 changes the
        // outcome without registering anything again.
        state.addCheck([&] { return comboValid; });

        QVERIFY(!state.validate());
        QVERIFY(first->hasError());
        QVERIFY(second->hasError());  // not only the first failure shows
        QVERIFY(!valid->hasError());

        first->setText("Ana");
        second->setText("ana@x.com");
        QVERIFY(!state.validate());  // the extra check still fails
        comboValid = true;
        QVERIFY(state.validate());
        QVERIFY(!first->hasError() && !second->hasError());
    }

    void maskPlacesCaret_data() {
        QTest::addColumn<QString>("typedFirst");
        // A caret value of -1 means no setCursorPosition call, so the caret stays where typing
        // left it, at the end.
        QTest::addColumn<int>("caretBefore");  // -1: leave the caret at the end
        QTest::addColumn<QString>("keys");     // "\b" is Backspace
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("expectedCaret");

        // Typing "1234" becomes "12-34", and the caret at 5 is right after the fourth digit.
        QTest::newRow("typing groups the digits") << "" << -1 << "1234"
                                                  << "12-34" << 5;
        // Typing "a" after "1" proposes "1a". Its only digit rebuilds to "1", so letters never
        // reach the text.
        QTest::newRow("letters disappear") << "" << -1 << "1a2b"
                                           << "12" << 2;
        // The seventh digit is refused, so the text stays at six digits, "12-34-56", with the
        // caret at its end, 8.
        QTest::newRow("seventh digit refused") << "" << -1 << "1234567"
                                               << "12-34-56" << 8;
        QTest::newRow("insert in the middle") << "1234" << 1 << "9"
                                              << "19-23-4" << 2;
        // With the caret at 3 in "12-34", Backspace removes the dash and proposes "1234" with the
        // caret at 2. Regrouping restores "12-34" and leaves the caret at 2, before the dash.
        QTest::newRow("backspace after the dash") << "1234" << 3 << "\b"
                                                  << "12-34" << 2;
        // "12-3" with Backspace proposes "12-" with the caret at 3. Its two digits rebuild to
        // "12", with the caret at 2.
        QTest::newRow("backspace of the last digit") << "123" << -1 << "\b"
                                                     << "12" << 2;
    }
    void maskPlacesCaret() {
        QFETCH(QString, typedFirst);
        QFETCH(int, caretBefore);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(int, expectedCaret);

        CustomTextField field({.label = "Código", .inputFormatters = {PairMask{}}});
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QLineEdit* edit = field.lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, typedFirst);
        if (caretBefore >= 0) edit->setCursorPosition(caretBefore);
        // A "\b" in the keys column is sent as the Backspace key, because keyClicks would type it
        // as a character.
        for (QChar key : keys) {
            if (key == '\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(edit, QString(key));
        }
        QCOMPARE(field.text(), expected);
        // The caret is checked as well as the text, since PairMask sets both.
        QCOMPARE(edit->cursorPosition(), expectedCaret);
    }

    void brazilianMasksTypeThroughTheField_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        // The CEP rows show the dash placed after the fifth digit, and typing stops at eight
        // digits.
        QTest::newRow("CEP") << "cep"
                             << "123456"
                             << "12345-6";
        QTest::newRow("CEP, ninth digit refused") << "cep"
                                                  << "123456789"
                                                  << "12345-678";
        // Two digits already produce "(11) " with its trailing space, and the caret check below
        // expects it after that space.
        QTest::newRow("phone area code") << "phone"
                                         << "11"
                                         << "(11) ";
        QTest::newRow("phone, eleven digits") << "phone"
                                              << "11987654321"
                                              << "(11) 98765-4321";
        QTest::newRow("phone, letters vanish") << "phone"
                                               << "1a1b9"
                                               << "(11) 9";
    }
    void brazilianMasksTypeThroughTheField() {
        QFETCH(QString, mask);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        InputFormatter formatter;
        // Any mask name other than "cep" gets the phone formatter. Each lambda holds its own
        // formatter by value.
        if (mask == "cep")
            formatter = [f = BrazilianCepFormatter()](const TextEditValue& o,
                                                      const TextEditValue& n) {
                return f.formatEditUpdate(o, n);
            };
        else
            formatter = [f = BrazilianPhoneFormatter()](const TextEditValue& o,
                                                        const TextEditValue& n) {
                return f.formatEditUpdate(o, n);
            };
        CustomTextField field({.label = "Campo", .inputFormatters = {formatter}});
        field.show();
        QTest::keyClicks(field.lineEdit(), keys);
        QCOMPARE(field.text(), expected);
        // In every row the caret ends at the end of the formatted text, even where the formatter
        // added characters.
        QCOMPARE(field.lineEdit()->cursorPosition(), int(expected.size()));
    }

    void maskSeesOldValueWithSelection() {
        QList<TextEditValue> seen;
        // PairMask is given `seen`, so each keystroke's old value is recorded.
        CustomTextField field({.label = "Código", .inputFormatters = {PairMask{&seen}}});
        field.show();
        QTest::keyClicks(field.lineEdit(), "1234");
        field.lineEdit()->setSelection(3, 2);  // "34", caret at its end
        // Drops the old values recorded while "1234" was typed, so only the replacing keystroke is
        // counted.
        seen.clear();
        QTest::keyClicks(field.lineEdit(), "9");
        QCOMPARE(seen.size(), 1);
        // The old value carries the selection, starting at 3 and ending at 5. Typing "9" replaces
        // "34", leaving the digits "129", which regroup as "12-9".
        QCOMPARE(seen.first(), (TextEditValue{"12-34", 3, 5, -1, -1}));
        QCOMPARE(field.text(), QStringLiteral("12-9"));
    }

    void maskLeavesProgrammaticTextAlone() {
        int calls = 0;
        CustomTextField field(
            {.label = "Código",
             .inputFormatters = {[&](const TextEditValue& o, const TextEditValue& n) {
                 ++calls;
                 return PairMask{}(o, n);
             }}});
        QSignalSpy edited(&field, &CustomTextField::textEdited);
        QSignalSpy changed(&field, &CustomTextField::textChanged);
        // Nine digits would be refused if typed. Set by the program, they are kept whole, the
        // formatter is never called, and only textChanged fires.
        field.setText("123456789");
        QCOMPARE(field.text(), QStringLiteral("123456789"));
        QCOMPARE(calls, 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(edited.size(), 0);
        field.lineEdit()->setText("abc");  // the line edit's own setter counts as the program's
        QCOMPARE(field.text(), QStringLiteral("abc"));
        QCOMPARE(calls, 0);
    }

    // Once six digits are in, "7" is refused outright. "x" proposes "12-34-56x", which rebuilds to
    // the same "12-34-56", so neither key changes the text or reports anything.
    void refusedEditReportsNothing() {
        QStringList changes;
        CustomTextField field({.label = "Código",
                               .inputFormatters = {PairMask{}},
                               .onChanged = [&](const QString& t) { changes << t; }});
        field.show();
        QTest::keyClicks(field.lineEdit(), "123456");
        // onChanged has been reporting each accepted keystroke up to the full mask.
        QCOMPARE(changes.last(), QStringLiteral("12-34-56"));
        QSignalSpy changed(&field, &CustomTextField::textChanged);
        changes.clear();
        QTest::keyClicks(field.lineEdit(), "7x");
        QCOMPARE(field.text(), QStringLiteral("12-34-56"));
        QCOMPARE(changed.size(), 0);
        QVERIFY(changes.isEmpty());
    }

    // Multi-line fields run their filters too: typed and pasted text is
    // filtered before anyone hears of it; text the program sets is not.
    void multiLineFieldFiltersInput() {
        QStringList edits;
        QStringList heard;
        CustomTextField field(
            {.label = "Notas",
             .maxLines = 3,
             .inputFormatters = {InputFormatters::deny(QRegularExpression("[0-9]")),
                                 InputFormatters::lengthLimit(8)},
             .onChanged = [&](const QString& t) { edits << t; }});
        connect(&field, &CustomTextField::textChanged, this, [&](const QString& t) { heard << t; });
        field.show();
        QPlainTextEdit* editor = field.plainTextEdit();
        QVERIFY(editor);
        // The "1" keystroke is denied, so "a1b" leaves "ab". Listeners hear only the two accepted
        // edits, and the caret stays at 2.
        QTest::keyClicks(editor, "a1b");
        QCOMPARE(field.text(), QStringLiteral("ab"));
        QCOMPARE(edits, (QStringList{"a", "ab"}));
        QCOMPARE(heard, (QStringList{"a", "ab"}));
        QCOMPARE(editor->textCursor().position(), 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("x9y\nzzzzzz"));
        // "x9y\nzzzzzz" loses its "9". Pasted after "ab", that makes eleven characters, and the
        // limit keeps eight, "abxy\nzzz", with the newline counted as one of them.
        editor->paste();
        QCOMPARE(field.text(), QStringLiteral("abxy\nzzz"));
        // Refused once full: the text and what listeners heard stay as they were.
        heard.clear();
        // At eight characters any further keystroke is refused, and nothing is reported.
        QTest::keyClicks(editor, "q");
        QCOMPARE(field.text(), QStringLiteral("abxy\nzzz"));
        QVERIFY(heard.isEmpty());
        // Text set by the program skips both filters, so digits and more than eight characters
        // stay.
        field.setText(QStringLiteral("12 de maio de 2025"));
        QCOMPARE(field.text(), QStringLiteral("12 de maio de 2025"));
        // Filters given later apply to a multi-line field as well.
        CustomTextField later({.label = "Obs.", .maxLines = 2});
        // Filters set after construction also take effect on the multi-line editor.
        later.setInputFormatters({InputFormatters::digitsOnly()});
        QStringList laterHeard;
        connect(&later, &CustomTextField::textChanged, this,
                [&](const QString& t) { laterHeard << t; });
        later.show();
        QTest::keyClicks(later.plainTextEdit(), "4a2");
        QCOMPARE(later.text(), QStringLiteral("42"));
        QCOMPARE(laterHeard, (QStringList{"4", "42"}));
    }

    void onChangedOnlyForUserEdits() {
        QStringList changes;
        CustomTextField field(
            {.label = "Nome", .onChanged = [&](const QString& t) { changes << t; }});
        field.show();
        // setText is the program's own setter, so onChanged stays silent.
        field.setText("programa");
        QVERIFY(changes.isEmpty());
        // Selecting all first makes the first keystroke replace "programa", so the first report is
        // "a".
        field.lineEdit()->selectAll();
        QTest::keyClicks(field.lineEdit(), "ab");
        QCOMPARE(changes, (QStringList{"a", "ab"}));
    }

    void readOnlyFieldStillReportsTaps() {
        int taps = 0;
        CustomTextField field(
            {.label = "Data Inicial", .onTap = [&] { ++taps; }, .readOnly = true});
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // The tap callback fires once for a click even though the field is read-only.
        QTest::mouseClick(field.lineEdit(), Qt::LeftButton);
        QCOMPARE(taps, 1);
        QTest::keyClicks(field.lineEdit(), "2024");
        // Keystrokes leave a read-only field empty.
        QCOMPARE(field.text(), QString());
    }

    void emptyPrefixSlotKeepsTextAligned() {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* withIcon = new CustomTextField({.label = "E-mail", .prefixIcon = "email"});
        auto* without = new CustomTextField({.label = "Nome"});
        layout->addWidget(withIcon);
        layout->addWidget(without);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Each line edit's left edge is mapped into form coordinates, so both fields are compared
        // in one frame.
        const auto left = [&](CustomTextField* f) {
            return f->lineEdit()->mapTo(&form, QPoint(0, 0)).x();
        };
        QCOMPARE(left(without), left(withIcon));
        // The field without an icon keeps the same left offset, which is at least 40 px.
        QVERIFY(left(without) >= 40);
    }

    void busyButtonNeverFires_data() {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<int>("expectedCalls");
        // Each row clicks or presses Space three times. Idle rows expect three calls, busy rows
        // none.
        QTest::newRow("idle, clicked") << false << false << 3;
        QTest::newRow("idle, space") << false << true << 3;
        QTest::newRow("busy, clicked") << true << false << 0;
        QTest::newRow("busy, space") << true << true << 0;
    }
    void busyButtonNeverFires() {
        QFETCH(bool, loading);
        QFETCH(bool, byKeyboard);
        QFETCH(int, expectedCalls);
        int calls = 0;
        LoadingButton button("Entrar");
        QObject::connect(&button, &QAbstractButton::clicked, [&] { ++calls; });
        button.resize(300, 48);
        // Loading is set before the button is shown, and the last check expects enabled to be the
        // opposite of loading.
        button.setLoading(loading);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        for (int i = 0; i < 3; ++i) {
            if (byKeyboard) {
                // Focus is set before each Space press so the key reaches the button.
                button.setFocus();
                QTest::keyClick(&button, Qt::Key_Space);
            } else {
                QTest::mouseClick(&button, Qt::LeftButton);
            }
        }
        QCOMPARE(calls, expectedCalls);
        QCOMPARE(button.isEnabled(), !loading);
    }

    void buttonWorksAgainWhenLoadingEnds() {
        int calls = 0;
        LoadingButton button("Salvar");
        QObject::connect(&button, &QAbstractButton::clicked, [&] { ++calls; });
        button.resize(300, 48);
        button.show();
        // The first click happens while busy and is ignored, so only the second counts.
        button.setLoading(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        button.setLoading(false);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(calls, 1);
        // The busy flag wins even if someone enables the button behind its back.
        button.setLoading(true);
        // setEnabled(true) while loading still leaves the button disabled.
        button.setEnabled(true);
        QVERIFY(!button.isEnabled());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(calls, 1);
        // A button disabled by its form stays disabled once the work ends.
        button.setLoading(false);
        // The button is disabled before the busy cycle. setLoading(false) then brings back that
        // disabled state instead of enabling it.
        button.setEnabled(false);
        button.setLoading(true);
        button.setLoading(false);
        QVERIFY(!button.isEnabled());
        button.setEnabled(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        // The count reaches 2 only after the form enables the button itself.
        QCOMPARE(calls, 2);
    }

    // Busy, a button with an icon keeps its label and spins where the icon
    // was; one without shows the spinner alone, centred.
    void busyButtonSpinsInItsIconsPlace_data() {
        QTest::addColumn<bool>("withIcon");
        QTest::newRow("icon") << true;
        QTest::newRow("no icon") << false;
    }
    void busyButtonSpinsInItsIconsPlace() {
        QFETCH(bool, withIcon);
        LoadingButton button("Verificando...");
        if (withIcon) button.setIcon(AppIcons::icon(QStringLiteral("inventory"), Qt::white, 20));
        button.resize(300, 48);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        button.setLoading(true);
        // The spinner is a CircularProgressIndicator child that setLoading shows.
        auto* spinner = button.findChild<CircularProgressIndicator*>();
        QVERIFY(spinner && spinner->isVisible());
        const QRect spin = spinner->geometry();
        // In both rows the spinner sits on the button's vertical centre.
        QCOMPARE(spin.center().y(), button.rect().center().y());
        const int centred = (button.width() - spin.width()) / 2;
        // The spinner is centred horizontally only without an icon. With an icon, the next check
        // keeps it in the left half.
        QCOMPARE(spin.x() == centred, !withIcon);
        if (withIcon) QVERIFY(spin.right() < button.width() / 2);
        // White ink outside the spinner: the label.
        const QImage look = button.grab().toImage();
        int ink = 0;
        for (int y = 0; y < look.height(); ++y)
            for (int x = spin.right() + 4; x < look.width(); ++x)
                if (qGray(look.pixel(x, y)) > 240) ++ink;
        QCOMPARE(ink > 20, withIcon);
    }

    void disabledButtonKeepsItsLabel() {
        LoadingButton button("Salvar");
        button.setEnabled(false);
        QVERIFY(!button.isEnabled());
        QCOMPARE(button.text(), QStringLiteral("Salvar"));
        // The label and the 48 px height hint stay while disabled.
        QCOMPARE(button.sizeHint().height(), 48);
        button.setEnabled(true);
        QVERIFY(button.isEnabled());
    }

    // Every list's search field: one look and height, and a × that shows only
    // while there is text, and empties it as typing would, so a list that
    // searches on each edit or on Enter both hear of it.
    void searchFieldClearsAsTypingWould() {
        QWidget host;
        auto* field =
            new SearchField(QStringLiteral("listSearch"), QStringLiteral("Buscar..."), &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The object name and placeholder come straight from the constructor. The clear action's
        // name is the field's name plus "Clear".
        QCOMPARE(field->objectName(), QStringLiteral("listSearch"));
        QCOMPARE(field->placeholderText(), QStringLiteral("Buscar..."));
        QCOMPARE(field->height(), SearchField::kHeight);
        // The look comes from the "variant" property set to "search", with no style sheet on the
        // widget itself.
        QCOMPARE(field->property("variant").toString(), QStringLiteral("search"));
        QVERIFY(field->styleSheet().isEmpty());
        QAction* clear = field->clearAction();
        QCOMPARE(clear->objectName(), QStringLiteral("listSearchClear"));
        // The × is hidden while the field is empty.
        QVERIFY(!clear->isVisible());

        QSignalSpy edited(field, &QLineEdit::textEdited);
        QSignalSpy cleared(field, &SearchField::cleared);
        QTest::keyClicks(field, "arroz");
        QVERIFY(clear->isVisible());
        // Drops the five edits from typing "arroz", so only the clear's own edit is counted.
        edited.clear();
        clear->trigger();
        QCOMPARE(field->text(), QString());
        QVERIFY(!clear->isVisible());
        // Clearing emits textEdited once with an empty string, plus cleared once. A list listening
        // to either signal is told.
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.first().first().toString(), QString());
        QCOMPARE(cleared.count(), 1);
    }
};

// QTEST_MAIN supplies main, creating the application object before the slots run.
QTEST_MAIN(TestFormControls)
#include "tst_form_controls.moc"
