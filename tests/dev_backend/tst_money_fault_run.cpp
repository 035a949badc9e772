// A day at the till with answers lost after the backend did the work: a few
// hundred sales (cash, card, split with PIX), credit sales and debt payments
// against the stand-in backend and payment provider, each request of theirs
// faulted at random (dropped after handling, 500 after handling, answered
// past the time-out, cut, refused, carried out only after the time-out and
// read-back, delivered twice), with cart and split changes between
// attempts, the program killed between a PIX approval and the finish or
// right after the finish was sent, and a second till under the same login
// ringing identical carts. Every operation is retried as a seller would
// until it is done; a seller told to wait for a request that may still be
// on its way waits (the till's clock moves past the grace). Seeded, so a
// failure repeats (QUORVEL_TILL_SEED picks another day).
//
// It prints, and requires to be 0: sales, credit sales and debt payments
// recorded twice; money recorded but the seller told it failed; money lost
// (told recorded, not recorded); approved PIX payments not in exactly one
// finished sale and not shown to the seller; orphan drafts.
//
// killedAndRestarted() kills the till at random the moment a money request
// arrives (the backend carries it out, or holds it and carries it out
// later, past the grace when the seller does not wait), starts it again on
// what its journal held and rings the same operation unless the start's
// notice named it done, with the same counts.
#include <QTest>
#include <cstdio>

#include "await_task.h"
#include "providers/debt_payment_settlement.h"
#include "providers/sale_settlement.h"
#include "till_backend.h"

using namespace till;

namespace {

constexpr int kOperations = 300;
constexpr int kMostAttempts = 25;
constexpr double kFaultRate = 0.25;
// A held request is carried out when the test says: when the seller waits
// (or, for a debt payment now and then, just past the grace) and before the
// next operation, always after the client's time-out and read-back. No wait
// here is measured on the wall clock, so a busy machine gives the same run.
constexpr int kHeldUntilReleased = 24 * 3600 * 1000;
// A wait for a reply that only a hang runs out: the faults that leave the
// client waiting end its wait themselves (timeOutHeldAnswers).
constexpr auto kGenerousWait = std::chrono::seconds(60);
// Two tills paying one customer's debt: fewer operations, more faults.
constexpr int kDebtOperations = 80;
constexpr double kDebtFaultRate = 0.4;

}  // namespace

