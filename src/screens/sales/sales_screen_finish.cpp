// The sales screen's hand-offs to the flows built beside it: finishing the
// sale and the sales history. Each flow replaces its function here.
#include <QDebug>

#include "providers/sales_provider.h"
#include "providers/session_journal.h"
#include "screens/customers/debt_payment_news.h"
#include "screens/sales/sale_checkout_sheets.h"
#include "screens/sales/sales_screen.h"
#include "services/till_journal.h"
#include "utils/outcome.h"
#include "widgets/common/snack_bar.h"

void SalesScreen::_finalizeSale() {
    qDebug().noquote() << "🧾 [SALES_SCREEN] Finalizar venda solicitado";
    emit finishRequested();
    startDetached(_finishAfterDebtWatch(), QStringLiteral("[SALES_SCREEN]"));
}

QCoro::Task<> SalesScreen::_finishAfterDebtWatch() {
    QPointer<SalesScreen> self(this);
    QPointer<SalesProvider> cart = m_sales;
    if (sessionJournal().debtPayments().isEmpty()) {
        startFinalizeSale(this);
        co_return;
    }
    // Debt payments that landed late (or at all) are told at every press,
    // before the sale goes on: a notice stacked over the sale's sheets, or
    // after its end, reads as belonging to the next customer. The button
    // waits meanwhile, so a second press starts nothing.
    if (cart) cart->setFinalizingSale(true);
    const Outcome<void> watched = co_await attempt(watchDebtPaymentsAtPress(this));
    if (!watched.ok())
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao conferir pagamentos de dívida:"
                             << watched.error();
    if (cart) cart->setFinalizingSale(false);
    if (!self || !cart || !cart->canFinalizeSale()) co_return;
    startFinalizeSale(self);
}
