#pragma once

#include <qcoro/qcorotask.h>
#include <QStringList>

class QWidget;
class TillJournal;

// What the till journal has to tell the seller, over the point-of-sale
// screen `screen`: a file set aside and what was recovered from it, a link
// refused, a journal that cannot be written. Shown in one dialog that the
// seller closes, before anything else goes on. `beforeSale`: a journal that
// still cannot be written is said again (a warning message), as the sale
// about to start would need it.
QCoro::Task<> tellTillJournalNews(QWidget* screen, TillJournal* journal, bool beforeSale);

// What the till's start found of an earlier run, in the same dialog; returns
// once the seller has closed it ("Entendi": true) or the screen is gone
// (false: nothing of it was read).
QCoro::Task<bool> tellTillFindings(QWidget* screen, QStringList findings);
