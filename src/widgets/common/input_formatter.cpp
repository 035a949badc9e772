#include "widgets/common/input_formatter.h"

#include "utils/money.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCursor>
#include <QValidator>

namespace {
const char kHookProperty[] = "_quorvelInputFormatterHook";
}

// The filters run inside QLineEdit's validation step: it comes after the
// edit is made and before any signal tells of it, and it may rewrite both
// the text and the caret. A refused edit is rewritten back to the old text.
class InputFormatterHook::Validator : public QValidator {
public:
    explicit Validator(InputFormatterHook* hook) : QValidator(hook), m_hook(hook) {}

    State validate(QString& input, int& pos) const override {
        if (!m_hook->filters(input)) return Acceptable;
        const TextEditValue result =
            m_hook->apply(m_hook->m_last, TextEditValue::withCaret(input, pos));
        input = result.text;
        pos = std::clamp(result.selectionExtent, 0, int(input.size()));
        return Acceptable;
    }

private:
    InputFormatterHook* m_hook;
};

InputFormatterHook::InputFormatterHook(QLineEdit* lineEdit, QList<InputFormatter> formatters)
    : QObject(lineEdit),
      m_lineEdit(lineEdit),
      m_formatters(std::move(formatters)),
      m_validator(new Validator(this)) {
    lineEdit->setProperty(kHookProperty, QVariant::fromValue<QObject*>(this));
    remember();
    lineEdit->setValidator(m_validator);
    connect(lineEdit, &QLineEdit::textChanged, this, &InputFormatterHook::remember);
    connect(lineEdit, &QLineEdit::cursorPositionChanged, this, &InputFormatterHook::remember);
    connect(lineEdit, &QLineEdit::selectionChanged, this, &InputFormatterHook::remember);
}

// The line edit keeps its validator through a guarded pointer, so deleting
// the hook (and its validator with it) simply removes the filters.
InputFormatterHook::~InputFormatterHook() = default;

InputFormatterHook* InputFormatterHook::of(const QLineEdit* lineEdit) {
    if (!lineEdit) return nullptr;
    return qobject_cast<InputFormatterHook*>(lineEdit->property(kHookProperty).value<QObject*>());
}

InputFormatterHook* InputFormatterHook::install(QLineEdit* lineEdit,
                                                QList<InputFormatter> formatters) {
    if (InputFormatterHook* hook = of(lineEdit)) {
        hook->setFormatters(std::move(formatters));
        return hook;
    }
    return new InputFormatterHook(lineEdit, std::move(formatters));
}

void InputFormatterHook::setText(const QString& text) {
    const bool was = std::exchange(m_programmatic, true);
    m_lineEdit->setText(text);
    m_programmatic = was;
}

TextEditValue InputFormatterHook::apply(const TextEditValue& previous,
                                        const TextEditValue& proposed) const {
    TextEditValue value = proposed;
    for (const InputFormatter& formatter : m_formatters)
        if (formatter) value = formatter(previous, value);
    return value;
}

void InputFormatterHook::remember() {
    const QString text = m_lineEdit->text();
    const int caret = m_lineEdit->cursorPosition();
    int base = caret;
    if (m_lineEdit->hasSelectedText()) {
        const int start = m_lineEdit->selectionStart();
        const int end = start + int(m_lineEdit->selectedText().size());
        base = caret == start ? end : start;
    }
    m_last = {text, base, caret};
}

bool InputFormatterHook::filters(const QString& input) const {
    // QLineEdit::setText() resets the edit history before validating, so an
    // unmodified control is one the program has just set; user edits always
    // leave an undo step behind.
    if (m_programmatic || m_formatters.isEmpty()) return false;
    if (!m_lineEdit->isModified()) return false;
    return input != m_last.text;
}

PlainTextFormatterHook::PlainTextFormatterHook(QPlainTextEdit* editor,
                                               QList<InputFormatter> formatters)
    : QObject(editor), m_editor(editor), m_formatters(std::move(formatters)) {
    editor->setProperty(kHookProperty, QVariant::fromValue<QObject*>(this));
    m_last = current();
    connect(editor, &QPlainTextEdit::textChanged, this, &PlainTextFormatterHook::onTextChanged);
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this,
            &PlainTextFormatterHook::remember);
    connect(editor, &QPlainTextEdit::selectionChanged, this, &PlainTextFormatterHook::remember);
}

PlainTextFormatterHook* PlainTextFormatterHook::install(QPlainTextEdit* editor,
                                                        QList<InputFormatter> formatters) {
    if (auto* hook = qobject_cast<PlainTextFormatterHook*>(
            editor->property(kHookProperty).value<QObject*>())) {
        hook->setFormatters(std::move(formatters));
        return hook;
    }
    return new PlainTextFormatterHook(editor, std::move(formatters));
}

