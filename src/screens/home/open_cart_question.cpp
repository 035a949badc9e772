/*
 * Tells the window whether closing must ask about the cart, and asks. The number of cart lines
 * comes from the sales provider if one was created, and a non-zero count makes the question
 * needed.
 */
#include "screens/home/open_cart_question.h"

#include <QPointer>

#include "models/cart_loss.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "widgets/common/confirmation_bottom_sheet.h"

namespace {

qsizetype cartLines() {
    // A run that never opened the till has no cart to lose.
    if (!ProviderRegistry::instance().isCreated<SalesProvider>()) return 0;
    return provider<SalesProvider>()->saleItems().size();
}

}  // namespace

OpenCartQuestion::OpenCartQuestion(QWidget* owner) : LeaveQuestion(owner, Rank::Window) {
    setObjectName(QStringLiteral("openCartQuestion"));
}

bool OpenCartQuestion::needsAsking() const {
    return cartLines() > 0;
}

QCoro::Task<bool> OpenCartQuestion::ask() {
    const QString loss = cart_loss::text(cartLines());
    QPointer<QWidget> context(owner());
    const std::optional<bool> answer = co_await showConfirmationBottomSheet(context.data(), loss);
    // A dismissed sheet gives no value, which counts the same as a "no": the window stays open.
    co_return answer == true;
}
