#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

class QWidget;
class TillJournal;

// What the till journal has to tell the seller, over the point-of-sale
// screen `screen`: a file set aside and what was recovered from it, a link
// refused, a journal that cannot be written. Shown in one dialog that the
// seller closes, before anything else goes on. `beforeSale`: a journal that
// still cannot be written is said again (a warning message), as the sale
// about to start would need it.
// A sale waits while the files of gone tills are read: the seller reads
// kTakingOverText meanwhile.
QCoro::Task<> tellTillJournalNews(QWidget* screen, TillJournal* journal, bool beforeSale);
inline const QString kTakingOverText = QStringLiteral(
    "Conferindo as pendências de um caixa fechado antes da venda… Aguarde: nada foi cobrado "
    "ainda.");

// What the till's start found of an earlier run, in the same dialog; returns
// once the seller has closed it ("Entendi": true) or the screen is gone
// (false: nothing of it was read).
QCoro::Task<bool> tellTillFindings(QWidget* screen, QStringList findings);
