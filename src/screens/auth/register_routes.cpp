/*
 * Route builders for the three sign-up pages; each call returns a new page with no parent.
 */
#include "screens/auth/register_screen.h"
#include "screens/auth/register_step1_screen.h"
#include "screens/auth/register_wizard_screen.h"
#include "screens/route_pages.h"

QWidget* buildRegisterRoute() {
    return new RegisterScreen();
}
QWidget* buildRegisterStep1Route() {
    return new RegisterStep1Screen();
}
QWidget* buildRegisterWizardRoute() {
    return new RegisterWizardScreen();
}
