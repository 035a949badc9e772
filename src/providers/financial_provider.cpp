#include "providers/financial_provider.h"

#include <QDebug>
#include <QRegularExpression>

#include "utils/money.h"
#include "utils/ordered_json.h"

namespace {

// A decimal number as the backend writes it in a text: optional sign, digits
// with an optional fraction, optional exponent, or NaN/Infinity; blanks
// around it are ignored. A decimal comma is not a number here.
std::optional<double> parseDecimal(const QString& text) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        "[+-]?(?:NaN|Infinity|(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)")));
    const QString trimmed = text.trimmed();
    if (!re.match(trimmed).hasMatch()) return std::nullopt;
    const QStringView body =
        QStringView(trimmed).mid(trimmed.front() == u'+' || trimmed.front() == u'-' ? 1 : 0);
    const bool negative = trimmed.front() == u'-';
    if (body == u"NaN") return qQNaN();
    if (body == u"Infinity") return negative ? -qInf() : qInf();
    // The text is well formed, so a failed conversion only means a magnitude
    // out of range, for which Qt gives the infinity or the zero it tends to.
    bool ok = false;
    return trimmed.toDouble(&ok);
}

}  // namespace

QString FinancialProvider::formatCurrency(double value) {
    return money::formatCurrency(value);
}

QString FinancialProvider::formatCurrencySafe(const OrderedJson& value) {
    return formatCurrency(_safeToDouble(value));
}

double FinancialProvider::_safeToDouble(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::Type::Null:
            return 0.0;
        case OrderedJson::Type::Double:
        case OrderedJson::Type::Integer:
            return value.toDouble();
        case OrderedJson::Type::String: {
            if (const std::optional<double> number = parseDecimal(value.toString())) {
                return *number;
            }
            qDebug().noquote()
                << QStringLiteral(
                       "⚠️ FINANCIAL: ERRO AO CONVERTER STRING PARA DOUBLE: %1 - "
                       "FormatException: Invalid double")
                       .arg(value.toString());
            return 0.0;
        }
        case OrderedJson::Type::Bool:
            qDebug().noquote()
                << QStringLiteral("⚠️ FINANCIAL: TIPO DESCONHECIDO PARA CONVERSÃO: %1 - %2")
                       .arg(value.typeName(), value.toBool() ? "true" : "false");
            return 0.0;
        case OrderedJson::Type::Array:
        case OrderedJson::Type::Object:
            // The contents of a list or object from a reply stay off the console.
            qDebug().noquote() << QStringLiteral(
                                      "⚠️ FINANCIAL: TIPO DESCONHECIDO PARA CONVERSÃO: %1")
                                      .arg(value.typeName());
            return 0.0;
    }
    return 0.0;
}
