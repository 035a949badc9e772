#include "providers/sales_history_text.h"

#include <QStringList>

#include "models/sale_history_item.h"
#include "utils/money.h"

namespace sales_history_text {

namespace {

struct MethodText {
    const char16_t* code;
    const char16_t* text;
    const char16_t* emoji;
};

constexpr MethodText kMethods[] = {
    {u"dinheiro", u"💵 Dinheiro", u"💵"},
    {u"cartao_credito", u"💳 Cartão de Crédito", u"💳"},
    {u"cartao_debito", u"💳 Cartão de Débito", u"💳"},
    {u"pix", u"📱 PIX", u"📱"},
    {u"transferencia", u"🏦 Transferência", u"🏦"},
    {u"fiado", u"💰 Fiado", u"💰"},
    {u"outro", u"📑 Outro", u"📑"},
};

const MethodText* find(const QString& method) {
    const QString code = method.toLower();
    for (const MethodText& entry : kMethods)
        if (code == QStringView(entry.code)) return &entry;
    return nullptr;
}

}  // namespace

QString paymentMethod(const std::optional<QString>& method) {
    if (!method || method->isEmpty()) return QStringLiteral("N/A");
    if (const MethodText* entry = find(*method)) return QString::fromUtf16(entry->text);
    return *method;
}

QString paymentEmoji(const QString& method) {
    if (const MethodText* entry = find(method)) return QString::fromUtf16(entry->emoji);
    return QStringLiteral("📑");
}

QString payments(const SaleHistoryItem& sale) {
    if (sale.payments.isEmpty()) return paymentMethod(sale.paymentMethod);
    if (sale.payments.size() == 1) return paymentMethod(sale.payments.first().paymentMethod);
    QStringList emojis;
    for (const SaleHistoryPayment& payment : sale.payments) {
        const QString emoji = paymentEmoji(payment.paymentMethod);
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
    if (failure.contains(u"timeout"))
        return QStringLiteral("Timeout na requisição. Tente novamente");
    return QStringLiteral("Erro ao retomar venda: ") + failure;
}

QString cancelQuestion(const SaleHistoryItem& sale) {
    QString text = QStringLiteral("Deseja realmente cancelar a venda #") +
                   QString::number(sale.id) + QStringLiteral("?\n\n");
    // The money stays taken: the seller decides what to do with it before
    // the sale is gone from the open ones.
    if (const double received = sale.receivedAmount(); received > 0)
        text += QStringLiteral("Valor já recebido nesta venda: ") +
                money::formatCurrency(received) + QStringLiteral(".\n\n");
    return text + QStringLiteral("Esta ação não pode ser desfeita.");
}

QString cancelledMessage(const SaleHistoryItem& sale) {
    return QStringLiteral("Venda #") + QString::number(sale.id) +
           (sale.loweredStock() ? QStringLiteral(" cancelada com sucesso! Estoque restaurado.")
                                : QStringLiteral(" cancelada com sucesso!"));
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
