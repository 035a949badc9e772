// One money operation at the till, as a seller makes it, in a process of its
// own, so that a named crash step can end it (QUORVEL_CRASH_AT) while the
// stand-in backend, run by the test that starts this driver, keeps what it
// did. Two modes:
//
//   money_crash_driver run <config.json>      rings the operation once;
//   money_crash_driver window <config.json>   another window of the same till,
//       opened on the same journal folder: starts as the program does, rings
//       its own cart, then stays open (its journal file held) until a line
//       comes on its input; its seller rang nothing before, and asked whether
//       a cart is a purchase already made, says it is another;
//   money_crash_driver restart <config.json>  starts the till as the program
//       does (the journal's notices, the start-up watch, the debt-payment
//       settlement, the unclaimed PIX), then lets the seller do what the
//       screen says: what the start's notice named done is not rung again;
//       otherwise the same cart pressed again, answered as a seller who
//       knows it is the same purchase; a debt payment read back or paid again.
//
// Debt payments go through the screens' own desk and notices (the account
// page's DebtPaymentDesk, the start's and the press's debt notices), and a
// cancel through the sales history screen, driven offscreen: their crash
// points are the program's, and what they show is what the seller reads.
//
// What the seller is shown goes, line by line and at once, to the log file
// the config names: "msg <text>", "press", "end" (the seller saw the
// operation done), "restart" and "first-press" (what came between them was
// told before the first press). The test judges by it and by the backend.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

#include "await_task.h"
#include "hang_wait.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/debt_payment_settlement.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "providers/session_journal.h"
#include "screens/customers/debt_payment_desk.h"
#include "screens/customers/debt_payment_news.h"
#include "screens/customers/debt_payment_sheet.h"
#include "screens/sales/sales_history_screen.h"
#include "screens/sales/sales_history_table.h"
#include "services/api_service.h"
#include "services/credit_account_rules.h"
#include "till_backend.h"
#include "utils/outcome.h"
#include "widgets/common/app_window.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"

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
                                 Money amount, ReceiptDelivery* receipt,
                                 std::optional<Money> change) override {
        m_log.line(QStringLiteral("msg Venda concluída (folha)"));
        TillSeller::showSaleCompletedDialog(std::move(data), std::move(email), amount, receipt,
                                            change);
    }
    void showFiadoSaleCompletedDialog(OrderedJson data) override {
        const OrderedJson amount = data.value(u"sale").value(u"final_amount");
        m_log.line(
            QStringLiteral("msg Venda fiada concluída (folha) ") +
            Money::fromDouble(amount.isString() ? amount.toString().toDouble() : amount.toDouble())
                .format());
        TillSeller::showFiadoSaleCompletedDialog(std::move(data));
    }
    // The start's findings, read: the notice's "Entendi" pressed.
    QCoro::Task<bool> acknowledgeFindings(QStringList findings) override {
        const bool read = co_await TillSeller::acknowledgeFindings(std::move(findings));
        if (read) m_log.line(QStringLiteral("entendi"));
        co_return read;
    }
    bool rangNothingBefore = false;
    // The sales a start told finished, by number: one of the very amount of
    // the lines added since is those lines already paid.
    QHash<qint64, Money> toldFinished;
    QCoro::Task<SamePurchase> askSamePurchase(FinishedSaleSummary sale) override {
        m_log.line(QStringLiteral("msg pergunta: mesma compra #%1").arg(sale.saleId));
        askedSame.append(sale);
        if (rangNothingBefore) co_return SamePurchase::Other;
        bool differencePaid = false;
        for (auto it = toldFinished.cbegin(); it != toldFinished.cend(); ++it)
            differencePaid =
                differencePaid || (it.key() != sale.saleId && it.value() == sale.addedAmount);
        if (sale.fit == FinishedSaleSummary::Fit::More && m_chargeDifference && !differencePaid)
            co_return SamePurchase::ChargeDifference;
        co_return SamePurchase::Same;
    }
    QCoro::Task<bool> confirmSamePurchase(FinishedSaleSummary sale) override {
        m_log.line(QStringLiteral("msg pergunta: mesma compra #%1").arg(sale.saleId));
        askedSame.append(sale);
        co_return !rangNothingBefore;
    }

