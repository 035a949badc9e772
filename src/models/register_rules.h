#pragma once

#include <QString>
#include <optional>

// Field rules of the sign-up pages. Each returns the message of its first
// failing check, or nothing when the text passes. "Blank" is empty after
// trimming; passwords are never trimmed.
namespace register_rules {

using Result = std::optional<QString>;

Result ownerName(const QString& text);
Result companyName(const QString& text);
Result ownerEmail(const QString& text);
Result companyEmail(const QString& text);
// Digit counts: 10 or 11 digits, whatever else was typed.
Result ownerPhone(const QString& text);
Result companyPhone(const QString& text);
Result password(const QString& text);
Result confirmation(const QString& text, const QString& password);
Result ownerAddress(const QString& text);
Result companyAddress(const QString& text);
Result ownerNeighbourhood(const QString& text);
Result companyNeighbourhood(const QString& text);
Result ownerCity(const QString& text);
Result companyCity(const QString& text);
Result uf(const QString& text);
Result ownerCep(const QString& text);
Result companyCep(const QString& text);
// Optional: only a CNPJ that is given must hold 14 digits.
Result cnpj(const QString& text);

// The pages without masks count characters of the trimmed text, not digits.
Result singlePageCompanyName(const QString& text);
Result pagePhone(const QString& text);
Result pageCompanyPhone(const QString& text);
Result pageCep(const QString& text);
Result pageCompanyCep(const QString& text);

}  // namespace register_rules
