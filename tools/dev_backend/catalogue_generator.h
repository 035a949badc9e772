#pragma once

#include <QtGlobal>

namespace devbackend {

class BackendState;

// Adds `count` made-up products to every company of the state, so the stock
// section can be tried at shop scale. Names, SKUs, barcodes, prices, stock
// levels (some at or below the minimum), categories and stock locations vary;
// the same count always gives the same products.
void generateProducts(BackendState& state, int count);

// Adds `count` made-up customers to every company of the state, so the
// customers section can be tried with thousands of them: varied names (some
// accented, some in lower case), phones, CPFs, e-mails and credit limits (some
// without credit); about one in six owes a credit sale, partly paid at times.
// The same count always gives the same customers.
void generateCustomers(BackendState& state, int count);

}  // namespace devbackend
