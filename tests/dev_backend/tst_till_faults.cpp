// Faults at the till: a few hundred sales finished through the real checkout
// against the stand-in backend and payment provider, with connection faults
// injected at random into sale creation, the provider payment, its status
// check and finish_sale.php, each sale retried as a seller would. No fault
// may lose or double a sale or a payment. Seeded, so a failure repeats.
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <cmath>
#include <cstdio>

#include "await_task.h"
#include "backend.h"
#include "dev_backend_server.h"
#include "models/payment_split.h"
#include "providers/sale_checkout.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/mercado_pago_service.h"
#include "services/pix_payment_session.h"
#include "services/till_journal.h"
#include "till_backend.h"
#include "utils/money.h"

using devbackend::DevBackendServer;
using Fault = DevBackendServer::Fault;

namespace {

// Passed as the reply wait to every MercadoPagoService the test builds, so a provider request
// faulted with NeverAnswer holds up a press for about a quarter second instead of stalling it.
constexpr auto kWait = std::chrono::milliseconds(250);
constexpr int kSales = 300;
// Cap on presses for one sale. A sale still holding items after 30 presses counts as given up, and
// the test requires that no sale is given up.
constexpr int kMostAttempts = 30;
// Chance that any one request of the four faultable steps is faulted. A sale with a provider share
// sends at least four such requests, so a fault somewhere in that sale is common.
constexpr double kFaultRate = 0.15;

// The seller and the customer: the sheets answer as they would, the provider
// page is driven the way its buttons drive it, the customer pays the PIX shown.
class Seller : public QObject, public CheckoutUi {
public:
    // Keeps references only: the server and the generator must outlive the seller. The generator
    // is shared with the fault switch, so every draw here shifts the draws that follow, which is
    // still repeatable for one seed.
    Seller(DevBackendServer& server, QRandomGenerator& rng) : m_server(server), m_rng(rng) {}

    // Set by the test before each sale and handed back unchanged on every press, so each retry of
    // a sale pays with the same split.
    PaymentChoice choice;
    std::optional<QString> email;
    // Sale ids read from the completion dialog's data. The checks after the run use them to prove
    // that every sale the seller was told about is finished, and that nothing was finished without
    // the seller being told.
    QSet<qint64> toldFinished;
    int providerPages = 0;
    int pixCreated = 0;

    QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() override {
        // Gives no CPF, and gives the email the test set, which is cleared to none before each
        // sale.
        CustomerDetails answer{std::nullopt, email, true};
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money) override {
        std::optional<PaymentChoice> answer = choice;
        co_return answer;
    }
    QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(
        ProviderRequest request) override {
        ++providerPages;
        MercadoPagoService service(kWait);
        // When the request carries no email, the page uses the fixed consumer address.
        PixPaymentSession session(service, request.description,
                                  request.email.value_or("consumidor@quorvel.com.br"),
                                  request.externalReference, request.amount);
        // "Gerar PIX" until a code shows, or give up on the page.
        for (int press = 0; press < 3 && session.pixCode().isEmpty(); ++press) {
            // Under a fault a create can leave no code. The loop presses again, up to three times
            // in all.
            co_await session.create();
            // The checkout hears of each payment as soon as one exists, so it knows the payment
            // even if the page later gives up.
            if (session.hasPayment() && request.onPaymentShown)
                request.onPaymentShown(session.paymentId(), session.pixCode());
        }
        // After three presses with no code the page returns no approval. The checkout then sees
        // this attempt as unpaid, and the seller presses the sale again.
        if (session.pixCode().isEmpty()) co_return std::nullopt;
        ++pixCreated;
        // Most customers pay the code on screen; a few walk away.
        if (m_rng.generateDouble() < 0.95)
            m_server.paymentProvider().decide(session.paymentId().toLongLong(),
                                              QStringLiteral("approved"));
        for (int press = 0; press < 4; ++press) {
            // Each status check can itself be faulted. Four checks give an approved payment
            // several chances to be seen before the page is left.
            const PixPaymentSession::Check check = co_await session.check();
            if (check.status == PixPaymentSession::Status::Approved)
                co_return ProviderApproval{session.approvedPaymentId(), QStringLiteral("approved")};
        }
        // Leaving the page: the shown PIX is looked at once more.
        if (co_await session.forget())
            co_return ProviderApproval{session.approvedPaymentId(), QStringLiteral("approved")};
        // Reached when neither the checks nor the last look saw an approval. One case is the 5% of
        // customers who never pay. Another is an approved payment whose every status lookup
        // failed.
        co_return std::nullopt;
    }
    void showMessage(const QString&, Tone, int) override {}
    void showSaleCompletedDialog(std::optional<OrderedJson> data, std::optional<QString>, Money,
                                 ReceiptDelivery*, std::optional<Money>) override {
        // Only a dialog that carries sale data records anything, and what it records is the id
        // found at sale.id.
        if (data) toldFinished.insert(data->value(u"sale").value(u"id").toInteger());
    }
    void showFiadoSaleCompletedDialog(OrderedJson) override {}

private:
    DevBackendServer& m_server;
    QRandomGenerator& m_rng;
};

}  // namespace

