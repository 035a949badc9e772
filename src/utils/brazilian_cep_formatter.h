#pragma once

#include "utils/text_edit_value.h"

// Input mask of the CEP field: "12345-678". Each masked field has its own.
class BrazilianCepFormatter {
public:
    // The value to apply for the edit from `oldValue` to `newValue`: only its
    // digits, masked, at most 8 (a longer edit is refused).
    TextEditValue formatEditUpdate(const TextEditValue& oldValue,
                                   const TextEditValue& newValue) const;
};
