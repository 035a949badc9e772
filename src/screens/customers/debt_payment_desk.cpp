#include "screens/customers/debt_payment_desk.h"

#include <QWidget>
#include <algorithm>
#include <utility>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/session_journal.h"
#include "screens/customers/debt_payment_sheet.h"
#include "services/credit_account_rules.h"
#include "utils/app_exception.h"
#include "utils/crash_point.h"
#include "widgets/common/notice_dialog.h"
#include "widgets/common/snack_bar.h"

using debt_payment::Finding;
using debt_payment::Verdict;

DebtPaymentDesk::DebtPaymentDesk(QWidget* host, qint64 customerId, std::function<void()> verify,
                                 std::function<void()> busyChanged, std::function<bool()> shown)
    : QObject(host),
      m_host(host),
      m_customerId(customerId),
      m_verify(std::move(verify)),
      m_busyChanged(std::move(busyChanged)),
      m_shown(std::move(shown)) {}

bool DebtPaymentDesk::awaitsCheck() const {
    return debt_payment::awaitsVerdict(sessionJournal(), m_customerId);
}

QList<Finding> DebtPaymentDesk::judge(const std::optional<QList<Sale>>& history) const {
    crash_point::reach("debt.account.read");
    return debt_payment::judgeJournaled(sessionJournal(), m_customerId, history,
                                        debt_payment::clockNow(),
                                        debt_payment::Telling::WhenAcknowledged);
}

bool DebtPaymentDesk::tell(const QList<Finding>& findings) {
    if (!m_host || !tellsSomething(findings)) return false;
    crash_point::reach("debt.findings.telling");
    m_notice = showDebtPaymentFindings(m_host, findings, m_notice, m_verify);
    crash_point::reach("debt.findings.told");
    debt_payment::acknowledge(sessionJournal(), findings);
    return true;
}

bool DebtPaymentDesk::landed(const QList<Finding>& findings) {
    return std::any_of(findings.cbegin(), findings.cend(), [](const Finding& f) {
        return f.verdict == Verdict::Recorded || f.verdict == Verdict::ArrivedLate;
    });
}

