#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// At start: the debt payments the till journal still keeps (sent by a
// program that stopped before it knew their fate) are looked for by their
// reference, and the seller is told over `screen` what was found, in one
// dialog that only "Entendi" closes; what it tells stays in the journal
// until then. Nothing is said when the journal keeps none.
QCoro::Task<> settleDebtPaymentsAtStart(QWidget* screen);

// At every press of the till and as it is shown: the payments the journal
// keeps whose request is not awaited here (given up and watched, left
// unknown, found and not yet told) are looked for, and what landed, late or
// at all, is told over `screen` at once, with what to do. A look already
// under way is waited for first. Nothing is read while the journal keeps
// none.
QCoro::Task<> watchDebtPaymentsAtPress(QWidget* screen);
