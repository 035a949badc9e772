#pragma once

// Pieces the payment sheet and the cash-received dialog share; not for use
// elsewhere.

#include <QString>

class Money;

class QColor;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
enum class Variant;

namespace payment_method_dialog_detail {

extern const QColor kBlue;
extern const QColor kOrange;
extern const QColor kGreen;

// "R$ 19.90": the sheets' way of writing an amount, with a decimal point.
QString reais(Money amount);
// Amounts are typed as the shop writes money ("50,5", "1.234,56"); an edit
// that would not read as one (a third decimal, "1e2", past the ceiling)
// never reaches the field.
void installAmountFilter(QLineEdit* field);
QLabel* label(const QString& text, const QString& style, QWidget* parent, const QString& name = {});
// The same with one of the text looks of the application style sheet.
QLabel* label(const QString& text, Variant variant, QWidget* parent, const QString& name = {});
QPushButton* bottomButton(const QString& text, bool filled, QWidget* parent, const QString& name);

}  // namespace payment_method_dialog_detail
