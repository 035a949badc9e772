#include "providers/sale_settlement.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

#include "providers/late_watch.h"
#include "providers/sale_checkout.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "utils/crash_point.h"
#include "utils/date_time.h"
#include "utils/failure_detail.h"
#include "utils/json_readers.h"
#include "utils/money.h"
#include "utils/outcome.h"
#include "utils/text_form_exception.h"

namespace SaleSettlement {

namespace {

constexpr int kMessageMs = 6000;
// Drafts are listed 20 a page, newest first: a lost one is among the newest.
constexpr int kDraftPages = 3;
const QString kDraftNote = QStringLiteral("Rascunho de venda");

// Tolerant, as replies send amounts and ids as numbers or numeric texts.
double numberOf(const OrderedJson& v) {
    return json_read::parseDecimalNumber(json_read::textForm(v)).value_or(0);
}
Money moneyOf(const OrderedJson& v) {
    return Money::fromDouble(numberOf(v));
}
qint64 wholeOf(const OrderedJson& v) {
    return json_read::parseWholeNumber(json_read::textForm(v)).value_or(0);
}

void say(const SaleCheckoutContext& c, const QString& text, Tone tone) {
    if (!c.owner.isNull() && c.ui) c.ui->showMessage(text, tone, kMessageMs);
}

bool sameLines(const OrderedJson& items, const QList<TillJournal::Line>& lines) {
    if (!items.isArray() || items.size() != lines.size()) return false;
    const QList<OrderedJson> list = items.elements();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (wholeOf(list[i].value(u"product_id")) != lines[i].productId) return false;
        if (std::llround(numberOf(list[i].value(u"quantity")) * 1000) !=
            std::llround(lines[i].quantity * 1000))
            return false;
    }
    return true;
}

QString quantityText(double quantity) {
    return QString::number(quantity, 'g', 10);
}

// Quantities per product, in thousandths: a line merged or split compares
// equal, and 0.1 + 0.2 is 0.3.
using Units = QMap<qint64, qint64>;
qint64 thousandths(double quantity) {
    return std::llround(quantity * 1000);
}
Units saleUnits(const OrderedJson& sale) {
    Units units;
    for (const OrderedJson& item : sale.value(u"items").elements())
        units[wholeOf(item.value(u"product_id"))] += thousandths(numberOf(item.value(u"quantity")));
    return units;
}
Units cartUnits(const SalesProvider& cart) {
    Units units;
    for (const SaleItem& line : cart.saleItems())
        units[line.productId] += thousandths(line.quantity);
    return units;
}
QString unitsText(qint64 units, const QString& name) {
    return quantityText(double(units) / 1000) + QStringLiteral(" × ") + name;
}

// Whether the finished `sale` could be the cart's purchase: it shares a
// product with it, or its lines cannot be read to tell.
bool couldBeCart(const OrderedJson& sale, const SalesProvider& cart) {
    const Units sold = saleUnits(sale);
    if (sold.isEmpty()) return true;
    const Units held = cartUnits(cart);
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.value() > 0 && sold.value(it.key()) > 0) return true;
    return false;
}

