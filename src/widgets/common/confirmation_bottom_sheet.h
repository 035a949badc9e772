#pragma once

#include <qcoro/qcorotask.h>
#include <optional>

class QWidget;

// The sign-out question, in a sheet that slides up from the bottom of the
// window: true for "Sair", false for "Cancelar", none when dismissed by a
// click outside it. Callers sign out only on true.
QCoro::Task<std::optional<bool>> showConfirmationBottomSheet(QWidget* context);
