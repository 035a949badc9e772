// The till killed at every named crash step of the money flows, not at
// random. For each kind of operation (cash, PIX, split, credit sale, debt
// payment, cancel, "Cobrar a diferença", a debt overpaid) and each fate of
// its money request and of the restart (kFates), the driver
// (money_crash_driver, a process of its own, carrying the screens' debt desk
// and notices and the sales history's cancel) first rings the operation
// with QUORVEL_CRASH_TRACE to learn the steps it reaches, then once for each
// step and each time it is reached, ended there by QUORVEL_CRASH_AT; then
// started again as the program starts, and the seller does what the screen
// says. The start after each kill is traced too, and each step it reaches
// (its take-over, its settling, its notices) is killed in turn, then started
// once more: rows "(2ª queda)". The stand-in backend runs here, so it keeps
// what the dead program did. Judged from the backend's records and the
// seller's log, never from the journal's own flags:
//   doubled  money recorded more than once for one purchase or payment, or
//            an approved PIX in two finished sales;
//   lost     recorded less than the seller handed over (or a cancel not
//            done), or an approved PIX in no sale and never named;
//   silent   the backend held money moved that the seller had not seen done
//            at the kill, and the next start said nothing before the first press;
//   orphan   a draft pending on the backend that no journal knows.
// Prints the table (steps × kinds × fates) and requires none of those, and
// that every crash point of src/ is reached by some row (kNotYetReached
// lists the few no fate reaches yet).
//
// By default every step is swept once, with the first kind and fate that
// reach it, and every kind and fate once without a kill.
// QUORVEL_CRASH_SWEEP=full sweeps every step, every time it is reached, for
// every kind and fate (scripts/crash-sweep). QUORVEL_CRASH_SWEEP_JOBS sets
// how many drivers run at once (the processors by default).
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "payment_provider.h"
#include "till_backend.h"
#include "utils/crash_point.h"

using namespace till;

namespace {

// "draft": a cash sale whose draft's creation is what the fate strikes.
// "credit-more": a credit sale whose answer and read-back are lost; the
// customer takes one more unit and the till, pressed again, names the
// purchase saved, so the unit alone is what the fate strikes.
const QStringList kKinds{"cash",        "draft", "pix",    "split",      "credit",
                         "credit-more", "debt",  "cancel", "difference", "overpay"};
// What becomes of the operation's money request, and of the restart:
//   arrived   answered;
//   lost      carried out, its answer lost;
//   late      held past the grace, carried out before the next start;
//   refused   not carried out, and answered so;
//   at-once   held, and the program started again at once: it lands once
//             the start has told what it found, before the first press;
//   down      answer lost, and the backend cannot be reached during the
//             next start (it is back for the first press);
//   twice     delivered twice by the network (a draft: its twin is
//             cancelled, and that cancel's answer is lost; a debt payment:
//             the backend cannot undo the copy, which is named at once);
//   between   held, and landing during the next start right after its first
//             read of the customer's account, before the next one (a watch
//             reads the open sales, then the history);
//   two-windows  answered; once the till is killed, a second window is
//             opened on the same journal folder (its start takes the killed
//             one's file, as a restart would) and rings another cart; the
//             till starts again while that window is still open.
const QStringList kFates{"arrived", "lost",  "late",    "refused",    "at-once",
                         "down",    "twice", "between", "two-windows"};
const QStringList kRestartFates{"at-once", "down", "between", "two-windows"};
bool isCredit(const QString& kind) {
    return kind == QLatin1String("credit") || kind == QLatin1String("credit-more");
}
bool fateFits(const QString& kind, const QString& fate) {
    return fate != QLatin1String("twice") || kind == QLatin1String("draft") ||
           kind == QLatin1String("debt");
}

// Fates whose failing rows stand for faults of the program being mended
// elsewhere: shown as X and not failing the sweep, unless
// QUORVEL_CRASH_SWEEP_STRICT is set (for whoever lifts them once mended).
const QHash<QString, QString> kExpectedToFail{};

// Steps of the sources that no fate of this table reaches yet, each with
// what it would take. Listed, they are printed and do not fail the sweep;
// any other step no row reaches fails it. Each is to leave this list as the
// table learns to reach it.
const QHash<QString, QString> kNotYetReached{};
constexpr int kHeldUntilReleased = 24 * 3600 * 1000;

struct Step {
    QString phase;  // "run" or "start": which process reaches it
    QString name;
    int nth = 1;
    QString label() const { return phase + u':' + name + u'#' + QString::number(nth); }
};

struct Verdict {
    bool doubled = false, lost = false, silent = false, orphan = false, notReached = false;
    // A debt payment given up past the grace that landed after the seller
    // took it again: the backend has no way to undo a payment, so the most
    // the till can do is name the late one at once with what to do.
    bool lateTold = false;
    QString error;
    QString detail;
    bool bad() const { return doubled || lost || silent || orphan || !error.isEmpty(); }
    QChar code() const {
        if (!error.isEmpty()) return u'E';
        if (doubled) return u'D';
        if (lost) return u'L';
        if (silent) return u'S';
        if (orphan) return u'O';
        if (lateTold) return u'R';
        if (notReached) return u'n';
        return u'.';
    }
};

// One kind and fate rung once: traced, or killed at one step.
struct Run {
    QString kind, fate;
    std::optional<Step> crashAt;  // none: traced, not killed
    // After a kill at a step of the run, a second at a step of the start
    // that follows: the start's own settling killed half way.
    std::optional<Step> thenAt;
    int kills = 0;
    std::unique_ptr<Backend> backend;
    std::unique_ptr<QTemporaryDir> dir;
    int process = 0;  // 0: the run, 1: the start, 2: a start after a kill at start
    bool keyFaulted = false, setupDropped = false, phaseTwo = false;
    bool startOver = false;  // the start after the last kill told what it found
    // The second window: opened once the till is killed, it stays open
    // while the till starts again, and is closed once that start is over.
    bool otherRunning = false, otherReady = false, restartDone = false, served = false;
    std::unique_ptr<QProcess> other;
    bool killed = false;
    QStringList journalHeld;  // what the journal kept when the program died (shown only)
    // At the last kill, the backend held money this operation moved that the
    // seller had not seen done: the next start must say something of it.
    bool owedWord = false;
    Money sent;  // a debt payment's amount, as its notice names it
    Money expected;
    qint64 debtCustomer = 0, cancelSale = 0;
    double stockBefore = 0;
    QSet<qint64> before;
    QList<Step> traceRun, traceStart;
    std::optional<Step> killingAt;  // where the process running now is to end
    QSet<QString> reached;          // every crash point any of its processes reached
    Verdict verdict;
    std::unique_ptr<QProcess> child;
    QString path(const QString& name) const { return dir->filePath(name); }
};

QList<Step> readTrace(const QString& path, const QString& phase) {
    QFile file(path);
    QList<Step> steps;
    if (!file.open(QIODevice::ReadOnly)) return steps;
    QHash<QString, int> seen;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        const QString name = QString::fromUtf8(line);
        steps.append({phase, name, ++seen[name]});
    }
    return steps;
}

