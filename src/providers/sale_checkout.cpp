#include "providers/sale_checkout.h"

#include <QDebug>
#include <cmath>

#include "providers/auth_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/mercado_pago_service.h"
#include "utils/app_exception.h"
#include "utils/text_form_exception.h"

namespace {

const QString kMercadoPago = QStringLiteral("Mercado Pago");
const QString kCash = QStringLiteral("Dinheiro");
constexpr int kSuccessMs = 3000;
constexpr int kFailureMs = 5000;
constexpr int kPlainMs = 4000;

qint64 cents(double amount) { return std::llround(amount * 100); }

bool alive(const SaleCheckoutContext& c) { return !c.owner.isNull(); }

void say(const SaleCheckoutContext& c, const QString& text, CheckoutUi::Tone tone, int ms) {
    if (alive(c)) c.ui->showMessage(text, tone, ms);
}

QString decimal(double amount) { return QString::number(amount, 'f', 2); }

// A receipt request started without waiting: its outcome goes to `delivery`
// (which the completed sheet shows) and, while the screen is shown, to a message.
QCoro::Task<> sendReceiptByEmail(SaleCheckoutContext c, qint64 saleId, QString email, qint64 userId,
                                 QPointer<ReceiptDelivery> delivery) {
    try {
        const OrderedJson reply = co_await ApiService::sendSaleReceipt(email, saleId, userId);
        if (reply.value(u"success").toBool()) {
            if (delivery) delivery->finish(ReceiptDelivery::State::Sent);
            say(c, QStringLiteral("Comprovante enviado para ") + email, CheckoutUi::Tone::Success, kSuccessMs);
        } else if (delivery) {
            delivery->finish(ReceiptDelivery::State::NotConfirmed);
        }
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        if (delivery) delivery->finish(ReceiptDelivery::State::Failed, text);
        say(c, QStringLiteral("Erro ao enviar comprovante: ") + text, CheckoutUi::Tone::Warning, kSuccessMs);
    }
}

QCoro::Task<> reload(const SaleCheckoutContext& c) {
    if (!c.reloadProducts) co_return;
    // The sale is done whatever the reload does: its failure is not the sale's.
    try {
        co_await c.reloadProducts();
    } catch (...) {
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao recarregar produtos:"
                             << exceptionText(std::current_exception());
    }
}

// After a finish: clear, reload, tell the seller and open the completed sheet.
QCoro::Task<> completeFinishedSale(SaleCheckoutContext c, qint64 saleId, std::optional<OrderedJson> data,
                                   std::optional<QString> email, std::optional<qint64> userId) {
    const double finalAmount = c.cart->finalAmount();
    if (c.ledger) c.ledger->forgetSale(saleId);
    c.cart->clearCart();
    co_await reload(c);
    if (!alive(c)) co_return;
    c.ui->showMessage(QStringLiteral("Venda finalizada com sucesso!"), CheckoutUi::Tone::Success, kSuccessMs);
    ReceiptDelivery* delivery = nullptr;
    if (email && !email->isEmpty() && userId) {
        delivery = new ReceiptDelivery(c.owner);
        sendReceiptByEmail(c, saleId, *email, *userId, delivery);
    }
    c.ui->showSaleCompletedDialog(std::move(data), email, finalAmount, delivery);
}

// Whether the backend already finished the kept sale (a finish whose answer
// was lost): then it must not be charged or finished again.
QCoro::Task<std::optional<OrderedJson>> finishedOnBackend(qint64 saleId) {
    try {
        const std::optional<OrderedJson> sale = co_await ApiService::getSale(saleId);
        if (sale && sale->value(u"status").toString() == QLatin1String("completed")) co_return sale;
    } catch (...) {
        // Unknown: the finish below asks the backend again, which refuses a finished sale.
    }
    co_return std::nullopt;
}

QCoro::Task<> createSaleWithCpf(SaleCheckoutContext c, std::optional<QString> cpf) {
    const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
    if (!userId) throw AppException(QStringLiteral("Usuário não autenticado"));
    OrderedJson body = c.cart->getSaleData(*userId);
    if (cpf && !cpf->isEmpty()) body.insert(QStringLiteral("customer_cpf"), *cpf);
    const qint64 id = co_await ApiService::createSale(body);
    c.cart->setCurrentSaleId(id);
}

QCoro::Task<bool> confirmWithProvider(QString paymentId, double amount, QString externalReference) {
    MercadoPagoService service;
    const std::optional<OrderedJson> payment = co_await service.getPaymentStatus(paymentId);
    co_return payment && MercadoPagoService::paymentIdOf(*payment) == paymentId &&
        MercadoPagoService::isApprovedFor(*payment, amount, externalReference);
}

}  // namespace

