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
        look = {QStringLiteral("error"), Tone::Danger, {}, {}};
    } else if (customer && customer->pendingDebt.isPositive()) {
        look = {QStringLiteral("warning"), Tone::Warning, {}, {}};
    } else {
        look = {QStringLiteral("check_circle"), Tone::Success, {}, {}};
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

QString paymentTwiceNotice(const DebtPaymentResult& result, const QString& methodCode,
                           const QString& notes, const QList<Sale>& history) {
    if (!result.processedSales.isArray()) return {};
    const qint64 windowUs = qint64(kLatePaymentGrace.count()) * 1000;
    QStringList twice;
    QList<Money> extras;
    for (const OrderedJson& entry : result.processedSales.elements()) {
        const qint64 saleId = entry.value(u"sale_id").toInteger();
        // A number only: a share given as text is no share this payment made.
        const Money share = Money::fromDouble(entry.value(u"amount_paid").toDouble());
        if (saleId <= 0 || !share.isPositive()) continue;
        const auto sale = std::find_if(history.cbegin(), history.cend(),
                                       [&](const Sale& s) { return s.id == saleId; });
        if (sale == history.cend()) continue;
        // This payment's share on the sale, then the others of the same
        // method and notes made within the request window: the copy pays
        // what was left when it ran, so its amount may be smaller.
        QList<const Payment*> alike;
        for (const Payment& p : sale->payments)
            if (p.paymentMethod == methodCode &&
                p.notes.value_or(QString()).trimmed() == notes.trimmed())
                alike.append(&p);
        const auto own = std::find_if(alike.cbegin(), alike.cend(),
                                      [&](const Payment* p) { return p->amount == share; });
        if (own == alike.cend()) continue;
        const qint64 at = (*own)->createdAt.microsecondsSinceEpoch();
        Money extra;
        for (const Payment* p : std::as_const(alike)) {
            if (p == *own) continue;
            if (std::llabs(p->createdAt.microsecondsSinceEpoch() - at) > windowUs) continue;
            extra += p->amount;
        }
        if (!extra.isPositive()) continue;
        twice.append(QStringLiteral("#%1").arg(saleId));
        extras.append(extra);
    }
    if (twice.isEmpty()) return {};
    QString where;
    if (twice.size() == 1) {
        where = QStringLiteral("a venda %1 recebeu outro de %2")
                    .arg(twice.first(), reaisText(extras.first()));
    } else {
        QStringList parts;
        for (qsizetype i = 0; i < twice.size(); ++i)
            parts.append(twice[i] + QStringLiteral(" (") + reaisText(extras[i]) + u')');
        where =
            QStringLiteral("as vendas %1 receberam outros").arg(parts.join(QStringLiteral(", ")));
    }
    return QStringLiteral(
               "O pagamento pode ter sido registrado duas vezes pelo servidor: além deste "
               "pagamento, %1 quase ao mesmo tempo. Nada foi apagado. Confira o histórico de "
               "compras; se o cliente pagou uma vez só, peça a quem administra o sistema que "
               "estorne a cópia.")
        .arg(where);
}

Tone saleStatusTone(const Sale& sale) {
    if (sale.isCancelled()) return Tone::Neutral;
    if (sale.isCompleted()) return Tone::Success;
    return Tone::Warning;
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

Tone remainingBalanceTone(const Sale& sale) {
    if (sale.isCancelled()) return Tone::Neutral;
    return sale.remainingAmount.isPositive() ? Tone::Danger : Tone::Success;
}

bool showsPaymentRow(const Payment& payment) {
    return !payment.isStoreCredit();
}

}  // namespace credit_account
