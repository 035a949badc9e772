/*
 * Holds the display and reading rules of a customer's credit account: usage ratios and their text,
 * debt sums and button labels, typed-amount parsing, the status card, overdue text, the summary of
 * a debt-payment reply, sale tones and payment icons. Every function works only from its arguments
 * except latePaymentNow, which reads a replaceable clock kept in a function-local static that
 * setLatePaymentClock sets. Money values format themselves; plain doubles go through
 * money::formatDecimal with a decimal comma.
 */
#include "services/credit_account_rules.h"

#include <algorithm>
#include <cmath>

#include "models/payment.h"
#include "models/payment_method.h"
#include "models/sale.h"
#include "services/customer_service.h"
#include "utils/money.h"

namespace credit_account {

QString failedPartsMessage(const QStringList& parts) {
    return QStringLiteral("Algumas informações não puderam ser carregadas: ") +
           parts.join(QStringLiteral(", "));
}

std::optional<double> usageRatio(Money used, Money limit) {
    // A limit of zero or less gives no ratio before any division is done.
    if (!limit.isPositive()) return std::nullopt;
    // The quotient of the amounts as doubles, as the percentage always showed.
    const double ratio = used.toDouble() / limit.toDouble();
    // The finiteness check keeps NaN and infinity out of the bar and the percentage.
    if (!std::isfinite(ratio)) return std::nullopt;
    return ratio;
}

double usageBarFill(Money used, Money limit) {
    const std::optional<double> ratio = usageRatio(used, limit);
    // Example: used 150,00 of a 100,00 limit gives a ratio of 1.5, which is drawn as 1.0; with no
    // ratio the bar is drawn empty.
    return ratio ? std::clamp(*ratio, 0.0, 1.0) : 0.0;
}

QString usagePercentText(Money used, Money limit) {
    // Example: 45,30 used of a 100,00 limit gives "45.3% do limite utilizado"; with no ratio the
    // text reads "0.0%".
    const double percent = usageRatio(used, limit).value_or(0.0) * 100.0;
    return QString::number(percent, 'f', 1) + QStringLiteral("% do limite utilizado");
}

Money totalDebt(const QList<PendingSale>& sales) {
    Money sum;
    // An empty list leaves the default Money, so the total comes out as zero.
    for (const PendingSale& sale : sales) sum += sale.remainingAmount;
    return sum;
}

QString reaisText(double amount) {
    return QStringLiteral("R$ ") + money::formatDecimal(amount, QLatin1Char(','));
}

QString reaisText(Money amount) {
    return amount.format();
}

QString payButtonLabel(const QList<PendingSale>& sales) {
    // An empty list falls to the plural label, with a total of zero.
    if (sales.size() == 1)
        return QStringLiteral("Pagar Venda: ") + reaisText(sales.first().remainingAmount);
    return QStringLiteral("Pagar Vendas: ") + reaisText(totalDebt(sales));
}

std::optional<double> readTypedAmount(const QString& text) {
    QString cleaned = text;
    // Commas are replaced before parsing, so "1.234,56" becomes "1.234.56", which fails to parse
    // and gives none.
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    // "inf" and "nan" read as numbers but are no amount of money.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString limitPrefill(const std::optional<Customer>& customer) {
    return customer ? customer->creditLimit.formatDecimal() : QStringLiteral("0.00");
}

CreditStatusLook creditStatusLook(const std::optional<Customer>& customer) {
    CreditStatusLook look;
    // The over-limit test runs first; a debt exactly equal to the limit shows the warning look,
    // not danger.
    if (customer && customer->pendingDebt > customer->creditLimit) {
        look = {QStringLiteral("error"), Tone::Danger, {}, {}};
    } else if (customer && customer->pendingDebt.isPositive()) {
        look = {QStringLiteral("warning"), Tone::Warning, {}, {}};
    } else {
        look = {QStringLiteral("check_circle"), Tone::Success, {}, {}};
    }
    // A missing record shows the loading text, the success look and no pending line.
    look.text = customer ? customer->creditStatus() : QStringLiteral("CARREGANDO...");
    if (customer && customer->pendingDebt.isPositive())
        look.pendingLine =
            QString::number(customer->pendingSalesCount) + QStringLiteral(" venda(s) pendente(s)");
    return look;
}

QString overdueText(qint64 daysOverdue) {
    if (daysOverdue <= 0) return {};
    return QString::number(daysOverdue) +
           (daysOverdue == 1 ? QStringLiteral(" dia") : QStringLiteral(" dias")) +
           QStringLiteral(" em atraso");
}

PaymentReport paymentReport(const DebtPaymentResult& result, Money amountSent, Money debtShown) {
    PaymentReport report;
    // An unreadable reply returns with readable false and no lines or chips.
    if (!result.processedSales.isArray() || !result.remainingPayment.isNumber()) return report;
    qint64 paidOff = 0;
    qint64 partial = 0;
    for (const OrderedJson& entry : result.processedSales.elements()) {
        // A single non-object entry makes the whole report unreadable, even when earlier entries
        // were counted.
        if (!entry.isObject()) return report;
        const OrderedJson* status = entry.find(u"status");
        // Any entry without the exact status "completed", including one with no status at all,
        // counts as partial.
        if (status && status->isString() && status->toString() == u"completed")
            ++paidOff;
        else
            ++partial;
    }
    report.readable = true;
    const QString processed =
        QString::number(paidOff + partial) + QStringLiteral(" venda(s) processada(s)");
    // Change is what was sent above the debt shown, never more: a remaining
    // payment beside it (R$ 120,49 left of R$ 0,01 sent) is not money to hand back.
    const Money remaining = Money::fromJson(result.remainingPayment);
    // Example: 150,00 sent against a debt of 120,00 gives 30,00 above, and the reply's remaining
    // payment must also be 30,00; 100,00 sent against 120,00 needs a remaining payment of 0.
    const Money above = amountSent > debtShown ? amountSent - debtShown : Money();
    if (remaining != above) {
        report.contradicts = true;
        report.lines = {QStringLiteral("Valor: ") + reaisText(amountSent),
                        kPaymentAnswerMismatchText, processed};
        return report;
    }
    if (above.isPositive()) {
        report.lines = {QStringLiteral("Valor: ") + reaisText(amountSent),
                        QStringLiteral("Troco a devolver: ") + reaisText(above), processed};
        return report;
    }
    // Chips appear only when no change is due; the paid-off chip always appears, even as "✓ 0
    // quitadas".
    report.chips.append(QStringLiteral("✓ ") + QString::number(paidOff) +
                        (paidOff == 1 ? QStringLiteral(" quitada") : QStringLiteral(" quitadas")));
    if (partial > 0)
        report.chips.append(
            QStringLiteral("◐ ") + QString::number(partial) +
            (partial == 1 ? QStringLiteral(" parcial") : QStringLiteral(" parciais")));
    return report;
}

namespace {
std::function<QDateTime()>& latePaymentClock() {
    static std::function<QDateTime()> clock;
    return clock;
}
}  // namespace

QDateTime latePaymentNow() {
    // A clock that has been set is read and converted to UTC; an empty clock falls back to the
    // system's UTC time.
    return latePaymentClock() ? latePaymentClock()().toUTC() : QDateTime::currentDateTimeUtc();
}

void setLatePaymentClock(std::function<QDateTime()> clock) {
    latePaymentClock() = std::move(clock);
}

QString overpayQuestion(Money excess) {
    const QString change = reaisText(excess);
    // Both %1 markers are filled with the same change text.
    return QStringLiteral("O valor excede a dívida em %1. Devolva %1 de troco.").arg(change);
}

Tone saleStatusTone(const Sale& sale) {
    if (sale.isCancelled()) return Tone::Neutral;
    if (sale.isCompleted()) return Tone::Success;
    return Tone::Warning;
}

QString paymentIcon(const QString& methodCode) {
    // The code is lowercased before lookup; an unknown code gives no method and falls to the
    // generic icon.
    if (const std::optional<PaymentMethod> method =
            payment_method::fromCode(methodCode.toLower())) {
        switch (*method) {
            case PaymentMethod::Cash:
                return QStringLiteral("money");
            case PaymentMethod::Pix:
                return QStringLiteral("qr_code");
            case PaymentMethod::CreditCard:
                return QStringLiteral("credit_card");
            case PaymentMethod::Transfer:
                return QStringLiteral("account_balance");
            case PaymentMethod::Card:
            case PaymentMethod::MercadoPago:
            case PaymentMethod::DebitCard:
            case PaymentMethod::StoreCredit:
            case PaymentMethod::Other:
                // These methods fall through to the generic "payment" icon.
                break;
        }
    }
    return QStringLiteral("payment");
}

QString remainingBalanceText(const Sale& sale) {
    // Cancellation is checked first, so a cancelled sale never shows its remaining amount.
    if (sale.isCancelled()) return QStringLiteral("R$ 0,00 (Cancelada)");
    return sale.formattedRemainingAmount();
}

Tone remainingBalanceTone(const Sale& sale) {
    if (sale.isCancelled()) return Tone::Neutral;
    // A remaining amount of zero or less shows success.
    return sale.remainingAmount.isPositive() ? Tone::Danger : Tone::Success;
}

bool showsPaymentRow(const Payment& payment) {
    // Store-credit payments get no row.
    return !payment.isStoreCredit();
}

}  // namespace credit_account
