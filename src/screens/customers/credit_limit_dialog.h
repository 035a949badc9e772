#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

class QWidget;

// "Alterar Limite de Crédito": one "Novo Limite" field holding the current
// limit ("400,00", selected, so typing replaces it). Gives the amount typed,
// read as the shop writes money, after "Alterar"; none after "Cancelar", on
// an empty text or one that holds no amount (a sign, a third decimal).
QCoro::Task<std::optional<double>> showCreditLimitDialog(qint64 limitCents, QWidget* context);
