#pragma once

#include <QList>
#include <functional>

#include "widgets/common/navigation_tab_item.h"

class QWidget;
class WindowsCustomHeader;

// The main window's section tabs on the pages pushed over it (the sales
// history and the receipt): the sections the signed-in user may open, with
// "Vendas" marked as the current one. Choosing a tab, or resuming a sale,
// removes every page and opens the main window anew.
namespace sales_pages {

// "Vendas", "Estoque", "Clientes", "Financeiro", "Configurações", each when
// the user's role grants its key.
QList<NavigationTabItem> sectionTabs();
// Fills `header` with the tabs and opens the main window when one is chosen.
void installSectionTabs(WindowsCustomHeader* header);
// The main window's position of a section key ("vendas" 0 ... "configuracoes" 4).
int sectionIndex(const QString& key);
// Removes every page, `from`'s included, and opens the main window on `section`.
void openMainWindow(const QWidget* from, int section);

// Builds the main window page; tests put a stand-in here.
using MainWindowBuilder = std::function<QWidget*(int section)>;
void setMainWindowBuilder(MainWindowBuilder builder);  // null: the real window

}  // namespace sales_pages
