/*
 * Loads a financial dashboard from the backend and serves its figures with lenient conversion.
 * loadDashboard fetches the JSON through _getFinancialDashboard, checks the success flag, and
 * keeps either the data object or an error message, notifying listeners before and after. A
 * request counter lets only the latest load decide what is kept. The getters read fields of the
 * kept object through field, returning zero, an empty list or nullopt for a field that is missing
 * or null. Values are converted with _safeToDouble and _safeToInt, which log and return zero for
 * anything they cannot read.
 */
#include "providers/financial_provider.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "services/api_service.h"
#include "services/http_client.h"
#include "utils/app_exception.h"
#include "utils/json_readers.h"
#include "utils/money.h"
#include "utils/outcome.h"

namespace {

// A decimal number as the backend writes it in a text: optional sign, digits
// with an optional fraction, optional exponent, or NaN/Infinity; blanks
// around it are ignored. A decimal comma is not a number here.
std::optional<double> parseDecimal(const QString& text) {
    // Anchored, so the whole trimmed text must match. For example, " -1.5e3 ", ".5" and "5."
    // match, while "1,5" and "1e" do not.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(
        "[+-]?(?:NaN|Infinity|(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)")));
    const QString trimmed = text.trimmed();
    if (!re.match(trimmed).hasMatch()) return std::nullopt;
    // The sign is stripped only to compare the body with the NaN and Infinity words; the numeric
    // case converts the whole trimmed text, sign included.
    const QStringView body =
        QStringView(trimmed).mid(trimmed.front() == u'+' || trimmed.front() == u'-' ? 1 : 0);
    const bool negative = trimmed.front() == u'-';
    // A NaN carries no sign, so "-NaN" also gives a NaN.
    if (body == u"NaN") return qQNaN();
    if (body == u"Infinity") return negative ? -qInf() : qInf();
    // The text is well formed, so a failed conversion only means a magnitude
    // out of range, for which Qt gives the infinity or the zero it tends to.
    bool ok = false;
    return trimmed.toDouble(&ok);
}

// A finite real truncated toward zero, held to the range of a whole number.
qint64 truncated(double value) {
    constexpr double kLimit = 9223372036854775807.0;  // 2^63
    // Values at or beyond ±2^63 are clamped to the qint64 limits, since casting them is undefined.
    // For example, 1e19 gives the maximum, and -3.9 truncates to -3.
    if (value >= kLimit) return std::numeric_limits<qint64>::max();
    if (value <= -kLimit) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

void warnUnknownType(const OrderedJson& value) {
    // A boolean's value is printed; for lists and objects only the type name is.
    if (value.isBool()) {
        qDebug().noquote() << QStringLiteral(
                                  "⚠️ FINANCIAL: TIPO DESCONHECIDO PARA CONVERSÃO: %1 - %2")
                                  .arg(value.typeName(), value.toBool() ? "true" : "false");
        return;
    }
    // The contents of a list or object from a reply stay off the console.
    qDebug().noquote() << QStringLiteral("⚠️ FINANCIAL: TIPO DESCONHECIDO PARA CONVERSÃO: %1")
                              .arg(value.typeName());
}

// A failure whose text form is the transport's or the parser's own.
std::runtime_error failureWithText(const QString& text) {
    return std::runtime_error(text.toStdString());
}

// The text thrown when a part of the reply has the wrong JSON type, naming the type found and the
// one expected.
QString typeError(const OrderedJson& value, const char* expected) {
    return QStringLiteral("TypeError: '%1' is not a subtype of type '%2'")
        .arg(value.typeName(), QString::fromLatin1(expected));
}

// An error reply may be a whole server page: the failure carries only its
// start, so the message stays readable and no page ends up in full on screen.
QString shortBody(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    // If the limit were 10, a 30-character page would keep its first ten characters plus an
    // ellipsis, or nine when the tenth is a high surrogate.
    if (text.size() <= FinancialProvider::kErrorBodyLimit) return text;
    qsizetype end = FinancialProvider::kErrorBodyLimit;
    if (text.at(end - 1).isHighSurrogate()) --end;  // never half a character
    return text.left(end) + QChar(0x2026);
}

}  // namespace

FinancialProvider::FinancialProvider(std::chrono::milliseconds requestTimeout)
    : m_requestTimeout(requestTimeout) {}