// The lists of the journal files in `dir` that hold anything.
QStringList heldIn(const QString& dir, QSet<qint64>* drafts = nullptr,
                   QSet<QString>* references = nullptr, QSet<qint64>* pix = nullptr) {
    QStringList held;
    const QDir d(dir);
    for (const QString& name : d.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(d.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = root.begin(); it != root.end(); ++it) {
            if (!it.value().isArray() || it.value().toArray().isEmpty()) continue;
            const QString list = it.key();
            if (!held.contains(list)) held.append(list);
            for (const QJsonValue v : it.value().toArray()) {
                if (drafts && it.key() == QLatin1String("drafts")) drafts->insert(v.toInteger());
                if (pix && it.key() == QLatin1String("pix"))
                    pix->insert(v.toObject().value(u"id").toString().toLongLong());
                if (references && v.isObject())
                    references->insert(v.toObject().value(u"reference").toString());
            }
        }
    }
    return held;
}

// Every crash point the sources name, as "crash_point::reach(\"name\")"; a
// reach whose name is not a literal there goes to `unreadable` as
// "file:line", since no scan can tell which step it stands for.
QSet<QString> crashPointsIn(const QString& sourceDir, QStringList* unreadable) {
    static const QRegularExpression call(QStringLiteral("crash_point::reach\\(([^)]*)\\)"));
    static const QRegularExpression literal(QStringLiteral("^\\s*\"([^\"]+)\"\\s*$"));
    QSet<QString> names;
    QDirIterator it(sourceDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& m : call.globalMatch(text)) {
            const QRegularExpressionMatch name = literal.match(m.captured(1));
            if (name.hasMatch()) {
                names.insert(name.captured(1));
                continue;
            }
            const int line = int(text.left(m.capturedStart()).count(u'\n')) + 1;
            unreadable->append(QDir(sourceDir).relativeFilePath(path) + u':' +
                               QString::number(line));
        }
    }
    return names;
}

