#pragma once

#include <QtGlobal>

// What a finished sale, a credit sale or a debt payment changes (a customer's
// pending debt, the dashboard's totals) is shown by screens that stay alive
// while hidden. They read this count when loading and, when it has moved on
// by the time they are shown again, read their figures afresh.
namespace sales_changes {

// How many sales, credit sales and debt payments this run has completed.
quint64 generation();
// Called once each time one of them has completed.
void raise();

}  // namespace sales_changes
