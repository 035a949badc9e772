#pragma once

class QWidget;

// Builders of the pages that the named routes and the start of the program
// open. Each lives with its area so the root does not depend on the screens.
// The home page of the window, built in its place: `parent` is where the
// window's navigator shows it.
QWidget* buildStartPage(QWidget* parent);
QWidget* buildLoginRoute();           // "/login"
QWidget* buildRegisterRoute();        // "/register"
QWidget* buildRegisterStep1Route();   // "/register_step1"
QWidget* buildRegisterWizardRoute();  // "/register_wizard"
QWidget* buildHomeRoute();            // "/home" and "/sales"
// The main window on `section`, for the section tabs of the pages above it;
// no route takes a section.
QWidget* buildMainWindowPage(int section);
QWidget* buildProductAddRoute();            // "/product/add"
QWidget* buildCategoryAddRoute();           // "/category/add"
QWidget* buildGridAddRoute();               // "/grid/add"
QWidget* buildUsersRoute();                 // "/users"
QWidget* buildNotificationSettingsRoute();  // "/notification_settings"