// A sale another window of the folder keeps a draft of (one that may have
// finished it and not shown it, or took it over from a window that left):
// read here, never settled here. Finished and possibly this cart's
// purchase, the seller is asked as for this till's own; the safe answer
// clears the cart and charges nothing. Nothing is written to that window's
// journal; in this run the sale is not asked about again.
QCoro::Task<Next> askAboutSaleElsewhere(const SaleCheckoutContext& c, QString window,
                                        qint64 saleId) {
    const SaleRead read = co_await readSale(saleId);
    const QString key = QStringLiteral("venda #%1").arg(saleId);
    // Cancelled or gone, it moved no money and never will.
    if (read.state == SaleState::Cancelled || read.state == SaleState::Gone)
        c.journal->lookedAtElsewhere(key);
    // Pending, it is that window's cart; gone or unreadable, it moved no money here.
    if (read.state != SaleState::Completed) co_return Next::Proceed;
    SalesProvider* cart = c.cart;
    if (!couldBeCart(read.sale, *cart)) co_return Next::Proceed;

    const QString told =
        QStringLiteral("A venda #%1 (%2) já havia sido finalizada; ela está com %3.")
            .arg(saleId)
            .arg(moneyOf(read.sale.value(u"final_amount")).format(), window);
    const FinishedSaleSummary summary = summarize(saleId, read.sale, *cart);
    SamePurchase answer = SamePurchase::Same;
    if (!c.owner.isNull() && c.ui) {
        say(c, told, Tone::Warning);
        answer = co_await c.ui->askSamePurchase(summary);
        if (answer == SamePurchase::ChargeDifference &&
            summary.fit != FinishedSaleSummary::Fit::More)
            answer = SamePurchase::Same;
    }
    // Looked at once the seller has answered: killed before that, the
    // question is asked again.
    c.journal->lookedAtElsewhere(key);
    switch (answer) {
        case SamePurchase::Same:
            cart->clearCart();
            say(c, told + QStringLiteral(" O carrinho foi limpo e nada foi cobrado de novo."),
                Tone::Warning);
            c.journal->saleSettled();
            co_return Next::Stop;
        case SamePurchase::ChargeDifference:
            keepDifference(*cart, read.sale);
            say(c,
                told + QStringLiteral(" Será cobrada só a diferença: %1 (%2).")
                           .arg(summary.addedLines.join(QStringLiteral(", ")),
                                cart->finalMoney().format()),
                Tone::Warning);
            co_return Next::Proceed;
        case SamePurchase::Other:
            break;
    }
    co_return Next::Proceed;
}

// A finished sale found where a draft was kept: its provider payments are
// carried, and the seller hears of it with its number and amount. With a
// cart waiting, the seller is asked whether it is that same purchase before
// anything is charged: the safe answer clears the cart and stops, telling
// what the cart held beyond the sale (left uncharged); a cart that holds
// the sale plus more can be charged the difference only.
QCoro::Task<Next> settleFinished(const SaleCheckoutContext& c, qint64 saleId,
                                 const OrderedJson& sale) {
    // Its PIX are the sale's now; the draft stays until the seller was told.
    c.journal->saleFinished(saleId, providerIdsOf(sale));
    // A PIX paid for this sale that it does not carry (paid at a second try
    // while the first finish was on its way) is the customer's money over
    // the sale: told for a refund, never offered to another customer. It
    // leaves the journal once told.
    const PixBeside beside = pixPaidBeside(c, saleId);
    const QString& refund = beside.refund;
    const auto refundTold = [&] {
        for (const QString& id : beside.ids) c.journal->forgetPix(id);
    };
    const QString told = QStringLiteral("A venda #%1 (%2) já havia sido finalizada.")
                             .arg(saleId)
                             .arg(moneyOf(sale.value(u"final_amount")).format()) +
                         cashNote(c.journal, saleId) + refund;
    SalesProvider* cart = c.cart;
    if (cart->saleItems().isEmpty()) {
        say(c, told, Tone::Warning);
        refundTold();
        c.journal->saleShown(saleId);
        co_return Next::Proceed;
    }
    const FinishedSaleSummary summary = summarize(saleId, sale, *cart);
    const bool canAsk = !c.owner.isNull() && c.ui;
    if (canAsk && summary.lines.isEmpty()) {
        // Asked blind, the seller could only guess: the cart waits, its
        // draft stays, and the next press reads the sale again.
        say(c,
            told + QStringLiteral(" Não foi possível ler os itens dessa venda para compará-los "
                                  "com o carrinho. Nada foi cobrado; confira a venda #%1 no "
                                  "histórico de vendas ou tente novamente.")
                       .arg(saleId),
            Tone::Danger);
        refundTold();
        co_return Next::Stop;
    }
    // A sale with none of the cart's products is not this cart's purchase
    // (another customer's, of a window that left): told, not asked about.
    if (!couldBeCart(sale, *cart)) {
        say(c, told + QStringLiteral(" O carrinho atual será registrado como uma nova venda."),
            Tone::Warning);
        refundTold();
        c.journal->saleShown(saleId);
        co_return Next::Proceed;
    }
    SamePurchase answer = SamePurchase::Same;
    if (canAsk) {
        say(c, told, Tone::Warning);
        refundTold();
        answer = co_await c.ui->askSamePurchase(summary);
        crash_point::reach("settle.same-purchase-answered");
        // Offered only for a cart that holds the sale plus more.
        if (answer == SamePurchase::ChargeDifference &&
            summary.fit != FinishedSaleSummary::Fit::More)
            answer = SamePurchase::Same;
    }
    switch (answer) {
        case SamePurchase::Same: {
            cart->clearCart();
            QString text =
                told + QStringLiteral(" O carrinho foi limpo e nada foi cobrado de novo.");
            if (summary.fit == FinishedSaleSummary::Fit::More)
                text += QStringLiteral(" Ficaram sem cobrar: %1 (%2).")
                            .arg(summary.addedLines.join(QStringLiteral(", ")),
                                 summary.addedAmount.format());
            say(c, text, Tone::Warning);
            refundTold();
            c.journal->cartSettled(saleId);
            co_return Next::Stop;
        }
        case SamePurchase::ChargeDifference:
            keepDifference(*cart, sale);
            say(c,
                told + QStringLiteral(" Será cobrada só a diferença: %1 (%2).")
                           .arg(summary.addedLines.join(QStringLiteral(", ")),
                                cart->finalMoney().format()),
                Tone::Warning);
            refundTold();
            c.journal->restCharged(saleId);
            co_return Next::Proceed;
        case SamePurchase::Other:
            break;
    }
    say(c, told + QStringLiteral(" O carrinho atual será registrado como uma nova venda."),
        Tone::Warning);
    refundTold();
    c.journal->saleShown(saleId);
    co_return Next::Proceed;
}

