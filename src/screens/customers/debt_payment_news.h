#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// At start: the debt payments the till journal still keeps (sent by a
// program that stopped before it knew their fate) are looked for by their
// reference, and the seller is told over `screen` what was found, in one
// dialog. Nothing is said when the journal keeps none.
QCoro::Task<> settleDebtPaymentsAtStart(QWidget* screen);
