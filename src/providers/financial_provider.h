#pragma once

#include <QString>

#include "providers/change_notifier.h"

class OrderedJson;

// The app-wide observable model of the financial dashboard. Its money texts
// use none of its state, so models and screens call them without an instance.
class FinancialProvider : public ChangeNotifier {
    Q_OBJECT
public:
    FinancialProvider() = default;

    // "R$ 1000,00": two decimals, decimal comma, no thousands separator.
    static QString formatCurrency(double value);
    // The money text of a value taken straight from a backend reply.
    static QString formatCurrencySafe(const OrderedJson& value);
    // Any JSON value as a real number; never fails. Null, unreadable texts and
    // values of other kinds give 0, the last two after a console warning.
    static double _safeToDouble(const OrderedJson& value);

    // Dashboard state and loading (loading flag, figures, failure message,
    // loadDashboard) are added here with the financial section.
};
