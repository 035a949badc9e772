/*
 * Runs the phone and CEP formatters on plain Edit values, copying text and selection into the
 * formatters' TextEditValue and the formatted result back out.
 */
#include "screens/auth/mask_edit_bridge.h"

#include "utils/brazilian_cep_formatter.h"
#include "utils/brazilian_phone_formatter.h"

namespace mask_edit_bridge {
namespace {

template <typename Formatter>
Edit run(const Edit& oldValue, const Edit& newValue) {
    // The two extra fields, which Edit does not carry, are set to -1 on the way in and dropped
    // from the result.
    const TextEditValue before{oldValue.text, oldValue.selectionBase, oldValue.selectionExtent, -1,
                               -1};
    const TextEditValue after{newValue.text, newValue.selectionBase, newValue.selectionExtent, -1,
                              -1};
    const TextEditValue result = Formatter().formatEditUpdate(before, after);
    return {result.text, result.selectionBase, result.selectionExtent};
}

}  // namespace

Edit phone(const Edit& oldValue, const Edit& newValue) {
    return run<BrazilianPhoneFormatter>(oldValue, newValue);
}

Edit cep(const Edit& oldValue, const Edit& newValue) {
    return run<BrazilianCepFormatter>(oldValue, newValue);
}

}  // namespace mask_edit_bridge
