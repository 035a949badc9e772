#include "utils/format_utils.h"

QString FormatUtils::getDigitsOnly(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // Only ASCII digits: other scripts' digits are not part of a CEP or phone.
        if (c >= u'0' && c <= u'9') digits.append(c);
    }
    return digits;
}

bool FormatUtils::isValidCep(const QString& text) {
    return getDigitsOnly(text).size() == 8;
}

bool FormatUtils::isValidPhone(const QString& text) {
    const qsizetype count = getDigitsOnly(text).size();
    return count == 10 || count == 11;
}
