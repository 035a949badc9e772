/*
 * Normalises typed catalogue text. Names and descriptions are trimmed and their spacing collapsed,
 * then capitalizeFirstLetter lower-cases all but the first character; descriptions also get
 * sentence starts capitalised.
 */
#include "utils/text_utils.h"

#include <QRegularExpression>

QString TextUtils::capitalizeFirstLetter(const QString& text) {
    if (text.isEmpty()) return text;
    // Trimming before lowering keeps leading spaces from taking the capital: " NOTEBOOK" gives
    // "Notebook".
    const QString lower = text.trimmed().toLower();
    if (lower.isEmpty()) return lower;
    // The first character may be a surrogate pair; upper-case it whole.
    const qsizetype firstLength = lower.front().isHighSurrogate() && lower.size() > 1 ? 2 : 1;
    return lower.left(firstLength).toUpper() + lower.mid(firstLength);
}

QString TextUtils::formatProductName(const QString& text) {
    if (text.isEmpty()) return text;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString tidy = text.trimmed();
    // With Unicode properties, \s also matches non-ASCII spaces, which are collapsed like line
    // breaks.
    tidy.replace(whiteSpace, QStringLiteral(" "));
    return capitalizeFirstLetter(tidy);
}

QString TextUtils::formatDescription(const QString& text) {
    if (text.isEmpty()) return text;
    QString tidy = text.trimmed();
    if (tidy.isEmpty()) return tidy;
    static const QRegularExpression spacesAndTabs(QStringLiteral("[ \\t]+"));
    tidy.replace(spacesAndTabs, QStringLiteral(" "));
    tidy = capitalizeFirstLetter(tidy);

    // Only ASCII a to z counts, so in "bom. ótimo" the ó stays lower case.
    static const QRegularExpression sentenceStart(QStringLiteral("[.!?]\\s+([a-z])"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator it = sentenceStart.globalMatch(tidy);
    while (it.hasNext()) {
        const qsizetype at = it.next().capturedStart(1);
        // Upper-casing one a-to-z unit keeps the length, so later match offsets still point at
        // their letters.
        tidy[at] = tidy[at].toUpper();
    }
    return tidy;
}

QString TextUtils::countText(qint64 count, const QString& one, const QString& many) {
    // -1 also reads as singular.
    return QString::number(count) + u' ' + (count == 1 || count == -1 ? one : many);
}
