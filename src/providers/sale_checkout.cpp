#include "providers/sale_checkout.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUuid>
#include <cmath>

#include "providers/auth_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sale_settlement.h"
#include "providers/sales_changes.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/customer_service.h"
#include "services/mercado_pago_service.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/money.h"
#include "utils/outcome.h"

namespace {

constexpr int kSuccessMs = 3000;
constexpr int kFailureMs = 5000;
constexpr int kPlainMs = 4000;

bool alive(const SaleCheckoutContext& c) {
    return !c.owner.isNull();
}

void say(const SaleCheckoutContext& c, const QString& text, Tone tone, int ms) {
    if (alive(c)) c.ui->showMessage(text, tone, ms);
}

// A receipt request started without waiting: its outcome goes to `delivery`
// (which the completed sheet shows) and, while the screen is shown, to a message.
QCoro::Task<> sendReceiptByEmail(SaleCheckoutContext c, qint64 saleId, QString email, qint64 userId,
                                 QPointer<ReceiptDelivery> delivery) {
    const Outcome<OrderedJson> reply =
        co_await attempt(ApiService::sendSaleReceipt(email, saleId, userId));
    if (!reply.ok()) {
        const QString text = failureDetail(reply.reason());
        if (delivery) delivery->finish(ReceiptDelivery::State::Failed, text);
        say(c, QStringLiteral("Erro ao enviar comprovante: ") + text, Tone::Warning, kSuccessMs);
    } else if (reply.value().value(u"success").toBool()) {
        if (delivery) delivery->finish(ReceiptDelivery::State::Sent);
        say(c, QStringLiteral("Comprovante enviado para ") + email, Tone::Success, kSuccessMs);
    } else if (delivery) {
        delivery->finish(ReceiptDelivery::State::NotConfirmed);
    }
}

QCoro::Task<> reload(const SaleCheckoutContext& c) {
    if (!c.reloadProducts) co_return;
    // The sale is done whatever the reload does: its failure is not the sale's.
    const Outcome<void> reloaded = co_await attempt(c.reloadProducts());
    if (!reloaded.ok())
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao recarregar produtos:"
                             << reloaded.error();
}

// After a finish: clear, reload, tell the seller and open the completed sheet.
QCoro::Task<> completeFinishedSale(SaleCheckoutContext c, qint64 saleId,
                                   std::optional<OrderedJson> data, std::optional<QString> email,
                                   std::optional<qint64> userId, QStringList carriedPix) {
    const Money finalAmount = c.cart->finalMoney();
    if (c.journal) {
        c.journal->removeDraft(saleId);
        for (const QString& id : carriedPix) c.journal->forgetPix(id);
    }
    c.cart->clearCart();
    sales_changes::raise();
    co_await reload(c);
    if (!alive(c)) co_return;
    c.ui->showMessage(QStringLiteral("Venda finalizada com sucesso!"), Tone::Success, kSuccessMs);
    ReceiptDelivery* delivery = nullptr;
    if (email && !email->isEmpty() && userId) {
        delivery = new ReceiptDelivery(c.owner);
        sendReceiptByEmail(c, saleId, *email, *userId, delivery);
    }
    c.ui->showSaleCompletedDialog(std::move(data), email, finalAmount, delivery);
}

// The seller is told the outcome is being read back, not that it failed.
class OutcomePending : public std::exception {
public:
    explicit OutcomePending(QString text) : m_text(std::move(text)) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return "OutcomePending"; }

private:
    QString m_text;
};

// create_sale.php for the cart, its notes carrying this attempt's reference.
// When the answer tells nothing, the draft it may have made is looked for
// by that reference before anything else is sent: found, it is this cart's
// sale; not found, the failure stands and the creation stays in the journal,
// looked for again at later settlements (a request still on its way may yet
// make it), where a late draft is cancelled. Answered at once, the attempt
// is handed back so that a copy made by the request delivered twice can be
// looked for once the sale is done.
QCoro::Task<std::optional<TillJournal::UnknownCreate>> createSaleWithCpf(
    SaleCheckoutContext c, std::optional<QString> cpf) {
    const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
    if (!userId) throw AppException(QStringLiteral("Usuário não autenticado"));
    OrderedJson body = c.cart->getSaleData(*userId);
    if (cpf && !cpf->isEmpty()) body.insert(QStringLiteral("customer_cpf"), *cpf);
    TillJournal::UnknownCreate print = SaleSettlement::fingerprint(*c.cart, *userId);
    print.reference = SaleCheckout::newAttemptReference();
    body.insert(QStringLiteral("notes"), SaleSettlement::draftNotes(print.reference));
    print.sentAt = SaleSettlement::nowOf(c);
    std::optional<ApiException> unknown;
    try {
        const qint64 id = co_await ApiService::createSale(body);
        if (c.journal) c.journal->addDraft(id);
        c.cart->setCurrentSaleId(id);
        co_return print;
    } catch (const ApiException& e) {
        if (!e.outcomeUnknown() || !c.journal) throw;
        unknown = e;
    }
    c.journal->addUnknownCreate(print);
    say(c, QStringLiteral("Confirmando com o servidor se a venda foi criada..."), Tone::Neutral,
        kPlainMs);
    QList<qint64> found;
    try {
        found = co_await SaleSettlement::findDrafts(print, c.journal->drafts());
    } catch (...) {
        throw OutcomePending(
            QStringLiteral(
                "Não foi possível confirmar se a venda foi criada (%1). Ao finalizar de novo, "
                "ela será conferida antes de criar outra.")
                .arg(failureDetail(unknown->describe())));
    }
    if (found.isEmpty()) throw *unknown;
    // The first is this cart's; a second (delivered twice) is cancelled at
    // the next settlement as a draft of an earlier cart.
    c.journal->removeUnknownCreate(print);
    for (qint64 id : std::as_const(found)) c.journal->addDraft(id);
    c.cart->setCurrentSaleId(found.first());
    co_return std::nullopt;
}

