// One money operation at the till, as a seller makes it, in a process of its
// own, so that a named crash step can end it (QUORVEL_CRASH_AT) while the
// stand-in backend, run by the test that starts this driver, keeps what it
// did. Two modes:
//
//   money_crash_driver run <config.json>      rings the operation once;
//   money_crash_driver restart <config.json>  starts the till as the program
//       does (the journal's notices, the start-up watch, the debt-payment
//       settlement, the unclaimed PIX), then lets the seller do what the
//       screen says: what the start's notice named done is not rung again;
//       otherwise the same cart pressed again, answered as a seller who
//       knows it is the same purchase; a debt payment read back or paid again.
//
// What the seller is shown goes, line by line and at once, to the log file
// the config names: "msg <text>", "press", "end" (the seller saw the
// operation done), "restart" and "first-press" (what came between them was
// told before the first press). The test judges by it and by the backend.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

#include "await_task.h"
#include "providers/debt_payment_settlement.h"
#include "services/api_service.h"
#include "till_backend.h"
#include "utils/outcome.h"

using namespace till;

namespace {

constexpr int kMostPresses = 8;

class Log {
public:
    explicit Log(const QString& path) : m_file(path) {
        m_file.open(QIODevice::Append | QIODevice::Text);
    }
    // Written through at once: the next step may end the process.
    void line(const QString& text) {
        QString flat = text;
        flat.replace(u'\n', u' ');
        m_file.write(flat.toUtf8() + '\n');
        m_file.flush();
    }

private:
    QFile m_file;
};

// The seller of the till, whose every message reaches the log; asked
// whether a cart is a purchase already made, answers as one who knows it.
class DriverSeller : public TillSeller {
public:
    DriverSeller(DevBackendServer& dummy, Log& log, bool chargeDifference)
        : TillSeller(dummy), m_log(log), m_chargeDifference(chargeDifference) {}

    void showMessage(const QString& text, Tone tone, int ms) override {
        m_log.line(QStringLiteral("msg ") + text);
        TillSeller::showMessage(text, tone, ms);
    }
    void showSaleCompletedDialog(std::optional<OrderedJson> data, std::optional<QString> email,
                                 Money amount, ReceiptDelivery* receipt) override {
        m_log.line(QStringLiteral("msg Venda concluída (folha)"));
        TillSeller::showSaleCompletedDialog(std::move(data), std::move(email), amount, receipt);
    }
    void showFiadoSaleCompletedDialog(OrderedJson data) override {
        m_log.line(QStringLiteral("msg Venda fiada concluída (folha)"));
        TillSeller::showFiadoSaleCompletedDialog(std::move(data));
    }
    QCoro::Task<SamePurchase> askSamePurchase(FinishedSaleSummary sale) override {
        m_log.line(QStringLiteral("msg pergunta: mesma compra #%1").arg(sale.saleId));
        askedSame.append(sale);
        if (sale.fit == FinishedSaleSummary::Fit::More && m_chargeDifference)
            co_return SamePurchase::ChargeDifference;
        co_return SamePurchase::Same;
    }
    QCoro::Task<bool> confirmSamePurchase(FinishedSaleSummary sale) override {
        m_log.line(QStringLiteral("msg pergunta: mesma compra #%1").arg(sale.saleId));
        askedSame.append(sale);
        co_return true;
    }

private:
    Log& m_log;
    bool m_chargeDifference;
};

SaleItem itemOf(const QJsonArray& line) {
    return SaleItem{.productId = line.at(0).toInteger(),
                    .productName = line.at(1).toString(),
                    .unitPrice = line.at(2).toDouble(),
                    .quantity = line.at(3).toDouble()};
}

struct Driver {
    QJsonObject config;
    Log log;
    DevBackendServer dummy;  // never listens: the seller's page pays over HTTP
    std::unique_ptr<TillJournal> journal;
    SalesProvider cart;
    std::unique_ptr<DriverSeller> ui;
    QString kind;
    QString origin;
    // A debt payment the seller was told is recorded is not paid again.
    bool toldPaid = false;

