#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

#include "services/update_info.h"

class DialogRoute;
class QLabel;
class QProgressBar;
class QPushButton;
class UpdateService;

// Presents an update the backend offers: what it brings, the download with
// its progress, the start of the installer, and, when the download fails,
// the way to fetch the installer by hand in the browser. It cannot be closed
// while it works, nor at all when the update is mandatory.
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

    bool isMandatory() const { return m_info.isRequired; }
    bool isDownloading() const { return m_downloading; }
    bool isInstalling() const { return m_installing; }
    bool isIdle() const { return !m_downloading && !m_installing; }
    double progress() const { return m_progress; }
    QString statusText() const { return m_status; }
    // Whether a request to close (barrier, Escape, back) is granted now.
    bool mayClose() const { return !isMandatory() && isIdle(); }

    // The pause between a finished download and the installer's start.
    void setInstallDelay(std::chrono::milliseconds delay) { m_installDelay = delay; }

    static QString _formatDate(const QString& date);

    QCoro::Task<> _startUpdate();

signals:
    void stateChanged();

private:
    // The download and the installer's start; a failure passes on to _startUpdate.
    QCoro::Task<> _downloadAndInstall();
    void _showError(const QString& message);
    QCoro::Task<> _showErrorWithManualOption(QString message);
    QWidget* _buildInfoRow(const QString& icon, const QString& label, const QString& value);
    void refresh();

    UpdateInfo m_info;
    std::shared_ptr<UpdateService> m_service;
    bool m_downloading = false;
    bool m_installing = false;
    double m_progress = 0;
    QString m_status;
    std::chrono::milliseconds m_installDelay{1000};

    QWidget* m_progressBox = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_update = nullptr;
};
