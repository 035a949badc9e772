/*
 * Masks a phone edit from its digits alone and refuses more than eleven, so the mask grows as the
 * seller types.
 */
#include "utils/brazilian_phone_formatter.h"

#include "utils/format_utils.h"

namespace {

QString maskPhone(const QString& d) {
    const qsizetype n = d.size();
    if (n == 0) return QString();
    // A single digit shows only the opening parenthesis, so the area code looks started.
    if (n == 1) return u'(' + d;
    const QString area = u'(' + d.left(2) + QStringLiteral(") ");
    // Up to six digits there is no dash: 119876 gives (11) 9876.
    if (n <= 6) return area + d.mid(2);
    // Eleven digits are a mobile number: five local digits before the dash.
    const qsizetype beforeDash = n == 11 ? 5 : 4;
    // Example: 11987654321 gives (11) 98765-4321, and ten digits, 1198765432, give (11) 9876-5432.
    return area + d.mid(2, beforeDash) + u'-' + d.mid(2 + beforeDash);
}

}  // namespace

TextEditValue BrazilianPhoneFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                        const TextEditValue& newValue) const {
    const QString digits = FormatUtils::getDigitsOnly(newValue.text);
    if (digits.size() > 11) return oldValue;
    return mask_caret::place(maskPhone(digits), newValue, int(digits.size()));
}