void ReceiptDelivery::finish(State state, QString failure) {
    m_state = state;
    m_failure = std::move(failure);
    emit changed();
}

ProviderPaymentLedger& ProviderPaymentLedger::shared() {
    static ProviderPaymentLedger ledger;
    return ledger;
}

void ProviderPaymentLedger::keep(qint64 saleId, double amount, const QString& paymentId) {
    QList<Kept>& kept = m_payments[saleId];
    for (Kept& k : kept) {
        if (k.paymentId != paymentId) continue;
        k.approved = true;
        return;
    }
    kept.append({cents(amount), paymentId, true});
}

void ProviderPaymentLedger::keepShown(qint64 saleId, double amount, const QString& paymentId) {
    QList<Kept>& kept = m_payments[saleId];
    for (const Kept& k : kept)
        if (k.paymentId == paymentId) return;
    kept.append({cents(amount), paymentId, false});
}

std::optional<QString> ProviderPaymentLedger::find(qint64 saleId, double amount, const QStringList& taken) const {
    for (const Kept& k : m_payments.value(saleId))
        if (k.approved && k.cents == cents(amount) && !taken.contains(k.paymentId)) return k.paymentId;
    return std::nullopt;
}

QStringList ProviderPaymentLedger::shown(qint64 saleId, double amount, const QStringList& taken) const {
    QStringList ids;
    for (const Kept& k : m_payments.value(saleId))
        if (!k.approved && k.cents == cents(amount) && !taken.contains(k.paymentId)) ids.append(k.paymentId);
    return ids;
}

void ProviderPaymentLedger::forgetSale(qint64 saleId) { m_payments.remove(saleId); }

int ProviderPaymentLedger::size() const {
    int n = 0;
    for (const auto& list : m_payments) n += int(list.size());
    return n;
}

QString SaleCheckout::normalizePaymentMethod(const QString& label) {
    if (label == kCash) return QStringLiteral("dinheiro");
    if (label == QStringLiteral("Cartão")) return QStringLiteral("cartao_credito");
    if (label == QLatin1String("PIX")) return QStringLiteral("pix");
    return QStringLiteral("outro");
}

