#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>

class QWidget;

// A notice the seller must read before the till goes on (what the journal
// found at start or at a press): a warning icon, a title, the message and
// one "Entendi". Only "Entendi" (or Enter, or Escape, which press it) closes
// it: a click beside it does not, so a stray click never passes it unread.
struct NoticeSpec {
    QString title;
    QString message;
    QString icon = QStringLiteral("warning");
    QString objectName;  // of the dialog's route
    // Called once the notice is open, before the seller answers it.
    std::function<void()> shown{};
};
// True once the seller pressed "Entendi"; false when the notice went
// without it (its window closed).
QCoro::Task<bool> showNoticeDialog(NoticeSpec spec, QWidget* context);

// A check the seller must have made before money moves again (a customer's
// account looked at): true only on "Já conferi"; "Ainda não", where it
// opens, Escape or a closed window answer false and nothing is sent.
QCoro::Task<bool> askCheckMade(NoticeSpec spec, QWidget* context);
