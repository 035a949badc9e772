// The till against the real stand-in backend and payment provider: a signed
// in seller of the seed's first company, products with ample stock, a credit
// customer, short time-outs, and the checkout's context with a journal file
// of its own. The seller's sheets and the provider page are scripted by
// `TillSeller`, which answers as the real ones would.
#pragma once

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "backend.h"
#include "dev_backend_server.h"
#include "models/payment_split.h"
#include "providers/late_watch.h"
#include "providers/sale_checkout.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/customer_service.h"
#include "services/http_client.h"
#include "services/mercado_pago_service.h"
#include "services/pix_payment_session.h"
#include "services/till_journal.h"
#include "utils/money.h"

namespace till {

using devbackend::DevBackendServer;
using Fault = DevBackendServer::Fault;

constexpr auto kWait = std::chrono::milliseconds(300);

// How long the till waits for one reply: kWait unless a test sets it. A test
// that must give the same counts on a busy machine sets a wait that only a
// hang runs out, and has the backend's held and silent answers time out at
// once (timeOutHeldAnswers).
inline std::chrono::milliseconds& replyWait() {
    static std::chrono::milliseconds wait = kWait;
    return wait;
}

// The faults whose answer the client would wait for in vain end its wait
// now, as a run-out time does, once the backend has done with the request.
inline Fault timeOutHeldAnswers(DevBackendServer& server, Fault fault, const QString& path) {
    if (fault == Fault::NeverAnswer || fault == Fault::HeldLate)
        QTimer::singleShot(0, &server, [path] { HttpClient::timeOutWaitsNow(path); });
    return fault;
}

inline QString placeholderPayer() {
    return QStringLiteral("consumidor@quorvel.com.br");
}

// The seller and the customer. The payment sheet offers the approved PIX no
// sale carries and the seller takes those that fit, as the screen asks; the
// rest is spread over `methods`. The provider page makes (or shows again) a
// PIX, which the customer pays unless `customerPays` says no.
class TillSeller : public QObject, public CheckoutUi {
public:
    explicit TillSeller(DevBackendServer& server) : server(server) {}

    DevBackendServer& server;
    QList<PaymentMethod> methods{PaymentMethod::Cash};
    // Handed over in cash beyond the cash share: the change.
    Money cashOver{};
    bool useOffered = true;
    std::function<bool()> customerPays = [] { return true; };
    // How the customer's payment reaches the provider (empty: straight into
    // `server`, which runs in this process).
    std::function<QCoro::Task<>(QString paymentId)> payAtProvider;
    // Called once the customer paid, before the page answers (a kill there).
    std::function<void(const QString& paymentId)> afterApproval;
    QList<QList<ApprovedPix>> offers;  // what each payment sheet offered
    QSet<qint64> toldFinished;
    QStringList messages;
    int pixCreated = 0;
    bool killed = false;
    bool closeWhenToldFinished = false;
    qsizetype attemptStart = 0;  // messages from here on belong to the current press
    int fiadoDialogs = 0;

