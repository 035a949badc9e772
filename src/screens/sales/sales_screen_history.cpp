// The point of sale's side-bar action "Histórico de Vendas".
#include "screens/sales/sales_history_screen.h"
#include "screens/sales/sales_screen.h"

void SalesScreen::_openSalesHistory() {
    // Pushed over the main window; nothing waits for it or acts when it closes.
    openSalesHistory(this);
}
