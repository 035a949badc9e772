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
    if (!limit.isPositive()) return std::nullopt;
    // The quotient of the amounts as doubles, as the percentage always showed.
    const double ratio = used.toDouble() / limit.toDouble();
    if (!std::isfinite(ratio)) return std::nullopt;
    return ratio;
}

double usageBarFill(Money used, Money limit) {
    const std::optional<double> ratio = usageRatio(used, limit);
    return ratio ? std::clamp(*ratio, 0.0, 1.0) : 0.0;
}

QString usagePercentText(Money used, Money limit) {
    const double percent = usageRatio(used, limit).value_or(0.0) * 100.0;
    return QString::number(percent, 'f', 1) + QStringLiteral("% do limite utilizado");
}

Money totalDebt(const QList<PendingSale>& sales) {
    Money sum;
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
    if (sales.size() == 1)
        return QStringLiteral("Pagar Venda: ") + reaisText(sales.first().remainingAmount);
    return QStringLiteral("Pagar Vendas: ") + reaisText(totalDebt(sales));
}

std::optional<double> readTypedAmount(const QString& text) {
    QString cleaned = text;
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
    if (customer && customer->pendingDebt > customer->creditLimit) {
        look = {
            QStringLiteral("error"), QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0xEB, 0xEE), {}, {}};
    } else if (customer && customer->pendingDebt.isPositive()) {
        look = {
            QStringLiteral("warning"), QColor(0xFF, 0x98, 0x00), QColor(0xFF, 0xF3, 0xE0), {}, {}};
    } else {
        look = {QStringLiteral("check_circle"),
                QColor(0x4C, 0xAF, 0x50),
                QColor(0xE8, 0xF5, 0xE9),
                {},
                {}};
    }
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

PaymentReport paymentReport(const DebtPaymentResult& result, Money amountSent) {
    PaymentReport report;
    if (!result.processedSales.isArray() || !result.remainingPayment.isNumber()) return report;
    qint64 paidOff = 0;
    qint64 partial = 0;
    for (const OrderedJson& entry : result.processedSales.elements()) {
        if (!entry.isObject()) return report;
        const OrderedJson* status = entry.find(u"status");
        if (status && status->isString() && status->toString() == u"completed")
            ++paidOff;
        else
            ++partial;
    }
    report.readable = true;
    const double remaining = result.remainingPayment.toDouble();
    if (remaining > 0) {
        report.lines = {
            QStringLiteral("Valor: ") + reaisText(amountSent),
            QStringLiteral("Restante: ") + reaisText(remaining),
            QString::number(paidOff + partial) + QStringLiteral(" venda(s) processada(s)")};
        return report;
    }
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
    return latePaymentClock() ? latePaymentClock()().toUTC() : QDateTime::currentDateTimeUtc();
}

void setLatePaymentClock(std::function<QDateTime()> clock) {
    latePaymentClock() = std::move(clock);
}

DebtPaymentCheck checkDebtPayment(const UnconfirmedDebtPayment& payment,
                                  const std::optional<QList<PendingSale>>& now,
                                  const QDateTime& readAt) {
    DebtPaymentCheck check;
    if (!now) return check;
    // Compared in cents, sale by sale, over the sales the payment was sent
    // for only: a credit sale made since then changes nothing.
    qint64 before = 0;
    qint64 after = 0;
    OrderedJson processed = OrderedJson::array();
    for (const PendingSale& held : payment.held) {
        const auto found = std::find_if(
            now->begin(), now->end(), [&](const PendingSale& sale) { return sale.id == held.id; });
        const qint64 owedBefore = held.remainingAmount.cents();
        const qint64 owedNow = found == now->end() ? 0 : found->remainingAmount.cents();
        before += owedBefore;
        after += owedNow;
        if (owedNow < owedBefore) {
            OrderedJson entry = OrderedJson::object();
            entry.insert(QStringLiteral("status"),
                         owedNow <= 0 ? QStringLiteral("completed") : QStringLiteral("partial"));
            processed.append(entry);
        }
    }
    const qint64 covered = std::min(payment.amount.cents(), before);
    const qint64 paid = before - after;
    if (paid == 0) {
        // One read that does not show it is not final while it may still arrive.
        const bool withinGrace = payment.sentAt.isValid() && readAt.isValid() &&
                                 payment.sentAt.msecsTo(readAt) < kLatePaymentGrace.count();
        check.found =
            withinGrace ? DebtPaymentCheck::Found::NotYetSeen : DebtPaymentCheck::Found::NotApplied;
    } else if (paid == covered) {
        check.found = DebtPaymentCheck::Found::Applied;
        DebtPaymentResult shown;
        shown.processedSales = processed;
        shown.remainingPayment = (payment.amount - Money::fromCents(covered)).toJson();
        check.report = paymentReport(shown, payment.amount);
    } else {
        check.found = DebtPaymentCheck::Found::Unclear;
    }
    return check;
}

QColor saleStatusColour(const Sale& sale) {
    if (sale.isCancelled()) return QColor(0x9E, 0x9E, 0x9E);
    if (sale.isCompleted()) return QColor(0x4C, 0xAF, 0x50);
    return QColor(0xFF, 0x98, 0x00);
}

QString paymentIcon(const QString& methodCode) {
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
                break;
        }
    }
    return QStringLiteral("payment");
}

QString remainingBalanceText(const Sale& sale) {
    if (sale.isCancelled()) return QStringLiteral("R$ 0,00 (Cancelada)");
    return sale.formattedRemainingAmount();
}

QColor remainingBalanceColour(const Sale& sale) {
    if (sale.isCancelled()) return QColor(0x9E, 0x9E, 0x9E);
    return sale.remainingAmount.isPositive() ? QColor(0xF4, 0x43, 0x36) : QColor(0x4C, 0xAF, 0x50);
}

bool showsPaymentRow(const Payment& payment) {
    return !payment.isStoreCredit();
}

}  // namespace credit_account
