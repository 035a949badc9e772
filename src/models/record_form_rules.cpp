/*
 * Save checks shared by record forms with a name, a description and a list of values, plus helpers
 * that turn those texts into what is sent.
 */
#include "models/record_form_rules.h"

namespace record_form {

namespace {
constexpr int kNameMin = 2;
constexpr int kNameMax = 100;
constexpr int kDescriptionMax = 500;
constexpr int kValueMax = 50;
}  // namespace

std::optional<QString> nameError(const QString& text, const QString& emptyMessage) {
    const QString name = text.trimmed();
    if (name.isEmpty()) return emptyMessage;
    // Lengths count UTF-16 code units of the trimmed text.
    if (name.size() < kNameMin) return QStringLiteral("Nome deve ter pelo menos 2 caracteres");
    if (name.size() > kNameMax) return QStringLiteral("Nome deve ter no máximo 100 caracteres");
    return std::nullopt;
}

std::optional<QString> descriptionError(const QString& text) {
    if (text.trimmed().size() > kDescriptionMax)
        return QStringLiteral("Descrição deve ter no máximo 500 caracteres");
    return std::nullopt;
}

// Returns one entry per value at the same index. Values compare trimmed and lower-cased, and every
// copy of a duplicate is flagged: ["P", " p ", ""] gives "Valor duplicado", "Valor duplicado" and
// none.
QList<std::optional<QString>> valueErrors(const QStringList& values) {
    QStringList keys;
    keys.reserve(values.size());
    // QString::toLower follows the Unicode default case mapping, whatever the locale.
    for (const QString& value : values) keys.append(value.trimmed().toLower());

    QList<std::optional<QString>> errors;
    errors.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString& key = keys[i];
        // Empty rows never error and never count as duplicates of each other.
        if (key.isEmpty()) {
            errors.append(std::nullopt);
        } else if (values[i].trimmed().size() > kValueMax) {
            errors.append(QStringLiteral("Valor deve ter no máximo 50 caracteres"));
        } else if (keys.count(key) > 1) {
            errors.append(QStringLiteral("Valor duplicado"));
        } else {
            errors.append(std::nullopt);
        }
    }
    return errors;
}

// Drops blank rows and trims the rest; duplicates are kept.
QStringList collectValues(const QStringList& values) {
    QStringList out;
    for (const QString& value : values) {
        const QString trimmed = value.trimmed();
        if (!trimmed.isEmpty()) out.append(trimmed);
    }
    return out;
}

// Blank text becomes absent, anything else its trimmed form.
std::optional<QString> descriptionOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace record_form
