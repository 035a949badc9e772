#include "screens/home/auth_wrapper.h"
#include "screens/home/home_screen.h"
#include "screens/route_pages.h"

QWidget* buildStartPage() {
    return new AuthWrapper();
}
QWidget* buildHomeRoute() {
    return new HomeScreen(0);
}
