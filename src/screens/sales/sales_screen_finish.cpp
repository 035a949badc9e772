// The sales screen's hand-offs to the flows built beside it: finishing the
// sale and the sales history. Each flow replaces its function here.
#include <QDebug>

#include "screens/customers/debt_payment_news.h"
#include "screens/sales/sale_checkout_sheets.h"
#include "screens/sales/sales_screen.h"
#include "utils/outcome.h"
#include "widgets/common/snack_bar.h"

void SalesScreen::_finalizeSale() {
    qDebug().noquote() << "🧾 [SALES_SCREEN] Finalizar venda solicitado";
    emit finishRequested();
    // Debt payments that landed late (or at all) are told at every press,
    // beside the sale's own watch; the sale does not wait for the read.
    startDetached(watchDebtPaymentsAtPress(this), QStringLiteral("[SALES_SCREEN]"));
    startFinalizeSale(this);
}