class TestMoneyFaultRun : public QObject {
    Q_OBJECT

private slots:
    void aDayOfLostAnswers() {
        const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_TILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUORVEL_TILL_SEED"))
                                 : 20261215u;
        QRandomGenerator rng(seed);
        replyWait() = kGenerousWait;
        Backend backend;
        QVERIFY(backend.start());
        clockShift() = std::chrono::milliseconds(0);
        backend.server.setHeldDelay(QString(), kHeldUntilReleased);
        devbackend::BackendState& state = backend.server.state();
        QTemporaryDir dir;
        const QString journalPath = dir.filePath(QStringLiteral("caixa.json"));
        // Killed right after finish_sale.php was sent: it is carried out, and
        // nothing of its answer or read-back reaches the dying program.
        bool killAtFinish = false;
        bool dying = false;

        // Faults on every request that moves money or reads it back.
        QMap<QString, int> faults;
        bool faulting = true;
        backend.server.setFaultSwitch([&](const QByteArray& method, const QString& path) {
            if (killAtFinish && path.contains(QLatin1String("finish_sale.php"))) {
                killAtFinish = false;
                dying = true;
                ++faults[QStringLiteral("morte após enviar finish_sale.php")];
                return Fault::DropAfterHandling;
            }
            if (dying) return Fault::Refuse;
            if (!faulting || rng.generateDouble() >= kFaultRate) return Fault::None;
            QString step;
            for (const char* name :
                 {"create_sale.php", "finish_sale.php", "get_sale.php", "list_sales.php",
                  "cancel_sale.php", "create_fiado_sale", "customer_credit"})
                if (path.contains(QLatin1String(name))) step = QString::fromLatin1(name);
            if (path.contains(QLatin1String("/mercadopago/v1/payments")))
                step = method == "POST" ? QStringLiteral("PIX criado")
                                        : QStringLiteral("PIX consultado");
            if (step.isEmpty()) return Fault::None;
            if (step == QLatin1String("customer_credit"))
                step += method == "POST" ? " (pagamento)" : " (leitura)";
            static const QList<QPair<Fault, QString>> kinds{
                {Fault::DropAfterHandling, QStringLiteral("queda após gravar")},
                {Fault::ServerError, QStringLiteral("500 após gravar")},
                {Fault::NeverAnswer, QStringLiteral("resposta após o tempo limite")},
                {Fault::CutBody, QStringLiteral("resposta cortada")},
                {Fault::Refuse, QStringLiteral("recusada antes")},
                {Fault::HeldLate, QStringLiteral("executada após a releitura")},
                {Fault::DeliveredTwice, QStringLiteral("entregue em dobro")}};
            auto kind = kinds.at(rng.bounded(int(kinds.size())));
            // A debt payment applied twice carries nothing the till could
            // know it by afterwards (its notes are the seller's own): it is
            // not delivered twice here. A draft made twice carries the
            // attempt's reference and is cancelled.
            if (kind.first == Fault::DeliveredTwice &&
                step == QLatin1String("customer_credit (pagamento)"))
                kind = kinds.first();
            ++faults[step + QStringLiteral(" / ") + kind.second];
            ++faults[QStringLiteral("total")];
            return timeOutHeldAnswers(backend.server, kind.first, path);
        });

        auto cart = std::make_unique<SalesProvider>();
        auto ui = std::make_unique<TillSeller>(backend.server);
        auto journal = std::make_unique<TillJournal>(journalPath);
        ui->closeWhenToldFinished = true;
        int kills = 0;
        auto restart = [&] {
            ++kills;
            cart = std::make_unique<SalesProvider>();
            ui = std::make_unique<TillSeller>(backend.server);
            ui->closeWhenToldFinished = true;
            journal = std::make_unique<TillJournal>(journalPath);
        };
        auto press = [&] {
            ui->attemptStart = ui->messages.size();
            awaitTask(
                SaleCheckout::finalizeSale(contextFor(*cart, *ui, journal.get(), backend.userId)));
        };
        // Told that a request may still be on its way, the seller waits: the
        // held requests are carried out and the till's clock passes the grace.
        int waits = 0;
        auto waitPastGrace = [&] {
            ++waits;
            backend.server.carryOutHeldNow();
            clockShift() += kCheckoutLateGrace;
        };
        auto toldSince = [](const TillSeller& seller, const QString& part) {
            for (qsizetype i = seller.attemptStart; i < seller.messages.size(); ++i)
                if (seller.messages[i].contains(part)) return true;
            return false;
        };
        // The second till under the same login: its own cart, program and journal.
        SalesProvider cartB;
        TillSeller uiB(backend.server);
        TillJournal journalB(dir.filePath(QStringLiteral("caixa-b.json")));
        auto pressB = [&] {
            uiB.attemptStart = uiB.messages.size();
            awaitTask(
                SaleCheckout::finalizeSale(contextFor(cartB, uiB, &journalB, backend.userId)));
        };
        const QList<PaymentMethod> methods{PaymentMethod::Cash, PaymentMethod::Card,
                                           PaymentMethod::Pix, PaymentMethod::MercadoPago};
        auto pickMethods = [&] {
            QList<PaymentMethod> chosen{methods.at(rng.bounded(4))};
            if (rng.generateDouble() < 0.5) {
                const PaymentMethod second = methods.at(rng.bounded(4));
                if (!chosen.contains(second)) chosen.append(second);
            }
            return chosen;
        };
        auto paidOn = [&](qint64 customerId) {
            double paid = 0;
            for (const devbackend::Sale& s : state.sales)
                if (s.fiado && s.customerId == customerId) paid += s.totalPaid();
            return paid;
        };

        int salesTwice = 0, creditTwice = 0, debtTwice = 0, debtLost = 0, gaveUp = 0;
        int toldFailed = 0, lost = 0, twins = 0, finishKills = 0;
        int saleOps = 0, creditOps = 0, debtOps = 0, attempts = 0, cartChanges = 0,
            splitChanges = 0;
        const QSet<qint64> seeded = backend.saleIds();
        QSet<qint64> known = seeded;
        for (int op = 0; op < kOperations; ++op) {
            // What the last operation left on its way lands before the next.
            backend.server.carryOutHeldNow();
            const double kind = rng.generateDouble();
            if (kind < 0.6) {
                // A normal sale.
                ++saleOps;
                cart->clearCart();
                const int lines = 1 + int(rng.bounded(3));
                for (int i = 0; i < lines; ++i)
                    cart->addItem(
                        backend.item(backend.products.at(rng.bounded(int(backend.products.size()))),
                                     double(1 + rng.bounded(3))));
                // Now and then the other till rings the very same cart first.
                int expected = 1;
                if (rng.generateDouble() < 0.15) {
                    ++twins;
                    cartB.clearCart();
                    for (const SaleItem& line : cart->saleItems()) cartB.addItem(line);
                    uiB.methods = {PaymentMethod::Cash};
                    for (int a = 0; a < kMostAttempts && !cartB.saleItems().isEmpty(); ++a) {
                        pressB();
                        if (toldSince(uiB, QStringLiteral("Verificar"))) waitPastGrace();
                    }
                    if (!cartB.saleItems().isEmpty()) ++gaveUp;
                    ++expected;
                }
                const QSet<qint64> toldBefore = ui->toldFinished + uiB.toldFinished;
                ui->methods = pickMethods();
                const bool killAfterFinish = rng.generateDouble() < 0.05;
                if (killAfterFinish) killAtFinish = true;
                ui->killed = false;
                const bool kill = rng.generateDouble() < 0.1;
                ui->afterApproval = [&, kill](const QString&) { ui->killed = kill; };
                int attempt = 0;
                while (!cart->saleItems().isEmpty() && attempt < kMostAttempts) {
                    ++attempt;
                    press();
                    if (dying) {
                        // Gone before a word of the finish came back; restarted,
                        // the seller rings the same cart.
                        ++finishKills;
                        dying = false;
                        killAtFinish = false;
                        const QList<SaleItem> lines = cart->saleItems();
                        const QList<PaymentMethod> chosen = ui->methods;
                        restart();
                        for (const SaleItem& line : lines) cart->addItem(line);
                        ui->methods = chosen;
                        continue;
                    }
                    killAtFinish = false;
                    if (cart->saleItems().isEmpty()) break;
                    if (ui->killed) {
                        const QList<SaleItem> lines = cart->saleItems();
                        const QList<PaymentMethod> chosen = ui->methods;
                        restart();
                        for (const SaleItem& line : lines) cart->addItem(line);
                        ui->methods = chosen;
                        continue;
                    }
                    // Told the earlier cart went through: the seller starts anew.
                    bool toldFinished = false;
                    for (qsizetype i = ui->attemptStart; i < ui->messages.size(); ++i)
                        toldFinished =
                            toldFinished ||
                            ui->messages[i].contains(QLatin1String("já havia sido finalizada"));
                    if (toldFinished) {
                        cart->clearCart();
                        break;
                    }
                    if (rng.generateDouble() < 0.25) {
                        ++cartChanges;
                        cart->addItem(backend.item(
                            backend.products.at(rng.bounded(int(backend.products.size()))), 1));
                    }
                    if (rng.generateDouble() < 0.3) {
                        ++splitChanges;
                        ui->methods = pickMethods();
                    }
                }
                attempts += attempt;
                if (!cart->saleItems().isEmpty()) ++gaveUp;
                int done = 0;
                for (const devbackend::Sale& s : state.sales)
                    if (!known.contains(s.id) && !s.fiado &&
                        s.status == QLatin1String("completed")) {
                        ++done;
                        // Finished, and the seller never heard of it: told it failed.
                        bool told = ui->toldFinished.contains(s.id) ||
                                    uiB.toldFinished.contains(s.id) || toldBefore.contains(s.id);
                        for (const TillSeller* seller : {ui.get(), &uiB})
                            for (const FinishedSaleSummary& asked : seller->askedSame)
                                told = told || asked.saleId == s.id;
                        if (!told) ++toldFailed;
                    }
                if (done > expected) ++salesTwice;
                for (qint64 id : ui->toldFinished)
                    if (!state.sales.contains(id) ||
                        state.sales[id].status != QLatin1String("completed"))
                        ++lost;
            } else if (kind < 0.82) {
                // A credit sale.
                ++creditOps;
                cart->clearCart();
                cart->addItem(
                    backend.item(backend.products.at(rng.bounded(int(backend.products.size()))),
                                 double(1 + rng.bounded(2))));
                int expected = 1;
                if (rng.generateDouble() < 0.15) {
                    // The other till saves the very same credit sale first.
                    ++twins;
                    cartB.clearCart();
                    for (const SaleItem& line : cart->saleItems()) cartB.addItem(line);
                    cartB.setFiadoMode({{"id", backend.customerId}, {"name", backend.customerName}},
                                       {{"available", 1'000'000.0}});
                    for (int a = 0; a < kMostAttempts && !cartB.saleItems().isEmpty(); ++a) {
                        pressB();
                        if (toldSince(uiB, QStringLiteral("Verificar Fiado"))) waitPastGrace();
                    }
                    if (!cartB.saleItems().isEmpty()) ++gaveUp;
                    ++expected;
                }
                cart->setFiadoMode({{"id", backend.customerId}, {"name", backend.customerName}},
                                   {{"available", 1'000'000.0}});
                int attempt = 0;
                bool toldSaved = false;
                while (!cart->saleItems().isEmpty() && attempt < kMostAttempts) {
                    ++attempt;
                    press();
                    toldSaved = toldSaved ||
                                toldSince(*ui, QStringLiteral("Venda fiada salva com sucesso!")) ||
                                toldSince(*ui, QStringLiteral("A venda fiada anterior ("));
                    if (toldSince(*ui, QStringLiteral("Verificar Fiado"))) waitPastGrace();
                }
                attempts += attempt;
                if (!cart->saleItems().isEmpty()) ++gaveUp;
                int done = 0;
                for (const devbackend::Sale& s : state.sales)
                    if (!known.contains(s.id) && s.fiado && s.status != QLatin1String("cancelled"))
                        ++done;
                if (done > expected) ++creditTwice;
                if (done == expected && !toldSaved) ++toldFailed;
                if (toldSaved && done < expected) ++lost;
            } else {
                // A debt payment on the customer's open credit sales, as the
                // credit account page makes it: an unknown outcome is read back
                // and the payment is sent again only when it was not recorded.
                ++debtOps;
                CustomerService service(replyWait());
                std::optional<QList<PendingSale>> open;
                for (int read = 0; read < kMostAttempts && !open; ++read) {
                    try {
                        open = awaitTask(service.getPendingSales(backend.customerId));
                    } catch (...) {
                    }
                }
                QVERIFY(open);
                if (open->isEmpty()) continue;
                QList<qint64> ids;
                double debt = 0;
                for (const PendingSale& s : *open)
                    ids.append(s.id), debt += s.remainingAmount.toDouble();
                const double amount =
                    std::min(std::round(debt * 100) / 100, double(5 + rng.bounded(20)));
                const double before = paidOn(backend.customerId);
                auto clock = [] {
                    debt_payment::Clock c;
                    c.grace = kCheckoutLateGrace;
                    c.now = QDateTime::currentDateTimeUtc().addMSecs(clockShift().count());
                    return c;
                };
                bool settled = false;
                int attempt = 0;
                while (!settled && attempt < kMostAttempts) {
                    ++attempt;
                    const debt_payment::Attempt paid = awaitTask(debt_payment::pay(
                        *journal, service, backend.customerId, backend.customerName, ids,
                        Money::fromDouble(amount), PaymentMethod::Cash, QString(), clock()));
                    if (paid.kind == debt_payment::Attempt::Kind::Answered) {
                        settled = true;
                        break;
                    }
                    // Read back, as the account page does, until a verdict.
                    for (int read = 0; read < kMostAttempts && !settled; ++read) {
                        using debt_payment::Verdict;
                        const QList<debt_payment::Finding> found = awaitTask(
                            debt_payment::settle(*journal, service, backend.customerId, clock()));
                        bool waiting = false;
                        for (const debt_payment::Finding& f : found) {
                            if (f.verdict == Verdict::Recorded || f.verdict == Verdict::ArrivedLate)
                                settled = true;
                            if (f.verdict == Verdict::NotYetSeen) waitPastGrace();
                            waiting = waiting || f.verdict == Verdict::NotYetSeen ||
                                      f.verdict == Verdict::Unread;
                        }
                        // Told it was not recorded (or it failed plainly): paid again.
                        if (!waiting) break;
                    }
                }
                attempts += attempt;
                if (!settled) ++gaveUp;
                const double applied = paidOn(backend.customerId) - before;
                if (applied > amount + 0.005) ++debtTwice;
                if (settled && applied < amount - 0.005) ++debtLost;
                if (!settled && applied > 0.005) ++toldFailed;
            }
            known = backend.saleIds();
        }
        faulting = false;
        // The next day opens the till: what was left is settled (requests
        // still on their way have arrived) and the approved PIX no sale
        // carries are shown to the seller.
        waitPastGrace();
        cart->clearCart();
        OrderedJson ignored;
        awaitTask(SaleSettlement::settleBeforeSale(
            contextFor(*cart, *ui, journal.get(), backend.userId), &ignored));
        awaitTask(SaleSettlement::settleBeforeSale(
            contextFor(cartB, uiB, &journalB, backend.userId), &ignored));
        QList<ApprovedPix> shownAtStart = awaitTask(
            SaleCheckout::refreshPix(contextFor(*cart, *ui, journal.get(), backend.userId)));
        shownAtStart +=
            awaitTask(SaleCheckout::refreshPix(contextFor(cartB, uiB, &journalB, backend.userId)));

        // What the provider and the backend hold.
        const QHash<QString, int> uses = backend.pixUses();
        QSet<QString> shown;
        for (const ApprovedPix& p : shownAtStart) shown.insert(p.paymentId);
        int approved = 0, pixWrong = 0, pixShownUnused = 0;
        for (const devbackend::ProviderPayment& p : backend.server.paymentProvider().payments) {
            const QString id = QString::number(p.id);
            if (p.status != QLatin1String("approved")) {
                if (uses.value(id) != 0) ++pixWrong;
                continue;
            }
            ++approved;
            if (uses.value(id) == 1) continue;
            if (uses.value(id) == 0 && shown.contains(id)) {
                ++pixShownUnused;
                continue;
            }
            ++pixWrong;
        }
        int orphanDrafts = 0;
        for (const devbackend::Sale& s : state.sales)
            if (!seeded.contains(s.id) && s.status == QLatin1String("pending") &&
                s.notes.startsWith(QLatin1String("Rascunho de venda")) &&
                !journal->drafts().contains(s.id) && !journalB.drafts().contains(s.id))
                ++orphanDrafts;

        QStringList report;
        report << QStringLiteral(
                      "semente %1: %2 operações (%3 vendas, %4 fiado, %5 pagamentos de dívida), %6 "
                      "tentativas, "
                      "%7 trocas de carrinho, %8 trocas de formas, %9 reinícios do programa "
                      "(%10 logo após enviar finish_sale.php), %11 carrinhos idênticos no outro "
                      "caixa, %12 esperas pelo prazo de pedidos a caminho")
                      .arg(seed)
                      .arg(kOperations)
                      .arg(saleOps)
                      .arg(creditOps)
                      .arg(debtOps)
                      .arg(attempts)
                      .arg(cartChanges)
                      .arg(splitChanges)
                      .arg(kills)
                      .arg(finishKills)
                      .arg(twins)
                      .arg(waits);
        report << QStringLiteral("vendas registradas duas vezes: %1").arg(salesTwice);
        report << QStringLiteral("vendas fiado registradas duas vezes: %1").arg(creditTwice);
        report << QStringLiteral("pagamentos de dívida aplicados duas vezes: %1").arg(debtTwice);
        report << QStringLiteral("dinheiro registrado mas dito como falha: %1").arg(toldFailed);
        report << QStringLiteral("dinheiro perdido (dito registrado, não registrado): %1")
                      .arg(lost + debtLost);
        report << QStringLiteral("rascunhos órfãos: %1").arg(orphanDrafts);
        report << QStringLiteral(
                      "PIX aprovados fora de exatamente uma venda finalizada e não mostrados: %1")
                      .arg(pixWrong);
        report << QStringLiteral(
                      "(PIX aprovados: %1; sem venda mas mostrados ao vendedor: %2; pagamentos de "
                      "dívida perdidos: %3; "
                      "rascunhos órfãos: %4; desistências: %5)")
                      .arg(approved)
                      .arg(pixShownUnused)
                      .arg(debtLost)
                      .arg(orphanDrafts)
                      .arg(gaveUp);
        for (auto it = faults.cbegin(); it != faults.cend(); ++it)
            report << QStringLiteral("falha %1: %2").arg(it.key()).arg(it.value());
        for (const QString& line : std::as_const(report))
            std::fprintf(stderr, "[CAIXA] %s\n", qPrintable(line));

        QCOMPARE(salesTwice, 0);
        QCOMPARE(creditTwice, 0);
        QCOMPARE(debtTwice, 0);
        QCOMPARE(pixWrong, 0);
        QCOMPARE(debtLost, 0);
        QCOMPARE(orphanDrafts, 0);
        QCOMPARE(toldFailed, 0);
        QCOMPARE(lost, 0);
        QCOMPARE(gaveUp, 0);
    }

