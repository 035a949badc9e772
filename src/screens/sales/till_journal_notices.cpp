#include "screens/sales/till_journal_notices.h"

#include <QPointer>
#include <QWidget>

#include "services/till_journal.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"

QCoro::Task<> tellTillFindings(QWidget* screen, QStringList findings) {
    if (!screen || findings.isEmpty()) co_return;
    QPointer<QWidget> self(screen);
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Pendências do caixa");
    spec.message = findings.join(QStringLiteral("\n\n"));
    spec.icon = QStringLiteral("warning");
    spec.iconColour = AppTheme::warning;
    spec.actions = {DialogAction{.text = QStringLiteral("Entendi"),
                                 .result = true,
                                 .style = DialogButtonStyle::Filled,
                                 .colour = AppTheme::warning}};
    DialogOptions options;
    options.objectName = QStringLiteral("tillJournalNoticeDialog");
    options.barrierDismissible = false;
    co_await showAlertDialog<bool>(spec, options, self);
}

QCoro::Task<> tellTillJournalNews(QWidget* screen, TillJournal* journal, bool beforeSale) {
    if (!screen || !journal) co_return;
    QPointer<QWidget> self(screen);
    // Gone tills' files are read on a worker: the till stays free meanwhile.
    co_await journal->takeOverGoneTills();
    if (!self) co_return;
    const bool writable = journal->checkWritable();
    const QStringList notices = journal->takeNotices();
    if (!notices.isEmpty()) {
        co_await tellTillFindings(screen, notices);
        co_return;
    }
    if (!writable && beforeSale)
        showWarningMessage(self,
                           QStringLiteral("As pendências do caixa não estão sendo gravadas: se o "
                                          "programa fechar no meio desta venda, confira-a no "
                                          "histórico de vendas antes de cobrar de novo."),
                           8000);
}
