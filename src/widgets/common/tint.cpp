/*
 * Copies a colour with its alpha replaced; tint formats the copy for style sheets, so
 * tint(QColor(0,128,0), 40) gives "rgba(0,128,0,40)".
 */
#include "widgets/common/tint.h"

#include <QColor>
#include <QString>

QColor tintColour(const QColor& colour, int alpha) {
    QColor tinted = colour;
    tinted.setAlpha(alpha);
    return tinted;
}

QString tint(const QColor& colour, int alpha) {
    const QColor tinted = tintColour(colour, alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(tinted.red())
        .arg(tinted.green())
        .arg(tinted.blue())
        .arg(tinted.alpha());
}
