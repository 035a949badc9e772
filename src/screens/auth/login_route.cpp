/*
 * Gives the route table a new sign-in page on each call.
 */
#include "screens/auth/login_screen.h"
#include "screens/route_pages.h"

QWidget* buildLoginRoute() {
    return new LoginScreen();
}
