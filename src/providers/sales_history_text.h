#pragma once

#include <QString>
#include <optional>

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

}  // namespace sales_history_text
