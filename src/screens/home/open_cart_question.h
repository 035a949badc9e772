#pragma once

#include "widgets/common/leave_guard.h"

// Closing the window while the cart holds items throws them away (the next
// start opens an empty till): the window asks first, as signing out does,
// in the sign-out sheet naming what is lost and opening on "Cancelar". An
// empty cart lets the window close at once. Asked after the forms' own
// questions.
class OpenCartQuestion : public LeaveQuestion {
    Q_OBJECT
public:
    explicit OpenCartQuestion(QWidget* owner);

    bool needsAsking() const override;
    QCoro::Task<bool> ask() override;
};
