#pragma once

#include "utils/text_edit_value.h"

// Input mask of the phone fields: "(11) 9876-5432" for a landline,
// "(11) 98765-4321" for a mobile. Each masked field has its own.
class BrazilianPhoneFormatter {
public:
    // The value to apply for the edit from `oldValue` to `newValue`: only its
    // digits, masked, at most 11 (a longer edit is refused).
    TextEditValue formatEditUpdate(const TextEditValue& oldValue,
                                   const TextEditValue& newValue) const;
};