// The drafts a create_sale.php answered at once made besides `kept` (the
// network delivered it twice): found by the attempt's reference, each is
// cancelled (it holds no payment) and the seller told. One that cannot be
// cancelled now stays in the journal and is cancelled before the next sale.
// A read that fails leaves things as they were: a draft moves no money.
QCoro::Task<> cancelCreatedTwins(SaleCheckoutContext c, TillJournal::UnknownCreate attempt,
                                 qint64 kept) {
    QList<qint64> twins;
    try {
        QList<qint64> excluded{kept};
        twins = co_await SaleSettlement::findDrafts(attempt, excluded);
    } catch (...) {
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao procurar cópias da venda:"
                             << exceptionText(std::current_exception());
        co_return;
    }
    for (qint64 twin : std::as_const(twins)) {
        if (c.journal) c.journal->addDraft(twin);
        const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(twin);
        if (after.state == SaleSettlement::SaleState::Cancelled ||
            after.state == SaleSettlement::SaleState::Gone) {
            if (c.journal) c.journal->removeDraft(twin);
            say(c,
                QStringLiteral("A venda #%1 foi registrada duas vezes pelo servidor; a cópia #%2 "
                               "(rascunho, sem pagamento) foi cancelada.")
                    .arg(kept)
                    .arg(twin),
                Tone::Warning, kFailureMs);
        } else {
            say(c,
                QStringLiteral("A venda #%1 foi registrada duas vezes pelo servidor. A cópia #%2 "
                               "(rascunho, sem pagamento) não pôde ser cancelada agora; ela será "
                               "cancelada antes da próxima venda.")
                    .arg(kept)
                    .arg(twin),
                Tone::Warning, kFailureMs);
        }
    }
}

// finish_sale.php; when the answer tells nothing, the sale is read back:
// finished, the finish counts; otherwise the seller hears what it holds.
QCoro::Task<OrderedJson> finishOrConfirm(SaleCheckoutContext c, qint64 saleId, qint64 userId,
                                         QList<OrderedJson> payments) {
    std::optional<ApiException> unknown;
    try {
        co_return co_await ApiService::finishSale(saleId, userId, payments);
    } catch (const ApiException& e) {
        if (!e.outcomeUnknown()) throw;
        unknown = e;
    }
    say(c,
        QStringLiteral("Confirmando com o servidor se a venda #%1 foi finalizada...").arg(saleId),
        Tone::Neutral, kPlainMs);
    const SaleSettlement::SaleRead read = co_await SaleSettlement::readSale(saleId);
    switch (read.state) {
        case SaleSettlement::SaleState::Completed: {
            OrderedJson reply = OrderedJson::object();
            OrderedJson data = OrderedJson::object();
            data.insert(QStringLiteral("sale"), read.sale);
            reply.insert(QStringLiteral("success"), true);
            reply.insert(QStringLiteral("data"), data);
            co_return reply;
        }
        case SaleSettlement::SaleState::Pending:
            throw AppException(
                QStringLiteral("a venda #%1 continua em aberto no servidor. Tente novamente.")
                    .arg(saleId));
        case SaleSettlement::SaleState::Cancelled:
        case SaleSettlement::SaleState::Gone:
            // Its draft is settled at the next press, which sells the cart anew.
            throw AppException(
                QStringLiteral("a venda #%1 não está mais em aberto no servidor.").arg(saleId));
        case SaleSettlement::SaleState::Unreadable:
            break;
    }
    throw OutcomePending(
        QStringLiteral(
            "Não foi possível confirmar se a venda #%1 foi finalizada (%2). Ao finalizar de "
            "novo, ela será conferida antes de qualquer nova cobrança.")
            .arg(saleId)
            .arg(failureDetail(unknown->describe())));
}

// A shown PIX in the provider's words: approved for exactly this share, or
// given up by the provider, or still open.
enum class PixState { Approved, Open, Dead, Unknown };
PixState pixState(const std::optional<OrderedJson>& payment, const TillJournal::Pix& pix) {
    if (!payment) return PixState::Unknown;
    if (MercadoPagoService::paymentIdOf(*payment) != pix.paymentId) return PixState::Unknown;
    const QString status = payment->value(u"status").toString();
    if (MercadoPagoService::isApprovedFor(*payment, pix.amount, pix.reference))
        return PixState::Approved;
    if (status == QLatin1String("approved"))
        return PixState::Unknown;  // not this share's: never claimed
    if (MercadoPagoService::isStillPayable(status)) return PixState::Open;
    return PixState::Dead;
}

}  // namespace

void ReceiptDelivery::finish(State state, QString failure) {
    m_state = state;
    m_failure = std::move(failure);
    emit changed();
}