QByteArray logOf(const Run& run) {
    QFile file(run.path(QStringLiteral("vendedor.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the seller's log shows the operation done: the driver saw its
// end, or the program said so in words a seller stops at.
// A start that told something and reached the first press was read: its
// notices are pressed "Entendi" before the till goes on.
bool endSeen(const QByteArray& log) {
    qsizetype toldAtStart = -1;
    for (const QByteArray& line : log.split('\n')) {
        if (line == "restart") toldAtStart = 0;
        if (toldAtStart >= 0 && line.startsWith("msg ")) ++toldAtStart;
        // A start's notice the seller read and closed ("Entendi") is seen,
        // even when the program stopped before its first press: closed, it
        // is not told again.
        if ((line == "first-press" || line == "entendi") && toldAtStart > 0) return true;
        if (line == "first-press") toldAtStart = -1;
        if (line == "end" || line == "msg Venda finalizada com sucesso!" ||
            line == "msg Venda fiada salva com sucesso!" ||
            line.startsWith("msg Pagamento processado!") ||
            (line.startsWith("msg ") &&
             (line.contains("foi registrado. Não o receba de novo") ||
              (line.contains("chegou ao servidor depois") && line.contains(" e está")) ||
              line.contains("cancelada com sucesso") ||
              line.contains("O carrinho foi limpo e nada foi cobrado"))))
            return true;
    }
    return false;
}

}  // namespace

class TestMoneyCrashSweep : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<Run>> m_queue;
    int m_running = 0;
    std::vector<std::unique_ptr<Run>> m_done;

    // A backend of its own, with what the operation needs beforehand.
    bool prepare(Run& run) {
        run.backend = std::make_unique<Backend>();
        run.dir = std::make_unique<QTemporaryDir>();
        if (!run.backend->start() || !run.dir->isValid()) return false;
        // Kept for a look at the seller's log and the driver's output.
        if (qEnvironmentVariableIsSet("QUORVEL_CRASH_SWEEP_KEEP")) {
            run.dir->setAutoRemove(false);
            std::fprintf(
                stderr, "[QUEDAS] %s %s/%s em %s\n",
                qPrintable(run.crashAt ? run.crashAt->label() +
                                             (run.thenAt ? u' ' + run.thenAt->label() : QString())
                                       : QStringLiteral("-")),
                qPrintable(run.kind), qPrintable(run.fate), qPrintable(run.dir->path()));
        }
        Backend& b = *run.backend;
        devbackend::BackendState& state = b.server.state();
        b.server.setHeldDelay(QString(), kHeldUntilReleased);
        QDir().mkpath(run.path(QStringLiteral("caixa")));
        const SaleItem first = b.item(b.products.at(0), 2);
        const SaleItem second = b.item(b.products.at(1), 1);
        const SaleItem extra = b.item(b.products.at(0), 1);
        auto line = [](const SaleItem& i) {
            return QJsonArray{i.productId, i.productName, i.unitPrice, i.quantity};
        };
        QJsonObject config{{"origin", QStringLiteral("http://127.0.0.1:%1").arg(b.server.port())},
                           {"token", b.server.tokens().issue(b.userId, b.companyId, state.now())},
                           {"user_id", b.userId},
                           {"company_id", b.companyId},
                           {"customer_id", b.customerId},
                           {"customer_name", b.customerName},
                           {"kind", run.kind},
                           {"lines", QJsonArray{line(first), line(second)}},
                           {"extra", line(extra)},
                           {"journal", run.path(QStringLiteral("caixa/caixa.json"))},
                           {"log", run.path(QStringLiteral("vendedor.log"))}};
        const Money cart = Money::fromDouble(first.unitPrice * first.quantity) +
                           Money::fromDouble(second.unitPrice * second.quantity);
        run.expected = cart;
        if (run.kind == QLatin1String("difference") || run.kind == QLatin1String("credit-more"))
            run.expected = cart + Money::fromDouble(extra.unitPrice);
        if (run.kind == QLatin1String("debt") || run.kind == QLatin1String("overpay")) {
            devbackend::Sale debt;
            debt.companyId = b.companyId;
            debt.userId = b.userId;
            debt.customerId = b.customerId;
            debt.totalAmount = debt.finalAmount = 120.50;
            debt.fiado = true;
            debt.status = QStringLiteral("completed");
            debt.saleDate = debt.createdAt = debt.updatedAt = state.now();
            debt.id = devbackend::BackendState::nextId(state.sales);
            state.sales.insert(debt.id, debt);
            run.debtCustomer = debt.id;
            const bool over = run.kind == QLatin1String("overpay");
            config.insert("debt_sales", QJsonArray{debt.id});
            config.insert("amount_cents", over ? 15000 : 3000);
            run.sent = Money::fromCents(over ? 15000 : 3000);
            run.expected = Money::fromCents(over ? 12050 : 3000);
        }
        if (run.kind == QLatin1String("cancel")) {
            devbackend::Sale sale;
            sale.companyId = b.companyId;
            sale.userId = b.userId;
            sale.totalAmount = sale.finalAmount = first.unitPrice * first.quantity;
            sale.status = sale.paymentStatus = QStringLiteral("completed");
            sale.items.append(devbackend::SaleLine{});
            sale.items.last().productId = first.productId;
            sale.items.last().quantity = qint64(first.quantity);
            sale.items.last().unitPrice = first.unitPrice;
            sale.stockLowered = true;
            // Paid by PIX on the provider's page: a cancel hands it back.
            devbackend::SalePayment pix;
            pix.id = 1;
            pix.method = QStringLiteral("pix");
            pix.amount = sale.finalAmount;
            pix.providerPaymentId = QStringLiteral("pix-da-venda-cancelada");
            sale.payments.append(pix);
            sale.saleDate = sale.createdAt = sale.updatedAt = state.now();
            sale.id = devbackend::BackendState::nextId(state.sales);
            state.sales.insert(sale.id, sale);
            run.cancelSale = sale.id;
            run.stockBefore = state.products[first.productId].stockQuantity;
            config.insert("cancel_sale", sale.id);
        }
        if (run.fate == QLatin1String("two-windows")) {
            QJsonObject other = config;
            other.insert("kind", QStringLiteral("cash"));
            other.insert("lines", QJsonArray{line(extra)});
            // The same login's journal: a file of its own in the same folder.
            other.insert("log", run.path(QStringLiteral("vendedor-b.log")));
            QFile otherFile(run.path(QStringLiteral("operacao-b.json")));
            if (!otherFile.open(QIODevice::WriteOnly)) return false;
            otherFile.write(QJsonDocument(other).toJson());
            // Its cash sale is the sales' records' too.
            if (!isCredit(run.kind) && run.kind != QLatin1String("debt") &&
                run.kind != QLatin1String("overpay") && run.kind != QLatin1String("cancel"))
                run.expected += Money::fromDouble(extra.unitPrice * extra.quantity);
        }
        run.before = b.saleIds();
        QFile file(run.path(QStringLiteral("operacao.json")));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(QJsonDocument(config).toJson());
        installFaults(run);
        return true;
    }

    // The fate strikes the operation's money request, in the first process
    // only. "Cobrar a diferença" first loses a finish and its read-back.
    void installFaults(Run& run) {
        Run* r = &run;
        run.backend->server.setFaultSwitch(
            [this, r](const QByteArray& method, const QString& path) {
                if (path.startsWith(QLatin1String("/varredura/"))) {
                    if (path.endsWith(QLatin1String("primeira-venda"))) {
                        r->startOver = true;
                        // What was held through the start lands now, before the press.
                        Backend* b = r->backend.get();
                        QTimer::singleShot(0, &b->server, [b] { b->server.carryOutHeldNow(); });
                    } else if (path.endsWith(QLatin1String("janela-b-atendeu"))) {
                        QMetaObject::invokeMethod(
                            &r->backend->server, [r] { closeOther(*r); }, Qt::QueuedConnection);
                    } else if (path.endsWith(QLatin1String("janela-b"))) {
                        // Its cart rung: the killed till starts again while it runs.
                        r->otherReady = true;
                        QMetaObject::invokeMethod(
                            &r->backend->server,
                            [this, r] {
                                ++r->process;
                                launch(*r);
                            },
                            Qt::QueuedConnection);
                    } else {
                        r->phaseTwo = true;
                    }
                    return Fault::None;
                }
                if (r->otherRunning) return Fault::None;
                if (r->process != 0) {
                    if (r->fate == QLatin1String("between") && !r->startOver && method == "GET" &&
                        path.endsWith(QLatin1String("customer_credit")) &&
                        r->backend->server.heldRequests() > 0) {
                        // Answered first, then what was held lands: the next
                        // read sees it, this one did not.
                        Backend* b = r->backend.get();
                        QTimer::singleShot(0, &b->server, [b] { b->server.carryOutHeldNow(); });
                    }
                    const bool down = r->fate == QLatin1String("down") && !r->startOver;
                    return down ? Fault::Refuse : Fault::None;
                }
                if (r->kind == QLatin1String("draft") && r->fate == QLatin1String("twice") &&
                    method == "POST" && path.endsWith(QLatin1String("cancel_sale.php")) &&
                    !r->setupDropped) {
                    r->setupDropped = true;
                    return Fault::DropAfterHandling;
                }
                if (r->kind == QLatin1String("difference") && !r->phaseTwo) {
                    if (path.endsWith(QLatin1String("finish_sale.php")) && !r->setupDropped) {
                        r->setupDropped = true;
                        return Fault::DropAfterHandling;
                    }
                    if (method == "GET" && path.contains(QLatin1String("/get_sale.php/")))
                        return Fault::Refuse;
                    return Fault::None;
                }
                if (r->kind == QLatin1String("credit-more") && !r->phaseTwo) {
                    if (method == "POST" && path.endsWith(QLatin1String("create_fiado_sale")) &&
                        !r->setupDropped) {
                        r->setupDropped = true;
                        return Fault::DropAfterHandling;
                    }
                    if (method == "GET" && path.contains(QLatin1String("customer_credit")))
                        return Fault::Refuse;
                    return Fault::None;
                }
                QString key = QStringLiteral("finish_sale.php");
                if (isCredit(r->kind)) key = QStringLiteral("create_fiado_sale");
                if (r->kind == QLatin1String("debt") || r->kind == QLatin1String("overpay"))
                    key = QStringLiteral("customer_credit");
                if (r->kind == QLatin1String("cancel")) key = QStringLiteral("cancel_sale.php");
                if (r->kind == QLatin1String("draft")) key = QStringLiteral("create_sale.php");
                if (r->keyFaulted || method != "POST" || !path.endsWith(key)) return Fault::None;
                r->keyFaulted = true;
                if (r->fate == QLatin1String("lost") || r->fate == QLatin1String("down"))
                    return Fault::DropAfterHandling;
                if (r->fate == QLatin1String("late") || r->fate == QLatin1String("at-once") ||
                    r->fate == QLatin1String("between"))
                    return Fault::HeldCut;
                if (r->fate == QLatin1String("twice")) return Fault::DeliveredTwice;
                if (r->fate == QLatin1String("refused")) return Fault::Rejected;
                if (r->fate == QLatin1String("twice")) return Fault::DeliveredTwice;
                return Fault::None;
            });
    }

    // The second window: its own journal file in the same folder, another
    // cart, pressed while the killed one is down.
    void launchOther(Run& run) {
        run.otherRunning = true;
        run.other = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVEL_CRASH_AT"));
        env.remove(QStringLiteral("QUORVEL_CRASH_TRACE"));
        env.remove(QStringLiteral("LD_PRELOAD"));
        env.remove(QStringLiteral("QUORVEL_SWEEP_RESTART_AT_ONCE"));
        run.other->setProcessEnvironment(env);
        run.other->setStandardOutputFile(run.path(QStringLiteral("driver-b.out")));
        run.other->setStandardErrorFile(run.path(QStringLiteral("driver-b.out")),
                                        QIODevice::Append);
        Run* r = &run;
        connect(run.other.get(), &QProcess::finished, this,
                [this, r](int code, QProcess::ExitStatus status) {
                    r->otherRunning = false;
                    if (status != QProcess::NormalExit || code != 0 || !r->otherReady) {
                        r->verdict.error = QStringLiteral("second window ended with %1").arg(code);
                        return finish(*r);
                    }
                    if (r->restartDone) finish(*r);
                });
        run.other->start(QStringLiteral(QUORVEL_CRASH_DRIVER),
                         {QStringLiteral("window"), run.path(QStringLiteral("operacao-b.json"))});
    }

    // The till's start is over: the second window is closed, and judged
    // once it has gone.
    static bool closeOther(Run& run) {
        if (!run.otherRunning) return false;
        run.restartDone = true;
        // Its seller sent the customer to the open window: served there first.
        if (!run.served && logOf(run).endsWith("outro-caixa\n")) {
            run.served = true;
            run.other->write("atender " + run.path(QStringLiteral("operacao.json")).toLocal8Bit() +
                             '\n');
            return true;
        }
        run.other->write("fim\n");
        run.other->closeWriteChannel();
        return true;
    }

    void launch(Run& run) {
        run.child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVEL_CRASH_AT"));
        env.remove(QStringLiteral("QUORVEL_CRASH_TRACE"));
        // A leak check preloaded into the suite judges the test, not each
        // driver: a driver's own exit must say only how its run ended.
        env.remove(QStringLiteral("LD_PRELOAD"));
        env.remove(QStringLiteral("QUORVEL_SWEEP_RESTART_AT_ONCE"));
        if (run.process == 1 && run.fate == QLatin1String("at-once"))
            env.insert(QStringLiteral("QUORVEL_SWEEP_RESTART_AT_ONCE"), QStringLiteral("1"));
        const QString phase = run.process == 0 ? QStringLiteral("run") : QStringLiteral("start");
        // A start after a kill in the run is traced too: its steps are
        // swept in turn (thenAt).
        const std::optional<Step> killAt =
            run.process == 0 ? run.crashAt
            : run.process == 1
                ? (run.crashAt && run.crashAt->phase == phase ? run.crashAt : run.thenAt)
                : std::nullopt;
        run.killingAt.reset();
        if (killAt && killAt->phase == phase) {
            run.killingAt = killAt;
            env.insert(QStringLiteral("QUORVEL_CRASH_AT"),
                       killAt->name + u'#' + QString::number(killAt->nth));
        } else if (run.process < 2) {
            env.insert(QStringLiteral("QUORVEL_CRASH_TRACE"),
                       run.path(QStringLiteral("trace-%1.txt").arg(phase)));
        }
        run.child->setProcessEnvironment(env);
        // What the program logs stays beside the run, out of the table's way.
        run.child->setStandardOutputFile(
            run.path(QStringLiteral("driver-%1.out").arg(run.process)));
        run.child->setStandardErrorFile(run.path(QStringLiteral("driver-%1.out").arg(run.process)),
                                        QIODevice::Append);
        Run* r = &run;
        connect(run.child.get(), &QProcess::finished, this,
                [this, r](int code, QProcess::ExitStatus status) { stepEnded(*r, code, status); });
        run.child->start(QStringLiteral(QUORVEL_CRASH_DRIVER),
                         {run.process == 0 ? QStringLiteral("run") : QStringLiteral("restart"),
                          run.path(QStringLiteral("operacao.json"))});
    }

    void stepEnded(Run& run, int code, QProcess::ExitStatus status) {
        const bool crashed = status == QProcess::NormalExit && code == crash_point::kCrashExitCode;
        if (status != QProcess::NormalExit || (code != 0 && !crashed)) {
            run.verdict.error = QStringLiteral("driver ended with %1 (process %2)")
                                    .arg(status == QProcess::NormalExit ? code : -1)
                                    .arg(run.process);
            return finish(run);
        }
        if (crashed) {
            if (run.killingAt) run.reached.insert(run.killingAt->name);
            run.killed = true;
            ++run.kills;
            run.journalHeld = heldIn(run.path(QStringLiteral("caixa")));
        }
        // What was on its way lands now: past the grace of the next start;
        // restarted at once, it lands once that start has told its findings.
        run.startOver = false;
        if (run.process != 0 ||
            (run.fate != QLatin1String("at-once") && run.fate != QLatin1String("between")))
            run.backend->server.carryOutHeldNow();
        if (crashed)
            run.owedWord = run.kind == QLatin1String("credit-more")
                               ? creditSalesUnseen(run, logOf(run))
                               : moneyMoved(run) && !endSeen(logOf(run));
        if (run.process == 0 && run.fate == QLatin1String("two-windows")) {
            QMetaObject::invokeMethod(
                this, [this, r = &run] { launchOther(*r); }, Qt::QueuedConnection);
            return;
        }
        const bool again = run.process == 0 || (run.process == 1 && crashed);
        if (!again) {
            if (closeOther(run)) return;
            return finish(run);
        }
        ++run.process;
        QMetaObject::invokeMethod(
            this, [this, r = &run] { launch(*r); }, Qt::QueuedConnection);
    }

    // Money the operation moved on the backend, by its records alone: a
    // sale finished, a credit sale live, a debt payment, a cancel done, or
    // an approved PIX.
    static bool moneyMoved(Run& run) {
        const devbackend::BackendState& state = run.backend->server.state();
        if (run.kind == QLatin1String("debt") || run.kind == QLatin1String("overpay"))
            return !state.sales.value(run.debtCustomer).payments.isEmpty();
        if (run.kind == QLatin1String("cancel"))
            return state.sales.value(run.cancelSale).status == QLatin1String("cancelled");
        for (const devbackend::Sale& s : state.sales)
            if (!run.before.contains(s.id) && (s.status == QLatin1String("completed") ||
                                               (s.fiado && s.status != QLatin1String("cancelled"))))
                return true;
        for (const devbackend::ProviderPayment& p : run.backend->server.paymentProvider().payments)
            if (p.status == QLatin1String("approved")) return true;
        return false;
    }

    // Two credit sales may make one purchase here: each live one must have
    // been seen saved (a word on it, or a start's notice read), not only one.
    static bool creditSalesUnseen(Run& run, const QByteArray& log) {
        qsizetype live = 0;
        for (const devbackend::Sale& s : run.backend->server.state().sales)
            if (!run.before.contains(s.id) && s.fiado && s.status != QLatin1String("cancelled"))
                ++live;
        if (live == 0) return false;
        qsizetype seen = 0;
        qsizetype toldAtStart = -1;
        for (const QByteArray& line : log.split('\n')) {
            if (line == "end") return false;
            if (line == "restart") toldAtStart = 0;
            if (toldAtStart >= 0 && line.startsWith("msg ")) ++toldAtStart;
            // A start's notice read tells what the start found.
            if ((line == "first-press" || line == "entendi") && toldAtStart > 0) return false;
            if (line == "first-press") toldAtStart = -1;
            if (line == "msg Venda fiada salva com sucesso!" ||
                (line.startsWith("msg ") &&
                 ((line.contains("A venda fiada anterior (") && line.contains("foi registrada")) ||
                  line.contains("foi salva (#") ||
                  (line.contains("chegou ao servidor depois") && line.contains(" e está")))))
                ++seen;
        }
        return live > seen;
    }

    void judge(Run& run) {
        Verdict& v = run.verdict;
        if (!run.backend) return;
        if (!run.crashAt) {
            run.traceRun = readTrace(run.path(QStringLiteral("trace-run.txt")), "run");
            run.traceStart = readTrace(run.path(QStringLiteral("trace-start.txt")), "start");
        } else if (run.kills < (run.thenAt ? 2 : 1)) {
            v.notReached = true;
        } else if (run.crashAt->phase == QLatin1String("run") && !run.thenAt) {
            run.traceStart = readTrace(run.path(QStringLiteral("trace-start.txt")), "start");
        }
        for (const QString& phase : {QStringLiteral("run"), QStringLiteral("start")})
            for (const Step& step :
                 readTrace(run.path(QStringLiteral("trace-%1.txt").arg(phase)), phase))
                run.reached.insert(step.name);
        const devbackend::BackendState& state = run.backend->server.state();
        Money recorded;
        int records = 0;
        if (run.kind == QLatin1String("debt") || run.kind == QLatin1String("overpay")) {
            QSet<QString> references;
            const devbackend::Sale debt = state.sales.value(run.debtCustomer);
            for (const devbackend::SalePayment& p : debt.payments) {
                recorded += Money::fromDouble(p.amount);
                references.insert(p.notes);
            }
            records = int(references.size());
        } else if (run.kind == QLatin1String("cancel")) {
            const devbackend::Sale sale = state.sales.value(run.cancelSale);
            const double stock =
                state.products.value(sale.items.first().productId).stockQuantity - run.stockBefore;
            v.lost = sale.status != QLatin1String("cancelled");
            v.doubled = stock > double(sale.items.first().quantity) + 1e-9;
            recorded = run.expected;
            records = 1;
        } else {
            const bool credit = isCredit(run.kind);
            for (const devbackend::Sale& s : state.sales) {
                if (run.before.contains(s.id) || s.fiado != credit) continue;
                if (credit ? s.status == QLatin1String("cancelled")
                           : s.status != QLatin1String("completed"))
                    continue;
                recorded += Money::fromDouble(s.finalAmount);
                ++records;
            }
            for (int uses : run.backend->pixUses())
                if (uses > 1) v.doubled = true;
        }
        if (recorded > run.expected || (run.kind == QLatin1String("debt") && records > 1) ||
            (run.kind == QLatin1String("overpay") && records > 1))
            v.doubled = true;
        if (recorded < run.expected) v.lost = true;
        // Told before the first press of the last start, when the backend
        // held money moved that the seller had not seen done at the kill.
        const QByteArray log = logOf(run);
        const QList<QByteArray> said = log.split('\n');
        const qsizetype start = said.lastIndexOf("restart");
        qsizetype told = 0;
        for (qsizetype i = start + 1; start >= 0 && i < said.size() && said[i] != "first-press";
             ++i)
            if (said[i].startsWith("msg ")) ++told;
        if (run.killed && run.owedWord && told == 0) v.silent = true;
        // A cancel done unseen owes the customer the sale's PIX back: the
        // start must say so, not only that something happened.
        if (run.killed && run.owedWord && run.kind == QLatin1String("cancel")) {
            bool refundTold = false;
            for (qsizetype i = start + 1; start >= 0 && i < said.size() && said[i] != "first-press";
                 ++i)
                refundTold = refundTold || (said[i].startsWith("msg ") &&
                                            QString::fromUtf8(said[i]).contains(
                                                u"devolva ao cliente o PIX", Qt::CaseInsensitive));
            if (!refundTold) v.silent = true;
        }
        // Every approved PIX in one sale for good (a sale cancelled after
        // it was finished still took it), or named to the seller.
        if (run.kind != QLatin1String("debt") && run.kind != QLatin1String("overpay") &&
            run.kind != QLatin1String("cancel")) {
            for (const devbackend::ProviderPayment& p :
                 run.backend->server.paymentProvider().payments) {
                if (p.status != QLatin1String("approved")) continue;
                int carriers = 0;
                for (const devbackend::Sale& s : state.sales)
                    for (const devbackend::SalePayment& paid : s.payments)
                        if (paid.providerPaymentId == QString::number(p.id) &&
                            s.status != QLatin1String("pending"))
                            ++carriers;
                if (carriers > 1) v.doubled = true;
                const QByteArray amount = Money::fromDouble(p.amount).format().toUtf8();
                bool named = false;
                for (const QByteArray& line : said)
                    named = named || (line.startsWith("msg ") && line.contains("PIX") &&
                                      line.contains(amount));
                if (carriers == 0 && !named) v.lost = true;
            }
        }
        // A debt payment given up and taken again, then landed: told in the
        // notice about that payment, with its amount and what to do.
        if (v.doubled &&
            (run.kind == QLatin1String("debt") || run.kind == QLatin1String("overpay"))) {
            const QByteArray amount = run.sent.format().toUtf8();
            for (const QByteArray& line : said)
                if (line.startsWith("msg ") &&
                    (line.contains("chegou ao servidor depois") ||
                     line.contains("registrado duas vezes")) &&
                    line.contains(amount) && line.contains("estorne")) {
                    v.doubled = false;
                    v.lateTold = true;
                }
        }
        QSet<qint64> drafts;
        QSet<QString> references;
        heldIn(run.path(QStringLiteral("caixa")), &drafts, &references);
        for (const devbackend::Sale& s : state.sales) {
            if (run.before.contains(s.id) || s.status != QLatin1String("pending") ||
                !s.notes.startsWith(QLatin1String("Rascunho de venda")) || drafts.contains(s.id))
                continue;
            bool known = false;
            for (const QString& ref : std::as_const(references))
                known = known || (!ref.isEmpty() && s.notes.contains(ref));
            if (!known) v.orphan = true;
        }
        v.detail = QStringLiteral(
                       "registrado %1 de %2 (%3 registros); diário na queda: [%4]; "
                       "dito antes da 1ª venda: %5")
                       .arg(recorded.format(), run.expected.format())
                       .arg(records)
                       .arg(run.journalHeld.join(u','))
                       .arg(told);
    }

    void finish(Run& run) {
        if (run.other && run.otherRunning) {
            // Ended another way (an error): the window is not left open.
            run.other->disconnect(this);
            run.other->kill();
            run.other->waitForFinished();
            run.otherRunning = false;
        }
        judge(run);
        run.backend->server.setFaultSwitch({});
        if (run.child) run.child.release()->deleteLater();
        if (run.other) run.other.release()->deleteLater();
        run.backend.reset();
        --m_running;
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (it->get() != &run) continue;
            m_done.push_back(std::move(*it));
            m_queue.erase(it);
            break;
        }
        startMore();
    }

    std::vector<std::unique_ptr<Run>> m_waiting;
    int m_jobs = 1;
    void startMore() {
        while (m_running < m_jobs && !m_waiting.empty()) {
            std::unique_ptr<Run> run = std::move(m_waiting.front());
            m_waiting.erase(m_waiting.begin());
            ++m_running;
            Run& r = *run;
            m_queue.push_back(std::move(run));
            if (!prepare(r)) {
                r.verdict.error = QStringLiteral("backend did not start");
                r.backend.reset();
                finish(r);
                continue;
            }
            launch(r);
        }
    }

    // Runs them all, as many at once as m_jobs; what they came to.
    std::vector<std::unique_ptr<Run>> runAll(std::vector<std::unique_ptr<Run>> runs) {
        m_done.clear();
        const size_t count = runs.size();
        for (auto& run : runs) m_waiting.push_back(std::move(run));
        startMore();
        // Bounded only against a hang: each driver ends by itself.
        QDeadlineTimer hang(std::chrono::hours(1));
        while (m_done.size() < count && !hang.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return std::move(m_done);
    }

private slots:
    void everyStepOfEveryFlow() {
        const bool full = qgetenv("QUORVEL_CRASH_SWEEP") == "full";
        m_jobs = qEnvironmentVariableIsSet("QUORVEL_CRASH_SWEEP_JOBS")
                     ? qMax(1, qEnvironmentVariableIntValue("QUORVEL_CRASH_SWEEP_JOBS"))
                     : qMax(1, QThread::idealThreadCount());
        // First without a kill: the steps each kind and fate reaches.
        std::vector<std::unique_ptr<Run>> traces;
        for (const QString& kind : kKinds)
            for (const QString& fate : kFates) {
                if (!fateFits(kind, fate)) continue;
                auto run = std::make_unique<Run>();
                run->kind = kind;
                run->fate = fate;
                traces.push_back(std::move(run));
            }
        traces = runAll(std::move(traces));

        std::vector<std::unique_ptr<Run>> kills;
        QSet<QString> swept;
        // One corner of the table, to look into: "kind/fate step#n" matched.
        const QRegularExpression only(qEnvironmentVariable("QUORVEL_CRASH_SWEEP_ONLY"));
        for (const auto& trace : traces)
            for (const Step& step : trace->traceRun + trace->traceStart) {
                // Every write of a PIX sale's journal: one leaves a PIX
                // shown and not yet paid for the start to read.
                const bool everyWrite = step.name == QLatin1String("journal.written") &&
                                        step.phase == QLatin1String("run") &&
                                        trace->kind == QLatin1String("pix") &&
                                        trace->fate == kFates.first();
                // The fates of the restart, once each with the request sent
                // and with its answer not yet shown.
                const bool restartFate = kRestartFates.contains(trace->fate) &&
                                         step.phase == QLatin1String("run") &&
                                         (step.name.endsWith(QLatin1String(".sending")) ||
                                          step.name.endsWith(QLatin1String(".answered")));
                const QString key =
                    (restartFate ? trace->fate + u' ' : QString()) + step.phase + u':' + step.name;
                if (!full && !everyWrite && (step.nth > 1 || swept.contains(key))) continue;
                if (!only.match(trace->kind + u'/' + trace->fate + u' ' + step.label()).hasMatch())
                    continue;
                swept.insert(key);
                swept.insert(step.phase + u':' + step.name);
                auto run = std::make_unique<Run>();
                run->kind = trace->kind;
                run->fate = trace->fate;
                run->crashAt = step;
                kills.push_back(std::move(run));
            }
        kills = runAll(std::move(kills));

        // Then the start's own steps as a start after each kill reaches
        // them: killed there too, and started once more.
        std::vector<std::unique_ptr<Run>> twice;
        QSet<QString> sweptAfter;
        for (const auto& killed : kills) {
            if (killed->crashAt->phase != QLatin1String("run") || killed->verdict.notReached)
                continue;
            for (const Step& step : killed->traceStart) {
                const QString key = step.name + u'#' + QString::number(step.nth);
                if (!full && (step.nth > 1 || sweptAfter.contains(step.name))) continue;
                if (!only.match(killed->kind + u'/' + killed->fate + u' ' + step.label())
                         .hasMatch())
                    continue;
                sweptAfter.insert(step.name);
                swept.insert(QStringLiteral("start:") + step.name);
                auto run = std::make_unique<Run>();
                run->kind = killed->kind;
                run->fate = killed->fate;
                run->crashAt = killed->crashAt;
                run->thenAt = step;
                twice.push_back(std::move(run));
            }
        }
        twice = runAll(std::move(twice));

        // The table: a row per step, a column per kind and fate.
        QStringList columns;
        for (const QString& kind : kKinds)
            for (const QString& fate : kFates) columns.append(kind + u'/' + fate);
        QMap<QString, QMap<QString, QChar>> table;
        QMap<QChar, int> counts;  // by flag: a run may be doubled and silent
        QStringList bad;
        const bool strict = qEnvironmentVariableIsSet("QUORVEL_CRASH_SWEEP_STRICT");
        auto record = [&](const Run& run, const QString& row) {
            const QString column = run.kind + u'/' + run.fate;
            const Verdict& v = run.verdict;
            if (!strict && v.bad() && v.error.isEmpty() && kExpectedToFail.contains(run.fate)) {
                // A fault being mended elsewhere: shown, counted apart.
                if (!table[row].contains(column) || table[row][column] == u'.')
                    table[row][column] = u'X';
                ++counts[u'X'];
                bad.append(QStringLiteral("X(%1) %2 %3 %4: %5")
                               .arg(v.code())
                               .arg(run.thenAt
                                        ? row + QStringLiteral(" após ") + run.crashAt->label()
                                        : row,
                                    column, kExpectedToFail.value(run.fate), v.detail));
                return;
            }
            // Several runs fill a cell of the second kill's rows: the worst shows.
            static const QString kWorstFirst = QStringLiteral("EDLSXORHn.");
            const QChar had = table[row].value(column, u'.');
            if (!table[row].contains(column) ||
                kWorstFirst.indexOf(v.code()) < kWorstFirst.indexOf(had))
                table[row][column] = v.code();
            if (!v.error.isEmpty()) ++counts[u'E'];
            if (v.doubled) ++counts[u'D'];
            if (v.lost) ++counts[u'L'];
            if (v.silent) ++counts[u'S'];
            if (v.orphan) ++counts[u'O'];
            if (v.notReached) ++counts[u'n'];
            if (v.lateTold) ++counts[u'R'];
            if (v.code() == u'.') ++counts[u'.'];
            if (run.verdict.bad() || run.verdict.notReached || run.verdict.lateTold)
                bad.append(QStringLiteral("%1 %2 %3: %4 %5")
                               .arg(run.verdict.code())
                               .arg(run.thenAt
                                        ? row + QStringLiteral(" após ") + run.crashAt->label()
                                        : row,
                                    column, run.verdict.error, run.verdict.detail));
        };
        for (const auto& run : traces) record(*run, QStringLiteral("(sem queda)"));
        for (const auto& run : kills) record(*run, run->crashAt->label());
        for (const auto& run : twice)
            record(*run, run->thenAt->label() + QStringLiteral(" (2ª queda)"));

        QStringList out;
        out << QStringLiteral(
                   "Varredura de quedas (%1): %2 passos distintos, %3 execuções com "
                   "queda, %4 sem queda")
                   .arg(full ? QStringLiteral("completa") : QStringLiteral("CI"))
                   .arg(std::count_if(swept.cbegin(), swept.cend(),
                                      [](const QString& k) { return !k.contains(u' '); }))
                   .arg(kills.size() + twice.size())
                   .arg(traces.size());
        out << QStringLiteral("colunas: ") + columns.join(u' ');
        out << QStringLiteral(
            ". certo, D em dobro, L perdido, S calado, O rascunho órfão, "
            "R pagamento tardio em dobro sem estorno possível, avisado na hora, "
            "X falha esperada de um defeito em conserto (QUORVEL_CRASH_SWEEP_STRICT a conta), "
            "E erro do driver, n passo não alcançado, espaço: não varrido");
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QString cells;
            for (int c = 0; c < columns.size(); ++c) {
                if (c % kFates.size() == 0) cells += u' ';
                cells += it.value().value(columns[c], u' ');
            }
            out << QStringLiteral("%1 %2").arg(it.key(), -56).arg(cells);
        }
        out << QStringLiteral(
                   "contagens: em dobro %1, perdido %2, calado %3, órfão %4, erro %5, "
                   "não alcançado %6, certo %7, tardio avisado %8, falha esperada %9")
                   .arg(counts.value(u'D'))
                   .arg(counts.value(u'L'))
                   .arg(counts.value(u'S'))
                   .arg(counts.value(u'O'))
                   .arg(counts.value(u'E'))
                   .arg(counts.value(u'n'))
                   .arg(counts.value(u'.'))
                   .arg(counts.value(u'R'))
                   .arg(counts.value(u'X'));
        out << bad;
        // A step of the sources that no row reached is a step the table
        // claims and does not prove.
        QStringList unreadable;
        const QSet<QString> named = crashPointsIn(QStringLiteral(QUORVEL_SOURCE_DIR), &unreadable);
        QSet<QString> reached;
        for (const auto* runs : {&traces, &kills, &twice})
            for (const auto& run : *runs) reached.unite(run->reached);
        QStringList unreached = (named - reached).values();
        unreached.sort();
        QStringList known;
        for (const QString& name : std::as_const(unreached))
            if (kNotYetReached.contains(name)) known.append(name);
        for (const QString& name : std::as_const(known)) unreached.removeAll(name);
        const bool corner = !only.pattern().isEmpty();
        out << QStringLiteral("passos no código: %1, alcançados: %2, sem linha que os alcance: %3")
                   .arg(named.size())
                   .arg((named & reached).size())
                   .arg(corner ? QStringLiteral("(só um canto varrido)")
                               : QString::number(unreached.size() + known.size()));
        if (!corner) {
            for (const QString& name : std::as_const(unreached))
                out << QStringLiteral("não alcançado: ") + name;
            for (const QString& name : std::as_const(known))
                out << QStringLiteral("não alcançado (conhecido): %1 — falta %2")
                           .arg(name, kNotYetReached.value(name));
        }
        for (const QString& place : std::as_const(unreadable))
            out << QStringLiteral("passo sem nome literal (crash_point::reach): ") + place;
        if (swept.isEmpty())
            out << QStringLiteral("AVISO: nenhum passo de queda alcançado (crash_point::reach)");
        for (const QString& line : std::as_const(out))
            std::fprintf(stderr, "[QUEDAS] %s\n", qPrintable(line));
        if (qEnvironmentVariableIsSet("QUORVEL_CRASH_SWEEP_REPORT")) {
            QFile report(qEnvironmentVariable("QUORVEL_CRASH_SWEEP_REPORT"));
            if (report.open(QIODevice::WriteOnly | QIODevice::Text))
                report.write(out.join(u'\n').toUtf8() + '\n');
        }
        QCOMPARE(counts.value(u'E'), 0);
        QCOMPARE(counts.value(u'D'), 0);
        QCOMPARE(counts.value(u'L'), 0);
        QCOMPARE(counts.value(u'S'), 0);
        QCOMPARE(counts.value(u'O'), 0);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u' ')));
        if (!corner)
            QVERIFY2(unreached.isEmpty(),
                     qPrintable(QStringLiteral("não alcançados: ") + unreached.join(u' ')));
    }
};

QTEST_GUILESS_MAIN(TestMoneyCrashSweep)
#include "tst_money_crash_sweep.moc"
