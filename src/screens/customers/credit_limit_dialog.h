#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// "Alterar Limite de Crédito": one "Novo Limite" field starting at
// `prefill`. Gives the typed number ("," read as ".") after "Alterar", or
// none after "Cancelar", on an empty text or one that is not a number.
QCoro::Task<std::optional<double>> showCreditLimitDialog(QString prefill, QWidget* context);
