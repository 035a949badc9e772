#pragma once

class QWidget;

// Categories and grids shape the whole catalogue, so only the holders of
// "manage_categories" (owner, admin, super admin) create or change them;
// everyone else sees them read-only.
namespace category_rights {

// The signed-in user may create and edit categories and grids.
bool mayManage();

// Answers mayManage(); when it is false, first tells the user why over
// `context`, so a refused control is never a silent dead end.
bool allowedOrTold(QWidget* context);

}  // namespace category_rights