QCoro::Task<std::optional<PaymentChoice>> CheckoutUi::choosePayments(Money total,
                                                                     QList<ApprovedPix>) {
    co_return co_await showPaymentMethodDialog(total);
}

void CheckoutUi::showLastingMessage(const QString& text, Tone tone) {
    showMessage(text, tone, 10000);
}

QCoro::Task<bool> CheckoutUi::confirmSamePurchase(FinishedSaleSummary) {
    co_return true;
}

QCoro::Task<std::optional<qint64>> CheckoutUi::chooseReadBack(AmbiguousReadBack) {
    co_return std::nullopt;
}

QString SaleCheckout::newAttemptReference() {
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QString SaleCheckout::withReference(const QString& fixedNote, const QString& reference) {
    return fixedNote + QStringLiteral(" (ref. ") + reference + QLatin1Char(')');
}

OrderedJson SaleCheckout::paymentEntry(const ChosenPayment& payment, bool hasMultiple,
                                       const std::optional<QString>& providerPaymentId) {
    QString note;
    if (providerPaymentId) {
        note = QStringLiteral("Pago via Mercado Pago - ID: ") + *providerPaymentId;
    } else if (payment.method == PaymentMethod::Cash && payment.amountPaid) {
        note =
            QStringLiteral("Pago em dinheiro. Recebido: R$ ") + payment.amountPaid->formatDecimal();
        if (payment.change && payment.change->isPositive())
            note += QStringLiteral(" - Troco: R$ ") + payment.change->formatDecimal();
    } else if (hasMultiple) {
        note = QStringLiteral("Pagamento parcial - ") + payment_method::label(payment.method);
    } else {
        note = QStringLiteral("Venda finalizada via app");
    }
    OrderedJson entry = OrderedJson::object();
    entry.insert("payment_method", payment_method::code(payment.method));
    entry.insert("amount", payment.amount.toJson());
    entry.insert("installments", 1);
    entry.insert("notes", note);
    if (providerPaymentId) entry.insert("mercadopago_payment_id", *providerPaymentId);
    if (payment.amountPaid) entry.insert("amount_paid", payment.amountPaid->toJson());
    if (payment.change) entry.insert("change", payment.change->toJson());
    return entry;
}

OrderedJson SaleCheckout::fiadoItems(const SalesProvider& cart) {
    OrderedJson items = OrderedJson::array();
    for (const SaleItem& line : cart.saleItems()) {
        OrderedJson item = OrderedJson::object();
        item.insert("product_id", line.productId);
        item.insert("quantity", line.quantity);
        item.insert("unit_price", line.unitPrice);
        items.append(item);
    }
    return items;
}

QCoro::Task<> SaleCheckout::finalizeSale(SaleCheckoutContext c) {
    SalesProvider* cart = c.cart;
    if (cart->saleItems().isEmpty()) {
        say(c,
            cart->isFiadoMode() ? QStringLiteral("Adicione itens à venda fiada antes de salvar")
                                : QStringLiteral("Adicione itens à venda antes de finalizar"),
            Tone::Neutral, kPlainMs);
        co_return;
    }
    if (cart->isFinalizingSale()) co_return;
    if (cart->isFiadoMode()) {
        co_await handleFiadoSale(c);
        co_return;
    }

    // What earlier attempts left is read back first: a kept sale that was
    // already finished is never charged again, and a draft of an earlier
    // cart is settled before another is made.
    if (cart->currentSaleId() || (c.journal && !c.journal->isEmpty())) {
        const std::optional<qint64> kept = cart->currentSaleId();
        cart->setFinalizingSale(true);
        OrderedJson finished;
        const Outcome<SaleSettlement::Next> settled =
            co_await attempt(SaleSettlement::settleBeforeSale(c, &finished));
        if (!settled.ok())
            say(c, QStringLiteral("Erro ao finalizar venda: ") + failureDetail(settled.reason()),
                Tone::Danger, kFailureMs);
        const SaleSettlement::Next next =
            settled.ok() ? settled.value() : SaleSettlement::Next::Stop;
        cart->setFinalizingSale(false);
        if (next == SaleSettlement::Next::CartFinished && kept && cart->currentSaleId() == kept) {
            OrderedJson data = OrderedJson::object();
            data.insert(QStringLiteral("sale"), finished);
            co_await completeFinishedSale(c, *kept, data, std::nullopt, std::nullopt,
                                          SaleSettlement::providerIdsOf(finished));
            co_return;
        }
        if (next != SaleSettlement::Next::Proceed || !alive(c)) co_return;
    }
    QList<ApprovedPix> offered;
    if (c.journal) {
        // Each open PIX is read from the provider, which can be slow: the
        // finish button shows the till at work meanwhile.
        const bool reading = c.providerPayment && !c.journal->unapprovedPix().isEmpty();
        if (reading) cart->setFinalizingSale(true);
        offered = co_await refreshPix(c);
        if (reading) cart->setFinalizingSale(false);
    }
    if (!alive(c)) co_return;

    const std::optional<CustomerDetails> details = co_await c.ui->showCpfEmailDialog();
    if (!alive(c) || !details || !details->proceed) co_return;
    const std::optional<PaymentChoice> choice =
        co_await c.ui->choosePayments(cart->finalMoney(), offered);
    if (!alive(c) || !choice || choice->payments.isEmpty()) co_return;
    if (cart->isFinalizingSale()) co_return;
    // Shares that do not add up to the sale, to the cent, would finish it
    // short (or overcharged): nothing is sent, nobody is charged.
    Money chosen;
    for (const ChosenPayment& payment : choice->payments) chosen += payment.amount;
    if (chosen != cart->finalMoney()) {
        say(c,
            QStringLiteral("Os pagamentos somam %1, mas a venda é de %2. Nada foi cobrado; "
                           "escolha as formas de pagamento de novo.")
                .arg(chosen.format(), cart->finalMoney().format()),
            Tone::Danger, kFailureMs);
        co_return;
    }

    cart->setFinalizingSale(true);
    // PIX the customer has paid for this sale: a failure after them must not
    // read as an unpaid cart.
    Money paidPix;
    // This press's create_sale.php, answered at once: its copies are looked
    // for once, whether the finish then goes through or not.
    std::optional<TillJournal::UnknownCreate> answered;
    std::optional<qint64> created;
    try {
        const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
        if (!userId) throw AppException(QStringLiteral("Usuário não autenticado"));
        if (!cart->currentSaleId()) {
            answered = co_await createSaleWithCpf(c, details->cpf);
            if (answered) created = cart->currentSaleId();
        }
        const std::optional<qint64> saleId = cart->currentSaleId();
        if (!saleId) throw AppException(QStringLiteral("Erro ao criar venda"));
        const QString reference = QString::number(*saleId);

        QList<OrderedJson> payments;
        QStringList providerIds;
        for (const ChosenPayment& payment : choice->payments) {
            std::optional<QString> providerId;
            if (payment.providerPaymentId && !payment.providerPaymentId->isEmpty()) {
                providerId = *payment.providerPaymentId;
            } else if (payment.method == PaymentMethod::MercadoPago) {
                const Money share = payment.amount;
                QList<QPair<QString, QString>> earlier;
                if (c.journal) {
                    // An approval already seen for this share of this sale pays it.
                    for (const TillJournal::Pix& p : c.journal->approvedPix()) {
                        if (p.reference != reference || p.amount != share ||
                            providerIds.contains(p.paymentId))
                            continue;
                        providerId = p.paymentId;
                        break;
                    }
                    for (const TillJournal::Pix& p : c.journal->unapprovedPix())
                        if (p.reference == reference && p.amount == share)
                            earlier.append({p.paymentId, p.code});
                }
                if (!providerId) {
                    if (!alive(c))
                        throw AppException(
                            QStringLiteral("Pagamento via Mercado Pago cancelado ou falhou"));
                    ProviderRequest request;
                    request.email = details->email;
                    request.description = QStringLiteral("Venda #%1").arg(*saleId);
                    if (choice->hasMultiple)
                        request.description += QStringLiteral(" - Parcial (") +
                                               payment_method::label(payment.method) + ')';
                    request.externalReference = reference;
                    request.amount = payment.amount;
                    request.earlierPix = earlier;
                    if (TillJournal* journal = c.journal) {
                        request.onPaymentShown = [journal, share, reference](const QString& id,
                                                                             const QString& code) {
                            journal->pixShown(id, code, share, reference);
                        };
                    }
                    const std::optional<ProviderApproval> approval =
                        co_await c.ui->processMercadoPagoPayment(request);
                    if (approval &&
                        approval->status == QLatin1String(ProviderApproval::kUnconfirmed))
                        throw OutcomePending(
                            QStringLiteral(
                                "Não foi possível confirmar o pagamento PIX de %1: o Mercado Pago "
                                "não respondeu. Se o cliente já pagou, o PIX será encontrado ao "
                                "finalizar de novo; não gere outro.")
                                .arg(payment.amount.format()));
                    if (!approval || approval->paymentId.isEmpty())
                        throw AppException(
                            QStringLiteral("Pagamento via Mercado Pago cancelado ou falhou"));
                    providerId = approval->paymentId;
                    // Kept until a finished sale carries it: a later failure,
                    // a cart change or a crash must not make the customer pay again.
                    if (c.journal) c.journal->pixApproved(*providerId, share, reference);
                }
            }
            if (providerId) {
                providerIds.append(*providerId);
                paidPix += payment.amount;
            }
            payments.append(paymentEntry(payment, choice->hasMultiple, providerId));
        }

        const OrderedJson reply = co_await finishOrConfirm(c, *saleId, *userId, payments);
        if (answered && created) {
            const TillJournal::UnknownCreate attempt = *std::exchange(answered, std::nullopt);
            co_await cancelCreatedTwins(c, attempt, *created);
        }
        const OrderedJson* data = reply.find(u"data");
        std::optional<OrderedJson> replyData;
        if (data && data->isObject()) replyData = *data;
        co_await completeFinishedSale(c, *saleId, replyData, details->email, userId, providerIds);
    } catch (const OutcomePending& pending) {
        say(c, pending.text(), Tone::Warning, kFailureMs);
    } catch (...) {
        const QString text =
            QStringLiteral("Erro ao finalizar venda: ") + exceptionDetail(std::current_exception());
        if (paidPix.isPositive() && alive(c))
            c.ui->showLastingMessage(
                text + QStringLiteral("\n\nO PIX de %1 já pago pelo cliente está guardado: ele "
                                      "será usado ao finalizar esta venda de novo. Não cobre "
                                      "outra vez.")
                           .arg(paidPix.format()),
                Tone::Danger);
        else
            say(c, text, Tone::Danger, kFailureMs);
    }
    if (answered && created) co_await cancelCreatedTwins(c, *answered, *created);
    cart->setFinalizingSale(false);
}

namespace {

// The open credit sales of the customer that the lost request made: the
// note with this attempt's reference, to the cent, none this till already
// knew; more than one when the request was delivered twice. Oldest first.
// Throws when the account cannot be read.
QCoro::Task<QList<PendingSale>> findCreditSales(SaleCheckoutContext c,
                                                TillJournal::UnconfirmedCredit sent) {
    if (!c.openCreditSales) throw AppException(QStringLiteral("conta do cliente indisponível"));
    const QList<PendingSale> open = co_await c.openCreditSales(sent.customerId);
    QList<PendingSale> found;
    for (const PendingSale& sale : open) {
        if (sale.remainingAmount != sent.finalAmount) continue;
        // Another till's identical sale carries another reference (or none).
        if (!sale.notes || *sale.notes != sent.notes) continue;
        if (c.journal && c.journal->knowsCreditSale(sale.id)) continue;
        found.append(sale);
    }
    std::sort(found.begin(), found.end(),
              [](const PendingSale& a, const PendingSale& b) { return a.id < b.id; });
    co_return found;
}

// A credit sale sent by an older version carries no reference in its notes:
// another till's identical sale (one login, the same cart) fits it as well.
bool carriesReference(const QString& notes) {
    static const QRegularExpression reference(QStringLiteral(R"( \(ref\. [0-9a-f]{12}\)$)"));
    return reference.match(notes).hasMatch();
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
// are cancelled, and the seller is told; one that cannot be cancelled is
// named with what to do.
QCoro::Task<> undoTwins(SaleCheckoutContext c, qint64 kept, QList<PendingSale> twins) {
    for (const PendingSale& twin : twins) {
        if (twin.id == kept) continue;
        const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(twin.id);
        if (after.state == SaleSettlement::SaleState::Cancelled ||
            after.state == SaleSettlement::SaleState::Gone) {
            say(c,
                QStringLiteral("A venda fiada foi registrada duas vezes pelo servidor; a cópia "
                               "#%1 (%2) foi cancelada.")
                    .arg(twin.id)
                    .arg(twin.remainingAmount.format()),
                Tone::Warning, kFailureMs);
        } else {
            say(c,
                QStringLiteral("A venda fiada foi registrada duas vezes pelo servidor: cancele a "
                               "cópia #%1 (%2) no histórico de vendas.")
                    .arg(twin.id)
                    .arg(twin.remainingAmount.format()),
                Tone::Danger, kFailureMs);
        }
    }
}

// After a credit sale was saved: its twins, made by the same request
// delivered twice, are looked for and undone (the read is tried three
// times; when none answers, nothing changes).
QCoro::Task<> checkCreditTwins(SaleCheckoutContext c, TillJournal::UnconfirmedCredit sent,
                               qint64 kept) {
    if (!c.openCreditSales || !c.journal) co_return;
    // A read costs little; a twin left unseen is a debt recorded twice.
    for (int read = 0; read < 3; ++read) {
        try {
            const QList<PendingSale> twins = co_await findCreditSales(c, sent);
            co_await undoTwins(c, kept, twins);
            co_return;
        } catch (...) {
        }
    }
}

// Credit sales the seller was told were not recorded, turned up late: one
// saved again since is a second debt and is cancelled like a twin (named
// with what to do when that fails); one never saved again is the purchase's
// only record and stays, the seller told not to save it again. A read that
// fails leaves them to the next one. True when one never saved again
// turned up: the cart in credit mode may be that purchase.
QCoro::Task<bool> settleGivenUpCredits(SaleCheckoutContext c, qint64 customerId) {
    bool turnedUp = false;
    if (!c.journal || !c.openCreditSales) co_return turnedUp;
    const QList<TillJournal::GivenUpCredit> givenUp = c.journal->givenUpCredits(customerId);
    for (const TillJournal::GivenUpCredit& given : givenUp) {
        QList<PendingSale> late;
        try {
            late = co_await findCreditSales(c, given.sent);
        } catch (...) {
            co_return turnedUp;
        }
        if (late.isEmpty()) continue;
        if (late.size() > 1 && !carriesReference(given.sent.notes)) {
            const std::optional<PendingSale> chosen = co_await chooseCreditSale(c, late);
            if (!chosen) {
                // None is taken or cancelled and the entry waits; a cart not
                // saved again since may be that very purchase.
                if (!given.resent) turnedUp = true;
                say(c,
                    QStringLiteral("Há %1 vendas fiadas iguais de %2 na conta do cliente e uma "
                                   "delas pode ser a venda dada como não registrada; nenhuma foi "
                                   "alterada. Confira a conta do cliente antes de salvar outra.")
                        .arg(late.size())
                        .arg(late.first().remainingAmount.format()),
                    Tone::Warning, kFailureMs);
                continue;
            }
            late = {*chosen};
        }
        bool settled = true;
        for (const PendingSale& sale : std::as_const(late)) {
            const QString amount = sale.remainingAmount.format();
            if (!given.resent) {
                turnedUp = true;
                c.journal->addKnownCreditSale(sale.id);
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2) e está na conta do cliente. Não a salve "
                                   "de novo.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Warning, kFailureMs);
                continue;
            }
            const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(sale.id);
            if (after.state == SaleSettlement::SaleState::Cancelled ||
                after.state == SaleSettlement::SaleState::Gone) {
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2) e foi cancelada: ela já havia sido "
                                   "salva de novo.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Warning, kFailureMs);
            } else {
                settled = false;
                say(c,
                    QStringLiteral("A venda fiada de %1 dada como não registrada chegou ao "
                                   "servidor depois (#%2), mas ela já havia sido salva de novo: "
                                   "cancele a venda #%2 no histórico de vendas.")
                        .arg(amount)
                        .arg(sale.id),
                    Tone::Danger, kFailureMs);
            }
        }
        if (settled) c.journal->forgetGivenUpCredit(given.sent);
    }
    co_return turnedUp;
}

// The completed dialog's record for a credit sale found by reading the
// account back (its own answer was lost).
OrderedJson foundCreditData(const PendingSale& sale, const QVariantMap& customer, Money available,
                            Money finalAmount) {
    OrderedJson record = OrderedJson::object();
    record.insert(QStringLiteral("id"), sale.id);
    if (customer.contains(QStringLiteral("name")))
        record.insert(QStringLiteral("customer_name"),
                      customer.value(QStringLiteral("name")).toString());
    record.insert(QStringLiteral("final_amount"), finalAmount.toJson());
    OrderedJson credit = OrderedJson::object();
    credit.insert(QStringLiteral("available_credit"), (available - finalAmount).toJson());
    OrderedJson data = OrderedJson::object();
    data.insert(QStringLiteral("sale"), record);
    data.insert(QStringLiteral("customer_credit"), credit);
    return data;
}

enum class CreditCheck { Saved, NotSaved, NotYet, Unreadable };

const QString kNotYetSeen = QStringLiteral(
    "A venda fiada ainda não apareceu no servidor, mas o pedido pode estar a caminho. Nada foi "
    "enviado de novo; aguarde um instante e pressione \"Verificar Fiado\" para consultar outra "
    "vez.");

}  // namespace