// Cancels a pending draft of this till; Stop (and the seller told) when it
// stays pending or cannot be read, or when it was finished and the seller
// says the cart is that purchase.
QCoro::Task<Next> dropDraft(const SaleCheckoutContext& c, qint64 saleId) {
    const SaleRead after = co_await cancelDraft(saleId);
    switch (after.state) {
        case SaleState::Cancelled:
        case SaleState::Gone:
            c.journal->removeDraft(saleId);
            co_return Next::Proceed;
        case SaleState::Completed:
            co_return co_await settleFinished(c, saleId, after.sale);
        case SaleState::Pending:
        case SaleState::Unreadable:
            break;
    }
    say(c,
        QStringLiteral("Não foi possível cancelar o rascunho da venda #%1%2. Nada foi enviado; "
                       "tente novamente.")
            .arg(saleId)
            .arg(after.failure.isEmpty() ? QString() : QStringLiteral(": ") + after.failure),
        Tone::Danger);
    co_return Next::Stop;
}

// When the draft was made, as the seller reads it; empty when not said.
QString timeOf(const OrderedJson& sale) {
    for (const char16_t* key : {u"created_at", u"sale_date"}) {
        const std::optional<DateTime> when = DateTime::tryParse(sale.value(key).toString());
        if (when) return when->formatDateTime();
    }
    return {};
}

// The drafts findDrafts() names, each with its amount and time.
// The pending sales the backend lists first (newest first): a lost draft
// is among them. Throws when they cannot be read.
QCoro::Task<QList<OrderedJson>> pendingSales() {
    QList<OrderedJson> all;
    for (int page = 0; page < kDraftPages; ++page) {
        const OrderedJson reply =
            co_await ApiService::getSales(page * 20, QStringLiteral("pending"));
        const QList<OrderedJson> sales = reply.value(u"data").elements();
        all += sales;
        if (sales.size() < 20) break;
    }
    co_return all;
}

