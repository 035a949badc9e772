// The tax-document and e-mail checks of CustomerService: pure functions.
#include <QRegularExpression>

#include "services/customer_service.h"
#include "utils/format_utils.h"

namespace {

// An empty string counts as all the same; every caller rejects it by length first.
bool allSame(const QString& digits) {
    for (const QChar c : digits)
        if (c != digits.front()) return false;
    return true;
}

// Modulo 11 over the first weights.size() digits: a remainder of 0 or 1
// expects 0, any other r expects 11 - r.
int checkDigit(const QString& digits, std::initializer_list<int> weights) {
    int sum = 0;
    int i = 0;
    // Reads digits.at(i) once per weight, so digits must hold at least as many characters as there
    // are weights, each of them '0' to '9'.
    for (const int weight : weights) sum += (digits.at(i++).unicode() - u'0') * weight;
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

int digitAt(const QString& digits, int index) {
    return digits.at(index).unicode() - u'0';
}

}  // namespace

// For "111.444.777-35": the first nine digits weigh to 162, 162 % 11 = 8, so 3 is expected; the
// first ten weigh to 204, 204 % 11 = 6, so 5 is expected.
bool CustomerService::isValidCPF(const QString& text) {
    const QString d = FormatUtils::getDigitsOnly(text);
    // A run of one digit passes the modulo test (eleven 1s expect 1 and 1), so it is refused
    // before the test runs.
    if (d.size() != 11 || allSame(d)) return false;
    if (checkDigit(d, {10, 9, 8, 7, 6, 5, 4, 3, 2}) != digitAt(d, 9)) return false;
    return checkDigit(d, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}) == digitAt(d, 10);
}

bool CustomerService::isValidCNPJ(const QString& text) {
    const QString d = FormatUtils::getDigitsOnly(text);
    if (d.size() != 14 || allSame(d)) return false;
    if (checkDigit(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) != digitAt(d, 12)) return false;
    return checkDigit(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == digitAt(d, 13);
}

QString CustomerService::formatCPF(const QString& text) {
    const QString d = FormatUtils::getDigitsOnly(text);
    // Any other length comes back as bare digits, unmasked.
    if (d.size() != 11) return d;
    return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
}

QString CustomerService::formatCNPJ(const QString& text) {
    const QString d = FormatUtils::getDigitsOnly(text);
    if (d.size() != 14) return d;
    return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' +
           d.mid(12, 2);
}

// \A and \z anchor the whole text, so a trailing newline or space fails, and the last label needs
// two or more letters.
bool CustomerService::isValidEmail(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\z"));
    return pattern.match(text).hasMatch();
}