QCoro::Task<> SaleCheckout::handleFiadoSale(SaleCheckoutContext c) {
    SalesProvider* cart = c.cart;
    if (!c.userId || !c.userId()) {
        say(c, QStringLiteral("Usuário não autenticado"), Tone::Neutral, kPlainMs);
        co_return;
    }
    if (!cart->fiadoCustomer() || !cart->customerCredit()) {
        say(c, QStringLiteral("Dados do cliente não disponíveis"), Tone::Neutral, kPlainMs);
        co_return;
    }
    const QVariantMap customer = *cart->fiadoCustomer();
    const Money available =
        Money::fromDouble(cart->customerCredit()->value(QStringLiteral("available")).toDouble());
    const Money finalAmount = cart->finalMoney();
    // This attempt's reference after the fixed note: the read-back knows this
    // till's sale from another till's identical one.
    const QString notes =
        withReference(QStringLiteral("Venda fiada criada via app - Cliente: ") +
                          (customer.contains(QStringLiteral("name")) &&
                                   !customer.value(QStringLiteral("name")).isNull()
                               ? customer.value(QStringLiteral("name")).toString()
                               : QStringLiteral("Cliente")),
                      newAttemptReference());
    bool idOk = false;
    const QVariant idValue = customer.value(QStringLiteral("id"));
    const qint64 customerId = idValue.toString().trimmed().toLongLong(&idOk);

    // Credit sales given up as not recorded may have reached the backend
    // since: read with the account before anything else.
    if (idOk && c.journal && !c.journal->givenUpCredits(customerId).isEmpty()) {
        cart->setFinalizingSale(true);
        const bool turnedUp = co_await settleGivenUpCredits(c, customerId);
        cart->setFinalizingSale(false);
        if (turnedUp) co_return;
    }

    // A credit sale of this customer sent before, whose outcome is unknown:
    // the account is read first, and nothing is sent until it answers.
    if (idOk && c.journal) {
        if (const std::optional<TillJournal::UnconfirmedCredit> sent =
                c.journal->unconfirmedCredit(customerId)) {
            cart->setFinalizingSale(true);
            say(c,
                QStringLiteral(
                    "Confirmando com o servidor se a venda fiada anterior foi registrada..."),
                Tone::Neutral, kPlainMs);
            QList<PendingSale> twins;
            std::optional<PendingSale> found;
            CreditCheck check = CreditCheck::NotSaved;
            bool leftAlone = false;
            try {
                twins = co_await findCreditSales(c, *sent);
                if (twins.size() > 1 && !carriesReference(sent->notes)) {
                    found = co_await chooseCreditSale(c, twins);
                    // Only the chosen one is this till's: the others are no twins.
                    twins = found ? QList<PendingSale>{*found} : QList<PendingSale>{};
                    leftAlone = !found;
                } else if (!twins.isEmpty()) {
                    found = twins.first();
                }
                check = found                                        ? CreditCheck::Saved
                        : SaleSettlement::pastGrace(c, sent->sentAt) ? CreditCheck::NotSaved
                                                                     : CreditCheck::NotYet;
            } catch (...) {
                check = CreditCheck::Unreadable;
            }
            if (found) co_await undoTwins(c, found->id, twins);
            cart->setFinalizingSale(false);
            if (leftAlone) {
                cart->setCreditSaleUnconfirmed(true);
                say(c, kCreditLeftAlone, Tone::Warning, kFailureMs);
                co_return;
            }
            if (check == CreditCheck::NotYet) {
                cart->setCreditSaleUnconfirmed(true);
                say(c, kNotYetSeen, Tone::Warning, kFailureMs);
                co_return;
            }
            if (check == CreditCheck::Unreadable) {
                cart->setCreditSaleUnconfirmed(true);
                say(c,
                    QStringLiteral("Não foi possível confirmar se a venda fiada foi registrada. "
                                   "Nada foi enviado de novo; "
                                   "pressione \"Verificar Fiado\" para consultar outra vez."),
                    Tone::Warning, kFailureMs);
                co_return;
            }
            if (check == CreditCheck::Saved)
                c.journal->clearUnconfirmedCredit(*sent);
            else
                c.journal->giveUpCredit(*sent);
            cart->setCreditSaleUnconfirmed(false);
            if (check == CreditCheck::Saved) {
                c.journal->addKnownCreditSale(found->id);
                c.journal->creditResent(customerId, sent->finalAmount);
                sales_changes::raise();
                const bool sameCart = finalAmount == sent->finalAmount;
                if (sameCart) {
                    cart->clearCart();
                    co_await reload(c);
                    if (alive(c)) {
                        c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"),
                                          Tone::Success, kSuccessMs);
                        c.ui->showFiadoSaleCompletedDialog(
                            foundCreditData(*found, customer, available, finalAmount));
                    }
                } else {
                    say(c,
                        QStringLiteral("A venda fiada anterior (%1) foi registrada. Confira o "
                                       "crédito do cliente antes de salvar outra.")
                            .arg(found->remainingAmount.format()),
                        Tone::Warning, kFailureMs);
                }
                co_return;
            }
            say(c,
                QStringLiteral("A venda fiada anterior não foi registrada no servidor. Pressione "
                               "\"Salvar Venda Fiada\" para enviá-la."),
                Tone::Warning, kFailureMs);
            co_return;
        }
    }

    // Compared in cents: 5.36 + 2 × 6.94 is not 19.24 in binary. An excess
    // the seller allowed for this cart ("Continuar Venda") goes to the
    // backend, whose own refusal, if any, is shown in its words.
    if (finalAmount > available && !cart->isCreditExcessAuthorised()) {
        say(c,
            QStringLiteral("Valor da venda (R$ %1) excede o crédito disponível (R$ %2)")
                .arg(finalAmount.formatDecimal(), available.formatDecimal()),
            Tone::Danger, kPlainMs);
        co_return;
    }

    cart->setFinalizingSale(true);
    try {
        if (!idOk)
            throw AppException(QStringLiteral("ID do cliente inválido: ") + idValue.toString());
        const QString document = customer.value(QStringLiteral("document")).toString();
        std::optional<OrderedJson> reply;
        std::optional<ApiException> unknown;
        const QDateTime sentAt = SaleSettlement::nowOf(c);
        try {
            reply = co_await ApiService::createFiadoSale(customerId, document, fiadoItems(*cart),
                                                         cart->totalMoney(), cart->discountMoney(),
                                                         cart->additionalMoney(), notes);
        } catch (const ApiException& e) {
            if (!e.outcomeUnknown() || !c.journal) throw;
            unknown = e;
        }
        if (unknown) {
            const TillJournal::UnconfirmedCredit sent{customerId, finalAmount, notes, sentAt};
            c.journal->setUnconfirmedCredit(sent);
            say(c, QStringLiteral("Confirmando com o servidor se a venda fiada foi registrada..."),
                Tone::Neutral, kPlainMs);
            QList<PendingSale> twins;
            std::optional<PendingSale> found;
            bool readOk = true;
            try {
                twins = co_await findCreditSales(c, sent);
                if (!twins.isEmpty()) found = twins.first();
            } catch (...) {
                readOk = false;
            }
            if (!readOk) {
                cart->setCreditSaleUnconfirmed(true);
                throw OutcomePending(
                    QStringLiteral("Não foi possível confirmar se a venda fiada foi registrada "
                                   "(%1). Nada foi enviado de "
                                   "novo; pressione \"Verificar Fiado\" para consultar outra vez.")
                        .arg(failureDetail(unknown->describe())));
            }
            if (!found && !SaleSettlement::pastGrace(c, sent.sentAt)) {
                // One read that does not find it is not final: the request may
                // still be on its way. Nothing is sent until a later read says so.
                cart->setCreditSaleUnconfirmed(true);
                throw OutcomePending(kNotYetSeen);
            }
            if (!found) {
                c.journal->giveUpCredit(sent);
                throw OutcomePending(QStringLiteral("A venda fiada não foi registrada no servidor "
                                                    "(%1). Você pode salvá-la novamente.")
                                         .arg(failureDetail(unknown->describe())));
            }
            c.journal->clearUnconfirmedCredit(sent);
            co_await undoTwins(c, found->id, twins);
            reply = OrderedJson::object();
            reply->insert(QStringLiteral("data"),
                          foundCreditData(*found, customer, available, finalAmount));
        }
        const qint64 savedId = reply->value(u"data").value(u"sale").value(u"id").toInteger();
        if (c.journal) {
            c.journal->addKnownCreditSale(savedId);
            c.journal->creditResent(customerId, finalAmount);
        }
        // Answered at once: a copy made by the request delivered twice is
        // looked for once and undone.
        if (!unknown) {
            const TillJournal::UnconfirmedCredit saved{customerId, finalAmount, notes, sentAt};
            co_await checkCreditTwins(c, saved, savedId);
        }
        co_await settleGivenUpCredits(c, customerId);
        cart->clearCart();
        sales_changes::raise();
        co_await reload(c);
        if (alive(c)) {
            c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"), Tone::Success,
                              kSuccessMs);
            c.ui->showFiadoSaleCompletedDialog(reply->value(u"data"));
        }
    } catch (const OutcomePending& pending) {
        say(c, pending.text(), Tone::Warning, kFailureMs);
    } catch (...) {
        say(c,
            QStringLiteral("Erro ao salvar venda fiada: ") +
                exceptionDetail(std::current_exception()),
            Tone::Danger, kFailureMs);
    }
    cart->setFinalizingSale(false);
}

