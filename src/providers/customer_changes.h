#pragma once

#include <QtGlobal>

// What changes a customer's own figures outside the customers list (a new
// credit limit saved on the credit account page) and must show in the list
// and its statistics when the list is seen again.
namespace customer_changes {

// How many such changes this run has made.
quint64 generation();
// Called once each time one of them has been saved.
void raise();

}  // namespace customer_changes
