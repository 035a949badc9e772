/*
 * Gives CheckoutUi's overridable hooks their default answers, holds the receipt delivery state,
 * and builds what the backend is sent: one finish_sale.php entry per payment and the
 * create_fiado_sale items of the cart. The defaults lean to what takes or charges nothing unasked:
 * the plain payment sheet, the cart taken as the same purchase, a damaged account entry left
 * unchecked, no read-back chosen. appContext fills a SaleCheckoutContext from the registry and
 * with callbacks that each build their own service when called.
 */
#include "providers/sale_checkout.h"

#include "providers/auth_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/session_journal.h"
#include "services/customer_service.h"
#include "services/mercado_pago_service.h"
#include "services/till_journal.h"
#include "utils/attempt_reference.h"
#include "utils/money.h"

// State and failure are set together before the single signal, so a listener reads both of the
// same outcome.
void ReceiptDelivery::finish(State state, QString failure) {
    m_state = state;
    m_failure = std::move(failure);
    emit changed();
}

QCoro::Task<std::optional<PaymentChoice>> CheckoutUi::choosePayments(Money total,
                                                                     QList<ApprovedPix>) {
    // The offered approved PIX are dropped here, so a screen that does not override this never
    // uses them as shares.
    co_return co_await showPaymentMethodDialog(total);
}

void CheckoutUi::showLastingMessage(const QString& text, Tone tone) {
    // Ten seconds, the long form of showMessage.
    showMessage(text, tone, 10000);
}

QCoro::Task<bool> CheckoutUi::acknowledgeFindings(QStringList findings) {
    // All findings go out as one message, separated by blank lines, and are answered as read at
    // once.
    showLastingMessage(findings.join(QStringLiteral("\n\n")), Tone::Warning);
    co_return true;
}

QCoro::Task<bool> CheckoutUi::confirmSamePurchase(FinishedSaleSummary) {
    co_return true;
}

QCoro::Task<SamePurchase> CheckoutUi::askSamePurchase(FinishedSaleSummary sale) {
    const bool same = co_await confirmSamePurchase(std::move(sale));
    // This default can only answer Same or Other; ChargeDifference needs a screen that overrides
    // it.
    co_return same ? SamePurchase::Same : SamePurchase::Other;
}

QCoro::Task<bool> CheckoutUi::confirmAccountChecked(QString text) {
    showLastingMessage(text, Tone::Warning);
    // The text is shown but the answer is no, so nothing for that customer is sent.
    co_return false;
}

QCoro::Task<std::optional<qint64>> CheckoutUi::chooseReadBack(AmbiguousReadBack) {
    co_return std::nullopt;
}

QString SaleCheckout::newAttemptReference() {
    return attempt_reference::make();
}

QString SaleCheckout::withReference(const QString& fixedNote, const QString& reference) {
    return attempt_reference::appendTo(fixedNote, reference);
}

OrderedJson SaleCheckout::paymentEntry(const ChosenPayment& payment, bool hasMultiple,
                                       const std::optional<QString>& providerPaymentId) {
    // The first matching case picks the note: a provider payment id wins over cash, cash needs an
    // amount received, and a share of several payments names its method. E.g. cash with 50
    // received and 7.50 change gives "Pago em dinheiro. Recebido: R$ <50> - Troco: R$ <7.50>"; a
    // zero change leaves the troco part out.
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
    // Every entry is sent as a single installment.
    entry.insert("installments", 1);
    entry.insert("notes", note);
    // The optional keys appear only when their values are set; a zero change is still sent under
    // "change".
    if (providerPaymentId) entry.insert("mercadopago_payment_id", *providerPaymentId);
    if (payment.amountPaid) entry.insert("amount_paid", payment.amountPaid->toJson());
    if (payment.change) entry.insert("change", payment.change->toJson());
    return entry;
}

OrderedJson SaleCheckout::fiadoItems(const SalesProvider& cart) {
    OrderedJson items = OrderedJson::array();
    // One object per cart line, in cart order, with the line's values copied as they are.
    for (const SaleItem& line : cart.saleItems()) {
        OrderedJson item = OrderedJson::object();
        item.insert("product_id", line.productId);
        item.insert("quantity", line.quantity);
        item.insert("unit_price", line.unitPrice);
        items.append(item);
    }
    return items;
}

SaleCheckoutContext SaleCheckout::appContext(QObject* owner, CheckoutUi* ui) {
    SaleCheckoutContext c;
    c.cart = provider<SalesProvider>();
    c.owner = owner;
    c.ui = ui;
    c.journal = &sessionJournal();
    // Read on each call, so the user signed in at that moment is used, not the one at build time.
    c.userId = [] {
        const std::optional<User>& user = provider<AuthProvider>()->user();
        return user ? user->id : std::nullopt;
    };
    // Reloads from the first page, replacing the list, through the registry's ProductsProvider.
    c.reloadProducts = []() -> QCoro::Task<> {
        co_await provider<ProductsProvider>()->loadProducts(true);
    };
    c.providerPayment = [](QString id) -> QCoro::Task<std::optional<OrderedJson>> {
        // Each callback makes its own service for the call and keeps nothing between calls.
        MercadoPagoService service;
        co_return co_await service.getPaymentStatus(id);
    };
    c.openCreditSales = [](qint64 customerId) -> QCoro::Task<QList<PendingSale>> {
        CustomerService service;
        co_return co_await service.getPendingSales(customerId);
    };
    c.customerSales = [](qint64 customerId) -> QCoro::Task<QList<Sale>> {
        CustomerService service;
        const CustomerSalesHistory history = co_await service.getSalesHistory(customerId);
        co_return history.salesHistory;
    };
    c.availableCredit = [](qint64 customerId) -> QCoro::Task<Money> {
        CustomerService service;
        const CustomerCredit credit = co_await service.checkCredit(customerId);
        co_return credit.availableCredit;
    };
    // `now` is left empty (the system clock) and the late grace stays at its default.
    return c;
}
