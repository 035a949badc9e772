#pragma once

#include <QString>

// The Brazilian input masks in plain values. The masks and the text fields
// each declare their own TextEditValue type; the two must never meet in one
// source file, so the masks are reached only through these functions.
namespace mask_edit_bridge {

struct Edit {
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
};

Edit phone(const Edit& oldValue, const Edit& newValue);
Edit cep(const Edit& oldValue, const Edit& newValue);

}  // namespace mask_edit_bridge
