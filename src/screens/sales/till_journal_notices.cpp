/*
 * Puts the till journal's messages in front of the seller on the point-of-sale screen.
 * tellTillFindings joins a list of findings into one notice dialog and waits for it to close.
 * tellTillJournalNews first waits for the take-over of gone tills, then hands any notices to
 * tellTillFindings or, before a sale, warns that the journal is not being written. Both keep a
 * QPointer to the screen, so a screen destroyed across an await is noticed.
 */
#include "screens/sales/till_journal_notices.h"

#include <QPointer>
#include <QWidget>

#include "services/till_journal.h"
#include "widgets/common/notice_dialog.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"

QCoro::Task<bool> tellTillFindings(QWidget* screen, QStringList findings) {
    if (!screen) co_return false;
    // An empty list shows no dialog and counts as read.
    if (findings.isEmpty()) co_return true;
    QPointer<QWidget> self(screen);
    NoticeSpec spec;
    spec.title = QStringLiteral("Pendências do caixa");
    // Findings are set apart by a blank line: findings "a" and "b" become "a\n\nb".
    spec.message = findings.join(QStringLiteral("\n\n"));
    spec.objectName = QStringLiteral("tillJournalNoticeDialog");
    co_return co_await showNoticeDialog(std::move(spec), self);
}

QCoro::Task<> tellTillJournalNews(QWidget* screen, TillJournal* journal, bool beforeSale) {
    if (!screen || !journal) co_return;
    QPointer<QWidget> self(screen);
    // Gone tills' files are read on a worker: the till stays free meanwhile,
    // and a sale waiting for them says so.
    QCoro::Task<> takingOver = journal->takeOverGoneTills();
    QPointer<QWidget> word;
    SnackBarMessenger* messenger = SnackBarMessenger::of(screen);
    // The question is asked after takeOverGoneTills() was called, so takingOver() reflects the
    // take-over just requested. The standing word is only for a sale that is waiting on it.
    if (beforeSale && messenger && journal->takingOver()) {
        SnackBarOptions options;
        options.backgroundColour = AppTheme::warning;
        // Until the take-over ends, however long it takes.
        options.durationMs = 24 * 60 * 60 * 1000;
        word = messenger->showStandingSnackBar(kTakingOverText, options);
    }
    co_await std::move(takingOver);
    // The bar is dismissed through the messenger of the still-living screen. A bar already gone
    // leaves word null and is skipped.
    if (word && self) SnackBarMessenger::of(self)->dismissSnackBar(word);
    if (!self) co_return;
    // writable is read before the notices are taken, and notices win: when there are any, the
    // unwritable warning is not given on this pass.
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