// The drafts among `sales` that `create` made, none of `excluded`, oldest first.
QList<ReadBackCandidate> draftsOf(const TillJournal::UnknownCreate& create,
                                  const QList<qint64>& excluded, const QList<OrderedJson>& sales) {
    // A journal written before references were carried: the fixed note only.
    const QString note = create.reference.isEmpty() ? kDraftNote : draftNotes(create.reference);
    QList<ReadBackCandidate> found;
    for (const OrderedJson& sale : sales) {
        const qint64 id = wholeOf(sale.value(u"id"));
        if (id <= 0 || excluded.contains(id)) continue;
        if (sale.value(u"notes").toString() != note) continue;
        const OrderedJson* user = sale.find(u"user_id");
        if (user && !user->isNull() && wholeOf(*user) != create.userId) continue;
        if (moneyOf(sale.value(u"final_amount")) != create.finalAmount) continue;
        if (!sameLines(sale.value(u"items"), create.lines)) continue;
        const bool seen = std::any_of(found.cbegin(), found.cend(),
                                      [id](const ReadBackCandidate& d) { return d.saleId == id; });
        if (!seen) found.append({id, create.finalAmount, timeOf(sale)});
    }
    std::sort(
        found.begin(), found.end(),
        [](const ReadBackCandidate& a, const ReadBackCandidate& b) { return a.saleId < b.saleId; });
    return found;
}

QCoro::Task<QList<ReadBackCandidate>> draftCandidates(TillJournal::UnknownCreate create,
                                                      QList<qint64> excluded) {
    const QList<OrderedJson> sales = co_await pendingSales();
    co_return draftsOf(create, excluded, sales);
}

}  // namespace

QString draftNotes(const QString& reference) {
    return SaleCheckout::withReference(kDraftNote, reference);
}

QDateTime nowOf(const SaleCheckoutContext& c) {
    return c.now ? c.now().toUTC() : QDateTime::currentDateTimeUtc();
}

bool pastGrace(const SaleCheckoutContext& c, const QString& reference, const QDateTime& sentAt) {
    return late_watch::pastGrace(reference, sentAt, late_watch::nowAt(nowOf(c)), c.lateGrace);
}

bool sameFingerprint(const TillJournal::UnknownCreate& a, const TillJournal::UnknownCreate& b) {
    return a.userId == b.userId && a.finalAmount == b.finalAmount && a.lines == b.lines;
}

QString cashNote(TillJournal* journal, qint64 saleId) {
    if (!journal) return {};
    const std::optional<TillJournal::CashTaken> cash = journal->cashTakenFor(saleId);
    if (!cash) return {};
    if (!cash->change.isPositive())
        return QStringLiteral(" Pago em dinheiro: %1, sem troco.").arg(cash->paid.format());
    return QStringLiteral(
               " Pago em dinheiro: %1. Troco: %2 — confira se já foi devolvido ao "
               "cliente.")
        .arg(cash->paid.format(), cash->change.format());
}

FinishedSaleSummary summarize(qint64 saleId, const OrderedJson& sale, const SalesProvider& cart) {
    FinishedSaleSummary summary;
    summary.saleId = saleId;
    summary.finalAmount = moneyOf(sale.value(u"final_amount"));
    QHash<qint64, QString> names;
    for (const OrderedJson& item : sale.value(u"items").elements()) {
        const QString name = json_read::textForm(item.value(u"product_name"));
        names.insert(wholeOf(item.value(u"product_id")), name);
        summary.lines.append(quantityText(numberOf(item.value(u"quantity"))) +
                             QStringLiteral(" × ") + name);
    }
    for (const SaleItem& line : cart.saleItems()) {
        names.insert(line.productId, line.productName);
        summary.cartLines.append(quantityText(line.quantity) + QStringLiteral(" × ") +
                                 line.productName);
    }
    if (summary.lines.isEmpty()) return summary;  // nothing to compare with
    const Units sold = saleUnits(sale);
    const Units held = cartUnits(cart);
    bool more = false, less = false;
    SalesProvider added;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const qint64 beyond = it.value() - sold.value(it.key());
        if (beyond <= 0) continue;
        more = true;
        summary.addedLines.append(unitsText(beyond, names.value(it.key())));
        for (const SaleItem& line : cart.saleItems())
            if (line.productId == it.key()) {
                SaleItem part = line;
                part.quantity = double(beyond) / 1000;
                added.addItem(part);
                break;
            }
    }
    for (auto it = sold.cbegin(); it != sold.cend(); ++it) {
        const qint64 short_ = it.value() - held.value(it.key());
        if (short_ <= 0) continue;
        less = true;
        summary.missingLines.append(unitsText(short_, names.value(it.key())));
    }
    summary.addedAmount = added.totalMoney();
    summary.fit = more && less ? FinishedSaleSummary::Fit::Other
                  : more       ? FinishedSaleSummary::Fit::More
                  : less       ? FinishedSaleSummary::Fit::Less
                               : FinishedSaleSummary::Fit::Same;
    return summary;
}

