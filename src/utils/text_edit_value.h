#pragma once

#include <QString>
#include <algorithm>

// The state of a text field as an input mask sees it: the text, the selection
// (base and extent; the caret when they are equal) and the range being
// composed by an input method (-1 when none).
struct TextEditValue {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingStart = -1;
    int composingEnd = -1;

    static TextEditValue withCaret(const QString& text, int caret) {
        return {text, caret, caret, -1, -1};
    }
    int selectionEnd() const { return std::max(selectionBase, selectionExtent); }
    bool operator==(const TextEditValue&) const = default;
};

namespace mask_caret {
// The masked text with a collapsed selection placed for the edit `proposed`:
// the caret stays after as many digits as its offset in the proposed text
// counts characters, and goes to the end when that offset is 0 or reaches the
// number of digits typed. Offsets count mask characters, not digits, so a
// caret inside the text can land further right than the digit just typed.
TextEditValue place(const QString& formatted, const TextEditValue& proposed, int digitCount);
}  // namespace mask_caret
