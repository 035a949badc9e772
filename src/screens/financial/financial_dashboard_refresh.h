#pragma once

class FinancialDashboardModel;

// The main window's view of the app-wide FinancialProvider, for its
// "Atualizar Dashboard" button. Looks the model up on every use.
FinancialDashboardModel* financialDashboardModel();
