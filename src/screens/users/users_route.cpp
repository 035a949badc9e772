/*
 * Builds the users route's page as a new UserManagementScreen constructed with true.
 */
#include "screens/route_pages.h"
#include "screens/users/user_management_screen.h"

QWidget* buildUsersRoute() {
    return new UserManagementScreen(true);
}
