#pragma once

#include <QVariant>

class QWidget;

// The shared ways to close what holds `from`: the innermost sheet, side
// panel or dialog, or else the navigator page. Whoever awaits it receives
// the value (or no value). Every dialog binds its buttons to these.
void closeWithTrue(QWidget* from);
void closeWithFalse(QWidget* from);
void closeWithoutValue(QWidget* from);
void closeWithResult(QWidget* from, const QVariant& result);
