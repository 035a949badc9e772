#include <QDebug>

#include "providers/late_watch.h"
#include "providers/sale_checkout.h"
#include "providers/sale_checkout_steps.h"
#include "providers/sale_settlement.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
#include "utils/crash_point.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"
#include "utils/text_form_exception.h"

namespace sale_checkout_steps {

// create_sale.php for the cart, its notes carrying this attempt's reference.
// The attempt is in the journal before the request leaves: a program killed
// while it is on its way finds it at the next start and looks for its draft.
// When the answer tells nothing, the draft it may have made is looked for
// by that reference before anything else is sent: found, it is this cart's
// sale; not found, the failure stands and the creation stays in the journal,
// looked for again at later settlements (a request still on its way may yet
// make it), where a late draft is cancelled. Answered at once, the attempt
// is handed back so that a copy made by the request delivered twice can be
// looked for once the sale is done.
QCoro::Task<std::optional<TillJournal::UnknownCreate>> createSaleWithCpf(
    SaleCheckoutContext c, std::optional<QString> cpf) {
    const std::optional<qint64> userId = c.userId ? c.userId() : std::nullopt;
    if (!userId) throw AppException(QStringLiteral("Usuário não autenticado"));
    OrderedJson body = c.cart->getSaleData(*userId);
    if (cpf && !cpf->isEmpty()) body.insert(QStringLiteral("customer_cpf"), *cpf);
    TillJournal::UnknownCreate print = SaleSettlement::fingerprint(*c.cart, *userId);
    print.reference = SaleCheckout::newAttemptReference();
    body.insert(QStringLiteral("notes"), SaleSettlement::draftNotes(print.reference));
    print.sentAt = SaleSettlement::nowOf(c);
    c.journal->addUnknownCreate(print);
    late_watch::sentNow(print.reference);
    crash_point::reach("create.sending");
    const Outcome<qint64> created = co_await attempt(ApiService::createSale(body));
    crash_point::reach("create.answered");
    if (created.ok()) {
        // The draft is kept, and the attempt with it until its copies (the
        // request delivered twice) were looked for: a program stopped before
        // that finds them at the next start instead of leaving them pending.
        c.journal->createAnswered(print, created.value());
        c.cart->setCurrentSaleId(created.value());
        print.createdId = created.value();
        co_return print;
    }
    if (!created.reason().outcomeUnknown) {
        // Refused or never sent: no draft can come of it.
        c.journal->createSettled(print);
        throw StepFailure(created.reason());
    }
    say(c, QStringLiteral("Confirmando com o servidor se a venda foi criada..."), Tone::Neutral,
        kPlainMs);
    const Outcome<QList<qint64>> found =
        co_await attempt(SaleSettlement::findDrafts(print, c.journal->drafts()));
    crash_point::reach("create.readback");
    if (!found.ok())
        throw OutcomePending(
            QStringLiteral(
                "Não foi possível confirmar se a venda foi criada (%1). Ao finalizar de novo, "
                "ela será conferida antes de criar outra.")
                .arg(failureDetail(created.reason())));
    if (found.value().isEmpty()) throw StepFailure(created.reason());
    // The first is this cart's; a second (delivered twice) is cancelled at
    // the next settlement as a draft of an earlier cart.
    c.journal->createAnswered(print, found.value().first());
    for (qint64 id : found.value()) c.journal->addDraft(id);
    c.journal->createSettled(print);
    c.cart->setCurrentSaleId(found.value().first());
    co_return std::nullopt;
}

// The drafts a create_sale.php answered at once made besides `kept` (the
// network delivered it twice): found by the attempt's reference, each is
// cancelled (it holds no payment) and the seller told. One that cannot be
// cancelled now stays in the journal and is cancelled before the next sale.
// A read that fails leaves things as they were: a draft moves no money.
QCoro::Task<> cancelCreatedTwins(SaleCheckoutContext c, TillJournal::UnknownCreate sent,
                                 qint64 kept) {
    QList<qint64> excluded{kept};
    const Outcome<QList<qint64>> read =
        co_await attempt(SaleSettlement::findDrafts(sent, excluded));
    crash_point::reach("create.twins-read");
    if (!read.ok()) {
        // The attempt stays in the journal: its copies are looked for again
        // at the next settlement.
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao procurar cópias da venda:"
                             << read.error();
        co_return;
    }
    const QList<qint64>& twins = read.value();
    for (qint64 twin : twins) c.journal->addDraft(twin);
    c.journal->createSettled(sent);
    for (qint64 twin : twins) {
        const SaleSettlement::SaleRead after = co_await SaleSettlement::cancelDraft(twin);
        if (after.state == SaleSettlement::SaleState::Cancelled ||
            after.state == SaleSettlement::SaleState::Gone) {
            c.journal->removeDraft(twin);
            say(c,
                QStringLiteral("A venda #%1 foi registrada duas vezes pelo servidor; a cópia #%2 "
                               "(rascunho, sem pagamento) foi cancelada.")
                    .arg(kept)
                    .arg(twin),
                Tone::Warning, kFailureMs);
        } else {
            say(c,
                QStringLiteral("A venda #%1 foi registrada duas vezes pelo servidor. A cópia #%2 "
                               "(rascunho, sem pagamento) não pôde ser cancelada agora; ela será "
                               "cancelada antes da próxima venda.")
                    .arg(kept)
                    .arg(twin),
                Tone::Warning, kFailureMs);
        }
    }
}

}  // namespace sale_checkout_steps