    void killedAndRestarted_data() {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("seed 20261215") << 20261215u;
        QTest::newRow("seed 7") << 7u;
    }
    // The program killed at random with a money request on its way. Each
    // operation has a cart of its own (the first product's quantity is the
    // operation's number), so every sale on the backend is known by it.
    void killedAndRestarted() {
        QFETCH(quint32, seed);
        constexpr int kKillOperations = 60;
        QRandomGenerator rng(seed);
        replyWait() = kGenerousWait;
        Backend backend;
        QVERIFY(backend.start());
        clockShift() = std::chrono::milliseconds(0);
        backend.server.setHeldDelay(QString(), 600'000);  // carried out when the test says
        devbackend::BackendState& state = backend.server.state();
        QTemporaryDir dir;
        int restarts = 0;
        QString journalDir = dir.filePath(QStringLiteral("caixa-0"));
        QVERIFY(QDir().mkpath(journalDir));

        QString killAt;  // the request the program dies on
        Fault killFault = Fault::DropAfterHandling;
        bool dying = false;
        int kills = 0, lateKills = 0, randomFaults = 0;
        backend.server.setFaultSwitch([&](const QByteArray&, const QString& path) {
            if (dying) return Fault::Refuse;
            if (!killAt.isEmpty() && path.contains(killAt)) {
                killAt.clear();
                dying = true;
                ++kills;
                if (killFault == Fault::HeldLate) ++lateKills;
                snapshotJournal(journalDir,
                                dir.filePath(QStringLiteral("caixa-%1").arg(restarts + 1)));
                return timeOutHeldAnswers(backend.server, killFault, path);
            }
            bool money = false;
            for (const char* name : {"create_sale.php", "finish_sale.php", "get_sale.php",
                                     "list_sales.php", "cancel_sale.php", "create_fiado_sale",
                                     "customer_credit", "/mercadopago/v1/payments"})
                money = money || path.contains(QLatin1String(name));
            if (!money || rng.generateDouble() >= 0.12) return Fault::None;
            static const QList<Fault> kinds{Fault::DropAfterHandling, Fault::ServerError,
                                            Fault::CutBody,           Fault::Refuse,
                                            Fault::HeldLate,          Fault::DeliveredTwice};
            ++randomFaults;
            return timeOutHeldAnswers(backend.server, kinds.at(rng.bounded(int(kinds.size()))),
                                      path);
        });

        auto cart = std::make_unique<SalesProvider>();
        auto ui = std::make_unique<TillSeller>(backend.server);
        auto journal = std::make_unique<TillJournal>(journalDir + QStringLiteral("/caixa.json"));
        ui->judgeByLines = true;
        QSet<qint64> toldFinished;
        auto context = [&] { return contextFor(*cart, *ui, journal.get(), backend.userId); };
        auto startTill = [&] { awaitTask(SaleCheckout::settleWatch(context(), true)); };
        auto restart = [&] {
            toldFinished += ui->toldFinished;
            dying = false;
            journalDir = dir.filePath(QStringLiteral("caixa-%1").arg(++restarts));
            ui = std::make_unique<TillSeller>(backend.server);
            ui->judgeByLines = true;
            cart = std::make_unique<SalesProvider>();
            journal = std::make_unique<TillJournal>(journalDir + QStringLiteral("/caixa.json"));
            startTill();
        };
        const QList<PaymentMethod> methods{PaymentMethod::Cash, PaymentMethod::Card,
                                           PaymentMethod::Pix, PaymentMethod::MercadoPago};
        const QSet<qint64> seeded = backend.saleIds();
        const qint64 marker = backend.products.at(0);
        // The sales of operation `op` that count: finished ones, or credit
        // sales not cancelled.
        auto salesOf = [&](int op, bool fiado) {
            int count = 0;
            for (const devbackend::Sale& s : state.sales) {
                if (seeded.contains(s.id) || s.fiado != fiado) continue;
                if (fiado ? s.status == QLatin1String("cancelled")
                          : s.status != QLatin1String("completed"))
                    continue;
                for (const devbackend::SaleLine& line : s.items)
                    if (line.productId == marker && line.quantity == op + 1) ++count;
            }
            return count;
        };

        int saleOps = 0, creditOps = 0, attempts = 0, waits = 0, gaveUp = 0;
        QList<QPair<int, bool>> done;  // operation, credit; and whether it ended done
        QList<bool> ended;
        for (int op = 0; op < kKillOperations; ++op) {
            const bool credit = rng.generateDouble() < 0.4;
            credit ? ++creditOps : ++saleOps;
            QList<SaleItem> lines{backend.item(marker, double(op + 1))};
            if (rng.generateDouble() < 0.5)
                lines.append(backend.item(
                    backend.products.at(1 + rng.bounded(int(backend.products.size()) - 1)),
                    double(1 + rng.bounded(3))));
            QList<PaymentMethod> chosen{methods.at(rng.bounded(4))};
            if (rng.generateDouble() < 0.4) {
                const PaymentMethod second = methods.at(rng.bounded(4));
                if (!chosen.contains(second)) chosen.append(second);
            }
            auto ring = [&] {
                cart->clearCart();
                for (const SaleItem& line : lines) cart->addItem(line);
                if (credit)
                    cart->setFiadoMode({{"id", backend.customerId}, {"name", backend.customerName}},
                                       {{"available", 1'000'000.0}});
                ui->methods = chosen;
            };
            ring();
            int attempt = 0;
            while (!cart->saleItems().isEmpty() && attempt < kMostAttempts) {
                ++attempt;
                if (rng.generateDouble() < 0.3) {
                    static const QStringList kSale{QStringLiteral("create_sale.php"),
                                                   QStringLiteral("finish_sale.php")};
                    killAt =
                        credit ? QStringLiteral("create_fiado_sale") : kSale.at(rng.bounded(2));
                    killFault =
                        rng.generateDouble() < 0.4 ? Fault::HeldLate : Fault::DropAfterHandling;
                }
                ui->attemptStart = ui->messages.size();
                awaitTask(SaleCheckout::finalizeSale(context()));
                killAt.clear();
                if (dying) {
                    // Gone with its request on the way; started again, the
                    // seller rings the same operation, unless the start's
                    // notice said it was done.
                    restart();
                    ring();
                    const QString amount = cart->finalMoney().format();
                    const QString done =
                        credit ? QStringLiteral("A venda fiada de %1 para %2 foi salva")
                                     .arg(amount, backend.customerName)
                               : QStringLiteral(
                                     "(%1) já havia sido finalizada antes de o "
                                     "programa fechar")
                                     .arg(amount);
                    for (const QString& told : std::as_const(ui->messages))
                        if (told.contains(done)) cart->clearCart();
                    continue;
                }
                bool wait = false;
                for (qsizetype i = ui->attemptStart; i < ui->messages.size(); ++i)
                    wait = wait || ui->messages[i].contains(QLatin1String("Verificar"));
                if (wait) {
                    // The seller waits out the grace; what is held on its way
                    // lands now, or later (past the grace).
                    ++waits;
                    if (rng.generateDouble() < 0.5) backend.server.carryOutHeldNow();
                    clockShift() += kCheckoutLateGrace;
                }
                if (rng.generateDouble() < 0.2) backend.server.carryOutHeldNow();
            }
            attempts += attempt;
            const bool finished = cart->saleItems().isEmpty();
            if (!finished) ++gaveUp;
            done.append({op, credit});
            ended.append(finished);
        }
        // The next day: every held request has landed, the till starts and
        // settles what was left; the approved PIX no sale carries are shown.
        backend.server.carryOutHeldNow();
        clockShift() += kCheckoutLateGrace;
        snapshotJournal(journalDir, dir.filePath(QStringLiteral("caixa-%1").arg(restarts + 1)));
        restart();
        OrderedJson ignored;
        awaitTask(SaleSettlement::settleBeforeSale(context(), &ignored));
        const QList<ApprovedPix> shownAtStart = awaitTask(SaleCheckout::refreshPix(context()));

        int salesTwice = 0, creditTwice = 0, toldFailed = 0, lost = 0;
        for (qsizetype i = 0; i < done.size(); ++i) {
            const int count = salesOf(done[i].first, done[i].second);
            if (count > 1) ++(done[i].second ? creditTwice : salesTwice);
            if (count == 1 && !ended[i]) ++toldFailed;
            if (count == 0 && ended[i]) ++lost;
        }
        const QHash<QString, int> uses = backend.pixUses();
        QSet<QString> shown;
        for (const ApprovedPix& p : shownAtStart) shown.insert(p.paymentId);
        int approved = 0, pixWrong = 0;
        for (const devbackend::ProviderPayment& p : backend.server.paymentProvider().payments) {
            const QString id = QString::number(p.id);
            if (p.status != QLatin1String("approved")) {
                if (uses.value(id) != 0) ++pixWrong;
                continue;
            }
            ++approved;
            if (uses.value(id) == 1 || (uses.value(id) == 0 && shown.contains(id))) continue;
            ++pixWrong;
        }
        int orphanDrafts = 0;
        for (const devbackend::Sale& s : state.sales)
            if (!seeded.contains(s.id) && s.status == QLatin1String("pending") &&
                s.notes.startsWith(QLatin1String("Rascunho de venda")) &&
                !journal->drafts().contains(s.id)) {
                ++orphanDrafts;
            }

        QStringList report;
        report << QStringLiteral(
                      "semente %1 (programa morto e reiniciado): %2 operações (%3 vendas, %4 "
                      "fiado), %5 tentativas, %6 mortes com pedido a caminho (%7 executados "
                      "depois), %8 falhas ao acaso, %9 esperas pelo prazo")
                      .arg(seed)
                      .arg(kKillOperations)
                      .arg(saleOps)
                      .arg(creditOps)
                      .arg(attempts)
                      .arg(kills)
                      .arg(lateKills)
                      .arg(randomFaults)
                      .arg(waits);
        report << QStringLiteral("vendas registradas duas vezes: %1").arg(salesTwice);
        report << QStringLiteral("vendas fiado registradas duas vezes: %1").arg(creditTwice);
        report << QStringLiteral("dinheiro registrado mas dito como falha: %1").arg(toldFailed);
        report
            << QStringLiteral("dinheiro perdido (dito registrado, não registrado): %1").arg(lost);
        report << QStringLiteral(
                      "PIX aprovados fora de exatamente uma venda finalizada e não mostrados: %1 "
                      "(de %2)")
                      .arg(pixWrong)
                      .arg(approved);
        report << QStringLiteral("rascunhos órfãos: %1").arg(orphanDrafts);
        report << QStringLiteral("desistências: %1").arg(gaveUp);
        for (const QString& line : std::as_const(report))
            std::fprintf(stderr, "[CAIXA] %s\n", qPrintable(line));

        QVERIFY(kills > 0 && lateKills > 0);
        QCOMPARE(salesTwice, 0);
        QCOMPARE(creditTwice, 0);
        QCOMPARE(toldFailed, 0);
        QCOMPARE(lost, 0);
        QCOMPARE(pixWrong, 0);
        QCOMPARE(orphanDrafts, 0);
        QCOMPARE(gaveUp, 0);
    }

    // Two tills take payments on the same customer's debt, every debt
    // request and read faulted at random (the answer lost after the work,
    // 500 after it, answered past the time-out, cut, refused, delivered
    // twice, carried out late, some of those past the grace): each payment
    // is judged by the record bearing its reference, and one the seller was
    // told was not recorded is looked for before paying again. Prints, and
    // requires to be 0: a payment the seller handed over once recorded under
    // two references; recorded but never told; told recorded but absent; a
    // copy made by the network that the records do not name.
    void twoTillsPayOneDebt() {
        const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_TILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUORVEL_TILL_SEED"))
                                 : 20270105u;
        QRandomGenerator rng(seed);
        replyWait() = kGenerousWait;
        Backend backend;
        QVERIFY(backend.start());
        clockShift() = std::chrono::milliseconds(0);
        backend.server.setHeldDelay(QString(), kHeldUntilReleased);
        devbackend::BackendState& state = backend.server.state();
        // What the customer owes: a few credit sales, enough for the day.
        for (int i = 0; i < 5; ++i) {
            devbackend::Sale debt;
            debt.companyId = backend.companyId;
            debt.userId = backend.userId;
            debt.customerId = backend.customerId;
            debt.totalAmount = debt.finalAmount = 400;
            debt.fiado = true;
            debt.status = QStringLiteral("completed");
            debt.saleDate = debt.createdAt = debt.updatedAt = state.now().addSecs(i);
            debt.id = devbackend::BackendState::nextId(state.sales);
            state.sales.insert(debt.id, debt);
        }

        QMap<QString, int> faults;
        bool faulting = true;
        backend.server.setFaultSwitch([&](const QByteArray& method, const QString& path) {
            if (!faulting) return Fault::None;
            if (!path.contains(QLatin1String("customer_credit")) &&
                !path.contains(QLatin1String("sales_history")))
                return Fault::None;
            if (rng.generateDouble() >= kDebtFaultRate) return Fault::None;
            static const QList<QPair<Fault, QString>> kinds{
                {Fault::DropAfterHandling, QStringLiteral("queda após gravar")},
                {Fault::ServerError, QStringLiteral("500 após gravar")},
                {Fault::NeverAnswer, QStringLiteral("resposta após o tempo limite")},
                {Fault::CutBody, QStringLiteral("resposta cortada")},
                {Fault::Refuse, QStringLiteral("recusada antes")},
                {Fault::HeldLate, QStringLiteral("executada depois")},
                {Fault::DeliveredTwice, QStringLiteral("entregue em dobro")}};
            const auto kind = kinds.at(rng.bounded(int(kinds.size())));
            ++faults[(method == "POST" ? QStringLiteral("pagamento / ")
                                       : QStringLiteral("leitura / ")) +
                     kind.second];
            return timeOutHeldAnswers(backend.server, kind.first, path);
        });

        QTemporaryDir dir;
        TillJournal journalA(dir.filePath(QStringLiteral("caixa-a.json")));
        TillJournal journalB(dir.filePath(QStringLiteral("caixa-b.json")));
        auto clock = [] {
            debt_payment::Clock c;
            c.grace = kCheckoutLateGrace;
            c.now = QDateTime::currentDateTimeUtc().addMSecs(clockShift().count());
            return c;
        };
        // What one seller was handed once, and what the till told of it.
        struct Handed {
            Money amount;
            QStringList references;  // every attempt sent for it
            bool toldRecorded = false;
        };
        QList<Handed> handed;
        int attempts = 0, waits = 0, pastGrace = 0, toldNotRecorded = 0, toldLate = 0;
        // Told of findings: the intent whose attempt it was learns of it.
        auto hear = [&](const QList<debt_payment::Finding>& found, bool* waiting) {
            using debt_payment::Verdict;
            for (const debt_payment::Finding& f : found) {
                for (Handed& h : handed)
                    if (h.references.contains(f.payment.reference) &&
                        (f.verdict == Verdict::Recorded || f.verdict == Verdict::ArrivedLate))
                        h.toldRecorded = true;
                if (f.verdict == Verdict::ArrivedLate) ++toldLate;
                if (f.verdict == Verdict::NotRecorded) ++toldNotRecorded;
                if (f.verdict == Verdict::NotYetSeen || f.verdict == Verdict::Unread)
                    *waiting = true;
                if (f.verdict != Verdict::NotYetSeen) continue;
                // The seller waits; now and then the request is still held
                // when the grace has passed (it lands past the grace).
                ++waits;
                const bool inTime = rng.generateDouble() < 0.5;
                if (inTime)
                    backend.server.carryOutHeldNow();
                else
                    ++pastGrace;
                clockShift() += kCheckoutLateGrace;
                backend.server.carryOutHeldNow();
            }
        };

        for (int op = 0; op < kDebtOperations; ++op) {
            TillJournal& journal = rng.generateDouble() < 0.5 ? journalA : journalB;
            CustomerService service(replyWait());
            handed.append({Money::fromCents(500 + rng.bounded(2000)), {}, false});
            const qsizetype me = handed.size() - 1;
            for (int attempt = 0; attempt < kMostAttempts && !handed[me].toldRecorded; ++attempt) {
                ++attempts;
                // A payment told not recorded may still be on its way: the
                // seller takes a moment before paying again, and it lands.
                backend.server.carryOutHeldNow();
                std::optional<QList<PendingSale>> open;
                for (int read = 0; read < kMostAttempts && !open; ++read) {
                    try {
                        open = awaitTask(service.getPendingSales(backend.customerId));
                    } catch (...) {
                    }
                }
                QVERIFY(open && !open->isEmpty());
                QList<qint64> ids;
                for (const PendingSale& sale : std::as_const(*open)) ids.append(sale.id);
                const debt_payment::Attempt paid = awaitTask(debt_payment::pay(
                    journal, service, backend.customerId, backend.customerName, ids,
                    handed[me].amount, PaymentMethod::Cash, QString(), clock()));
                if (!paid.reference.isEmpty()) handed[me].references.append(paid.reference);
                bool waiting = false;
                hear(paid.settled, &waiting);
                if (paid.kind == debt_payment::Attempt::Kind::Answered) {
                    handed[me].toldRecorded = true;
                    break;
                }
                if (paid.kind == debt_payment::Attempt::Kind::Failed) continue;
                // Read back, as the account page does, until a verdict.
                for (int read = 0; read < kMostAttempts && !handed[me].toldRecorded; ++read) {
                    waiting = false;
                    hear(awaitTask(
                             debt_payment::settle(journal, service, backend.customerId, clock())),
                         &waiting);
                    if (!waiting) break;
                }
            }
        }
        // The next day: what was on its way has landed; both tills settle.
        faulting = false;
        backend.server.carryOutHeldNow();
        clockShift() += kCheckoutLateGrace;
        for (TillJournal* journal : {&journalA, &journalB}) {
            bool waiting = false;
            hear(awaitTask(debt_payment::settle(*journal, CustomerService(replyWait()),
                                                backend.customerId, clock())),
                 &waiting);
        }

        // What the backend holds, read as the till reads it.
        const QList<Sale> history =
            awaitTask(CustomerService(replyWait()).getSalesHistory(backend.customerId))
                .salesHistory;
        int twice = 0, toldFailed = 0, lost = 0, copies = 0, unnamed = 0, gaveUp = 0;
        for (const Handed& h : std::as_const(handed)) {
            int recorded = 0;
            for (const QString& reference : h.references) {
                const debt_payment::Records records =
                    debt_payment::recordsOf(reference, h.amount, history);
                if (records.found()) ++recorded;
                copies += int(records.copies.size());
                int bearing = 0;
                for (const devbackend::Sale& sale : state.sales)
                    for (const devbackend::SalePayment& p : sale.payments)
                        if (p.notes.endsWith(QStringLiteral("(ref. ") + reference + u')'))
                            ++bearing;
                unnamed += bearing - int(records.own.size() + records.copies.size());
            }
            if (recorded > 1) ++twice;
            if (recorded > 0 && !h.toldRecorded) ++toldFailed;
            if (h.toldRecorded && recorded == 0) ++lost;
            if (!h.toldRecorded) ++gaveUp;
        }
        QStringList report;
        report << QStringLiteral(
                      "semente %1: %2 pagamentos de dívida em dois caixas, %3 tentativas, %4 "
                      "esperas pelo prazo (%5 com o pedido ainda a caminho), %6 ditos não "
                      "registrados, %7 achados depois do prazo")
                      .arg(seed)
                      .arg(kDebtOperations)
                      .arg(attempts)
                      .arg(waits)
                      .arg(pastGrace)
                      .arg(toldNotRecorded)
                      .arg(toldLate);
        report << QStringLiteral("pagamentos de dívida registrados duas vezes: %1").arg(twice);
        report << QStringLiteral("pagamentos registrados mas ditos como falha: %1").arg(toldFailed);
        report << QStringLiteral("pagamentos perdidos (ditos registrados, não registrados): %1")
                      .arg(lost);
        report << QStringLiteral("cópias feitas pela rede: %1 (não nomeadas: %2)")
                      .arg(copies)
                      .arg(unnamed);
        report << QStringLiteral("desistências: %1").arg(gaveUp);
        for (auto it = faults.cbegin(); it != faults.cend(); ++it)
            report << QStringLiteral("falha %1: %2").arg(it.key()).arg(it.value());
        for (const QString& line : std::as_const(report))
            std::fprintf(stderr, "[DÍVIDA] %s\n", qPrintable(line));
        QCOMPARE(twice, 0);
        QCOMPARE(toldFailed, 0);
        QCOMPARE(lost, 0);
        QCOMPARE(unnamed, 0);
        QCOMPARE(gaveUp, 0);
    }
};

QTEST_GUILESS_MAIN(TestMoneyFaultRun)
#include "tst_money_fault_run.moc"
