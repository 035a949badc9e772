/*
 * Makes a scroll area that only scrolls up and down and resizes its content to the area's width,
 * so wide content wraps instead of spilling sideways.
 */
#include "widgets/common/scroll_column.h"

#include <QScrollArea>

QScrollArea* scrollColumn(QWidget* parent, const QString& objectName) {
    auto* scroll = new QScrollArea(parent);
    if (!objectName.isEmpty()) scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}