QCoro::Task<DebtPaymentDesk::End> DebtPaymentDesk::pay(CustomerService service,
                                                       QString customerName,
                                                       QList<PendingSale> sales,
                                                       DebtPaymentChoice choice) {
    // One payment at a time: busy until the reply is handled, and shut
    // while one waits to be confirmed.
    if (m_paying || awaitsCheck() || !m_host) co_return End::NotSent;
    if (!ProviderRegistry::instance().get<AuthProvider>()->user()) {
        showErrorMessage(
            m_host,
            QStringLiteral("Erro ao processar pagamentos: Exception: Usuário não autenticado"));
        co_return End::NotSent;
    }
    QPointer<DebtPaymentDesk> self(this);
    // What a till that left kept, taken over by this one or another: its
    // customer may be this one. Told before anything is paid.
    const QList<TillJournal::TakenNotice> taken = sessionJournal().takenOverNotices(false);
    if (!taken.isEmpty()) {
        QStringList texts;
        for (const TillJournal::TakenNotice& notice : taken) texts.append(notice.text);
        NoticeSpec spec;
        spec.title = QStringLiteral("Pendências do caixa");
        spec.message = texts.join(QStringLiteral("\n\n"));
        spec.objectName = QStringLiteral("tillJournalNoticeDialog");
        m_paying = true;  // no second press behind the notice
        co_await showNoticeDialog(std::move(spec), m_host);
        if (!self || !m_host) co_return End::NotSent;
        m_paying = false;
        sessionJournal().takenOverTold(taken);
    }
    // A damaged entry of this customer's may be a payment already on the
    // account: nothing is sent until the seller says it was checked.
    if (const QList<TillJournal::CustomerHold> held = sessionJournal().holds(m_customerId, true);
        !held.isEmpty()) {
        m_paying = true;
        if (m_busyChanged) m_busyChanged();
        NoticeSpec spec;
        spec.title = QStringLiteral("Conta do cliente conferida?");
        spec.message = TillJournal::holdNotice(held);
        spec.objectName = QStringLiteral("debtAccountCheckDialog");
        const bool checked = co_await askCheckMade(std::move(spec), m_host);
        if (!self || !m_host) co_return End::NotSent;
        m_paying = false;
        if (m_busyChanged) m_busyChanged();
        if (!checked) co_return End::Held;
        sessionJournal().holdChecked(m_customerId, true);
    }
    QList<qint64> ids;
    for (const PendingSale& sale : std::as_const(sales)) ids.append(sale.id);
    const Money debtShown = credit_account::totalDebt(sales);
    m_paying = true;
    if (m_busyChanged) m_busyChanged();
    TillJournal& journal = sessionJournal();
    const debt_payment::Attempt paid = co_await debt_payment::pay(
        journal, std::move(service), m_customerId, std::move(customerName), std::move(ids),
        choice.amount, choice.method, choice.notes, debt_payment::clockNow(),
        debt_payment::Telling::WhenAcknowledged);
    // The host went: what was found stays in the journal, told at the next
    // press, page or start.
    if (!self || !m_host) co_return End::NotSent;
    m_paying = false;
    if (m_shown && !m_shown()) co_return End::NotSent;
    using Kind = debt_payment::Attempt::Kind;
    switch (paid.kind) {
        case Kind::Held:
            // An earlier payment of this customer is still unconfirmed or has
            // just turned up, or another window keeps one: the seller hears
            // of it and nothing was sent. One given up and watched says
            // nothing of itself: why is said.
            if (!paid.elsewhere.isEmpty()) showWarningMessage(m_host, paid.elsewhere, 8000);
            if (!tell(paid.settled) && paid.elsewhere.isEmpty())
                showErrorMessage(m_host, debt_payment::heldText(paid.settled), 8000);
            co_return End::Held;
        case Kind::Unknown:
            // It may be recorded: the account is read back before anything
            // else can be paid, and that read tells what became of it.
            crash_point::reach("debt.confirming.telling");
            m_notice = showConfirmingPaymentMessage(m_host);
            crash_point::reach("debt.confirming.told");
            co_return End::Unknown;
        case Kind::Failed:
            crash_point::reach("debt.failed.telling");
            showErrorMessage(m_host,
                             QStringLiteral("Erro ao processar pagamentos: ") + paid.failure);
            crash_point::reach("debt.failed.told");
            co_return End::Failed;
        case Kind::Answered:
            break;
    }
    m_lastReference = paid.reference;
    m_lastAmount = choice.amount;
    crash_point::reach("debt.answer.telling");
    showPaymentProcessedMessage(
        m_host, credit_account::paymentReport(*paid.result, choice.amount, debtShown));
    crash_point::reach("debt.answer.told");
    debt_payment::acknowledgeAnswer(journal, paid.reference);
    co_return End::Recorded;
}

void DebtPaymentDesk::tellCopies(const QList<Sale>& history) {
    if (!m_host || m_lastReference.isEmpty()) return;
    // Delivered twice by the network, its reference shows on two records.
    const QString reference = std::exchange(m_lastReference, QString());
    const debt_payment::Records records = debt_payment::recordsOf(reference, m_lastAmount, history);
    // Purchases read before the payment landed (a failed reload) say
    // nothing of its copies: the next read looks for them.
    if (!records.found()) return;
    if (const QString copies = debt_payment::copiesText(m_lastAmount, records.copies);
        !copies.isEmpty()) {
        crash_point::reach("debt.copies.telling");
        showPaymentTwiceNotice(m_host, copies);
        crash_point::reach("debt.copies.told");
    }
    debt_payment::copiesLookedAt(sessionJournal(), reference);
}