void keepDifference(SalesProvider& cart, const OrderedJson& sale) {
    const Units sold = saleUnits(sale);
    for (const SaleItem& line : cart.saleItems()) {
        const qint64 left = thousandths(line.quantity) - sold.value(line.productId);
        if (left <= 0)
            cart.removeItem(line.productId);
        else
            cart.updateItemQuantity(line.productId, double(left) / 1000);
    }
    cart.setDiscount(
        std::max(Money(), cart.discountMoney() - moneyOf(sale.value(u"discount_amount"))));
    cart.setAdditionalAmount(
        std::max(Money(), cart.additionalMoney() - moneyOf(sale.value(u"additional_amount"))));
}

QStringList providerIdsOf(const OrderedJson& sale) {
    QStringList ids;
    for (const OrderedJson& payment : sale.value(u"payments").elements()) {
        const OrderedJson id = payment.value(u"mercadopago_payment_id");
        const QString text = id.isString() ? id.toString()
                             : id.isNull() ? QString()
                                           : QString::fromUtf8(id.toJson());
        if (!text.isEmpty()) ids.append(text);
    }
    return ids;
}

PixBeside pixPaidBeside(const SaleCheckoutContext& c, qint64 saleId) {
    PixBeside beside;
    for (const TillJournal::Pix& p : c.journal->approvedPix()) {
        if (p.reference != QString::number(saleId)) continue;
        beside.ids.append(p.paymentId);
        beside.refund += QStringLiteral(
                             " O PIX de %1 (pagamento %2) pago para esta venda não "
                             "entrou nela: devolva-o ao cliente.")
                             .arg(p.amount.format(), p.paymentId);
    }
    return beside;
}

QString pixOfCancelledSale(const SaleCheckoutContext& c, qint64 saleId, const OrderedJson& sale) {
    Money carried;
    int count = 0;
    for (const QString& id : providerIdsOf(sale)) {
        const std::optional<TillJournal::Pix> kept = c.journal->findPix(id);
        if (!kept) continue;
        carried += kept->amount;
        ++count;
        c.journal->forgetPix(id);
    }
    if (count == 0) return {};
    return QStringLiteral(
               "A venda #%1 foi cancelada depois de finalizada. O PIX de %2 recebido "
               "nela não será usado em outra venda: devolva-o ao cliente.")
        .arg(saleId)
        .arg(carried.format());
}

QCoro::Task<SaleRead> readSale(qint64 saleId) {
    SaleRead read;
    try {
        const std::optional<OrderedJson> sale = co_await ApiService::getSale(saleId);
        if (!sale) {
            read.state = SaleState::Gone;
            co_return read;
        }
        const QString status = sale->isObject() ? sale->value(u"status").toString() : QString();
        read.state = status == QLatin1String("completed")   ? SaleState::Completed
                     : status == QLatin1String("cancelled") ? SaleState::Cancelled
                     : status == QLatin1String("pending")   ? SaleState::Pending
                                                            : SaleState::Unreadable;
        // A record without a status this till knows says nothing of the
        // sale: reading it as pending would finish or cancel it on a guess.
        if (read.state == SaleState::Unreadable)
            read.failure = QStringLiteral("resposta inválida do servidor");
        else
            read.sale = *sale;
    } catch (const ApiException& e) {
        read.state = e.statusCode() == 404 ? SaleState::Gone : SaleState::Unreadable;
        read.failure = failureDetail(e.describe());
    } catch (...) {
        read.failure = exceptionDetail(std::current_exception());
    }
    co_return read;
}

