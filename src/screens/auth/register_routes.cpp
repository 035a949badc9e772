#include "screens/common/placeholder_page.h"
#include "screens/route_pages.h"

QWidget* buildRegisterRoute() { return new PlaceholderPage(QStringLiteral("Cadastro")); }
QWidget* buildRegisterStep1Route() { return new PlaceholderPage(QStringLiteral("Cadastro")); }
QWidget* buildRegisterWizardRoute() { return new PlaceholderPage(QStringLiteral("Cadastro")); }
