#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

class QWidget;

// The sign-out question, in a sheet that slides up from the bottom of the
// window: true for "Sair", false for "Cancelar", none when dismissed by a
// click outside it. Callers sign out only on true. `loss` names what signing
// out would discard (an open cart); with it the sheet says so under its
// question and opens on "Cancelar".
QCoro::Task<std::optional<bool>> showConfirmationBottomSheet(QWidget* context, QString loss = {});