    explicit Driver(QJsonObject c) : config(std::move(c)), log(config.value(u"log").toString()) {
        kind = config.value(u"kind").toString();
        origin = config.value(u"origin").toString();
        journal = std::make_unique<TillJournal>(config.value(u"journal").toString());
        debt_payment::setJournalForCustomers(journal.get());
        ui = std::make_unique<DriverSeller>(dummy, log, kind == QLatin1String("difference"));
        ui->judgeByLines = false;
        ui->payAtProvider = [this](QString id) -> QCoro::Task<> {
            const QUrl url(origin + QStringLiteral("/mercadopago/painel/%1/aprovar").arg(id));
            // Bound first: a literal inside co_await is not safe here.
            const QByteArray method = "POST";
            const HttpHeaders none;
            const QByteArray body;
            co_await HttpClient::send(method, url, none, body, replyWait());
        };
        if (kind == QLatin1String("pix")) ui->methods = {PaymentMethod::MercadoPago};
        if (kind == QLatin1String("split"))
            ui->methods = {PaymentMethod::Cash, PaymentMethod::MercadoPago};
    }

    SaleCheckoutContext context() {
        return contextFor(cart, *ui, journal.get(), config.value(u"user_id").toInteger());
    }
    qint64 customerId() const { return config.value(u"customer_id").toInteger(); }

    // A request the test's backend sees and answers 404: the test moves to
    // the operation's next phase by it.
    void mark(const QString& phase) {
        const QUrl url(origin + QStringLiteral("/varredura/") + phase);
        awaitTask(HttpClient::send("GET", url, {}, {}, replyWait()));
    }

    void ring(bool withExtra) {
        cart.clearCart();
        for (const QJsonValue line : config.value(u"lines").toArray())
            cart.addItem(itemOf(line.toArray()));
        if (withExtra) cart.addItem(itemOf(config.value(u"extra").toArray()));
        if (kind == QLatin1String("credit"))
            cart.setFiadoMode(
                {{"id", customerId()}, {"name", config.value(u"customer_name").toString()}},
                {{"available", 1'000'000.0}});
    }
    bool toldSinceLastPress(const QString& part) const {
        for (qsizetype i = ui->attemptStart; i < ui->messages.size(); ++i)
            if (ui->messages[i].contains(part)) return true;
        return false;
    }
    // Pressed until the cart is cleared; told to wait for an answer that
    // may still come, the seller waits out the grace first.
    void pressUntilDone() {
        for (int press = 0; press < kMostPresses && !cart.saleItems().isEmpty(); ++press) {
            log.line(QStringLiteral("press"));
            ui->attemptStart = ui->messages.size();
            awaitTask(SaleCheckout::finalizeSale(context()));
            if (cart.saleItems().isEmpty()) break;
            if (toldSinceLastPress(QStringLiteral("Verificar")) ||
                toldSinceLastPress(QStringLiteral("ainda não")))
                clockShift() += kCheckoutLateGrace;
        }
        if (cart.saleItems().isEmpty()) log.line(QStringLiteral("end"));
    }

    debt_payment::Clock clock() const {
        debt_payment::Clock c;
        c.now = QDateTime::currentDateTimeUtc().addMSecs(clockShift().count());
        return c;
    }
    // Paid as the customer's page pays: an unknown outcome is read back
    // until a verdict, and paid again only when told it was not recorded.
    void payDebt() {
        using debt_payment::Verdict;
        QList<qint64> ids;
        for (const QJsonValue id : config.value(u"debt_sales").toArray())
            ids.append(id.toInteger());
        const Money amount = Money::fromCents(config.value(u"amount_cents").toInteger());
        CustomerService service(replyWait());
        const QString name = config.value(u"customer_name").toString();
        for (int press = 0; press < kMostPresses; ++press) {
            log.line(QStringLiteral("press"));
            // As the customer's page pays: what it finds and its answer stay
            // in the journal until the seller has seen them.
            const debt_payment::Attempt paid = awaitTask(debt_payment::pay(
                *journal, service, customerId(), name, ids, amount, PaymentMethod::Cash, QString(),
                clock(), debt_payment::Telling::WhenAcknowledged));
            for (const debt_payment::Finding& f : paid.settled) tellFinding(f);
            debt_payment::acknowledge(*journal, paid.settled);
            if (paid.kind == debt_payment::Attempt::Kind::Answered) {
                log.line(QStringLiteral("msg Pagamento registrado"));
                debt_payment::acknowledgeAnswer(*journal, paid.reference);
                log.line(QStringLiteral("end"));
                return;
            }
            if (paid.kind == debt_payment::Attempt::Kind::Failed) {
                log.line(QStringLiteral("msg Erro ao processar pagamentos: ") + paid.failure);
                continue;
            }
            // Read back until a verdict.
            bool again = false;
            for (int read = 0; read < kMostPresses && !again; ++read) {
                const QList<debt_payment::Finding> found =
                    awaitTask(debt_payment::settle(*journal, service, customerId(), clock(),
                                                   debt_payment::Telling::WhenAcknowledged));
                for (const debt_payment::Finding& f : found) tellFinding(f);
                debt_payment::acknowledge(*journal, found);
                bool waiting = false;
                for (const debt_payment::Finding& f : found) {
                    if (f.verdict == Verdict::Recorded || f.verdict == Verdict::ArrivedLate) {
                        log.line(QStringLiteral("end"));
                        return;
                    }
                    if (f.verdict == Verdict::NotYetSeen) clockShift() += clock().grace;
                    waiting =
                        waiting || f.verdict == Verdict::NotYetSeen || f.verdict == Verdict::Unread;
                }
                again = !waiting;
            }
        }
    }
    void tellFinding(const debt_payment::Finding& f) {
        using debt_payment::Verdict;
        if (f.verdict == Verdict::Watching || f.verdict == Verdict::WatchEnded) return;
        if ((f.verdict == Verdict::NotYetSeen || f.verdict == Verdict::Unread) && f.payment.givenUp)
            return;
        const bool paid = f.verdict == Verdict::Recorded || f.verdict == Verdict::ArrivedLate;
        if (paid) toldPaid = true;
        const QString text = debt_payment::findingText(f);
        // One line, so that a stop right after it still knows it was told.
        log.line(QStringLiteral("msg pagamento de dívida %1%2: %3")
                     .arg(int(f.verdict))
                     .arg(paid ? QStringLiteral(" (pago)") : QString())
                     .arg(text.isEmpty() ? QStringLiteral("registrado") : text));
    }