QCoro::Task<QList<ApprovedPix>> SaleCheckout::refreshPix(SaleCheckoutContext c) {
    QList<ApprovedPix> approved;
    if (!c.journal) co_return approved;
    if (c.providerPayment) {
        const QDateTime now = SaleSettlement::nowOf(c);
        const QList<TillJournal::Pix> open = c.journal->unapprovedPix();
        for (const TillJournal::Pix& pix : open) {
            std::optional<OrderedJson> payment;
            try {
                payment = co_await c.providerPayment(pix.paymentId);
            } catch (...) {
            }
            switch (pixState(payment, pix)) {
                case PixState::Approved:
                    c.journal->pixApproved(pix.paymentId, pix.amount, pix.reference);
                    break;
                case PixState::Dead:
                    c.journal->forgetPix(pix.paymentId);
                    break;
                case PixState::Open:
                    // A PIX code lapses within a day: one left unpaid that long is not coming.
                    if (pix.shownAt.isValid() && pix.shownAt.secsTo(now) > 24 * 3600)
                        c.journal->forgetPix(pix.paymentId);
                    break;
                case PixState::Unknown:
                    break;
            }
        }
    }
    for (const TillJournal::Pix& pix : c.journal->approvedPix())
        approved.append({pix.paymentId, pix.amount});
    co_return approved;
}

