// The sales screen's hand-offs to the flows built beside it: finishing the
// sale and the sales history. Each flow replaces its function here.
#include <QDebug>

#include "screens/sales/sale_checkout_sheets.h"
#include "screens/sales/sales_screen.h"
#include "widgets/common/snack_bar.h"

void SalesScreen::_finalizeSale() {
    qDebug().noquote() << "🧾 [SALES_SCREEN] Finalizar venda solicitado";
    emit finishRequested();
    startFinalizeSale(this);
}
