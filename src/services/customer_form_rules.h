#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "models/customer.h"
#include "utils/failure.h"

// The customer form's rules, shared by the page and the side panel: masks,
// field checks, the record a save sends and the message a failed save shows.
namespace customer_form {

// Page masks over bare digits: "(11) 99999-9999" as the digits come, and
// "00000-000".
QString phoneMask(const QString& digits);
QString cepMask(const QString& digits);
// The document mask of a type ("cpf" or "cnpj"): only a complete number is masked.
QString documentMask(const QString& digits, const QString& documentType);
// The most digits the page takes for a document type.
int documentMaxDigits(const QString& documentType);

// Field checks, run when a save starts; none when the text passes.
std::optional<QString> nameError(const QString& text);
std::optional<QString> emailError(const QString& text);  // page only
std::optional<QString> documentError(const QString& text, const QString& documentType);
std::optional<QString> optionalCreditLimitError(const QString& text);  // page
std::optional<QString> requiredCreditLimitError(const QString& text);  // panel
std::optional<QString> cepError(const QString& text);                  // page only

// The credit limit as the form reads it, as the shop writes money ("1,5",
// "1.500,50"); 0 when the text holds no amount.
Money creditLimitOf(const QString& text);
// The limit written into the field of a customer being edited: "150.00".
QString creditLimitText(Money limit);

// What the fields hold when a save starts.
struct Input {
    QString name, email, phone, document, documentType, address, city, state, cep, creditLimit;
    std::optional<QDate> birthDate;
};
// The record a save sends: a new customer when `editing` is none.
Customer buildRecord(const std::optional<Customer>& editing, const Input& input);

// The message a failed save shows.
struct FailureMessage {
    QString text;
    bool warning = false;  // orange; red otherwise
};
FailureMessage messageForFailure(const FailureReason& failure);
// The same read from a text form alone, for failures that tell nothing more.
FailureMessage messageForFailure(const QString& failureText);

// The birth-date picker's range and first date.
QDate earliestBirthDate();
QDate initialPickerDate(const std::optional<QDate>& chosen, const QDate& today);

}  // namespace customer_form
