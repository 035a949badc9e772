#pragma once

#include "widgets/common/input_formatter.h"

// The Brazilian phone and CEP masks as input filters of a CustomTextField.
InputFormatter phoneMaskFormatter();
InputFormatter cepMaskFormatter();
