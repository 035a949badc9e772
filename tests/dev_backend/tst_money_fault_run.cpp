// A day at the till with answers lost after the backend did the work: a few
// hundred sales (cash, card, split with PIX), credit sales and debt payments
// against the stand-in backend and payment provider, each request of theirs
// faulted at random (dropped after handling, 500 after handling, answered
// past the time-out, cut, refused), with cart and split changes between
// attempts and the program killed between a PIX approval and the finish.
// Every operation is retried as a seller would until it is done. Seeded, so
// a failure repeats (QUORVEL_TILL_SEED picks another day).
//
// It prints, and requires to be 0: sales recorded twice, credit sales
// recorded twice, debt payments applied twice, approved PIX payments not in
// exactly one finished sale and not shown to the seller.
#include <QTest>
#include <cstdio>

#include "await_task.h"
#include "services/credit_account_rules.h"
#include "till_backend.h"

using namespace till;

namespace {

constexpr int kOperations = 300;
constexpr int kMostAttempts = 25;
constexpr double kFaultRate = 0.25;

}  // namespace

class TestMoneyFaultRun : public QObject {
    Q_OBJECT

private slots:
    void aDayOfLostAnswers() {
        const quint32 seed = qEnvironmentVariableIsSet("QUORVEL_TILL_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("QUORVEL_TILL_SEED"))
                                 : 20261215u;
        QRandomGenerator rng(seed);
        Backend backend;
        QVERIFY(backend.start());
        devbackend::BackendState& state = backend.server.state();
        QTemporaryDir dir;
        const QString journalPath = dir.filePath(QStringLiteral("caixa.json"));

        // Faults on every request that moves money or reads it back.
        QMap<QString, int> faults;
        bool faulting = true;
        backend.server.setFaultSwitch([&](const QByteArray& method, const QString& path) {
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
                {Fault::Refuse, QStringLiteral("recusada antes")}};
            const auto& kind = kinds.at(rng.bounded(int(kinds.size())));
            ++faults[step + QStringLiteral(" / ") + kind.second];
            ++faults[QStringLiteral("total")];
            return kind.first;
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
        int saleOps = 0, creditOps = 0, debtOps = 0, attempts = 0, cartChanges = 0,
            splitChanges = 0;
        const QSet<qint64> seeded = backend.saleIds();
        QSet<qint64> known = seeded;
        for (int op = 0; op < kOperations; ++op) {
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
                ui->methods = pickMethods();
                ui->killed = false;
                const bool kill = rng.generateDouble() < 0.1;
                ui->afterApproval = [&, kill](const QString&) { ui->killed = kill; };
                int attempt = 0;
                while (!cart->saleItems().isEmpty() && attempt < kMostAttempts) {
                    ++attempt;
                    press();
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
                    if (!known.contains(s.id) && !s.fiado && s.status == QLatin1String("completed"))
                        ++done;
                if (done > 1) ++salesTwice;
            } else if (kind < 0.82) {
                // A credit sale.
                ++creditOps;
                cart->clearCart();
                cart->addItem(
                    backend.item(backend.products.at(rng.bounded(int(backend.products.size()))),
                                 double(1 + rng.bounded(2))));
                cart->setFiadoMode({{"id", backend.customerId}, {"name", backend.customerName}},
                                   {{"available", 1'000'000.0}});
                int attempt = 0;
                while (!cart->saleItems().isEmpty() && attempt < kMostAttempts) {
                    ++attempt;
                    press();
                }
                attempts += attempt;
                if (!cart->saleItems().isEmpty()) ++gaveUp;
                int done = 0;
                for (const devbackend::Sale& s : state.sales)
                    if (!known.contains(s.id) && s.fiado) ++done;
                if (done > 1) ++creditTwice;
            } else {
                // A debt payment on the customer's open credit sales, as the
                // credit account page makes it: an unknown outcome is read back
                // and the payment is sent again only when it was not recorded.
                ++debtOps;
                CustomerService service(kWait);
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
                for (const PendingSale& s : *open) ids.append(s.id), debt += s.remainingAmount;
                const double amount =
                    std::min(std::round(debt * 100) / 100, double(5 + rng.bounded(20)));
                const double before = paidOn(backend.customerId);
                credit_account::UnconfirmedDebtPayment sent{*open, amount};
                bool settled = false;
                bool pay = true;
                int attempt = 0;
                while (!settled && attempt < kMostAttempts) {
                    ++attempt;
                    if (pay) {
                        try {
                            awaitTask(service.payMultipleDebts(
                                ids, amount, QStringLiteral("dinheiro"), QString()));
                            settled = true;
                            break;
                        } catch (const OutcomeUnknownException&) {
                        } catch (...) {
                            continue;  // refused or not sent: try again
                        }
                    }
                    std::optional<QList<PendingSale>> now;
                    try {
                        now = awaitTask(service.getPendingSales(backend.customerId));
                    } catch (...) {
                    }
                    const credit_account::DebtPaymentCheck check =
                        credit_account::checkDebtPayment(sent, now);
                    switch (check.found) {
                        case credit_account::DebtPaymentCheck::Found::Applied:
                            settled = true;
                            break;
                        case credit_account::DebtPaymentCheck::Found::NotApplied:
                            pay = true;
                            break;
                        case credit_account::DebtPaymentCheck::Found::Unclear:
                        case credit_account::DebtPaymentCheck::Found::Unread:
                            pay = false;
                            break;
                    }
                }
                attempts += attempt;
                if (!settled) ++gaveUp;
                const double applied = paidOn(backend.customerId) - before;
                if (applied > amount + 0.005) ++debtTwice;
                if (settled && applied < amount - 0.005) ++debtLost;
            }
            known = backend.saleIds();
        }
        faulting = false;
        // The next day opens the till: what was left is settled and the
        // approved PIX no sale carries are shown to the seller.
        const QList<ApprovedPix> shownAtStart = awaitTask(
            SaleCheckout::refreshPix(contextFor(*cart, *ui, journal.get(), backend.userId)));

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
                s.notes == QLatin1String("Rascunho de venda") && !journal->drafts().contains(s.id))
                ++orphanDrafts;

        QStringList report;
        report << QStringLiteral(
                      "semente %1: %2 operações (%3 vendas, %4 fiado, %5 pagamentos de dívida), %6 "
                      "tentativas, "
                      "%7 trocas de carrinho, %8 trocas de formas, %9 reinícios do programa")
                      .arg(seed)
                      .arg(kOperations)
                      .arg(saleOps)
                      .arg(creditOps)
                      .arg(debtOps)
                      .arg(attempts)
                      .arg(cartChanges)
                      .arg(splitChanges)
                      .arg(kills);
        report << QStringLiteral("vendas registradas duas vezes: %1").arg(salesTwice);
        report << QStringLiteral("vendas fiado registradas duas vezes: %1").arg(creditTwice);
        report << QStringLiteral("pagamentos de dívida aplicados duas vezes: %1").arg(debtTwice);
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
        QCOMPARE(gaveUp, 0);
    }
};

QTEST_GUILESS_MAIN(TestMoneyFaultRun)
#include "tst_money_fault_run.moc"
