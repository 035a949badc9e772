/*
 * Builds the Portuguese texts the sales history shows: payment column labels with emojis,
 * fallbacks for customer and seller, failure messages chosen by keywords, and the questions and
 * notices around cancelling a sale. Known payment codes map through payment_method to an emoji and
 * a label, and unknown codes pass through as received. cancelledMessage adds a stock note and a
 * PIX refund reminder, whose amount providerPix sums and pixRefund words.
 */
#include "providers/sales_history_text.h"

#include <QStringList>

#include "models/payment_method.h"
#include "models/sale_history_item.h"
#include "utils/money.h"

namespace sales_history_text {

namespace {

// The history's known methods, each behind its emoji; codes compared in
// any case.
std::optional<PaymentMethod> known(const QString& code) {
    // Lowercasing lets codes that differ only in case map to the same method.
    return payment_method::fromCode(code.toLower());
}

QString emojiOf(PaymentMethod method) {
    switch (method) {
        case PaymentMethod::Cash:
            return QStringLiteral("💵");
        case PaymentMethod::Card:
        case PaymentMethod::CreditCard:
        case PaymentMethod::DebitCard:
            return QStringLiteral("💳");
        case PaymentMethod::Pix:
            return QStringLiteral("📱");
        case PaymentMethod::Transfer:
            return QStringLiteral("🏦");
        case PaymentMethod::StoreCredit:
            return QStringLiteral("💰");
        case PaymentMethod::MercadoPago:
        case PaymentMethod::Other:
            break;
    }
    // Mercado Pago, Other and any method without its own emoji share this generic one.
    return QStringLiteral("📑");
}

}  // namespace

QString paymentMethod(const std::optional<QString>& method) {
    // A missing or empty code shows "N/A".
    if (!method || method->isEmpty()) return QStringLiteral("N/A");
    if (const std::optional<PaymentMethod> m = known(*method))
        return emojiOf(*m) + QLatin1Char(' ') + payment_method::label(*m);
    // An unknown code is shown exactly as received, with no emoji.
    return *method;
}

QString paymentEmoji(const QString& method) {
    // An unknown code gets the generic emoji.
    return emojiOf(known(method).value_or(PaymentMethod::Other));
}

QString payments(const SaleHistoryItem& sale) {
    // A sale without a payments list falls back to its single paymentMethod field.
    if (sale.payments.isEmpty()) return paymentMethod(sale.paymentMethod);
    if (sale.payments.size() == 1) return paymentMethod(sale.payments.first().paymentMethod);
    QStringList emojis;
    for (const SaleHistoryPayment& payment : sale.payments) {
        const QString emoji = paymentEmoji(payment.paymentMethod);
        // Emojis are deduplicated, but the count covers every payment: two cash payments and one
        // PIX payment give "💵 + 📱 (3 métodos)".
        if (!emojis.contains(emoji)) emojis.append(emoji);
    }
    return QStringLiteral("%1 (%2 métodos)")
        .arg(emojis.join(QStringLiteral(" + ")))
        .arg(sale.payments.size());
}

QString customer(const SaleHistoryItem& sale) {
    return sale.customerName.value_or(QStringLiteral("Consumidor"));
}

QString seller(const SaleHistoryItem& sale) {
    return sale.userName.value_or(QStringLiteral("-"));
}

QString deleteFailureMessage(const QString& failure) {
    // The checks run in order and are case-sensitive, so a text holding both "404" and
    // "connection" reads as not found.
    if (failure.contains(u"404")) return QStringLiteral("Venda não encontrada");
    if (failure.contains(u"permission"))
        return QStringLiteral("Sem permissão para excluir esta venda");
    if (failure.contains(u"connection"))
        return QStringLiteral("Erro de conexão. Verifique sua internet");
    return QStringLiteral("Erro ao excluir venda: ") + failure;
}

QString resumeFailureMessage(const QString& failure) {
    if (failure.contains(u"404"))
        return QStringLiteral("Venda não encontrada ou já foi finalizada");
    if (failure.contains(u"connection"))
        return QStringLiteral("Erro de conexão. Verifique sua internet");
    // "timeout" is checked only after "connection", so a text holding both gets the connection
    // message.
    if (failure.contains(u"timeout"))
        return QStringLiteral("Timeout na requisição. Tente novamente");
    return QStringLiteral("Erro ao retomar venda: ") + failure;
}

QString cancelQuestion(const SaleHistoryItem& sale) {
    QString text = QStringLiteral("Deseja realmente cancelar a venda #") +
                   QString::number(sale.id) + QStringLiteral("?\n\n");
    // The money stays taken: the seller decides what to do with it before
    // the sale is gone from the open ones.
    if (const Money received = sale.receivedAmount(); received.isPositive())
        text += QStringLiteral("Valor já recebido nesta venda: ") + received.format() +
                QStringLiteral(".\n\n");
    return text + QStringLiteral("Esta ação não pode ser desfeita.");
}

QString cancelledMessage(const SaleHistoryItem& sale) {
    QString text =
        QStringLiteral("Venda #") + QString::number(sale.id) +
        (sale.loweredStock() ? QStringLiteral(" cancelada com sucesso! Estoque restaurado.")
                             : QStringLiteral(" cancelada com sucesso!"));
    return text + pixRefund(providerPix(sale));
}

Money providerPix(const SaleHistoryItem& sale) {
    Money pix;
    for (const SaleHistoryPayment& payment : sale.payments)
        if (!payment.providerPaymentId.isEmpty()) pix += payment.amount;
    return pix;
}

QString pixRefund(Money pix) {
    // Zero gives an empty suffix, so cancelledMessage then ends at the success text.
    return pix.isPositive()
               ? QStringLiteral(" Devolva ao cliente o PIX de %1 pago nela.").arg(pix.format())
               : QString();
}

QString confirmingCancelMessage(const SaleHistoryItem& sale) {
    return QStringLiteral("Confirmando o cancelamento da venda #") + QString::number(sale.id) +
           QStringLiteral(" com o servidor...");
}

QString notCancelledMessage(const SaleHistoryItem& sale) {
    return QStringLiteral("A venda #") + QString::number(sale.id) +
           QStringLiteral(" não foi cancelada. Você pode tentar de novo.");
}

QString unconfirmedCancelMessage(const SaleHistoryItem& sale) {
    return QStringLiteral("Não foi possível confirmar o cancelamento da venda #") +
           QString::number(sale.id) +
           QStringLiteral(". Atualize o histórico antes de tentar de novo.");
}

}  // namespace sales_history_text
