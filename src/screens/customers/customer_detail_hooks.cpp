/*
 * Connects the customers section to its credit account views. The sidebar call moves its three
 * callbacks unchanged into openCustomerDetailPanel. The page call finds the navigator holding
 * `from` and awaits the push of a new CustomerDetailScreen.
 */
#include "screens/customers/customer_detail_hooks.h"

#include "screens/common/page_context.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_detail_sidebar.h"
#include "widgets/common/navigator.h"

ModalRoute* openCustomerDetailSidebar(QWidget* area, const Customer& customer,
                                      std::function<void()> onClose, std::function<void()> onEdit,
                                      std::function<void()> onChanged) {
    return openCustomerDetailPanel(area, customer, std::move(onClose), std::move(onEdit),
                                   std::move(onChanged));
}

QCoro::Task<> pushCustomerDetailScreen(QWidget* from, Customer customer) {
    Navigator* navigator = navigatorOf(from);
    // With no navigator above `from`, no page is pushed and the task ends at once.
    if (!navigator) co_return;
    co_await navigator->push(new CustomerDetailScreen(std::move(customer)));
}
