#include "screens/sales/till_journal_notices.h"

#include <QPointer>
#include <QWidget>

#include "services/till_journal.h"
#include "widgets/common/notice_dialog.h"
#include "widgets/common/snack_bar.h"

QCoro::Task<> tellTillJournalNews(QWidget* screen, TillJournal* journal, bool beforeSale) {
    if (!screen || !journal) co_return;
    QPointer<QWidget> self(screen);
    journal->adoptGoneTills();
    const bool writable = journal->checkWritable();
    const QStringList notices = journal->takeNotices();
    if (!notices.isEmpty()) {
        NoticeSpec spec;
        spec.title = QStringLiteral("Pendências do caixa");
        spec.message = notices.join(QStringLiteral("\n\n"));
        spec.objectName = QStringLiteral("tillJournalNoticeDialog");
        co_await showNoticeDialog(std::move(spec), self);
        co_return;
    }
    if (!writable && beforeSale)
        showWarningMessage(self,
                           QStringLiteral("As pendências do caixa não estão sendo gravadas: se o "
                                          "programa fechar no meio desta venda, confira-a no "
                                          "histórico de vendas antes de cobrar de novo."),
                           8000);
}