    QCoro::Task<std::optional<CustomerDetails>> showCpfEmailDialog() override {
        // Told that the sale already went through, the seller closes the sheet.
        for (qsizetype i = attemptStart; closeWhenToldFinished && i < messages.size(); ++i)
            if (messages[i].contains(QLatin1String("já havia sido finalizada")))
                co_return std::nullopt;
        std::optional<CustomerDetails> answer = CustomerDetails{std::nullopt, std::nullopt, true};
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money total) override {
        co_return spread(total);
    }
    QCoro::Task<std::optional<PaymentChoice>> choosePayments(Money total,
                                                             QList<ApprovedPix> offered) override {
        offers.append(offered);
        const QList<ApprovedPix> used =
            useOffered ? SaleCheckout::pixThatFit(total, offered) : QList<ApprovedPix>();
        Money rest = total;
        for (const ApprovedPix& p : used) rest -= p.amount;
        std::optional<PaymentChoice> others;
        if (rest.isPositive()) others = spread(rest);
        co_return SaleCheckout::withApprovedPix(used, others, total);
    }
    QCoro::Task<std::optional<ProviderApproval>> processMercadoPagoPayment(
        ProviderRequest request) override {
        MercadoPagoService service(replyWait());
        PixPaymentSession session(service, request.description,
                                  request.email.value_or(placeholderPayer()),
                                  request.externalReference, request.amount);
        session.setEarlier(request.earlierPix);
        PixPaymentSession::Created created = PixPaymentSession::Created::Failed;
        for (int press = 0; press < 3 && session.pixCode().isEmpty(); ++press) {
            const int before = int(server.paymentProvider().payments.size());
            created = co_await session.create();
            pixCreated += int(server.paymentProvider().payments.size()) - before;
            if (session.hasPayment() && request.onPaymentShown)
                request.onPaymentShown(session.paymentId(), session.pixCode());
            if (created == PixPaymentSession::Created::AlreadyPaid)
                co_return ProviderApproval{session.approvedPaymentId(), QStringLiteral("approved")};
        }
        if (session.pixCode().isEmpty()) co_return std::nullopt;
        if (customerPays()) {
            if (payAtProvider)
                co_await payAtProvider(session.paymentId());
            else
                server.paymentProvider().decide(session.paymentId().toLongLong(),
                                                QStringLiteral("approved"));
            if (afterApproval) afterApproval(session.paymentId());
            // The program died with the approval on screen: nothing reads it.
            if (killed) co_return std::nullopt;
        }
        for (int press = 0; press < 3; ++press) {
            const PixPaymentSession::Check check = co_await session.check();
            if (check.status == PixPaymentSession::Status::Approved)
                co_return ProviderApproval{session.approvedPaymentId(), QStringLiteral("approved")};
        }
        if (co_await session.forget())
            co_return ProviderApproval{session.approvedPaymentId(), QStringLiteral("approved")};
        co_return std::nullopt;
    }
    void showMessage(const QString& text, Tone, int) override { messages.append(text); }
    void showSaleCompletedDialog(std::optional<OrderedJson> data, std::optional<QString>, Money,
                                 ReceiptDelivery*, std::optional<Money>) override {
        if (data) toldFinished.insert(data->value(u"sale").value(u"id").toInteger());
    }
    void showFiadoSaleCompletedDialog(OrderedJson) override { ++fiadoDialogs; }
    // Asked whether the cart is a purchase already finished: the seller
    // answers `samePurchase` (the safe answer unless a test says otherwise).
    bool samePurchase = true;
    QList<FinishedSaleSummary> askedSame;
    QCoro::Task<bool> confirmSamePurchase(FinishedSaleSummary sale) override {
        askedSame.append(sale);
        co_return samePurchase;
    }
    // When set, the answer to the question with the cart's difference.
    std::optional<SamePurchase> answerSame;
    // A seller who compares the two carts: the same lines are the same purchase.
    bool judgeByLines = false;
    QCoro::Task<SamePurchase> askSamePurchase(FinishedSaleSummary sale) override {
        if (judgeByLines) {
            askedSame.append(sale);
            co_return sale.fit == FinishedSaleSummary::Fit::Same ? SamePurchase::Same
                                                                 : SamePurchase::Other;
        }
        if (!answerSame) co_return co_await CheckoutUi::askSamePurchase(std::move(sale));
        askedSame.append(sale);
        co_return *answerSame;
    }

    bool told(const QString& start) const {
        for (const QString& m : messages)
            if (m.startsWith(start)) return true;
        return false;
    }

private:
    PaymentChoice spread(Money total) const {
        PaymentSplit split(total);
        for (const PaymentMethod m : methods) split.toggle(m);
        // The sheet confirms only shares above 0: a method left with none is dropped.
        while (!split.canConfirm() && split.chosen().size() > 1)
            split.toggle(split.chosen().last());
        PaymentChoice choice{{}, split.isMultiple(), split.totalAmount()};
        for (const auto& share : split.shares()) {
            ChosenPayment payment{share.first, share.second};
            if (share.first == PaymentMethod::Cash) {
                payment.amountPaid = payment.amount + cashOver;
                payment.change = cashOver;
            }
            choice.payments.append(payment);
        }
        return choice;
    }
};

// The stand-in, the configuration pointing at it, and a signed-in seller.
struct Backend {
    DevBackendServer server;
    qint64 userId = 0;
    qint64 companyId = 0;
    QList<qint64> products;
    qint64 customerId = 0;
    QString customerName;

    bool start() {
        QString error;
        if (!server.loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error)) return false;
        const quint16 port = server.listenLocal(0);
        if (port == 0) return false;
        server.paymentProvider().accessToken = "till-test-token";
        devbackend::BackendState& state = server.state();
        for (const devbackend::User& u : state.users)
            if (u.email == QLatin1String("vendedor@bompreco.dev"))
                userId = u.id, companyId = u.companyId;
        if (!userId) return false;
        for (devbackend::Product& p : state.products) {
            if (p.companyId != companyId || !p.active || p.salePrice <= 0) continue;
            p.stockQuantity = 1'000'000;  // about payments, not stock
            products.append(p.id);
        }
        for (devbackend::Customer& c : state.customers) {
            if (c.companyId != companyId || !c.active) continue;
            if (state.usedCredit(c.id) > 0) continue;
            c.creditLimit = 1'000'000;
            customerId = c.id;
            customerName = c.name;
            break;
        }
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
        AppConfig::setApiRoot(origin + QStringLiteral("/backend/api"));
        AppConfig::setSiteRoot(origin);
        AppConfig::setPaymentApiRoot(origin + QStringLiteral("/mercadopago"));
        AppConfig::setPaymentAccessToken(QStringLiteral("till-test-token"));
        AppConfig::setPixNotificationUrl(origin + QStringLiteral("/mercadopago/webhook"));
        ApiService::Timing timing;
        timing.attemptTimeout = replyWait();
        timing.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        ApiService::setTiming(timing);
        ApiService::setAuthToken(server.tokens().issue(userId, companyId, state.now()));
        return !products.isEmpty() && customerId;
    }

    SaleItem item(qint64 productId, double quantity) {
        const devbackend::Product& p = server.state().products[productId];
        return SaleItem{.productId = productId,
                        .productName = p.name,
                        .unitPrice = p.salePrice,
                        .quantity = quantity};
    }

