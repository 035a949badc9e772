#pragma once

#include "providers/change_notifier.h"

// An observable model without members; registered with the others, looked up by nothing.
class CashFlowProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;
};
