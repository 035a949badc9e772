#pragma once

#include <QtGlobal>

namespace devbackend {

class BackendState;

// Adds `count` made-up products to every company of the state, so the stock
// section can be tried at shop scale. Names, SKUs, barcodes, prices, stock
// levels (some at or below the minimum), categories and stock locations vary;
// the same count always gives the same products.
void generateProducts(BackendState& state, int count);

}  // namespace devbackend
