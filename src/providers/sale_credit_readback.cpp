#include <algorithm>

#include "models/sale.h"
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_provider.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
#include "utils/attempt_reference.h"
#include "utils/money.h"
#include "utils/outcome.h"

namespace sale_checkout_steps {

Busy::Busy(SalesProvider* cart) {
    if (!cart || cart->isFinalizingSale()) return;
    m_cart = cart;
    cart->setFinalizingSale(true);
}

Busy::~Busy() {
    if (m_cart) m_cart->setFinalizingSale(false);
}

// The open credit sales of the customer that the lost request made: the
// note with this attempt's reference, none this till already knew; more than
// one when the request was delivered twice. Oldest first. Known by the
// reference alone: another till may have taken a payment on it since, so
// what it still owes says nothing. An entry of an older version, without a
// reference, is matched by its amount too. Throws when the account cannot
// be read.
QCoro::Task<QList<PendingSale>> findCreditSales(SaleCheckoutContext c,
                                                TillJournal::UnconfirmedCredit sent) {
    if (!c.openCreditSales) throw AppException(QStringLiteral("conta do cliente indisponível"));
    const QList<PendingSale> open = co_await c.openCreditSales(sent.customerId);
    const bool referenced = carriesReference(sent.notes);
    QList<PendingSale> found;
    for (const PendingSale& sale : open) {
        if (!referenced && sale.remainingAmount != sent.finalAmount) continue;
        // Another till's identical sale carries another reference (or none).
        if (!sale.notes || *sale.notes != sent.notes) continue;
        if (c.journal->knowsCreditSale(sale.id)) continue;
        // Kept in order as they come (oldest first).
        const auto at =
            std::upper_bound(found.cbegin(), found.cend(), sale.id,
                             [](qint64 id, const PendingSale& other) { return id < other.id; });
        found.insert(at, sale);
    }
    co_return found;
}

// The record the lost request made, wherever it now is: among the open
// credit sales, or, paid off since at another till, in the customer's
// history (not cancelled). Throws when neither can be read.
QCoro::Task<QList<PendingSale>> findCreditRecord(SaleCheckoutContext c,
                                                 TillJournal::UnconfirmedCredit sent) {
    QList<PendingSale> found = co_await findCreditSales(c, sent);
    if (!found.isEmpty() || !c.customerSales || !carriesReference(sent.notes)) co_return found;
    const QList<Sale> sales = co_await c.customerSales(sent.customerId);
    for (const Sale& sale : sales) {
        if (!sale.notes || *sale.notes != sent.notes || sale.isCancelled()) continue;
        if (c.journal->knowsCreditSale(sale.id)) continue;
        PendingSale record;
        record.id = sale.id;
        record.remainingAmount = sale.remainingAmount;
        record.saleDate = sale.saleDate;
        record.notes = sale.notes;
        found.append(record);
    }
    std::sort(found.begin(), found.end(),
              [](const PendingSale& a, const PendingSale& b) { return a.id < b.id; });
    co_return found;
}

// A credit sale sent by an older version carries no reference in its notes:
// another till's identical sale (one login, the same cart) fits it as well.
bool carriesReference(const QString& notes) {
    return !attempt_reference::of(notes).isEmpty();
}

// Several open credit sales fit an entry without a reference: the seller
// says which is this till's. None (the safe answer, or no screen to ask
// on): nothing may be taken or cancelled.
QCoro::Task<std::optional<PendingSale>> chooseCreditSale(SaleCheckoutContext c,
                                                         QList<PendingSale> found) {
    if (!alive(c)) co_return std::nullopt;
    AmbiguousReadBack question{AmbiguousReadBack::Kind::CreditSale, {}};
    for (const PendingSale& sale : std::as_const(found))
        question.candidates.append({sale.id, sale.remainingAmount, sale.saleDate.formatDateTime()});
    const std::optional<qint64> chosen = co_await c.ui->chooseReadBack(std::move(question));
    for (const PendingSale& sale : std::as_const(found))
        if (sale.id == chosen) co_return sale;
    co_return std::nullopt;
}

const QString kCreditLeftAlone = QStringLiteral(
    "Nenhuma venda fiada do cliente foi alterada. Confira a conta do cliente e pressione "
    "\"Verificar Fiado\" para indicar qual delas é desta venda.");

// Credit sales made twice by one request (delivered twice): all but `kept`
// are cancelled, and the seller is told. One whose cancel does not go
// through is named with what to do and stays in the journal: the watch
// tries again at every press and start.
QCoro::Task<> undoTwins(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent, qint64 kept,
                        QList<PendingSale> twins) {
    for (const PendingSale& twin : twins) {
        if (twin.id == kept) continue;
        const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(twin.id);
        if (after.state == SaleSettlement::SaleState::Cancelled ||
            after.state == SaleSettlement::SaleState::Gone) {
            say(c, twinCancelledText(twin.id, twin.remainingAmount), Tone::Warning, kFailureMs);
        } else {
            c.journal->twinLeftOpen(sent);
            say(c, twinLeftOpenText(twin.id, twin.remainingAmount), Tone::Danger, kFailureMs);
        }
    }
}

QString twinCancelledText(qint64 id, Money amount) {
    return QStringLiteral(
               "A venda fiada foi registrada duas vezes pelo servidor; a cópia #%1 (%2) foi "
               "cancelada.")
        .arg(id)
        .arg(amount.format());
}

QString twinLeftOpenText(qint64 id, Money amount) {
    return QStringLiteral(
               "A venda fiada foi registrada duas vezes pelo servidor: cancele a cópia #%1 (%2) "
               "no histórico de vendas.")
        .arg(id)
        .arg(amount.format());
}

// After a credit sale was saved: its twins, made by the same request
// delivered twice, are looked for and undone (the read is tried three
// times; when none answers, nothing changes).
QCoro::Task<> checkCreditTwins(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent,
                               qint64 kept) {
    if (!c.openCreditSales) co_return;
    // A read costs little; a twin left unseen is a debt recorded twice.
    for (int read = 0; read < 3; ++read) {
        try {
            const QList<PendingSale> twins = co_await findCreditSales(c, sent);
            co_await undoTwins(c, sent, kept, twins);
            co_return;
        } catch (...) {
        }
    }
}

// The completed dialog's record for a credit sale found by reading the
// account back (its own answer was lost). The credit left is read from the
// backend: the cart's figure may have been read before that sale or after
// it, and only the backend knows which. Unread, the cart's figure less the
// sale stands in.
QCoro::Task<OrderedJson> foundCreditData(SaleCheckoutContext c, PendingSale sale,
                                         QVariantMap customer, Money available, Money finalAmount) {
    OrderedJson record = OrderedJson::object();
    record.insert(QStringLiteral("id"), sale.id);
    if (customer.contains(QStringLiteral("name")))
        record.insert(QStringLiteral("customer_name"),
                      customer.value(QStringLiteral("name")).toString());
    record.insert(QStringLiteral("final_amount"), finalAmount.toJson());
    OrderedJson data = OrderedJson::object();
    data.insert(QStringLiteral("sale"), record);
    Money left = available - finalAmount;
    bool idOk = false;
    const qint64 customerId = customer.value(QStringLiteral("id")).toString().toLongLong(&idOk);
    if (c.availableCredit && idOk) {
        const Outcome<Money> read = co_await attempt(c.availableCredit(customerId));
        if (read.ok()) left = read.value();
    }
    OrderedJson credit = OrderedJson::object();
    credit.insert(QStringLiteral("available_credit"), left.toJson());
    data.insert(QStringLiteral("customer_credit"), credit);
    co_return data;
}

const QString kNotYetSeen = QStringLiteral(
    "A venda fiada ainda não apareceu no servidor, mas o pedido pode estar a caminho. Nada foi "
    "enviado de novo; aguarde um instante e pressione \"Verificar Fiado\" para consultar outra "
    "vez.");

}  // namespace sale_checkout_steps