private:
    Log& m_log;
    bool m_chargeDifference;
};

// The program's window as the seller sees it: every message and every
// notice it shows goes to the log; a notice is read and "Entendi" pressed,
// and a cancel asked about is confirmed, as the seller who asked for it would.
class SellerEyes : public QObject {
public:
    SellerEyes(AppWindow& window, Log& log) : m_log(log) {
        qApp->installEventFilter(this);
        connect(SnackBarMessenger::of(&window), &SnackBarMessenger::snackBarRequested, this,
                [this](const QString& text, const QColor&) {
                    ++snacks;
                    if (!text.isEmpty()) {
                        lastSnack = text;
                        m_log.line(QStringLiteral("msg ") + text);
                        return;
                    }
                    // A message with content of its own: what its labels say.
                    for (QWidget* w : QApplication::allWidgets()) {
                        if (w->objectName() != QLatin1String("paymentProcessedMessage") ||
                            m_read.contains(w))
                            continue;
                        m_read.insert(w);
                        QStringList said;
                        for (const QLabel* label : w->findChildren<QLabel*>())
                            if (!label->text().isEmpty()) said.append(label->text());
                        lastSnack = said.join(u' ');
                        m_log.line(QStringLiteral("msg ") + lastSnack);
                    }
                });
    }
    int snacks = 0;
    QString lastSnack;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* label = qobject_cast<QLabel*>(watched);
            label && label->objectName() == QLatin1String("alertDialogMessage"))
            m_log.line(QStringLiteral("msg ") + label->text());
        if (auto* button = qobject_cast<QPushButton*>(watched);
            button && (button->text() == QLatin1String("Entendi") ||
                       button->text() == QLatin1String("Sim, Cancelar"))) {
            QPointer<QPushButton> press(button);
            const bool read = button->text() == QLatin1String("Entendi");
            QTimer::singleShot(0, this, [this, press, read] {
                if (!press) return;
                // What the notice said was read: the seller closes it.
                if (read) m_log.line(QStringLiteral("entendi"));
                press->click();
            });
        }
        return false;
    }

private:
    Log& m_log;
    QSet<QWidget*> m_read;
};

