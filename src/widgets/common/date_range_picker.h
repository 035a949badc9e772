#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <optional>
#include <utility>

class QWidget;

using DateRange = std::pair<QDate, QDate>;  // first and last day, in order

// The period picker: a month calendar in a dialog offering only the days from
// `firstDate` to `lastDate`. The first click picks the first day, the second
// the last (two clicks on one day pick that day alone); "Salvar" or Enter
// confirms once both are picked. Opens on `initial` when given. Gives the
// range, or none when the user cancels.
QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget* context,
                                                          std::optional<DateRange> initial,
                                                          QDate firstDate, QDate lastDate);
