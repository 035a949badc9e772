/*
 * Places the caret in masked text by counting digits: with proposed end 2 and formatted "(12) 3",
 * it lands after the second digit, at offset 3. Otherwise it goes to the end.
 */
#include "utils/text_edit_value.h"

namespace mask_caret {

TextEditValue place(const QString& formatted, const TextEditValue& proposed, int digitCount) {
    const int end = proposed.selectionEnd();
    if (end > 0 && end < digitCount) {
        int seen = 0;
        for (int i = 0; i < formatted.size(); ++i) {
            if (formatted[i] >= u'0' && formatted[i] <= u'9' && ++seen == end) {
                return TextEditValue::withCaret(formatted, i + 1);
            }
        }
    }
    return TextEditValue::withCaret(formatted, int(formatted.size()));
}

}  // namespace mask_caret
