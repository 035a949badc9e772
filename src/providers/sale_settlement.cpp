#include "providers/sale_settlement.h"

#include <QDebug>
#include <cmath>

#include "providers/sale_checkout.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "utils/failure_detail.h"
#include "utils/json_readers.h"
#include "utils/money.h"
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
qint64 wholeOf(const OrderedJson& v) {
    return json_read::parseWholeNumber(json_read::textForm(v)).value_or(0);
}

void say(const SaleCheckoutContext& c, const QString& text, CheckoutUi::Tone tone) {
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

// A finished sale found where a draft was kept: its provider payments are
// carried, and the seller hears of it with its number and amount.
void settleFinished(const SaleCheckoutContext& c, qint64 saleId, const OrderedJson& sale) {
    for (const QString& id : providerIdsOf(sale)) c.journal->forgetPix(id);
    c.journal->removeDraft(saleId);
    say(c,
        QStringLiteral("A venda #%1 (%2) já havia sido finalizada. O carrinho atual será "
                       "registrado como uma nova venda.")
            .arg(saleId)
            .arg(money::formatCurrency(numberOf(sale.value(u"final_amount")))),
        CheckoutUi::Tone::Warning);
}

// Cancels a pending draft of this till; false (and the seller told) when it
// stays pending or cannot be read.
QCoro::Task<bool> dropDraft(const SaleCheckoutContext& c, qint64 saleId) {
    const SaleRead after = co_await cancelDraft(saleId);
    switch (after.state) {
        case SaleState::Cancelled:
        case SaleState::Gone:
            c.journal->removeDraft(saleId);
            co_return true;
        case SaleState::Completed:
            settleFinished(c, saleId, after.sale);
            co_return true;
        case SaleState::Pending:
        case SaleState::Unreadable:
            break;
    }
    say(c,
        QStringLiteral("Não foi possível cancelar o rascunho da venda #%1%2. Nada foi enviado; "
                       "tente novamente.")
            .arg(saleId)
            .arg(after.failure.isEmpty() ? QString() : QStringLiteral(": ") + after.failure),
        CheckoutUi::Tone::Error);
    co_return false;
}

}  // namespace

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

QCoro::Task<SaleRead> readSale(qint64 saleId) {
    SaleRead read;
    try {
        const std::optional<OrderedJson> sale = co_await ApiService::getSale(saleId);
        if (!sale) {
            read.state = SaleState::Gone;
            co_return read;
        }
        read.sale = *sale;
        const QString status = sale->value(u"status").toString();
        read.state = status == QLatin1String("completed")   ? SaleState::Completed
                     : status == QLatin1String("cancelled") ? SaleState::Cancelled
                                                            : SaleState::Pending;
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
    try {
        co_await ApiService::cancelSale(saleId);
        SaleRead done;
        done.state = SaleState::Cancelled;
        co_return done;
    } catch (...) {
        failure = exceptionDetail(std::current_exception());
    }
    // Refused or unanswered: what the backend holds now decides.
    SaleRead after = co_await readSale(saleId);
    if (after.failure.isEmpty()) after.failure = failure;
    co_return after;
}

TillJournal::UnknownCreate fingerprint(const SalesProvider& cart, qint64 userId) {
    TillJournal::UnknownCreate create;
    create.userId = userId;
    create.finalCents = money::toCents(cart.finalAmount());
    for (const SaleItem& line : cart.saleItems())
        create.lines.append({line.productId, line.quantity});
    return create;
}

QCoro::Task<std::optional<qint64>> findDraft(TillJournal::UnknownCreate create,
                                             QList<qint64> excluded) {
    std::optional<qint64> found;
    for (int page = 0; page < kDraftPages; ++page) {
        const OrderedJson reply =
            co_await ApiService::getSales(page * 20, QStringLiteral("pending"));
        const QList<OrderedJson> sales = reply.value(u"data").elements();
        for (const OrderedJson& sale : sales) {
            const qint64 id = wholeOf(sale.value(u"id"));
            if (id <= 0 || excluded.contains(id)) continue;
            if (sale.value(u"notes").toString() != kDraftNote) continue;
            const OrderedJson* user = sale.find(u"user_id");
            if (user && !user->isNull() && wholeOf(*user) != create.userId) continue;
            if (money::toCents(numberOf(sale.value(u"final_amount"))) != create.finalCents)
                continue;
            if (!sameLines(sale.value(u"items"), create.lines)) continue;
            // The newest twin is the one the lost answer was about.
            if (!found || id > *found) found = id;
        }
        if (sales.size() < 20) break;
    }
    co_return found;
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
                if (c.journal) c.journal->removeDraft(*kept);
                if (cart->currentSaleId() == kept) cart->forgetCurrentSaleId();
                say(c,
                    (read.state == SaleState::Cancelled
                         ? QStringLiteral("A venda #%1 foi cancelada")
                         : QStringLiteral("A venda #%1 não existe mais"))
                            .arg(*kept) +
                        QStringLiteral("; o carrinho será registrado como uma nova venda."),
                    CheckoutUi::Tone::Plain);
                break;
            case SaleState::Unreadable:
                say(c,
                    QStringLiteral("Não foi possível verificar a venda #%1 no servidor: %2. Nada "
                                   "foi enviado; tente novamente.")
                        .arg(*kept)
                        .arg(read.failure),
                    CheckoutUi::Tone::Error);
                co_return Next::Stop;
        }
    }
    if (!c.journal) co_return Next::Proceed;

    // Drafts of earlier carts.
    const QList<qint64> drafts = c.journal->drafts();
    for (qint64 id : drafts) {
        if (cart->currentSaleId() == id) continue;
        const SaleRead read = co_await readSale(id);
        switch (read.state) {
            case SaleState::Completed:
                settleFinished(c, id, read.sale);
                break;
            case SaleState::Pending:
                if (!co_await dropDraft(c, id)) co_return Next::Stop;
                break;
            case SaleState::Cancelled:
            case SaleState::Gone:
                c.journal->removeDraft(id);
                break;
            case SaleState::Unreadable:
                say(c,
                    QStringLiteral("Não foi possível verificar a venda #%1 no servidor: %2. Nada "
                                   "foi enviado; tente novamente.")
                        .arg(id)
                        .arg(read.failure),
                    CheckoutUi::Tone::Error);
                co_return Next::Stop;
        }
    }

    // Creations whose answer never came: the draft each may have made.
    const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
    const QList<TillJournal::UnknownCreate> creates = c.journal->unknownCreates();
    for (const TillJournal::UnknownCreate& create : creates) {
        std::optional<qint64> found;
        try {
            found = co_await findDraft(create, c.journal->drafts());
        } catch (...) {
            say(c,
                QStringLiteral("Não foi possível confirmar se a venda anterior foi criada: %1. "
                               "Nada foi enviado; tente novamente.")
                    .arg(exceptionDetail(std::current_exception())),
                CheckoutUi::Tone::Error);
            co_return Next::Stop;
        }
        if (found) {
            const bool sameCart = !cart->currentSaleId() && userId == create.userId &&
                                  fingerprint(*cart, create.userId) == create;
            if (sameCart) {
                // The draft is this very cart: it is finished instead of made twice.
                cart->setCurrentSaleId(*found);
                c.journal->addDraft(*found);
            } else {
                c.journal->addDraft(*found);
                if (!co_await dropDraft(c, *found)) co_return Next::Stop;
            }
        }
        c.journal->removeUnknownCreate(create);
    }
    co_return Next::Proceed;
}

}  // namespace SaleSettlement
