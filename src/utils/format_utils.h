#pragma once

#include <QString>

// Digit checks of the Brazilian postal code (CEP) and phone fields.
class FormatUtils {
public:
    FormatUtils() = delete;

    // Only the characters 0 to 9, in order.
    static QString getDigitsOnly(const QString& text);
    // Exactly 8 digits; other characters are ignored.
    static bool isValidCep(const QString& text);
    // 10 or 11 digits (area code and a landline or mobile number).
    static bool isValidPhone(const QString& text);
};