QCoro::Task<SaleRead> cancelDraft(qint64 saleId) {
    QString failure;
    crash_point::reach("cancel.sending");
    try {
        co_await ApiService::cancelSale(saleId);
        crash_point::reach("cancel.answered");
        SaleRead done;
        done.state = SaleState::Cancelled;
        co_return done;
    } catch (...) {
        failure = exceptionDetail(std::current_exception());
    }
    // Refused or unanswered: what the backend holds now decides.
    SaleRead after = co_await readSale(saleId);
    crash_point::reach("cancel.readback");
    if (after.failure.isEmpty()) after.failure = failure;
    co_return after;
}

TillJournal::UnknownCreate fingerprint(const SalesProvider& cart, qint64 userId) {
    TillJournal::UnknownCreate create;
    create.userId = userId;
    create.finalAmount = cart.finalMoney();
    for (const SaleItem& line : cart.saleItems())
        create.lines.append({line.productId, line.quantity});
    return create;
}

QCoro::Task<QList<qint64>> findDrafts(TillJournal::UnknownCreate create, QList<qint64> excluded) {
    const QList<ReadBackCandidate> found =
        co_await draftCandidates(std::move(create), std::move(excluded));
    QList<qint64> ids;
    for (const ReadBackCandidate& draft : found) ids.append(draft.saleId);
    co_return ids;
}