OrderedJson SaleCheckout::paymentEntry(const ChosenPayment& payment, bool hasMultiple,
                                       const std::optional<QString>& providerPaymentId) {
    QString note;
    if (providerPaymentId) {
        note = QStringLiteral("Pago via Mercado Pago - ID: ") + *providerPaymentId;
    } else if (payment.method == kCash && payment.amountPaid) {
        note = QStringLiteral("Pago em dinheiro. Recebido: R$ ") + decimal(*payment.amountPaid);
        if (payment.change && *payment.change > 0)
            note += QStringLiteral(" - Troco: R$ ") + decimal(*payment.change);
    } else if (hasMultiple) {
        note = QStringLiteral("Pagamento parcial - ") + payment.method;
    } else {
        note = QStringLiteral("Venda finalizada via app");
    }
    OrderedJson entry = OrderedJson::object();
    entry.insert("payment_method", normalizePaymentMethod(payment.method));
    entry.insert("amount", payment.amount);
    entry.insert("installments", 1);
    entry.insert("notes", note);
    if (providerPaymentId) entry.insert("mercadopago_payment_id", *providerPaymentId);
    if (payment.amountPaid) entry.insert("amount_paid", *payment.amountPaid);
    if (payment.change) entry.insert("change", *payment.change);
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
            CheckoutUi::Tone::Plain, kPlainMs);
        co_return;
    }
    if (cart->isFinalizingSale()) co_return;
    if (cart->isFiadoMode()) {
        co_await handleFiadoSale(c);
        co_return;
    }

    // A kept sale whose finish answer was lost may already be finished: it
    // is never charged a second time.
    if (const std::optional<qint64> kept = cart->currentSaleId()) {
        cart->setFinalizingSale(true);
        const std::optional<OrderedJson> finished = co_await finishedOnBackend(*kept);
        cart->setFinalizingSale(false);
        if (finished && cart->currentSaleId() == kept) {
            OrderedJson data = OrderedJson::object();
            data.insert(QStringLiteral("sale"), *finished);
            co_await completeFinishedSale(c, *kept, data, std::nullopt, std::nullopt);
            co_return;
        }
        if (!alive(c)) co_return;
    }

    const std::optional<CustomerDetails> details = co_await c.ui->showCpfEmailDialog();
    if (!alive(c) || !details || !details->proceed) co_return;
    const std::optional<PaymentChoice> choice = co_await c.ui->showPaymentMethodDialog(cart->finalAmount());
    if (!alive(c) || !choice || choice->payments.isEmpty()) co_return;
    if (cart->isFinalizingSale()) co_return;

    cart->setFinalizingSale(true);
    try {
        const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
        if (!userId) throw AppException(QStringLiteral("Usuário não autenticado"));
        if (!cart->currentSaleId()) co_await createSaleWithCpf(c, details->cpf);
        const std::optional<qint64> saleId = cart->currentSaleId();
        if (!saleId) throw AppException(QStringLiteral("Erro ao criar venda"));

        QList<OrderedJson> payments;
        QStringList providerIds;
        for (const ChosenPayment& payment : choice->payments) {
            std::optional<QString> providerId;
            if (payment.method == kMercadoPago) {
                if (c.ledger) providerId = c.ledger->find(*saleId, payment.amount, providerIds);
                // A PIX shown on an earlier attempt may have been paid since.
                if (!providerId && c.ledger && c.confirmProviderPayment) {
                    const QStringList shown = c.ledger->shown(*saleId, payment.amount, providerIds);
                    for (const QString& id : shown) {
                        if (!co_await c.confirmProviderPayment(id, payment.amount, QString::number(*saleId))) continue;
                        c.ledger->keep(*saleId, payment.amount, id);
                        providerId = id;
                        break;
                    }
                }
                if (!providerId) {
                    if (!alive(c))
                        throw AppException(QStringLiteral("Pagamento via Mercado Pago cancelado ou falhou"));
                    ProviderRequest request;
                    request.email = details->email;
                    request.description = QStringLiteral("Venda #%1").arg(*saleId);
                    if (choice->hasMultiple) request.description += QStringLiteral(" - Parcial (") + payment.method + ')';
                    request.externalReference = QString::number(*saleId);
                    request.amount = payment.amount;
                    if (ProviderPaymentLedger* ledger = c.ledger) {
                        request.onPaymentShown = [ledger, id = *saleId, amount = payment.amount](const QString& shown) {
                            ledger->keepShown(id, amount, shown);
                        };
                    }
                    const std::optional<ProviderApproval> approval =
                        co_await c.ui->processMercadoPagoPayment(request);
                    if (!approval || approval->paymentId.isEmpty())
                        throw AppException(QStringLiteral("Pagamento via Mercado Pago cancelado ou falhou"));
                    providerId = approval->paymentId;
                    // Kept until the sale is finished: a later failure must not
                    // make the customer pay this share again.
                    if (c.ledger) c.ledger->keep(*saleId, payment.amount, *providerId);
                }
                providerIds.append(*providerId);
            }
            payments.append(paymentEntry(payment, choice->hasMultiple, providerId));
        }

        const OrderedJson reply = co_await ApiService::finishSale(*saleId, *userId, payments);
        const OrderedJson* data = reply.find(u"data");
        std::optional<OrderedJson> replyData;
        if (data && data->isObject()) replyData = *data;
        co_await completeFinishedSale(c, *saleId, replyData, details->email, userId);
    } catch (...) {
        say(c, QStringLiteral("Erro ao finalizar venda: ") + exceptionText(std::current_exception()),
            CheckoutUi::Tone::Error, kFailureMs);
    }
    cart->setFinalizingSale(false);
}

