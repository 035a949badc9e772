#include "screens/customers/debt_payment_news.h"

#include <qcoro/qcorosignal.h>
#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "providers/debt_payment_settlement.h"
#include "providers/session_journal.h"
#include "utils/crash_point.h"
#include "widgets/common/notice_dialog.h"

// Announces the end of the look in progress (its notice closed included).
class DebtNewsLookEnd : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void ended();
};

namespace {

QString customerOf(const TillJournal::DebtPayment& p) {
    return p.customerName.isEmpty() ? QStringLiteral("Cliente #%1").arg(p.customerId)
                                    : QStringLiteral("Cliente ") + p.customerName;
}

// One line per payment whose fate the seller must hear.
QString lineFor(const debt_payment::Finding& f) {
    using debt_payment::Verdict;
    const TillJournal::DebtPayment& p = f.payment;
    const QString what =
        QStringLiteral("o pagamento de %1 enviado em %2")
            .arg(p.amount.format(),
                 p.sentAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    switch (f.verdict) {
        case Verdict::Recorded: {
            QString line = customerOf(p) + QStringLiteral(": ") + what +
                           QStringLiteral(" foi registrado. Não o receba de novo.");
            const QString copies = debt_payment::copiesText(p.amount, f.records.copies);
            if (!copies.isEmpty()) line += u' ' + copies;
            return line;
        }
        case Verdict::NotRecorded:
            return customerOf(p) + QStringLiteral(": ") + what +
                   QStringLiteral(" não foi registrado. Você pode recebê-lo de novo.");
        case Verdict::ArrivedLate: {
            QString line = customerOf(p) + QStringLiteral(": ") + debt_payment::findingText(f);
            const QString copies = debt_payment::copiesText(p.amount, f.records.copies);
            if (!copies.isEmpty()) line += u' ' + copies;
            return line;
        }
        case Verdict::NotYetSeen:
        case Verdict::Unread:
            if (p.givenUp) return {};
            return customerOf(p) + QStringLiteral(": ") + what +
                   QStringLiteral(
                       " ainda não foi confirmado. Abra a conta do cliente e pressione "
                       "\"Verificar Pagamento\" antes de recebê-lo de novo.");
        case Verdict::Watching:
        case Verdict::WatchEnded:
            break;
    }
    return {};
}

// One look at a time: the start's and a press's would tell the same twice.
bool& looking() {
    static bool busy = false;
    return busy;
}
// Lives with the application: a waiter's resumption is queued to it.
DebtNewsLookEnd* lookEnd() {
    static QPointer<DebtNewsLookEnd> end;
    if (!end) end = new DebtNewsLookEnd(QCoreApplication::instance());
    return end;
}
struct Looking {
    Looking() { looking() = true; }
    ~Looking() {
        looking() = false;
        emit lookEnd()->ended();
    }
    Looking(const Looking&) = delete;
    Looking& operator=(const Looking&) = delete;
};

// Tells the findings in one notice; they leave the journal only once the
// seller pressed "Entendi", so a program that stops with it open tells them
// again at its next start. `atStart` picks the crash points of the place
// (the notice open, and acknowledged), each named where it is reached so
// that the crash sweep finds it in the sources.
QCoro::Task<> tellInNotice(QPointer<QWidget> screen, QList<debt_payment::Finding> findings,
                           bool atStart) {
    QStringList lines;
    for (const debt_payment::Finding& f : std::as_const(findings)) {
        const QString line = lineFor(f);
        if (!line.isEmpty()) lines.append(line);
    }
    if (!screen || lines.isEmpty()) co_return;
    NoticeSpec spec;
    spec.title = QStringLiteral("Pagamentos de dívida");
    spec.message = lines.join(QStringLiteral("\n\n"));
    spec.icon = QStringLiteral("payment");
    spec.objectName = QStringLiteral("debtPaymentNewsDialog");
    spec.shown = [atStart] {
        if (atStart)
            crash_point::reach("debt.startup.dialog-shown");
        else
            crash_point::reach("debt.watch.dialog-shown");
    };
    const bool read = co_await showNoticeDialog(std::move(spec), screen);
    if (!read) co_return;
    debt_payment::acknowledge(sessionJournal(), findings);
    if (atStart)
        crash_point::reach("debt.startup.acknowledged");
    else
        crash_point::reach("debt.watch.acknowledged");
}

}  // namespace

QCoro::Task<> settleDebtPaymentsAtStart(QWidget* screen) {
    QPointer<QWidget> self(screen);
    TillJournal& journal = sessionJournal();
    if (looking()) co_return;
    const Looking guard;
    // What gone tills left is read on a worker and taken first.
    co_await journal.takeOverGoneTills();
    if (!self || journal.debtPayments().isEmpty()) co_return;
    const CustomerService service;
    const debt_payment::Clock clock = debt_payment::clockNow();
    QList<debt_payment::Finding> findings = co_await debt_payment::settle(
        journal, service, 0, clock, debt_payment::Telling::WhenAcknowledged);
    crash_point::reach("debt.startup.settled");
    co_await tellInNotice(self, std::move(findings), true);
}

QCoro::Task<> watchDebtPaymentsAtPress(QWidget* screen) {
    QPointer<QWidget> self(screen);
    TillJournal& journal = sessionJournal();
    // Another look (the start's, the till's showing) is still reading or
    // telling: the sale waits for its end, then looks again itself.
    while (looking()) co_await qCoro(lookEnd(), &DebtNewsLookEnd::ended);
    if (!self || looking() || journal.debtPayments().isEmpty()) co_return;
    const Looking guard;
    const CustomerService service;
    const debt_payment::Clock clock = debt_payment::clockNow();
    QList<debt_payment::Finding> findings = co_await debt_payment::watch(journal, service, clock);
    crash_point::reach("debt.watch.settled");
    co_await tellInNotice(self, std::move(findings), false);
}

#include "debt_payment_news.moc"
