#pragma once

#include <qcoro/qcorotask.h>
#include <functional>

#include "models/customer.h"

class ModalRoute;
class QWidget;

// Where the customers section opens a customer's credit account: the panel
// on wide layouts, the full page otherwise.

// The credit account panel (450 px) at the right edge of `area`, above the
// section's half-black scrim, sliding in like the form panel. `onClose` runs
// once it is gone, however it went; `onEdit` asks the section to open the
// form panel for the same customer; `onChanged` asks it to reload page 1.
ModalRoute* openCustomerDetailSidebar(QWidget* area, const Customer& customer,
                                      std::function<void()> onClose, std::function<void()> onEdit,
                                      std::function<void()> onChanged);

// Pushes the credit account page for `customer` over the page holding
// `from`; ends when the page is left.
QCoro::Task<> pushCustomerDetailScreen(QWidget* from, Customer customer);
