/*
 * Checks the fields of the sign-up pages. Each public rule passes its field's blank message to one
 * shared helper. That helper runs its checks in order and returns the message of the first one
 * that fails, or nullopt when the text passes. Blankness is judged on trimmed text, but password
 * and confirmation look at the raw text. The masked-page rules leave digit counting to
 * FormatUtils, while the page* rules only count trimmed characters through atLeast. Nothing is
 * stored between calls; confirmation needs the password text passed to it.
 */
#include "models/register_rules.h"

#include <QRegularExpression>

#include "utils/format_utils.h"

namespace register_rules {
namespace {

// A text of only white space counts as blank, so "   " fails a required field the same way ""
// does.
bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

Result required(const QString& text, const char* message) {
    if (blank(text)) return QString::fromUtf8(message);
    return std::nullopt;
}

Result name(const QString& text, const char* blankMessage) {
    if (blank(text)) return QString::fromUtf8(blankMessage);
    // The length is taken on the trimmed text in UTF-16 code units: " A " trims to "A", size 1,
    // and fails; "Al" passes.
    if (text.trimmed().size() < 2) return QStringLiteral("Nome deve ter pelo menos 2 caracteres");
    return std::nullopt;
}

Result email(const QString& text, const char* blankMessage) {
    if (blank(text)) return QString::fromUtf8(blankMessage);
    // Anchored at the start only: text after the domain part still passes.
    static const QRegularExpression pattern(QStringLiteral("^[^@]+@[^@]+\\.[^@]+"));
    if (!pattern.match(text).hasMatch()) return QStringLiteral("Digite um email válido");
    return std::nullopt;
}

Result phone(const QString& text, const char* blankMessage) {
    // Blankness is tested before the format, so an empty field gets its own prompt instead of the
    // generic invalid-phone message.
    if (blank(text)) return QString::fromUtf8(blankMessage);
    if (!FormatUtils::isValidPhone(text))
        return QStringLiteral("Digite um telefone válido (10 ou 11 dígitos)");
    return std::nullopt;
}

Result cep(const QString& text, const char* blankMessage) {
    if (blank(text)) return QString::fromUtf8(blankMessage);
    if (!FormatUtils::isValidCep(text)) return QStringLiteral("CEP deve ter 8 dígitos");
    return std::nullopt;
}

Result atLeast(const QString& text, qsizetype length, const char* blankMessage,
               const char* shortMessage) {
    if (blank(text)) return QString::fromUtf8(blankMessage);
    // Every character of the trimmed text counts, digits or not. For pagePhone, "(11) 9999" is 9
    // characters and fails, while "(11) 99999" is 10 and passes.
    if (text.trimmed().size() < length) return QString::fromUtf8(shortMessage);
    return std::nullopt;
}

}  // namespace

Result ownerName(const QString& text) {
    return name(text, "Digite seu nome completo");
}
Result companyName(const QString& text) {
    return name(text, "Digite o nome da empresa");
}
Result ownerEmail(const QString& text) {
    return email(text, "Digite seu email");
}
Result companyEmail(const QString& text) {
    return email(text, "Digite o email da empresa");
}
Result ownerPhone(const QString& text) {
    return phone(text, "Digite seu telefone");
}
Result companyPhone(const QString& text) {
    return phone(text, "Digite o telefone da empresa");
}

Result password(const QString& text) {
    // isEmpty is used, not blank: six spaces pass both checks, and " abc " keeps its spaces.
    if (text.isEmpty()) return QStringLiteral("Digite sua senha");
    if (text.size() < 6) return QStringLiteral("Senha deve ter pelo menos 6 caracteres");
    return std::nullopt;
}

Result confirmation(const QString& text, const QString& password) {
    // Emptiness is checked first, so an empty confirmation reports "Confirme sua senha" even when
    // the password is also empty. After that the comparison is exact and case-sensitive on
    // untrimmed text.
    if (text.isEmpty()) return QStringLiteral("Confirme sua senha");
    if (text != password) return QStringLiteral("Senhas não conferem");
    return std::nullopt;
}

Result ownerAddress(const QString& text) {
    return required(text, "Digite seu endereço");
}
Result companyAddress(const QString& text) {
    return required(text, "Digite o endereço da empresa");
}
Result ownerNeighbourhood(const QString& text) {
    return required(text, "Digite seu bairro");
}
Result companyNeighbourhood(const QString& text) {
    return required(text, "Digite o bairro da empresa");
}
Result ownerCity(const QString& text) {
    return required(text, "Digite sua cidade");
}
Result companyCity(const QString& text) {
    return required(text, "Digite a cidade");
}

Result uf(const QString& text) {
    // A blank UF gets the short message "UF". Otherwise the trimmed text must be exactly 2
    // characters, so " sp " passes and "S" fails. The characters themselves are not checked.
    if (blank(text)) return QStringLiteral("UF");
    if (text.trimmed().size() != 2) return QStringLiteral("UF inválida");
    return std::nullopt;
}

Result ownerCep(const QString& text) {
    return cep(text, "Digite seu CEP");
}
Result companyCep(const QString& text) {
    return cep(text, "Digite o CEP");
}

Result cnpj(const QString& text) {
    // A blank CNPJ passes. A given one is measured only by the digits FormatUtils::getDigitsOnly
    // extracts, so punctuation does not count toward the 14.
    if (blank(text)) return std::nullopt;
    if (FormatUtils::getDigitsOnly(text).size() != 14)
        return QStringLiteral("CNPJ deve ter 14 dígitos");
    return std::nullopt;
}

Result singlePageCompanyName(const QString& text) {
    // This page counts characters of the trimmed text, so the rule matches name() except for its
    // own short message.
    return atLeast(text, 2, "Digite o nome da sua empresa",
                   "Nome da empresa deve ter pelo menos 2 caracteres");
}
Result pagePhone(const QString& text) {
    return atLeast(text, 10, "Digite seu telefone", "Digite um telefone válido");
}
Result pageCompanyPhone(const QString& text) {
    return atLeast(text, 10, "Digite o telefone da empresa", "Digite um telefone válido");
}
Result pageCep(const QString& text) {
    return atLeast(text, 8, "Digite seu CEP", "CEP deve ter 8 dígitos");
}
Result pageCompanyCep(const QString& text) {
    return atLeast(text, 8, "Digite o CEP", "CEP deve ter 8 dígitos");
}

}  // namespace register_rules