QCoro::Task<> SaleCheckout::handleFiadoSale(SaleCheckoutContext c) {
    SalesProvider* cart = c.cart;
    if (!c.userId || !c.userId()) {
        say(c, QStringLiteral("Usuário não autenticado"), CheckoutUi::Tone::Plain, kPlainMs);
        co_return;
    }
    if (!cart->fiadoCustomer() || !cart->customerCredit()) {
        say(c, QStringLiteral("Dados do cliente não disponíveis"), CheckoutUi::Tone::Plain, kPlainMs);
        co_return;
    }
    const QVariantMap customer = *cart->fiadoCustomer();
    const double available = cart->customerCredit()->value(QStringLiteral("available")).toDouble();
    const double finalAmount = cart->finalAmount();
    if (finalAmount > available) {
        say(c,
            QStringLiteral("Valor da venda (R$ %1) excede o crédito disponível (R$ %2)")
                .arg(decimal(finalAmount), decimal(available)),
            CheckoutUi::Tone::Error, kPlainMs);
        co_return;
    }

    cart->setFinalizingSale(true);
    try {
        bool ok = false;
        const QVariant idValue = customer.value(QStringLiteral("id"));
        const qint64 customerId = idValue.toString().trimmed().toLongLong(&ok);
        if (!ok) throw AppException(QStringLiteral("ID do cliente inválido: ") + idValue.toString());
        const QString document = customer.value(QStringLiteral("document")).toString();
        const QString name = customer.value(QStringLiteral("name")).toString();
        const QString notes = QStringLiteral("Venda fiada criada via app - Cliente: ") +
                              (customer.contains(QStringLiteral("name")) && !customer.value(QStringLiteral("name")).isNull()
                                   ? name
                                   : QStringLiteral("Cliente"));
        const OrderedJson reply = co_await ApiService::createFiadoSale(
            customerId, document, fiadoItems(*cart), cart->total(), cart->discount(), cart->additionalAmount(), notes);
        cart->clearCart();
        co_await reload(c);
        if (alive(c)) {
            c.ui->showMessage(QStringLiteral("Venda fiada salva com sucesso!"), CheckoutUi::Tone::Success, kSuccessMs);
            c.ui->showFiadoSaleCompletedDialog(reply.value(u"data"));
        }
    } catch (...) {
        say(c, QStringLiteral("Erro ao salvar venda fiada: ") + exceptionText(std::current_exception()),
            CheckoutUi::Tone::Error, kFailureMs);
    }
    cart->setFinalizingSale(false);
}

SaleCheckoutContext SaleCheckout::appContext(QObject* owner, CheckoutUi* ui) {
    SaleCheckoutContext c;
    c.cart = provider<SalesProvider>();
    c.owner = owner;
    c.ui = ui;
    c.ledger = &ProviderPaymentLedger::shared();
    c.userId = [] {
        const std::optional<User>& user = provider<AuthProvider>()->user();
        return user ? user->id : std::nullopt;
    };
    c.reloadProducts = []() -> QCoro::Task<> { co_await provider<ProductsProvider>()->loadProducts(true); };
    c.confirmProviderPayment = &confirmWithProvider;
    return c;
}