    // As the sales history cancels: an unknown outcome is read back, never
    // sent again until the read says the sale is still not cancelled.
    void cancel() {
        const qint64 saleId = config.value(u"cancel_sale").toInteger();
        for (int press = 0; press < kMostPresses; ++press) {
            log.line(QStringLiteral("press"));
            const Outcome<std::optional<OrderedJson>> before =
                awaitTask(attempt(ApiService::getSale(saleId)));
            if (before.ok() && before.value() && before.value()->isObject() &&
                before.value()->value(u"status").toString() == QLatin1String("cancelled")) {
                log.line(QStringLiteral("msg Venda já cancelada"));
                log.line(QStringLiteral("end"));
                return;
            }
            const Outcome<bool> sent = awaitTask(attempt(ApiService::cancelSale(saleId)));
            if (sent.ok() && sent.value()) {
                log.line(QStringLiteral("msg Venda cancelada"));
                log.line(QStringLiteral("end"));
                return;
            }
            log.line(QStringLiteral("msg Cancelamento sem resposta; conferindo"));
        }
    }

    void operate(bool restarted) {
        if (kind == QLatin1String("debt") || kind == QLatin1String("overpay")) {
            if (toldPaid) {
                log.line(QStringLiteral("end"));
                return;
            }
            return payDebt();
        }
        if (kind == QLatin1String("cancel")) return cancel();
        if (kind == QLatin1String("difference") && !restarted) {
            // The purchase finished, its answer and read-back lost; the
            // customer takes one more and the seller presses again.
            ring(false);
            log.line(QStringLiteral("press"));
            ui->attemptStart = ui->messages.size();
            awaitTask(SaleCheckout::finalizeSale(context()));
            mark(QStringLiteral("fase-2"));
            if (cart.saleItems().isEmpty()) ring(false);
            cart.addItem(itemOf(config.value(u"extra").toArray()));
            return pressUntilDone();
        }
        ring(kind == QLatin1String("difference"));
        pressUntilDone();
    }