template <typename T>
T orElse(Outcome<T> outcome, T fallback) {
    return outcome.ok() ? std::move(outcome.value()) : std::move(fallback);
}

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
    AppWindow window;
    QWidget* page = nullptr;  // the screen the desk and the notices speak over
    std::unique_ptr<SellerEyes> eyes;

    explicit Driver(QJsonObject c) : config(std::move(c)), log(config.value(u"log").toString()) {
        kind = config.value(u"kind").toString();
        origin = config.value(u"origin").toString();
        journal = std::make_unique<TillJournal>(config.value(u"journal").toString());
        setSessionJournal(journal.get());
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
        window.resize(AppWindow::kWidth, AppWindow::kHeight);
        page = new QWidget;
        window.navigator()->setRoot(page);
        window.show();
        eyes = std::make_unique<SellerEyes>(window, log);
        credit_account::setLatePaymentClock([] { return tillWallNow(); });
        late_watch::setMonotonicClock([] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch()) +
                   clockShift();
        });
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
        creditMode();
    }
    void creditMode() {
        if (kind == QLatin1String("credit") || kind == QLatin1String("credit-more"))
            cart.setFiadoMode(
                {{"id", customerId()}, {"name", config.value(u"customer_name").toString()}},
                {{"available", 1'000'000.0}});
    }
    // The unit the customer took after the purchase was saved, alone.
    void ringExtraAlone() {
        cart.clearCart();
        cart.addItem(itemOf(config.value(u"extra").toArray()));
        creditMode();
    }
    // In what the seller was shown since the last press, as the log has it
    // (the account page's messages reach the log, not the till's list).
    bool saidSinceLastPress(const QString& part) const {
        QFile file(config.value(u"log").toString());
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = lines.lastIndexOf("press") + 1; i > 0 && i < lines.size(); ++i)
            if (lines[i].startsWith("msg ") && QString::fromUtf8(lines[i]).contains(part))
                return true;
        return false;
    }
    // Told that the other window keeps this customer's attempt and checks
    // it ("confira-a lá"), the seller takes the customer there.
    bool sentToTheOtherWindow() {
        if (!saidSinceLastPress(QStringLiteral("confira-a lá")) &&
            !saidSinceLastPress(QStringLiteral("confira-o lá")))
            return false;
        log.line(QStringLiteral("outro-caixa"));
        return true;
    }
    // The other window's seller takes over the customer of `other` (the
    // operation of the till that sent them here), after the wait its start
    // asked for, and answers as one who knows the purchase.
    void serve(QJsonObject other) {
        const QString theirLog = other.value(u"log").toString();
        other.insert("journal", config.value(u"journal"));
        other.insert("log", config.value(u"log"));
        config = std::move(other);
        kind = config.value(u"kind").toString();
        ui->rangNothingBefore = false;
        clockShift() += std::max(kCheckoutLateGrace, credit_account::kLatePaymentGrace);
        if (kind == QLatin1String("debt") || kind == QLatin1String("overpay")) return payDebt();
        // The customer's cart as it was when sent here: one more unit of a
        // credit purchase taken along, alone once the purchase was told saved
        // there.
        if (kind == QLatin1String("credit-more") &&
            creditSavedAmounts(theirLog).contains(purchase()))
            ringExtraAlone();
        else
            ring(kind == QLatin1String("credit-more"));
        pressUntilDone();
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
            if (sentToTheOtherWindow()) return;
            // Told the purchase before this unit was saved: only the unit
            // is left to save.
            if (kind == QLatin1String("credit-more") &&
                creditSavedIn(ui->messages.mid(ui->attemptStart)).contains(purchase()))
                ringExtraAlone();
            if (toldSinceLastPress(QStringLiteral("Verificar")) ||
                toldSinceLastPress(QStringLiteral("ainda não")))
                clockShift() += kCheckoutLateGrace;
        }
        if (cart.saleItems().isEmpty()) log.line(QStringLiteral("end"));
    }

    // Paid as the account page pays, through its desk: the account read
    // first (what it finds is told), an unknown outcome read back until a
    // verdict, and paid again only when told it was not recorded.
    void payDebt() {
        const Money amount = Money::fromCents(config.value(u"amount_cents").toInteger());
        CustomerService service(replyWait());
        const QString name = config.value(u"customer_name").toString();
        auto* desk = new DebtPaymentDesk(page, customerId(), {}, {}, [] { return true; });
        for (int press = 0; press < kMostPresses; ++press) {
            const CustomerSalesHistory history =
                orElse(awaitTask(attempt(service.getSalesHistory(customerId()))),
                       CustomerSalesHistory{false, {}, {}});
            const std::optional<QList<Sale>> read =
                history.success ? std::optional(history.salesHistory) : std::nullopt;
            const QList<debt_payment::Finding> found = desk->judge(read);
            desk->tell(found);
            if (DebtPaymentDesk::landed(found)) return log.line(QStringLiteral("end"));
            if (desk->awaitsCheck()) {
                // "Verificar Pagamento" after the wait the message asks for.
                clockShift() += credit_account::kLatePaymentGrace;
                continue;
            }
            const QList<PendingSale> open = orElse(
                awaitTask(attempt(service.getPendingSales(customerId()))), QList<PendingSale>());
            if (open.isEmpty()) continue;
            log.line(QStringLiteral("press"));
            DebtPaymentChoice choice;
            choice.amount = amount;
            choice.method = PaymentMethod::Cash;
            const DebtPaymentDesk::End end = awaitTask(desk->pay(service, name, open, choice));
            // Told that this very payment was recorded: nothing more is received.
            if (saidSinceLastPress(QStringLiteral("Não o receba de novo")))
                return log.line(QStringLiteral("end"));
            if (sentToTheOtherWindow()) return;
            if (end == DebtPaymentDesk::End::Recorded) {
                const CustomerSalesHistory after =
                    orElse(awaitTask(attempt(service.getSalesHistory(customerId()))),
                           CustomerSalesHistory{false, {}, {}});
                if (after.success) desk->tellCopies(after.salesHistory);
                return log.line(QStringLiteral("end"));
            }
        }
    }

    // As the seller cancels from the sales history screen: the sale's row
    // found, "Cancelar" pressed and confirmed; an unknown outcome is the
    // screen's to read back, and the seller comes back to the history to
    // see what became of it before pressing again.
    void cancel() {
        const qint64 saleId = config.value(u"cancel_sale").toInteger();
        for (int press = 0; press < kMostPresses; ++press) {
            auto* screen = new SalesHistoryScreen();
            window.navigator()->setRoot(screen);
            page = screen;
            if (!hang_wait::until([screen] { return !screen->history()->isLoading(); }))
                return log.line(QStringLiteral("msg o histórico não carregou"));
            const SalesHistoryModel* model = screen->history()->model();
            int row = -1;
            for (int r = 0; r < model->saleCount() && row < 0; ++r)
                if (model->saleAt(r)->id == saleId) row = r;
            if (row < 0) continue;
            using Action = SalesHistoryTable::Action;
            if (!screen->table()->actionsOf(row).contains(Action::Cancel)) {
                log.line(QStringLiteral("msg Venda já cancelada"));
                return log.line(QStringLiteral("end"));
            }
            log.line(QStringLiteral("press"));
            const int before = eyes->snacks;
            const QRect rect = screen->table()->actionRect(row, Action::Cancel);
            QTest::mouseClick(screen->table()->viewport(), Qt::LeftButton, {}, rect.center());
            if (!hang_wait::until([&] { return eyes->snacks > before; }))
                return log.line(QStringLiteral("msg o cancelamento não terminou"));
            if (eyes->lastSnack.contains(QLatin1String("cancelada com sucesso")))
                return log.line(QStringLiteral("end"));
        }
    }

    void operate(bool restarted) {
        if (kind == QLatin1String("debt") || kind == QLatin1String("overpay")) return payDebt();
        if (kind == QLatin1String("cancel")) return cancel();
        if ((kind == QLatin1String("difference") || kind == QLatin1String("credit-more")) &&
            !restarted) {
            // The purchase finished or saved, its answer and read-back lost;
            // the customer takes one more and the seller presses again.
            ring(false);
            log.line(QStringLiteral("press"));
            ui->attemptStart = ui->messages.size();
            awaitTask(SaleCheckout::finalizeSale(context()));
            mark(QStringLiteral("fase-2"));
            if (cart.saleItems().isEmpty()) {
                // A credit sale seen saved: the unit is a sale of its own.
                if (kind == QLatin1String("credit-more")) {
                    ringExtraAlone();
                    return pressUntilDone();
                }
                ring(false);
            }
            cart.addItem(itemOf(config.value(u"extra").toArray()));
            return pressUntilDone();
        }
        ring(kind == QLatin1String("difference") || kind == QLatin1String("credit-more"));
        pressUntilDone();
    }

    // The credit sales the seller was shown saved, by amount: a start's
    // notice, a press's word on one sent before (here or in another window),
    // or the done sheet.
    static QList<Money> creditSavedIn(const QStringList& said) {
        static const QList<QRegularExpression> forms{
            QRegularExpression(QStringLiteral(
                "A venda fiada de R\\$\\s([0-9.,]+) para .*? foi salva \\(#\\d+\\)")),
            QRegularExpression(QStringLiteral(
                "A venda fiada de R\\$\\s([0-9.,]+) para este cliente que .*? enviou foi "
                "registrada \\(#\\d+\\)")),
            QRegularExpression(
                QStringLiteral("A venda fiada anterior \\(R\\$\\s([0-9.,]+)\\) foi registrada")),
            QRegularExpression(QStringLiteral(
                "A venda fiada de R\\$\\s([0-9.,]+) dada como não registrada chegou ao "
                "servidor depois \\(#\\d+\\) e está na conta")),
            QRegularExpression(
                QStringLiteral("Venda fiada concluída \\(folha\\) R\\$\\s([0-9.,]+)"))};
        QList<Money> amounts;
        for (const QString& text : said)
            for (const QRegularExpression& form : forms)
                for (auto it = form.globalMatch(text); it.hasNext();) {
                    QString amount = it.next().captured(1);
                    amount.remove(u'.').replace(u',', u'.');
                    amounts.append(Money::fromDouble(amount.toDouble()));
                }
        return amounts;
    }
    QList<Money> creditSavedAmounts(const QString& logPath = {}) const {
        QStringList said;
        QFile file(logPath.isEmpty() ? config.value(u"log").toString() : logPath);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("msg ")) said.append(QString::fromUtf8(line));
        return creditSavedIn(said);
    }
    // The purchase before the customer took one more.
    Money purchase() const {
        Money total;
        for (const QJsonValue line : config.value(u"lines").toArray()) {
            const SaleItem item = itemOf(line.toArray());
            total += Money::fromDouble(item.unitPrice * item.quantity);
        }
        return total;
    }

    // What a press at the till looks for before its own sale: the watched
    // credit sales and the debt payments that landed since.
    void nextCustomersPress() {
        log.line(QStringLiteral("press"));
        const QList<SaleCheckout::TurnedUpCredit> turned =
            awaitTask(SaleCheckout::settleWatch(context()));
        Q_UNUSED(turned);
        awaitTask(watchDebtPaymentsAtPress(page));
    }

    // What the starts' notices told done, as a seller who read them counts it:
    // the amount of the sales it named finished, and whether it named the
    // credit sale saved.
    struct ToldDone {
        Money finished;
        QHash<qint64, Money> sales;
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
                done.sales.insert(match.captured(1).toLongLong(),
                                  Money::fromDouble(amount.toDouble()));
            }
            if (text.contains(QStringLiteral("antes de o programa fechar. Não a salve de novo")))
                done.creditSaved = true;
        }
        return done;
    }

    // The program's start: what the journal says, then each watch. Hands
    // back what its notice told done.
    ToldDone start(bool markTheEnd = true) {
        log.line(QStringLiteral("restart"));
        journal->adoptGoneTills();
        for (const QString& notice : journal->takeNotices())
            log.line(QStringLiteral("msg ") + notice);
        awaitTask(SaleCheckout::settleWatch(context(), true));
        // As the sales screen starts: the debt payments' notice, read and
        // acknowledged by the seller.
        awaitTask(settleDebtPaymentsAtStart(page));
        if (!journal->pix().isEmpty()) {
            const QList<ApprovedPix> approved = awaitTask(SaleCheckout::refreshPix(context()));
            if (!approved.isEmpty())
                log.line(QStringLiteral("msg ") + SaleCheckout::unclaimedPixNotice(approved));
        }
        log.line(QStringLiteral("first-press"));
        // The test learns that the start is over (a backend down during it
        // comes back now, requests held through it land now).
        if (markTheEnd) mark(QStringLiteral("primeira-venda"));
        const ToldDone done = toldDone();
        ui->toldFinished = done.sales;
        return done;
    }

    // Started again, the seller rings what the start did not name done:
    // nothing once the whole purchase was, the added unit alone when only
    // the first sale of a "difference" was, the purchase otherwise.
    void operateAfter(const ToldDone& done) {
        if (kind == QLatin1String("credit-more")) {
            ring(false);
            const Money purchase = cart.finalMoney();
            const Money unit =
                Money::fromDouble(itemOf(config.value(u"extra").toArray()).unitPrice);
            const QList<Money> saved = creditSavedAmounts();
            if (saved.contains(purchase + unit) ||
                (saved.contains(purchase) && saved.contains(unit))) {
                cart.clearCart();
                log.line(QStringLiteral("end"));
                return nextCustomersPress();
            }
            if (saved.contains(purchase)) {
                ringExtraAlone();
                return pressUntilDone();
            }
            return operate(true);
        }
        if (kind == QLatin1String("credit") && done.creditSaved) {
            log.line(QStringLiteral("end"));
            // The next customer's press looks for what landed since.
            return nextCustomersPress();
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
            line == "msg Venda fiada salva com sucesso!" ||
            line.startsWith("msg Pagamento processado!") ||
            (line.startsWith("msg ") &&
             (line.contains("foi registrado. Não o receba de novo") ||
              (line.contains("chegou ao servidor depois") && line.contains(" e está")) ||
              line.contains("cancelada com sucesso"))) ||
            (line.startsWith("msg ") && line.contains("O carrinho foi limpo e nada foi cobrado")))
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: money_crash_driver run|window|restart CONFIG\n");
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
    // The seller signed in, as the screens ask of whoever pays or cancels.
    ProviderRegistry::instance().registerProvider<AuthProvider>();
    ProviderRegistry::instance().registerProvider<ProductsProvider>();
    User seller;
    seller.id = config.value(u"user_id").toInteger();
    seller.name = QStringLiteral("Vendedor");
    seller.userType = QStringLiteral("owner");
    seller.isActive = true;
    seller.companyId = config.value(u"company_id").toInteger();
    ProviderRegistry::instance().get<AuthProvider>()->setCurrentUser(seller);
    // Restarted later, past every grace of the run before, unless the
    // test restarts it at once (with what was sent still on its way).
    const bool atOnce = qEnvironmentVariableIsSet("QUORVEL_SWEEP_RESTART_AT_ONCE");
    clockShift() = mode == "restart" && !atOnce ? std::chrono::milliseconds(std::chrono::hours(1))
                                                : std::chrono::milliseconds(0);

    const QString logPath = config.value(u"log").toString();
    Driver driver(config);
    if (mode == "run") {
        driver.operate(false);
    } else if (mode == "window") {
        driver.ui->rangNothingBefore = true;
        driver.start(false);
        driver.operate(false);
        driver.mark(QStringLiteral("janela-b"));
        // Open, its file held, while the other window comes back; that
        // window's seller may send a customer here.
        char line[4096];
        while (std::fgets(line, sizeof line, stdin)) {
            const QByteArray command = QByteArray(line).trimmed();
            if (!command.startsWith("atender ")) break;
            QFile other(QString::fromLocal8Bit(command.mid(8)));
            if (!other.open(QIODevice::ReadOnly)) return 2;
            driver.serve(QJsonDocument::fromJson(other.readAll()).object());
            driver.mark(QStringLiteral("janela-b-atendeu"));
        }
    } else if (mode == "restart") {
        const Driver::ToldDone done = driver.start();
        // The seller who saw it done, before the kill or at this start,
        // rings nothing more, and what the start named done is not rung
        // again; the next customer's press at the till looks for what
        // landed since, as every press does.
        if (!sawTheEnd(logPath))
            driver.operateAfter(done);
        else
            driver.nextCustomersPress();
    } else {
        return 2;
    }
    return 0;
}
