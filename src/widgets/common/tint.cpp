#include "widgets/common/tint.h"

#include <QColor>
#include <QString>

QString tint(const QColor& colour, int alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}