    // What the starts' notices told done, as a seller who read them counts it:
    // the amount of the sales it named finished, and whether it named the
    // credit sale saved.
    struct ToldDone {
        Money finished;
        bool creditSaved = false;
    };
    // Read over every start's notice in the log (a seller remembers what an
    // earlier start said), each sale counted once.
    ToldDone toldDone() const {
        static const QRegularExpression finished(
            QStringLiteral("A venda #(\\d+) \\(R\\$ ([0-9.,]+)\\) já havia sido finalizada "
                           "antes de o programa"));
        ToldDone done;
        QFile file(config.value(u"log").toString());
        if (!file.open(QIODevice::ReadOnly)) return done;
        QSet<QString> counted;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.startsWith("msg ")) continue;
            const QString text = QString::fromUtf8(line);
            for (auto it = finished.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                if (counted.contains(match.captured(1))) continue;
                counted.insert(match.captured(1));
                QString amount = match.captured(2);
                amount.remove(u'.').replace(u',', u'.');
                done.finished += Money::fromDouble(amount.toDouble());
            }
            if (text.contains(QStringLiteral("antes de o programa fechar. Não a salve de novo")))
                done.creditSaved = true;
        }
        return done;
    }

    // The program's start: what the journal says, then each watch. Hands
    // back what its notice told done.
    ToldDone start() {
        log.line(QStringLiteral("restart"));
        journal->adoptGoneTills();
        for (const QString& notice : journal->takeNotices())
            log.line(QStringLiteral("msg ") + notice);
        awaitTask(SaleCheckout::settleWatch(context(), true));
        if (!journal->debtPayments().isEmpty()) {
            const QList<debt_payment::Finding> found =
                awaitTask(debt_payment::settle(*journal, CustomerService(replyWait()), 0, clock(),
                                               debt_payment::Telling::WhenAcknowledged));
            for (const debt_payment::Finding& f : found) tellFinding(f);
            debt_payment::acknowledge(*journal, found);
        }
        if (!journal->pix().isEmpty()) {
            const QList<ApprovedPix> approved = awaitTask(SaleCheckout::refreshPix(context()));
            if (!approved.isEmpty())
                log.line(QStringLiteral("msg ") + SaleCheckout::unclaimedPixNotice(approved));
        }
        log.line(QStringLiteral("first-press"));
        return toldDone();
    }

    // Started again, the seller rings what the start did not name done:
    // nothing once the whole purchase was, the added unit alone when only
    // the first sale of a "difference" was, the purchase otherwise.
    void operateAfter(const ToldDone& done) {
        if (kind == QLatin1String("credit") && done.creditSaved) {
            log.line(QStringLiteral("end"));
            return;
        }
        if (!done.finished.isPositive()) return operate(true);
        ring(false);
        const Money first = cart.finalMoney();
        const SaleItem extra = itemOf(config.value(u"extra").toArray());
        const Money whole = kind == QLatin1String("difference")
                                ? first + Money::fromDouble(extra.unitPrice)
                                : first;
        if (done.finished >= whole) {
            cart.clearCart();
            log.line(QStringLiteral("end"));
            return;
        }
        if (kind == QLatin1String("difference") && done.finished == first) {
            cart.clearCart();
            cart.addItem(extra);
            return pressUntilDone();
        }
        operate(true);
    }
};

bool sawTheEnd(const QString& logPath) {
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The seller saw it done: the driver logged its end, or the program told
    // it before it stopped (a stop between the message and the journal's
    // write), and a seller who read it rings nothing more.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines)
        if (line == "end" || line == "msg Venda finalizada com sucesso!" ||
            line == "msg Venda fiada salva com sucesso!" || line == "msg Pagamento registrado" ||
            (line.startsWith("msg pagamento de dívida ") && line.contains(" (pago):")) ||
            (line.startsWith("msg ") && line.contains("O carrinho foi limpo e nada foi cobrado")))
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: money_crash_driver run|restart CONFIG\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) return 2;
    const QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();

    const QString origin = config.value(u"origin").toString();
    AppConfig::setApiRoot(origin + QStringLiteral("/backend/api"));
    AppConfig::setSiteRoot(origin);
    AppConfig::setPaymentApiRoot(origin + QStringLiteral("/mercadopago"));
    AppConfig::setPaymentAccessToken(QStringLiteral("till-test-token"));
    AppConfig::setPixNotificationUrl(origin + QStringLiteral("/mercadopago/webhook"));
    // Every fault of the sweep answers at once (dropped, or held and cut):
    // a wait that only a hang runs out keeps a busy machine from adding any.
    replyWait() = std::chrono::seconds(60);
    ApiService::Timing timing;
    timing.attemptTimeout = replyWait();
    timing.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    ApiService::setTiming(timing);
    ApiService::setAuthToken(config.value(u"token").toString());
    // Restarted later: past every grace of the run before.
    clockShift() = mode == "restart" ? std::chrono::milliseconds(std::chrono::hours(1))
                                     : std::chrono::milliseconds(0);

    const QString logPath = config.value(u"log").toString();
    const bool ended = sawTheEnd(logPath);
    Driver driver(config);
    if (mode == "run") {
        driver.operate(false);
    } else if (mode == "restart") {
        const Driver::ToldDone done = driver.start();
        // The seller who saw it done rings nothing more.
        if (!ended) driver.operateAfter(done);
    } else {
        return 2;
    }
    return 0;
}
