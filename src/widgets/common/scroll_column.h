#pragma once

#include <QString>

class QScrollArea;
class QWidget;

// A scroll area for a column of content that moves up and down only: no
// frame, no horizontal bar, and the content as wide as the area. Named
// `objectName` when one is given.
QScrollArea* scrollColumn(QWidget* parent = nullptr, const QString& objectName = QString());