    // Sales of the company made during the test, by status.
    QList<const devbackend::Sale*> sales(const QSet<qint64>& before, const QString& status,
                                         bool fiado) {
        QList<const devbackend::Sale*> found;
        for (const devbackend::Sale& s : server.state().sales)
            if (s.companyId == companyId && !before.contains(s.id) && s.status == status &&
                s.fiado == fiado)
                found.append(&s);
        return found;
    }
    QSet<qint64> saleIds() {
        QSet<qint64> ids;
        for (const devbackend::Sale& s : server.state().sales) ids.insert(s.id);
        return ids;
    }
    // How many finished sales carry each approved provider payment.
    QHash<QString, int> pixUses() {
        QHash<QString, int> uses;
        for (const devbackend::Sale& s : server.state().sales) {
            if (s.status != QLatin1String("completed")) continue;
            for (const devbackend::SalePayment& p : s.payments)
                if (!p.providerPaymentId.isEmpty()) ++uses[p.providerPaymentId];
        }
        return uses;
    }
};

// The credit sales made during the test that are not cancelled.
inline QList<const devbackend::Sale*> liveCreditSales(Backend& backend,
                                                      const QSet<qint64>& before) {
    QList<const devbackend::Sale*> found;
    for (const devbackend::Sale& s : backend.server.state().sales)
        if (!before.contains(s.id) && s.fiado && s.status != QLatin1String("cancelled"))
            found.append(&s);
    return found;
}

// Pending drafts made during the test that the journal does not know.
inline int orphanDrafts(Backend& backend, const QSet<qint64>& before, TillJournal& journal) {
    int orphans = 0;
    for (const devbackend::Sale* s : backend.sales(before, QStringLiteral("pending"), false))
        if (!journal.drafts().contains(s->id)) ++orphans;
    return orphans;
}

// How far the tests moved the till's clock ahead (a seller who waits): the
// wall clock and the run's monotonic clock alike.
inline std::chrono::milliseconds& clockShift() {
    static std::chrono::milliseconds shift{0};
    return shift;
}
// How far the machine's clock was moved (put forward, or back when below
// zero): the wall clock only; time within a run goes on as it did.
inline std::chrono::milliseconds& wallClockMoved() {
    static std::chrono::milliseconds moved{0};
    return moved;
}
inline QDateTime tillWallNow() {
    return QDateTime::currentDateTimeUtc().addMSecs((clockShift() + wallClockMoved()).count());
}

inline SaleCheckoutContext contextFor(SalesProvider& cart, TillSeller& ui, TillJournal* journal,
                                      qint64 userId) {
    SaleCheckoutContext context;
    context.cart = &cart;
    context.owner = &ui;
    context.ui = &ui;
    context.journal = journal;
    context.userId = [userId] { return std::optional<qint64>(userId); };
    context.now = [] { return tillWallNow(); };
    late_watch::setMonotonicClock([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()) +
               clockShift();
    });
    context.reloadProducts = []() -> QCoro::Task<> { co_return; };
    context.providerPayment = [](QString id) -> QCoro::Task<std::optional<OrderedJson>> {
        MercadoPagoService service(replyWait());
        co_return co_await service.getPaymentStatus(id);
    };
    context.openCreditSales = [](qint64 customerId) -> QCoro::Task<QList<PendingSale>> {
        CustomerService service(replyWait());
        co_return co_await service.getPendingSales(customerId);
    };
    context.customerSales = [](qint64 customerId) -> QCoro::Task<QList<Sale>> {
        CustomerService service(replyWait());
        const CustomerSalesHistory history = co_await service.getSalesHistory(customerId);
        co_return history.salesHistory;
    };
    return context;
}

// The program killed the moment a request arrives: only what its journal
// held on disk then survives. `journalDir` is copied, its lock files left
// out (the dead program holds none), into `into`.
inline void snapshotJournal(const QString& journalDir, const QString& into) {
    QDir().mkpath(into);
    const QDir from(journalDir);
    for (const QString& name : from.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(from.filePath(name), QDir(into).filePath(name));
}

// A fault switch that faults the first `times` requests whose path holds
// `pathPart` (and of `method`, when given).
struct FaultPlan {
    struct Rule {
        QByteArray method;
        QString pathPart;
        Fault fault;
        int times;
    };
    QList<Rule> rules;
    void add(QByteArray method, QString pathPart, Fault fault, int times = 1) {
        rules.append({std::move(method), std::move(pathPart), fault, times});
    }
    // The fault of the first rule this request meets, used up once; none
    // when it meets no rule left.
    Fault take(const QByteArray& method, const QString& path) {
        for (Rule& r : rules) {
            if (r.times == 0 || !path.contains(r.pathPart) ||
                (!r.method.isEmpty() && r.method != method))
                continue;
            --r.times;
            return r.fault;
        }
        return Fault::None;
    }
    void install(DevBackendServer& server) {
        server.setFaultSwitch(
            [this](const QByteArray& method, const QString& path) { return take(method, path); });
    }
};

}  // namespace till
