#pragma once

#include <QString>
#include <optional>

class Money;
struct SaleHistoryItem;

// The texts of the sales history's table cells.
namespace sales_history_text {

// One payment method: "💵 Dinheiro", "📱 PIX", ...; an unknown code as
// received; none or empty "N/A". Compared after lower-casing.
QString paymentMethod(const std::optional<QString>& method);
// A method's emoji alone, for sales paid in several ways ("📑" when unknown).
QString paymentEmoji(const QString& method);
// The "Pagamento" column: the one method's text, or the distinct emojis in
// order of appearance joined with " + " and the number of payments
// ("💵 + 📱 (3 métodos)").
QString payments(const SaleHistoryItem& sale);
// The "Cliente" and "Vendedor" columns.
QString customer(const SaleHistoryItem& sale);
QString seller(const SaleHistoryItem& sale);

// The red message of a failed delete or resume, chosen by the failure's text
// (case-sensitive, the first match wins).
QString deleteFailureMessage(const QString& failure);
QString resumeFailureMessage(const QString& failure);

// The question before a cancel: "Deseja realmente cancelar a venda #<id>?",
// then, when money was taken on the sale, how much, then "Esta ação não
// pode ser desfeita.".
QString cancelQuestion(const SaleHistoryItem& sale);
// The message after a cancel; it names the stock only when the sale had
// taken goods out of it, which the cancel put back.
QString cancelledMessage(const SaleHistoryItem& sale);
// The PIX paid on the provider's page that the sale carries: the till never
// offers it to another sale, so a cancel hands it back by hand.
Money providerPix(const SaleHistoryItem& sale);
// " Devolva ao cliente o PIX de R$ X pago nela." for a cancelled sale that
// carried one; empty otherwise.
QString pixRefund(Money pix);
// A cancel whose answer was lost, while the sale is read back; then what
// that read showed when the sale is not cancelled, or could not be read.
QString confirmingCancelMessage(const SaleHistoryItem& sale);
QString notCancelledMessage(const SaleHistoryItem& sale);
QString unconfirmedCancelMessage(const SaleHistoryItem& sale);

}  // namespace sales_history_text
