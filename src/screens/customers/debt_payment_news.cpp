#include "screens/customers/debt_payment_news.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "providers/debt_payment_settlement.h"
#include "widgets/common/app_dialog.h"
#include "widgets/theme/app_theme.h"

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
        case Verdict::ArrivedLate:
            return customerOf(p) + QStringLiteral(": ") + debt_payment::findingText(f);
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

}  // namespace

QCoro::Task<> settleDebtPaymentsAtStart(QWidget* screen) {
    QPointer<QWidget> self(screen);
    TillJournal& journal = debt_payment::journalForCustomers();
    // What gone tills left is read on a worker and taken first.
    co_await journal.takeOverGoneTills();
    if (!self || journal.debtPayments().isEmpty()) co_return;
    const CustomerService service;
    const debt_payment::Clock clock = debt_payment::clockNow();
    const QList<debt_payment::Finding> findings =
        co_await debt_payment::settle(journal, service, 0, clock);
    QStringList lines;
    for (const debt_payment::Finding& f : findings) {
        const QString line = lineFor(f);
        if (!line.isEmpty()) lines.append(line);
    }
    if (!self || lines.isEmpty()) co_return;
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Pagamentos de dívida");
    spec.message = lines.join(QStringLiteral("\n\n"));
    spec.icon = QStringLiteral("payment");
    spec.iconColour = AppTheme::warning;
    spec.actions = {DialogAction{.text = QStringLiteral("Entendi"),
                                 .result = true,
                                 .style = DialogButtonStyle::Filled,
                                 .colour = AppTheme::warning}};
    DialogOptions options;
    options.objectName = QStringLiteral("debtPaymentNewsDialog");
    co_await showAlertDialog<bool>(spec, options, self);
}
