#include "widgets/common/card.h"

#include <QColor>
#include <QFrame>
#include <QString>

QFrame* card(QWidget* parent, const QString& name, int radius, const QColor& border) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    const QString edge =
        border.isValid() ? QStringLiteral(" border: 1px solid %1;").arg(border.name()) : QString();
    frame->setStyleSheet(QStringLiteral("#%1 { background: white;%2 border-radius: %3px; }")
                             .arg(name, edge)
                             .arg(radius));
    return frame;
}