QCoro::Task<Next> settleBeforeSale(const SaleCheckoutContext& c, OrderedJson* finished) {
    SalesProvider* cart = c.cart;
    // The cart's own sale: finished by a finish whose answer was lost, or
    // undone elsewhere (cancelled in the history, removed).
    if (const std::optional<qint64> kept = cart->currentSaleId()) {
        const SaleRead read = co_await readSale(*kept);
        switch (read.state) {
            case SaleState::Completed:
                *finished = read.sale;
                co_return Next::CartFinished;
            case SaleState::Pending:
                break;
            case SaleState::Cancelled:
            case SaleState::Gone:
                if (read.state == SaleState::Cancelled)
                    if (const QString refund = pixOfCancelledSale(c, *kept, read.sale);
                        !refund.isEmpty())
                        say(c, refund, Tone::Warning);
                c.journal->removeDraft(*kept);
                if (cart->currentSaleId() == kept) cart->forgetCurrentSaleId();
                say(c,
                    (read.state == SaleState::Cancelled
                         ? QStringLiteral("A venda #%1 foi cancelada")
                         : QStringLiteral("A venda #%1 não existe mais"))
                            .arg(*kept) +
                        QStringLiteral("; o carrinho será registrado como uma nova venda."),
                    Tone::Neutral);
                break;
            case SaleState::Unreadable:
                say(c,
                    QStringLiteral("Não foi possível verificar a venda #%1 no servidor: %2. Nada "
                                   "foi enviado; tente novamente.")
                        .arg(*kept)
                        .arg(read.failure),
                    Tone::Danger);
                co_return Next::Stop;
        }
    }

    // Drafts of earlier carts.
    const QList<qint64> drafts = c.journal->draftsToSettle();
    for (qint64 id : drafts) {
        if (cart->currentSaleId() == id) continue;
        const SaleRead read = co_await readSale(id);
        switch (read.state) {
            case SaleState::Completed:
                if (co_await settleFinished(c, id, read.sale) == Next::Stop) co_return Next::Stop;
                break;
            case SaleState::Pending:
                if (co_await dropDraft(c, id) == Next::Stop) co_return Next::Stop;
                break;
            case SaleState::Cancelled:
            case SaleState::Gone:
                if (read.state == SaleState::Cancelled)
                    if (const QString refund = pixOfCancelledSale(c, id, read.sale);
                        !refund.isEmpty())
                        say(c, refund, Tone::Warning);
                c.journal->removeDraft(id);
                break;
            case SaleState::Unreadable:
                say(c,
                    QStringLiteral("Não foi possível verificar a venda #%1 no servidor: %2. Nada "
                                   "foi enviado; tente novamente.")
                        .arg(id)
                        .arg(read.failure),
                    Tone::Danger);
                co_return Next::Stop;
        }
    }

    // Another window's drafts: a sale it finished may be this very cart.
    const QList<QPair<QString, qint64>> elsewhere = c.journal->draftsElsewhere();
    for (const QPair<QString, qint64>& other : elsewhere)
        if (co_await askAboutSaleElsewhere(c, other.first, other.second) == Next::Stop)
            co_return Next::Stop;

    // Creations whose answer never came: the draft each may have made,
    // found by the attempt's reference. One not found is looked for again at
    // later settlements until a read made past the grace finds nothing.
    const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
    const QList<TillJournal::UnknownCreate> creates = c.journal->unknownCreates();
    // One read of the pending sales serves every creation looked for.
    std::optional<Outcome<QList<OrderedJson>>> pending;
    for (const TillJournal::UnknownCreate& create : creates) {
        if (!pending || !pending->ok()) pending = co_await attempt(pendingSales());
        QList<qint64> excluded = c.journal->drafts();
        if (create.createdId > 0) excluded.append(create.createdId);
        const Outcome<QList<ReadBackCandidate>> read =
            pending->ok() ? Outcome<QList<ReadBackCandidate>>::success(
                                draftsOf(create, excluded, pending->value()))
                          : Outcome<QList<ReadBackCandidate>>::failure(pending->reason());
        if (!read.ok()) {
            // Once looked for past the grace, or answered (its own draft is
            // known), it is only looked for again: a draft moves no money,
            // so a failed read does not hold the sale.
            if (create.laterReads > 0 || create.createdId > 0) continue;
            say(c,
                QStringLiteral("Não foi possível confirmar se a venda anterior foi criada: %1. "
                               "Nada foi enviado; tente novamente.")
                    .arg(failureDetail(read.reason())),
                Tone::Danger);
            co_return Next::Stop;
        }
        QList<ReadBackCandidate> candidates = read.value();
        if (create.createdId > 0) {
            // Answered: whatever else carries its reference is a copy.
            for (const ReadBackCandidate& twin : std::as_const(candidates))
                c.journal->addDraft(twin.saleId);
            c.journal->createSettled(create);
            for (const ReadBackCandidate& twin : std::as_const(candidates))
                if (co_await dropDraft(c, twin.saleId) == Next::Stop) co_return Next::Stop;
            continue;
        }
        if (candidates.isEmpty()) {
            // Past the grace the request may still land (held on its way):
            // it is looked for at later settlements until the watch ends.
            if (pastGrace(c, create.reference, create.sentAt)) {
                c.journal->lookedForCreate(create);
                if (late_watch::over(create.sentAt, create.laterReads + 1, nowOf(c)))
                    c.journal->removeUnknownCreate(create);
            }
            continue;
        }
        // An entry of an older version carries no reference: another till's
        // identical draft (one login, the same cart) fits it as well as this
        // till's own. Only the seller can tell them apart; unanswered, none
        // is taken or cancelled and the entry waits for the next settlement.
        if (create.reference.isEmpty() && candidates.size() > 1) {
            std::optional<qint64> chosen;
            if (!c.owner.isNull() && c.ui) {
                AmbiguousReadBack question{AmbiguousReadBack::Kind::Draft, candidates};
                chosen = co_await c.ui->chooseReadBack(std::move(question));
            }
            const auto picked =
                std::find_if(candidates.cbegin(), candidates.cend(),
                             [&](const ReadBackCandidate& d) { return d.saleId == chosen; });
            if (picked == candidates.cend()) continue;
            candidates = {*picked};
        }
        QList<qint64> found;
        for (const ReadBackCandidate& draft : std::as_const(candidates)) found.append(draft.saleId);
        const bool sameCart = !cart->currentSaleId() && userId == create.userId &&
                              sameFingerprint(fingerprint(*cart, create.userId), create);
        for (qint64 id : std::as_const(found)) c.journal->addDraft(id);
        c.journal->removeUnknownCreate(create);
        for (qsizetype i = 0; i < found.size(); ++i) {
            // The draft is this very cart: it is finished instead of made twice.
            // A second one (the request delivered twice) is cancelled.
            if (i == 0 && sameCart) {
                cart->setCurrentSaleId(found[i]);
                continue;
            }
            if (co_await dropDraft(c, found[i]) == Next::Stop) co_return Next::Stop;
        }
    }
    co_return Next::Proceed;
}

}  // namespace SaleSettlement
