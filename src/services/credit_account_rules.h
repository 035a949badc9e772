#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "models/customer.h"
#include "models/pending_sale.h"
#include "models/tone.h"

struct DebtPaymentResult;
struct Payment;
struct Sale;

// The texts, colours and readings of a customer's credit account, shared by
// the full page and the side panel.
namespace credit_account {

// The names of the reads of one load, in the order they run.
inline const QString kCustomerPart = QStringLiteral("Dados do cliente");
inline const QString kCreditPart = QStringLiteral("Informações de crédito");
inline const QString kPendingPart = QStringLiteral("Vendas pendentes");
inline const QString kHistoryPart = QStringLiteral("Histórico de vendas");

// "Algumas informações não puderam ser carregadas: " and the parts.
QString failedPartsMessage(const QStringList& parts);

// used / limit, or none when the limit is 0 or less or the quotient is not a
// finite number.
std::optional<double> usageRatio(Money used, Money limit);
// How full the usage bar is drawn: the ratio held between 0 and 1, 0 without one.
double usageBarFill(Money used, Money limit);
// "45.3% do limite utilizado"; no upper bound ("150.0%").
QString usagePercentText(Money used, Money limit);

// The sum of what is still owed on the sales, in cents.
Money totalDebt(const QList<PendingSale>& sales);
// "R$ " and the amount with a decimal comma.
QString reaisText(double amount);
QString reaisText(Money amount);
// "Pagar Venda: R$ x" for one sale, "Pagar Vendas: R$ <sum>" for several.
QString payButtonLabel(const QList<PendingSale>& sales);

// An amount typed by the user: every "," becomes ".", blanks around it are
// ignored; none when the text is not a finite decimal number.
std::optional<double> readTypedAmount(const QString& text);
// The limit dialog's first text: the record's limit with two decimals and a
// point, "0.00" without a record.
QString limitPrefill(const std::optional<Customer>& customer);

// The status card of a customer's credit.
struct CreditStatusLook {
    QString icon;
    Tone tone = Tone::Success;  // the icon and text in its colour, the card in its fill
    QString text;
    QString pendingLine;  // "<n> venda(s) pendente(s)" while something is owed, else empty
};
CreditStatusLook creditStatusLook(const std::optional<Customer>& customer);

// "1 dia em atraso", "3 dias em atraso"; empty at 0 days or less.
QString overdueText(qint64 daysOverdue);

// What a recorded payment's message shows.
struct PaymentReport {
    bool readable = false;  // the reply's summary could be read
    QStringList lines;  // amount, change to hand back and processed count, when some was left over
    QStringList chips;  // "✓ n quitada(s)" and "◐ n parcial(is)" otherwise
    // What the backend says it did not apply is not what was sent above the
    // debt shown: the answer is named as not matching, and no change is said.
    bool contradicts = false;
};
// `amountSent` is the amount the user typed against `debtShown`, the debt
// the seller saw: change is only ever the part sent above that debt, and
// only when the backend's remaining payment says the same. A reply whose
// processed sales are not a list or whose remaining payment is not a number
// gives a report that is not readable: the payment still went through.
PaymentReport paymentReport(const DebtPaymentResult& result, Money amountSent, Money debtShown);

// How long after it was sent a payment whose answer was lost may still
// reach the backend (past the client's 60 s time-out, with room for one
// still queued): until then a read that does not show it is not final.
inline constexpr std::chrono::milliseconds kLatePaymentGrace = std::chrono::minutes(3);
// "Now" (UTC) for those reads; tests move it. Empty: the system clock.
QDateTime latePaymentNow();
void setLatePaymentClock(std::function<QDateTime()> clock);

// The messages of a payment whose outcome is unknown.
inline const QString kConfirmingPaymentText =
    QStringLiteral("Confirmando o pagamento com o servidor...");
inline const QString kPaymentNotRecordedText =
    QStringLiteral("O pagamento não foi registrado. Você pode tentar de novo.");
inline const QString kPaymentUnconfirmedText = QStringLiteral(
    "Não foi possível confirmar o pagamento. Verifique a conta antes de tentar de novo.");
inline const QString kPaymentNotYetSeenText = QStringLiteral(
    "O pagamento ainda não apareceu no servidor, mas pode estar a caminho. Nada foi enviado de "
    "novo; aguarde um instante e pressione \"Verificar Pagamento\".");
inline const QString kPaymentUnclearText = QStringLiteral(
    "Não foi possível confirmar o pagamento: a dívida mudou, mas não pelo valor enviado. "
    "Confira o histórico antes de tentar de novo.");
inline const QString kPaymentAnswerMismatchText = QStringLiteral(
    "A resposta do servidor não confere com o valor enviado. Confira a conta do cliente antes "
    "de devolver qualquer troco.");
// In place of the open sales when they could not be read meanwhile.
inline const QString kPaymentUnconfirmedTitle = QStringLiteral("Pagamento não confirmado");
inline const QString kPendingUnreadText =
    QStringLiteral("Não foi possível ler as vendas pendentes.");
// The pay button while a payment waits to be confirmed: it reads, never pays.
inline const QString kVerifyPaymentLabel = QStringLiteral("Verificar Pagamento");

// Asked before receiving more than is owed: "O valor excede a dívida em
// R$ X. Devolva R$ X de troco."
QString overpayQuestion(Money excess);

// The tone of a sale in the purchase history: neutral when cancelled, success
// when paid off, warning otherwise.
Tone saleStatusTone(const Sale& sale);
// The icon of a payment method code, compared in lower case.
QString paymentIcon(const QString& methodCode);
// "R$ 0,00 (Cancelada)" for a cancelled sale, else the remaining amount.
QString remainingBalanceText(const Sale& sale);
// Neutral when cancelled, danger while something is owed, else success.
Tone remainingBalanceTone(const Sale& sale);
// Records of the method "fiado" are counted but get no row.
bool showsPaymentRow(const Payment& payment);

}  // namespace credit_account