QList<ApprovedPix> SaleCheckout::pixThatFit(Money total, const QList<ApprovedPix>& offered) {
    QList<ApprovedPix> fit;
    Money left = total;
    for (const ApprovedPix& pix : offered) {
        if (!pix.amount.isPositive() || pix.amount > left) continue;
        left -= pix.amount;
        fit.append(pix);
    }
    return fit;
}

PaymentChoice SaleCheckout::withApprovedPix(const QList<ApprovedPix>& used,
                                            const std::optional<PaymentChoice>& rest, Money total) {
    PaymentChoice choice;
    choice.total = total;
    for (const ApprovedPix& pix : used) {
        ChosenPayment share;
        share.method = PaymentMethod::MercadoPago;
        share.amount = pix.amount;
        share.providerPaymentId = pix.paymentId;
        choice.payments.append(share);
    }
    if (rest) choice.payments += rest->payments;
    choice.hasMultiple = choice.payments.size() > 1 || (rest && rest->hasMultiple);
    return choice;
}

QString SaleCheckout::unclaimedPixNotice(const QList<ApprovedPix>& approved) {
    if (approved.isEmpty()) return {};
    Money total;
    for (const ApprovedPix& p : approved) total += p.amount;
    const QString amount = total.format();
    if (approved.size() == 1)
        return QStringLiteral(
                   "Há 1 pagamento PIX aprovado (%1) que ainda não está em nenhuma venda. "
                   "Ele será oferecido no pagamento da próxima venda.")
            .arg(amount);
    return QStringLiteral(
               "Há %1 pagamentos PIX aprovados (%2 no total) que ainda não estão em nenhuma venda. "
               "Eles serão oferecidos no pagamento da próxima venda.")
        .arg(approved.size())
        .arg(amount);
}

SaleCheckoutContext SaleCheckout::appContext(QObject* owner, CheckoutUi* ui) {
    SaleCheckoutContext c;
    c.cart = provider<SalesProvider>();
    c.owner = owner;
    c.ui = ui;
    const std::optional<User>& user = provider<AuthProvider>()->user();
    if (user && user->companyId) c.journal = &TillJournal::forCompany(*user->companyId);
    c.userId = [] {
        const std::optional<User>& user = provider<AuthProvider>()->user();
        return user ? user->id : std::nullopt;
    };
    c.reloadProducts = []() -> QCoro::Task<> {
        co_await provider<ProductsProvider>()->loadProducts(true);
    };
    c.providerPayment = [](QString id) -> QCoro::Task<std::optional<OrderedJson>> {
        MercadoPagoService service;
        co_return co_await service.getPaymentStatus(id);
    };
    c.openCreditSales = [](qint64 customerId) -> QCoro::Task<QList<PendingSale>> {
        CustomerService service;
        co_return co_await service.getPendingSales(customerId);
    };
    return c;
}
