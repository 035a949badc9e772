/*
 * Builds the notice above rows kept after a failed load, showing only the local time when `since`
 * is on today's local date, otherwise the day and month before " às ".
 */
#include "list_load.h"

QString keptRowsText(const DateTime& since, const DateTime& now) {
    const DateTime shown = since.toLocal();
    const DateTime today = now.toLocal();
    const bool sameDay = shown.year() == today.year() && shown.month() == today.month() &&
                         shown.day() == today.day();
    // Hours and minutes are zero-padded, so 9:05 shows as "09:05".
    const QString when = QStringLiteral("%1:%2")
                             .arg(shown.hour(), 2, 10, QLatin1Char('0'))
                             .arg(shown.minute(), 2, 10, QLatin1Char('0'));
    return QStringLiteral("Não foi possível atualizar — mostrando os dados de %1.")
        .arg(sameDay ? when : shown.formatDayMonth() + QStringLiteral(" às ") + when);
}