class TestTillFaults : public QObject {
    Q_OBJECT

private slots:
    void noFaultLosesOrDoublesASale() {
        // The seed comes from QUORVEL_TILL_SEED when that variable is set, and otherwise from the
        // fixed default. It is printed in the report, so a failing run can be repeated by setting
        // it.
        const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_TILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUORVEL_TILL_SEED"))
                                 : 20261214u;
        QRandomGenerator rng(seed);
        till::Backend stand;
        QVERIFY(stand.start());
        DevBackendServer& server = stand.server;
        devbackend::BackendState& state = server.state();
        const qint64 userId = stand.userId;
        const qint64 companyId = stand.companyId;
        const QList<qint64> products = stand.products;
        // The test requires at least three products to build its carts.
        QVERIFY(products.size() >= 3);

        // The fault switch: the four steps of a sale, each faulted at random.
        QMap<QString, int> faults;
        // Every request reaches this callback. Only the four sale steps are sorted out by path and
        // method, and any other request leaves the step empty and is never faulted.
        server.setFaultSwitch([&](const QByteArray& method, const QString& path) {
            QString step;
            if (path.endsWith(QLatin1String("/create_sale.php")))
                step = QStringLiteral("criação da venda");
            else if (path.endsWith(QLatin1String("/finish_sale.php")))
                step = QStringLiteral("finish_sale.php");
            else if (method == "POST" && path.endsWith(QLatin1String("/mercadopago/v1/payments")))
                step = QStringLiteral("pagamento no provedor");
            else if (method == "GET" && path.contains(QLatin1String("/mercadopago/v1/payments/")))
                step = QStringLiteral("consulta de status");
            // Two draws decide a fault. For example, a finish_sale.php request that draws 0.10 is
            // faulted and a second draw picks the kind. A draw of 0.20 returns None and uses no
            // second draw.
            if (step.isEmpty() || rng.generateDouble() >= kFaultRate) return Fault::None;
            static const QList<QPair<Fault, QString>> kinds{
                {Fault::Refuse, QStringLiteral("recusada")},
                {Fault::DropAfterHandling, QStringLiteral("queda após receber")},
                {Fault::NeverAnswer, QStringLiteral("sem resposta")},
                {Fault::ServerError, QStringLiteral("500")},
                {Fault::CutBody, QStringLiteral("corpo cortado")}};
            const auto& kind = kinds.at(rng.bounded(int(kinds.size())));
            // Counted per step and kind for the report, and counted again under "total".
            ++faults[step + QStringLiteral(" / ") + kind.second];
            ++faults[QStringLiteral("total")];
            return kind.first;
        });

        // Sales that existed before the run are left out of every count below.
        QSet<qint64> seeded;
        for (const devbackend::Sale& sale : state.sales) seeded.insert(sale.id);

        SalesProvider cart;
        QSet<qint64> ids;  // the backend ids the current sale of the seller was given
        // Each change to the cart records its current backend id. A sale whose draft is created
        // again after a fault can collect several ids, and each of them is checked later.
        QObject::connect(&cart, &SalesProvider::changed, &cart, [&] {
            if (cart.currentSaleId()) ids.insert(*cart.currentSaleId());
        });
        Seller ui(server, rng);
        TillJournal journal;
        SaleCheckoutContext context;
        context.cart = &cart;
        context.owner = &ui;
        context.ui = &ui;
        context.journal = &journal;
        context.userId = [userId] { return std::optional<qint64>(userId); };
        context.reloadProducts = []() -> QCoro::Task<> { co_return; };
        // Looks up a provider payment by its id, with the same short wait as the page.
        context.providerPayment = [](QString id) -> QCoro::Task<std::optional<OrderedJson>> {
            MercadoPagoService service(kWait);
            co_return co_await service.getPaymentStatus(id);
        };
        const QList<PaymentMethod> methods{PaymentMethod::Cash, PaymentMethod::Card,
                                           PaymentMethod::Pix, PaymentMethod::MercadoPago};
        QList<QSet<qint64>> idsPerSale;  // the backend ids each sale of the seller was given
        int attempts = 0, gaveUp = 0, withProvider = 0;
        for (int n = 0; n < kSales; ++n) {
            cart.clearCart();
            // Each sale has 1 to 3 lines, and each line has a quantity of 1 to 3.
            const int lines = 1 + int(rng.bounded(3));
            for (int i = 0; i < lines; ++i) {
                const qint64 id = products.at(rng.bounded(int(products.size())));
                const devbackend::Product& p = state.products[id];
                cart.addItem(SaleItem{.productId = id,
                                      .productName = p.name,
                                      .unitPrice = p.salePrice,
                                      .quantity = double(1 + rng.bounded(3))});
            }
            // The seller picks one or two methods as the payment sheet would spread them.
            PaymentSplit split(cart.finalMoney());
            split.toggle(methods.at(rng.bounded(4)));
            // In 40% of sales a second method is drawn. If the draw repeats the first method, it
            // is skipped and the sale keeps a single method.
            if (rng.generateDouble() < 0.4) {
                const PaymentMethod second = methods.at(rng.bounded(4));
                if (!split.isChosen(second)) split.toggle(second);
            }
            // A split that cannot be confirmed drops its last chosen method.
            if (!split.canConfirm()) split.toggle(split.chosen().last());
            ui.choice = PaymentChoice{{}, split.isMultiple(), split.totalAmount()};
            for (const auto& share : split.shares()) {
                ChosenPayment payment{share.first, share.second};
                if (share.first == PaymentMethod::Cash) {
                    // Cash is paid rounded up to the next ten. A share of 23.40 is paid with 30.00
                    // and gets 6.60 in change, while a share of exactly 20.00 gets no change.
                    payment.amountPaid =
                        Money::fromDouble(std::ceil(share.second.toDouble() / 10) * 10);
                    payment.change = *payment.amountPaid - payment.amount;
                }
                // Because a method is never chosen twice, this counts sales that have a provider
                // share.
                if (share.first == PaymentMethod::MercadoPago) ++withProvider;
                ui.choice.payments.append(payment);
            }
            ui.email = std::nullopt;

            ids.clear();
            int attempt = 0;
            // A press that fails leaves the items in the cart. The loop treats an empty cart as a
            // finished sale and otherwise presses again.
            while (!cart.saleItems().isEmpty() && attempt < kMostAttempts) {
                ++attempt;
                awaitTask(SaleCheckout::finalizeSale(context));
            }
            attempts += attempt;
            // A seller who cannot finish after many tries gives up on the sale.
            if (!cart.saleItems().isEmpty()) ++gaveUp;
            idsPerSale.append(ids);
        }
        server.setFaultSwitch({});

        // What the backend holds.
        QHash<QString, int> providerIdUses;
        QHash<QString, qint64> providerIdSale;
        int completed = 0, pendingDrafts = 0;
        // Counts the company's new sales that are completed and not fiado, and the drafts still
        // pending. It also records which sales carry each provider payment id.
        for (const devbackend::Sale& sale : state.sales) {
            if (sale.companyId != companyId || seeded.contains(sale.id)) continue;
            if (sale.status == QLatin1String("completed") && !sale.fiado) ++completed;
            // Orphan pending drafts are only reported; no check fails on them.
            if (sale.status == QLatin1String("pending")) ++pendingDrafts;
            for (const devbackend::SalePayment& payment : sale.payments) {
                if (payment.providerPaymentId.isEmpty()) continue;
                ++providerIdUses[payment.providerPaymentId];
                // Keeps the last sale seen. If one payment sits on two sales, the use count below
                // fails the test.
                providerIdSale[payment.providerPaymentId] = sale.id;
            }
        }
        // 1. Every sale the seller was told is finished is finished.
        for (qint64 id : std::as_const(ui.toldFinished)) {
            QVERIFY2(state.sales.contains(id), qPrintable(QString::number(id)));
            QCOMPARE(state.sales[id].status, QStringLiteral("completed"));
        }
        // 2. Each sale of the seller is finished at most once, and a finished
        //    one was told as such.
        int finishedSales = 0;
        // A sale whose retries produced several ids may have at most one of them completed.
        for (const QSet<qint64>& ids : std::as_const(idsPerSale)) {
            int done = 0;
            for (qint64 id : ids)
                if (state.sales.contains(id) &&
                    state.sales[id].status == QLatin1String("completed")) {
                    ++done;
                    QVERIFY2(ui.toldFinished.contains(id),
                             qPrintable(QStringLiteral("venda %1 finalizada sem aviso").arg(id)));
                }
            QVERIFY(done <= 1);
            finishedSales += done;
        }
        // Every completed sale must belong to some sale of the seller. An extra completion, such
        // as a duplicated draft that was also finished, makes this count differ.
        QCOMPARE(completed, finishedSales);
        // 3. Every approved provider payment belongs to exactly one finished
        //    sale, the one it was made for.
        int approved = 0, notApproved = 0;
        for (const devbackend::ProviderPayment& p : server.paymentProvider().payments) {
            if (p.status != QLatin1String("approved")) {
                ++notApproved;
                // A payment that is not approved must not appear on any sale.
                QVERIFY(!providerIdUses.contains(QString::number(p.id)));
                continue;
            }
            ++approved;
            const QString id = QString::number(p.id);
            // An approved payment with no uses is money taken and never recorded, and two uses is
            // a double. Both fail here.
            QVERIFY2(providerIdUses.value(id) == 1,
                     qPrintable(QStringLiteral("pagamento %1 usado %2 vezes")
                                    .arg(id)
                                    .arg(providerIdUses.value(id))));
            // The payment's external reference must be the id of the sale that holds it.
            QCOMPARE(QString::number(providerIdSale.value(id)), p.externalReference);
            QCOMPARE(state.sales[providerIdSale.value(id)].status, QStringLiteral("completed"));
        }
        QCOMPARE(gaveUp, 0);

        QStringList report;
        report << QStringLiteral(
                      "semente %1: %2 vendas, %3 tentativas, %4 finalizadas (%5 avisadas), %6 "
                      "desistências")
                      .arg(seed)
                      .arg(kSales)
                      .arg(attempts)
                      .arg(finishedSales)
                      .arg(ui.toldFinished.size())
                      .arg(gaveUp);
        report << QStringLiteral(
                      "rascunhos pendentes órfãos: %1; vendas com parte no provedor: %2; páginas "
                      "do provedor: %3; PIX exibidos: %4")
                      .arg(pendingDrafts)
                      .arg(withProvider)
                      .arg(ui.providerPages)
                      .arg(ui.pixCreated);
        report << QStringLiteral(
                      "pagamentos no provedor: %1 aprovados (todos em exatamente uma venda), %2 "
                      "não aprovados")
                      .arg(approved)
                      .arg(notApproved);
        // The map is sorted by key, so each step's fault kinds print together.
        for (auto it = faults.cbegin(); it != faults.cend(); ++it)
            report << QStringLiteral("falha %1: %2").arg(it.key()).arg(it.value());
        // Past the test log's cap on messages: straight to the console.
        for (const QString& line : std::as_const(report))
            std::fprintf(stderr, "[TILL] %s\n", qPrintable(line));
    }
};

QTEST_GUILESS_MAIN(TestTillFaults)
#include "tst_till_faults.moc"