void PlainTextFormatterHook::setText(const QString& text) {
    const bool was = std::exchange(m_programmatic, true);
    m_editor->setPlainText(text);
    m_programmatic = was;
    m_last = current();
}

TextEditValue PlainTextFormatterHook::current() const {
    const QTextCursor cursor = m_editor->textCursor();
    return {m_editor->toPlainText(), cursor.anchor(), cursor.position(), -1, -1};
}

void PlainTextFormatterHook::remember() {
    // The editor reports a moved caret before the edit that moved it; the
    // value before an edit keeps its text until the edit itself is seen.
    if (m_programmatic) return;
    const TextEditValue now = current();
    if (now.text == m_last.text) m_last = now;
}

void PlainTextFormatterHook::onTextChanged() {
    if (m_programmatic) return;
    const TextEditValue proposed = current();
    if (m_formatters.isEmpty() || proposed.text == m_last.text) {
        m_last = proposed;
        return;
    }
    TextEditValue value = proposed;
    for (const InputFormatter& formatter : m_formatters)
        if (formatter) value = formatter(m_last, value);
    if (value.text != proposed.text) {
        // Rewrites the whole text as one more step of the same edit, so one
        // undo takes back the user's edit and the filter's rewrite together.
        const bool was = std::exchange(m_programmatic, true);
        QTextCursor cursor(m_editor->document());
        cursor.joinPreviousEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(value.text);
        cursor.endEditBlock();
        m_programmatic = was;
    }
    QTextCursor caret = m_editor->textCursor();
    const int length = int(value.text.size());
    caret.setPosition(std::clamp(value.selectionBase, 0, length));
    caret.setPosition(std::clamp(value.selectionExtent, 0, length), QTextCursor::KeepAnchor);
    const bool was = std::exchange(m_programmatic, true);
    m_editor->setTextCursor(caret);
    m_programmatic = was;
    m_last = current();
}

namespace {

// Keeps (or drops) the parts `pattern` matches, moving the selection with
// the characters that stay.
TextEditValue filterMatches(const TextEditValue& value, const QRegularExpression& pattern,
                            bool keepMatches) {
    const QString& text = value.text;
    QList<bool> keep(text.size(), !keepMatches);
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.capturedLength() == 0) continue;
        for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
            keep[i] = keepMatches;
    }
    QString out;
    out.reserve(text.size());
    auto mapOffset = [&](int offset) {
        int mapped = 0;
        for (int i = 0; i < std::min<int>(offset, int(text.size())); ++i)
            if (keep[i]) ++mapped;
        return mapped;
    };
    for (qsizetype i = 0; i < text.size(); ++i)
        if (keep[i]) out.append(text[i]);
    return {out, mapOffset(value.selectionBase), mapOffset(value.selectionExtent)};
}

}  // namespace

namespace InputFormatters {

InputFormatter digitsOnly() {
    return allow(QRegularExpression(QStringLiteral("[0-9]")));
}

InputFormatter allow(const QRegularExpression& pattern) {
    return [pattern](const TextEditValue&, const TextEditValue& value) {
        return filterMatches(value, pattern, true);
    };
}

InputFormatter deny(const QRegularExpression& pattern) {
    return [pattern](const TextEditValue&, const TextEditValue& value) {
        return filterMatches(value, pattern, false);
    };
}

InputFormatter lengthLimit(int maxLength) {
    return [maxLength](const TextEditValue& oldValue, const TextEditValue& value) {
        if (maxLength < 0 || value.text.size() <= maxLength) return value;
        if (oldValue.text.size() >= maxLength) return oldValue;
        const int caret = std::min(value.selectionExtent, maxLength);
        return TextEditValue::withCaret(value.text.left(maxLength), caret);
    };
}

InputFormatter money(int decimals, qint64 maxUnits) {
    return [decimals, maxUnits](const TextEditValue& oldValue, const TextEditValue& value) {
        // Refused as it is typed: the field never holds what would not read
        // as an amount (a third decimal, a letter, "1e2", past the ceiling).
        if (money::readTyped(value.text, decimals, maxUnits).state ==
            money::TypedAmount::State::Refused)
            return oldValue;
        return value;
    };
}

InputFormatter moneyWithSign(int decimals, qint64 maxUnits) {
    return [decimals, maxUnits](const TextEditValue& oldValue, const TextEditValue& value) {
        QString magnitude = value.text.trimmed();
        if (magnitude.startsWith(QLatin1Char('-'))) magnitude.remove(0, 1);
        if (money::readTyped(magnitude, decimals, maxUnits).state ==
            money::TypedAmount::State::Refused)
            return oldValue;
        return value;
    };
}

}  // namespace InputFormatters