QCoro::Task<> FinancialProvider::loadDashboard(bool refresh) {
    // A load in progress is skipped unless refresh is asked. A refresh starts a second load whose
    // number supersedes the first.
    if (m_isLoading && !refresh) co_return;
    const quint64 request = ++m_lastRequest;
    m_isLoading = true;
    m_error.reset();
    notifyListeners();

    std::optional<OrderedJson> data;
    std::optional<QString> error;
    // Lets the code after the await notice that the provider was destroyed while the request was
    // pending.
    QPointer<FinancialProvider> self(this);
    const Outcome<OrderedJson> reply = co_await attempt(_getFinancialDashboard());
    // A reply of the wrong shape fails like the request itself.
    Outcome<void> read = Outcome<void>::failure(reply.reason());
    if (reply.ok())
        read = attemptNow([&] {
            const OrderedJson* success = reply.value().find(u"success");
            // Only a JSON true counts as success. A missing success, a non-boolean or false goes
            // to the message branch.
            if (success && success->isBool() && success->toBool()) {
                const OrderedJson* figures = reply.value().find(u"data");
                // A missing or null data field leaves data empty with no error, so the dashboard
                // loads as empty and every getter reads zero.
                if (figures && !figures->isNull()) {
                    if (!figures->isObject())
                        throw failureWithText(typeError(*figures, "Map<String, dynamic>?"));
                    data = *figures;
                }
            } else {
                const OrderedJson* message = reply.value().find(u"message");
                if (message && !message->isNull()) {
                    if (!message->isString()) throw failureWithText(typeError(*message, "String?"));
                    error = message->toString();
                } else {
                    error = QStringLiteral("Erro ao carregar dashboard");
                }
            }
        });
    // Any failure, transport or shape, becomes a connection error and discards data read so far.
    if (!read.ok()) {
        error = QStringLiteral("Erro de conexão: ") + read.error();
        data.reset();
    }
    if (!self) co_return;
    // A load started later decides what is kept: an older answer is dropped.
    if (request != m_lastRequest) co_return;
    // On error the kept data is cleared, so getters return zeros instead of figures from an
    // earlier load.
    if (error) {
        qWarning().noquote() << "❌ [FINANCIAL_PROVIDER] Erro ao carregar dashboard";
        _data.reset();
    } else {
        qDebug().noquote() << "✅ [FINANCIAL_PROVIDER] Dashboard carregado";
        _data = std::move(data);
    }
    m_error = std::move(error);
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<OrderedJson> FinancialProvider::_getFinancialDashboard() {
    // The request carries the login token: never to a root that would send
    // it in the clear to another machine.
    ApiService::_ensureUsableRoot();
    const QUrl url(ApiService::baseUrl() + QStringLiteral("/financial_dashboard_real_simple"));
    qDebug().noquote() << "📡 [FINANCIAL_PROVIDER] GET" << url.toString();
    const HttpResult reply =
        co_await HttpClient::send("GET", url, ApiService::_headers(), {}, m_requestTimeout);
    // Transport failures keep their own text. A status other than 200 throws with the status and
    // the shortened body. A body that is not JSON, or not an object, throws with the parser's text
    // or the type text.
    if (reply.kind != HttpResult::Kind::Replied) throw failureWithText(reply.errorText);
    if (reply.status != 200)
        throw AppException(
            QStringLiteral("Erro HTTP: %1 - %2").arg(reply.status).arg(shortBody(reply.body)));
    QString parseError;
    OrderedJson document = OrderedJson::parse(reply.body, &parseError);
    if (!parseError.isEmpty()) throw failureWithText(parseError);
    if (!document.isObject()) throw failureWithText(typeError(document, "Map<String, dynamic>"));
    co_return document;
}

// A null counts as absent, so every getter treats a null field like a missing one.
const OrderedJson* FinancialProvider::field(const char* key) const {
    if (!_data) return nullptr;
    const OrderedJson* value = _data->find(QLatin1String(key));
    return value && !value->isNull() ? value : nullptr;
}

double FinancialProvider::real(const char* key) const {
    const OrderedJson* value = field(key);
    return value ? _safeToDouble(*value) : 0.0;
}

qint64 FinancialProvider::whole(const char* key) const {
    const OrderedJson* value = field(key);
    return value ? _safeToInt(*value) : 0;
}

std::optional<QString> FinancialProvider::text(const char* key) const {
    const OrderedJson* value = field(key);
    if (value && value->isString()) return value->toString();
    return std::nullopt;
}

QList<OrderedJson> FinancialProvider::objects(const char* key) const {
    QList<OrderedJson> list;
    const OrderedJson* value = field(key);
    // A field that is not an array yields an empty list, and elements that are not objects are
    // skipped.
    if (!value || !value->isArray()) return list;
    for (const OrderedJson& element : value->elements())
        if (element.isObject()) list.append(element);
    return list;
}

double FinancialProvider::todayRevenue() const {
    return real("today_revenue");
}
double FinancialProvider::weekRevenue() const {
    return real("week_revenue");
}
double FinancialProvider::monthRevenue() const {
    return real("month_revenue");
}
double FinancialProvider::yearRevenue() const {
    return real("year_revenue");
}
qint64 FinancialProvider::todaySalesCount() const {
    return whole("today_sales_count");
}
qint64 FinancialProvider::weekSalesCount() const {
    return whole("week_sales_count");
}
qint64 FinancialProvider::monthSalesCount() const {
    return whole("month_sales_count");
}
qint64 FinancialProvider::yearSalesCount() const {
    return whole("year_sales_count");
}
qint64 FinancialProvider::pendingSalesCount() const {
    return whole("pending_sales_count");
}
double FinancialProvider::pendingSalesAmount() const {
    return real("pending_sales_amount");
}
qint64 FinancialProvider::todayFiadoCount() const {
    return whole("today_fiado_count");
}
double FinancialProvider::todayFiadoAmount() const {
    return real("today_fiado_amount");
}
qint64 FinancialProvider::todayNotFiadoCount() const {
    return whole("today_not_fiado_count");
}
double FinancialProvider::todayNotFiadoAmount() const {
    return real("today_not_fiado_amount");
}

// Unlike real, a missing or null growth stays nullopt instead of zero, so the caller can tell no
// growth figure from zero growth.
std::optional<double> FinancialProvider::weeklyGrowth() const {
    const OrderedJson* value = field("weekly_growth");
    if (!value) return std::nullopt;
    return _safeToDouble(*value);
}

std::optional<QString> FinancialProvider::peakHour() const {
    return text("peak_hour");
}
std::optional<QString> FinancialProvider::bestDayOfWeek() const {
    return text("best_day_of_week");
}
QList<OrderedJson> FinancialProvider::topProducts() const {
    return objects("top_products");
}
QList<OrderedJson> FinancialProvider::recentTransactions() const {
    return objects("recent_transactions");
}

QString FinancialProvider::formatCurrency(double value) {
    return money::formatCurrency(value);
}

QString FinancialProvider::formatCurrencySafe(const OrderedJson& value) {
    return formatCurrency(_safeToDouble(value));
}

// Null gives zero without a log. Strings go through parseDecimal, which accepts "NaN" and
// "Infinity", so a string field can give a non-finite value. Booleans, lists and objects log a
// warning and give zero.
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
        case OrderedJson::Type::Array:
        case OrderedJson::Type::Object:
            warnUnknownType(value);
            return 0.0;
    }
    // Reached only for a type value outside the enumerators handled above.
    return 0.0;
}

// A string is tried first as a whole number, which keeps precision beyond a double's, and then as
// a finite decimal truncated toward zero. For example, "12" gives 12, "12.9" gives 12, "-1e2"
// gives -100, and "NaN" logs and gives 0.
qint64 FinancialProvider::_safeToInt(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::Type::Null:
            return 0;
        case OrderedJson::Type::Integer:
            return value.toInteger();
        case OrderedJson::Type::Double:
            // JSON has no NaN or infinity, so every real here is finite.
            return truncated(value.toDouble());
        case OrderedJson::Type::String: {
            const QString& text = value.toString();
            if (const std::optional<qint64> whole = json_read::parseWholeNumber(text))
                return *whole;
            if (const std::optional<double> real = parseDecimal(text); real && std::isfinite(*real))
                return truncated(*real);
            qDebug().noquote() << QStringLiteral(
                                      "⚠️ FINANCIAL: ERRO AO CONVERTER STRING PARA INT: %1 - "
                                      "FormatException: Invalid int")
                                      .arg(text);
            return 0;
        }
        case OrderedJson::Type::Bool:
        case OrderedJson::Type::Array:
        case OrderedJson::Type::Object:
            warnUnknownType(value);
            return 0;
    }
    return 0;
}
