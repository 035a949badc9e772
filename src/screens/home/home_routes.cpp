#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/home/auth_wrapper.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"

QWidget* buildStartPage(QWidget* parent) {
    return new AuthWrapper(parent);
}
QWidget* buildHomeRoute() {
    // The sign-in, company and sign-up pages open the main window here, in
    // place of the start screen that would have started the checks.
    if (provider<AuthProvider>()->takeNewSession()) startStockChecksAfterSignIn();
    return new HomeScreen(0);
}
QWidget* buildMainWindowPage(int section) {
    return new HomeScreen(section);
}
