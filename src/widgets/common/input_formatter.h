#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "utils/text_edit_value.h"

class QLineEdit;
class QPlainTextEdit;
class QRegularExpression;

// An input filter: given the value before a user edit and the value the edit
// proposes (its caret in the selection's extent), returns the value to apply.
// Returning `oldValue` refuses the edit. The masks of utils/ (e.g.
// BrazilianCepFormatter::formatEditUpdate) fit as they are.
using InputFormatter =
    std::function<TextEditValue(const TextEditValue& oldValue, const TextEditValue& newValue)>;

// Runs input filters, in order, on every edit the user makes in a line edit,
// before the text reaches anyone listening to the field: listeners only ever
// see filtered text, and a refused edit leaves the text as it was. Text set
// by the program (QLineEdit::setText, or setText() here) is never filtered.
//
// The hook owns the line edit's QValidator slot; do not set another one.
class InputFormatterHook : public QObject {
    Q_OBJECT
public:
    InputFormatterHook(QLineEdit* lineEdit, QList<InputFormatter> formatters);
    ~InputFormatterHook() override;

    // The hook installed on `lineEdit`, or null.
    static InputFormatterHook* of(const QLineEdit* lineEdit);
    // Installs a hook with `formatters` (or replaces the formatters of the one installed).
    static InputFormatterHook* install(QLineEdit* lineEdit, QList<InputFormatter> formatters);

    QList<InputFormatter> formatters() const { return m_formatters; }
    void setFormatters(QList<InputFormatter> formatters) { m_formatters = std::move(formatters); }

    // Sets the text as given, without the filters.
    void setText(const QString& text);

    // What the filters make of `proposed` after `previous` (exposed for tests).
    TextEditValue apply(const TextEditValue& previous, const TextEditValue& proposed) const;

private:
    class Validator;
    friend class Validator;

    void remember();
    bool filters(const QString& input) const;

    QLineEdit* m_lineEdit;
    QList<InputFormatter> m_formatters;
    Validator* m_validator;
    TextEditValue m_last;
    bool m_programmatic = false;
};

// The same for a multi-line editor: every user edit (typing, pasting,
// deleting) passes the filters before anyone listening to the editor's
// textChanged sees it, provided the hook is installed before they connect.
// Text set through setText() here is never filtered.
class PlainTextFormatterHook : public QObject {
    Q_OBJECT
public:
    PlainTextFormatterHook(QPlainTextEdit* editor, QList<InputFormatter> formatters);

    static PlainTextFormatterHook* install(QPlainTextEdit* editor,
                                           QList<InputFormatter> formatters);

    QList<InputFormatter> formatters() const { return m_formatters; }
    void setFormatters(QList<InputFormatter> formatters) { m_formatters = std::move(formatters); }
    void setText(const QString& text);

private:
    void remember();
    void onTextChanged();
    TextEditValue current() const;

    QPlainTextEdit* m_editor;
    QList<InputFormatter> m_formatters;
    TextEditValue m_last;
    bool m_programmatic = false;
};

// Common character filters.
namespace InputFormatters {
// Keeps the characters 0 to 9.
InputFormatter digitsOnly();
// Keeps only the parts of the text that `pattern` matches.
InputFormatter allow(const QRegularExpression& pattern);
// Drops the parts of the text that `pattern` matches.
InputFormatter deny(const QRegularExpression& pattern);
// Refuses edits that would make the text longer than `maxLength` characters
// (a longer paste is cut).
InputFormatter lengthLimit(int maxLength);
// Keeps the text an amount as a person types it (see money::readTyped): a
// comma or a dot before at most `decimals` decimals, grouping dots, nothing
// else, never above `maxUnits` (in 10^-decimals).
InputFormatter money(int decimals = 2, qint64 maxUnits = 1'000'000'000);
// The same, but one leading minus may stand. For fields whose own reading
// refuses a negative amount ("-10" sends nothing): without it the minus
// would vanish as typed and the amount would leave as a positive one.
InputFormatter moneyWithSign(int decimals = 2, qint64 maxUnits = 1'000'000'000);
}  // namespace InputFormatters
