/*
 * Turns the Brazilian phone and CEP formatters into InputFormatter callables. Each lambda holds
 * its own formatter captured by value, and every edit's old and new values go to that formatter's
 * formatEditUpdate.
 */
#include "widgets/common/mask_formatters.h"

#include "utils/brazilian_cep_formatter.h"
#include "utils/brazilian_phone_formatter.h"

InputFormatter phoneMaskFormatter() {
    return [formatter = BrazilianPhoneFormatter()](const TextEditValue& oldValue,
                                                   const TextEditValue& newValue) {
        return formatter.formatEditUpdate(oldValue, newValue);
    };
}

InputFormatter cepMaskFormatter() {
    return [formatter = BrazilianCepFormatter()](const TextEditValue& oldValue,
                                                 const TextEditValue& newValue) {
        return formatter.formatEditUpdate(oldValue, newValue);
    };
}
