/*
 * Turns the two Brazilian masks into InputFormatter callbacks by passing each old and new value
 * through mask_edit_bridge and back.
 */
#include "screens/auth/register_masks.h"

#include "screens/auth/mask_edit_bridge.h"

namespace {

// Only text and selection cross the bridge; Edit carries nothing else.
mask_edit_bridge::Edit toEdit(const TextEditValue& value) {
    return {value.text, value.selectionBase, value.selectionExtent};
}

TextEditValue fromEdit(const mask_edit_bridge::Edit& edit) {
    return {edit.text, edit.selectionBase, edit.selectionExtent};
}

}  // namespace

// Each call returns a new lambda with no captured state.
InputFormatter phoneMaskFormatter() {
    return [](const TextEditValue& oldValue, const TextEditValue& newValue) {
        return fromEdit(mask_edit_bridge::phone(toEdit(oldValue), toEdit(newValue)));
    };
}

InputFormatter cepMaskFormatter() {
    return [](const TextEditValue& oldValue, const TextEditValue& newValue) {
        return fromEdit(mask_edit_bridge::cep(toEdit(oldValue), toEdit(newValue)));
    };
}
