#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

// The date picker of the forms: a month calendar in a dialog, offering only
// the days from `firstDate` to `lastDate`. Gives the picked day, or none when
// the user cancels.
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initialDate,
                                                 QDate firstDate, QDate lastDate);

// The same picker with a title over the calendar and a confirm text of the caller's.
struct DatePickerTexts {
    QString title{};
    QString confirmText = QStringLiteral("OK");
};
QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initialDate,
                                                 QDate firstDate, QDate lastDate,
                                                 DatePickerTexts texts);
