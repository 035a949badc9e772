/*
 * Keeps only the digits of the edit, refuses more than eight, adds the dash after the fifth digit
 * and hands the result to mask_caret::place with the digit count.
 */
#include "utils/brazilian_cep_formatter.h"

#include "utils/format_utils.h"

TextEditValue BrazilianCepFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                      const TextEditValue& newValue) const {
    const QString digits = FormatUtils::getDigitsOnly(newValue.text);
    if (digits.size() > 8) return oldValue;
    // Example: 12345678 gives 12345-678, and 1234 stays 1234 because no dash is shown until a
    // sixth digit is typed.
    const QString formatted = digits.size() <= 5 ? digits : digits.left(5) + u'-' + digits.mid(5);
    return mask_caret::place(formatted, newValue, int(digits.size()));
}
