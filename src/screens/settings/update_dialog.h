#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

#include "services/update_info.h"

class DialogRoute;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class UpdateService;

// Presents an update the backend offers: what it brings, the download with
// its progress, the start of the installer, and, when the download fails,
// the way to fetch the installer by hand in the browser. It cannot be closed
// while it works, nor ever when the update is mandatory: no Escape, barrier
// or back leads past a mandatory update to the program. When a mandatory
// update failed or its download was cancelled, the dialog says why and
// offers to try again, to fetch the installer by hand, or to leave the
// program ("Sair"). A download under way can be cancelled ("Cancelar", or
// Escape), mandatory or not.
class UpdateDialog : public QWidget {
    Q_OBJECT
public:
    UpdateDialog(UpdateInfo info, std::shared_ptr<UpdateService> service,
                 QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Opens the dialog as a modal over the window of `context`; completes when it closes.
    static QCoro::Task<> show(QWidget* context, UpdateInfo info,
                              std::shared_ptr<UpdateService> service);
    // As show(), giving the dialog to the caller before it waits (tests, delays).
    static DialogRoute* open(QWidget* context, UpdateDialog* dialog);

    // The notes shown: at most this many entries, each cut at this many
    // characters, and this many characters in all; a reply of 50,000 lines
    // must not stall the window.
    static constexpr qsizetype kMaxChangelogEntries = 200;
    static constexpr qsizetype kMaxChangelogEntryChars = 500;
    static constexpr qsizetype kMaxChangelogChars = 20'000;

    bool isMandatory() const { return m_info.isRequired; }
    bool isDownloading() const { return m_downloading; }
    bool isInstalling() const { return m_installing; }
    bool isIdle() const { return !m_downloading && !m_installing; }
    // The download was asked to stop ("Cancelar" or Escape) and has not ended yet.
    bool isCancelling() const { return m_cancelling; }
    double progress() const { return m_progress; }
    QString statusText() const { return m_status; }
    // Why the last attempt at a mandatory update failed; empty before one failed.
    QString refusal() const { return m_refusal; }
    // Whether a request to close (barrier, Escape, back) is granted now:
    // never for a mandatory update, whose one way out ends the program.
    bool mayClose() const { return isIdle() && !isMandatory(); }

    // The pause between a finished download and the installer's start.
    void setInstallDelay(std::chrono::milliseconds delay) { m_installDelay = delay; }

    static QString _formatDate(const QString& date);

    QCoro::Task<> _startUpdate();
    // "Cancelar": stops the download under way; the dialog goes back to idle
    // (for a mandatory update, to its way out, never to the program).
    void cancelDownload();

signals:
    void stateChanged();

private:
    // The download and the installer's start; a failure passes on to _startUpdate.
    QCoro::Task<> _downloadAndInstall();
    void _showError(const QString& message);
    QCoro::Task<> _showErrorWithManualOption(QString message);
    // A mandatory update that failed leaves a way out, and says why.
    void noteFailure(const QString& message);
    // "download_url" in the browser, when it is a web address the opener takes.
    void openInBrowser();
    QTextEdit* buildChangelog(QWidget* parent);
    QWidget* _buildInfoRow(const QString& icon, const QString& label, const QString& value);
    void refresh();
    // Escape on the dialog's layer presses "Cancelar" while downloading.
    bool eventFilter(QObject* watched, QEvent* event) override;

    UpdateInfo m_info;
    std::shared_ptr<UpdateService> m_service;
    bool m_downloading = false;
    bool m_installing = false;
    bool m_cancelling = false;
    // The server announced no size: the bar runs without a fraction.
    bool m_sizeUnknown = false;
    // Whether the dialog last showed a download or an install under way.
    bool m_shownWorking = false;
    double m_progress = 0;
    QString m_status;
    QString m_refusal;
    std::chrono::milliseconds m_installDelay{1000};

    QWidget* m_progressBox = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_refusalBox = nullptr;
    QLabel* m_refusalText = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_quit = nullptr;
    QPushButton* m_browser = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_cancel = nullptr;
};
