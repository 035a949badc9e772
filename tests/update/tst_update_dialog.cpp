// The update dialog: what it shows, its states, its refusals to close, the
// download-error dialog, and the whole flow against the stand-in backend.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include "await_task.h"
#include "dev_backend_server.h"
#include "hang_wait.h"
#include "installer_server.h"
#include "platform/url_opener.h"
#include "screens/settings/update_dialog.h"
#include "services/app_config.h"
#include "services/update_service.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"

namespace {

// Served bodies of kMin bytes show as "5.0 MB" in the status, and 2 * kMin as "10.0 MB".
constexpr qint64 kMin = UpdateService::kMinimumInstallerBytes;

// Records the URLs it is asked to open instead of starting a browser. canLaunch accepts any valid
// URL that has a host, and setting fail makes openUrl throw the message the snack bar then shows.
class RecordingOpener : public UrlOpener {
public:
    bool canLaunch(const QUrl& url) override { return url.isValid() && !url.host().isEmpty(); }
    void openUrl(const QUrl& url) override {
        if (fail) throw AppException(QStringLiteral("navegador ausente"));
        opened->append(url);
    }
    // Shared, so the test can still read the list after the opener itself has been handed to
    // UrlOpener::setInstance.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    bool fail = false;
};

}  // namespace

// init() builds a fresh window, page, installer server, verifier, launcher and opener for each
// test. cleanup() destroys the window before the server, so open dialogs and their downloads go
// before the server they talk to.
class TestUpdateDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    // The root page of the navigator; every dialog opens over it, and the snack bar messenger is
    // looked up from it.
    QWidget* m_page = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<InstallerServer> m_server;
    // service() copies this pointer into the options, so replacing it only affects services built
    // afterwards.
    std::shared_ptr<FixedVerifier> m_verifier;
    std::shared_ptr<RecordingLauncher> m_launcher;
    // Exit codes handed to the service's exit callback; the test process itself never ends here.
    QList<int> m_exits;
    std::shared_ptr<QList<QUrl>> m_opened;
    // Points into the opener owned by UrlOpener. It stays valid until cleanup() clears the
    // instance.
    RecordingOpener* m_opener = nullptr;

    OverlayHost* host() const { return m_window->overlayHost(); }

    std::shared_ptr<UpdateService> service(
        std::chrono::milliseconds stall = std::chrono::milliseconds(3000),
        const QString& publisher = QStringLiteral("Quorvel Teste Ltda")) {
        // A service for 2.0.0, saving into "updates" under the test folder. stall is how long the
        // download may go without data before it fails; the error message reports it, so 1500 ms
        // reads "1.5 s".
        UpdateServiceOptions options;
        options.folder = m_dir.filePath(QStringLiteral("updates"));
        options.runningVersion = QStringLiteral("2.0.0");
        options.publisher = publisher;
        options.verifier = m_verifier;
        options.launcher = m_launcher;
        options.stallTimeout = stall;
        // A 1 ms exit delay lets the exit callback run within a QTRY wait.
        options.exitDelay = std::chrono::milliseconds(1);
        options.exit = [this](int code) { m_exits.append(code); };
        return std::make_shared<UpdateService>(options);
    }

    UpdateInfo info(bool mandatory = false) {
        // An offer of 2.1.0 over the running 2.0.0, pointing at the test server's default
        // installer path.
        UpdateInfo i;
        i.version = QStringLiteral("2.1.0");
        i.releaseDate = QStringLiteral("2025-03-14");
        i.downloadUrl = m_server->url();
        i.isRequired = mandatory;
        i.hasUpdate = true;
        i.changelog = QStringList{QStringLiteral("Correções")};
        return i;
    }

    UpdateDialog* open(UpdateInfo i, std::shared_ptr<UpdateService> s = {}) {
        // The install delay is cut to 1 ms so a finished download reaches the installing state
        // without waiting.
        auto* dialog = new UpdateDialog(std::move(i), s ? s : service());
        dialog->setInstallDelay(std::chrono::milliseconds(1));
        UpdateDialog::open(m_page, dialog);
        return dialog;
    }

    QPushButton* button(QWidget* in, const char* name) {
        return in->findChild<QPushButton*>(QLatin1String(name));
    }
    QString label(QWidget* in, const QString& name) {
        auto* l = in->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    bool visible(QWidget* in, const char* name) {
        QWidget* w = in->findChild<QWidget*>(QLatin1String(name));
        // isVisible() also needs every ancestor shown, so a child hidden through a hidden box
        // counts as not visible.
        return w && w->isVisible();
    }
    ModalRoute* routeOf(QWidget* w) { return ModalRoute::enclosing(w); }
    // Where pictures of the dialog go: QUORVEL_UPDATE_SHOTS when set, else the test's folder.
    QString shot(const QString& name) const {
        const QString folder = qEnvironmentVariable("QUORVEL_UPDATE_SHOTS");
        return QDir(folder.isEmpty() ? m_dir.path() : folder).filePath(name);
    }

    // The download-error dialog on top, once it is there.
    QWidget* errorDialog() {
        ModalRoute* top = host()->topRoute();
        // The error dialog is found by the object name of the top route's content. When the update
        // dialog itself is on top, the result is nullptr.
        return top && top->content()->objectName() == QLatin1String("updateDownloadError")
                   ? top->content()
                   : nullptr;
    }

    void serve(qint64 length, qint64 sent, bool hold) {
        InstallerServer::Answer answer;
        // A negative length sends no Content-Length. hold keeps the connection open and silent
        // after the body, and that is what lets the stall timeout end a download.
        if (length >= 0) answer.contentLength = length;
        answer.body = InstallerServer::body(sent);
        answer.hold = hold;
        m_server->setAnswer(answer);
    }

private slots:
    void initTestCase() {
        // With animations off, routes open and close without a transition to wait through.
        Motion::setAnimationsEnabled(false);
        QVERIFY(m_dir.isValid());
    }

    void init() {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(AppWindow::kWidth, AppWindow::kHeight);
        m_page = new QWidget;
        auto* layout = new QVBoxLayout(m_page);
        layout->addWidget(new QPushButton(QStringLiteral("página"), m_page));
        m_window->navigator()->setRoot(m_page);
        m_window->show();
        // The window must be exposed before focus, visibility and clicks mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_server = std::make_unique<InstallerServer>();
        m_verifier = std::make_shared<FixedVerifier>(true);
        m_launcher = std::make_shared<RecordingLauncher>();
        m_exits.clear();
        auto opener = std::make_unique<RecordingOpener>();
        m_opener = opener.get();
        m_opened = opener->opened;
        // The recording opener becomes the process-wide instance until cleanup() sets it back to
        // nullptr.
        UrlOpener::setInstance(std::move(opener));
    }

    void cleanup() {
        m_window.reset();
        m_server.reset();
        UrlOpener::setInstance(nullptr);
    }

    void showsTheOffer() {
        UpdateInfo i = info();
        // A size of zero is still shown, as "0 MB", and not left out.
        i.fileSizeMb = 0;
        UpdateDialog* dialog = open(i);
        QCOMPARE(label(dialog, QStringLiteral("updateDialogTitle")),
                 QStringLiteral("Nova Versão Disponível"));
        QCOMPARE(label(dialog, QStringLiteral("updateInfo_Nova Versão")), QStringLiteral("2.1.0"));
        QCOMPARE(label(dialog, QStringLiteral("updateInfo_Lançamento")),
                 QStringLiteral("14/03/2025"));
        QCOMPARE(label(dialog, QStringLiteral("updateInfo_Tamanho")), QStringLiteral("0 MB"));
        QVERIFY(visible(dialog, "updateChangelogHeading"));
        QVERIFY(!visible(dialog, "updateProgressBox"));
        QVERIFY(!visible(dialog, "updateMandatoryNotice"));
        QVERIFY(visible(dialog, "updateLater") && visible(dialog, "updateNow"));
        m_window->grab().save(shot(QStringLiteral("update_dialog.png")));

        i.changelog.clear();
        i.title = QStringLiteral("Versão 2.1 chegou");
        UpdateDialog* second = open(i);
        // Without notes, the heading is not created at all, and a title in the offer replaces the
        // default title.
        QVERIFY(!second->findChild<QLabel*>(QStringLiteral("updateChangelogHeading")));
        QCOMPARE(label(second, QStringLiteral("updateDialogTitle")),
                 QStringLiteral("Versão 2.1 chegou"));
    }

    void releaseDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("iso") << "2025-03-14"
                             << "14/03/2025";
        QTest::newRow("already local") << "14/03/2025"
                                       << "14/03/2025";
        QTest::newRow("empty") << ""
                               << "";
        // The time stays attached to the day, which shows the date is only reordered by splitting
        // on dashes. A text with two pieces is shown as it came.
        QTest::newRow("with time") << "2025-03-14 10:00:00"
                                   << "14 10:00:00/03/2025";
        QTest::newRow("two pieces") << "2025-03"
                                    << "2025-03";
    }
    void releaseDate() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(UpdateDialog::_formatDate(text), shown);
    }

    void idleCloseRules_data() {
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("closes");
        QTest::newRow("optional: Depois") << false << "later" << true;
        QTest::newRow("optional: barrier") << false << "barrier" << true;
        QTest::newRow("optional: Escape") << false << "escape" << true;
        // A mandatory update has no "Depois" row, because that button is hidden for it.
        QTest::newRow("mandatory: barrier") << true << "barrier" << false;
        QTest::newRow("mandatory: Escape") << true << "escape" << false;
    }
    void idleCloseRules() {
        QFETCH(bool, mandatory);
        QFETCH(QString, how);
        QFETCH(bool, closes);
        UpdateDialog* dialog = open(info(mandatory));
        QPointer<ModalRoute> route(routeOf(dialog));
        QCOMPARE(visible(dialog, "updateLater"), !mandatory);
        QCOMPARE(visible(dialog, "updateMandatoryNotice"), mandatory);
        QVERIFY(visible(dialog, "updateNow"));
        if (how == "later")
            QTest::mouseClick(button(dialog, "updateLater"), Qt::LeftButton);
        else if (how == "barrier")
            QTest::mouseClick(route->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            QTest::keyClick(route, Qt::Key_Escape);
        if (closes)
            QTRY_VERIFY(!route || route->isClosing());
        else {
            // Runs pending events so a deferred close would have taken effect before it is checked
            // for.
            QCoreApplication::processEvents();
            QVERIFY(route && !route->isClosing());
        }
    }

    // While the download runs nothing closes the dialog and only "Cancelar"
    // shows; without a size the bytes received are shown (the status stayed
    // on "Iniciando download..." for the whole download); a server gone
    // silent ends it in the download-error dialog, then idle.
    void downloadingHoldsTheDialogOpen_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("fraction");
        // Receiving kMin of 2 * kMin gives 0.5. Without a length the status shows only the bytes
        // received, and the fraction stays 0.
        QTest::newRow("length known") << kMin * 2 << "Baixando... 5.0 MB / 10.0 MB" << 0.5;
        QTest::newRow("no length") << qint64(-1) << "Baixando... 5.0 MB" << 0.0;
    }
    void downloadingHoldsTheDialogOpen() {
        QFETCH(qint64, length);
        QFETCH(QString, status);
        QFETCH(double, fraction);
        // Sends kMin bytes, then goes silent. With a 1500 ms stall the download ends on its own
        // after the checks below.
        serve(length, kMin, true);
        UpdateDialog* dialog = open(info(), service(std::chrono::milliseconds(1500)));
        QPointer<ModalRoute> route(routeOf(dialog));
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        QVERIFY(dialog->isDownloading());
        QTRY_COMPARE(m_server->requestCount(), 1);
        QTRY_COMPARE(dialog->statusText(), status);
        QTRY_COMPARE(dialog->progress(), fraction);
        QVERIFY(!visible(dialog, "updateNow") && !visible(dialog, "updateLater"));
        QVERIFY(visible(dialog, "updateCancel"));
        QVERIFY(visible(dialog, "updateProgressBar"));
        // Without a size the bar runs without a fraction.
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("updateProgressBar"));
        // A maximum of 0 turns the bar into a busy indicator, which is used only when the size is
        // unknown.
        QCOMPARE(bar->maximum() == 0, length < 0);
        QTest::mouseClick(route->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(route && !route->isClosing());
        QVERIFY(dialog->isDownloading());

        // Waits for the stall to end the download; the dialog is idle again underneath the error
        // dialog.
        QTRY_VERIFY_WITH_TIMEOUT(errorDialog(), kHangMs);
        QCOMPARE(label(errorDialog(), QStringLiteral("updateDownloadErrorMessage")),
                 QStringLiteral("Erro ao baixar atualização: nenhum dado recebido em 1.5 s"));
        QVERIFY(dialog->isIdle());
        QTest::mouseClick(button(errorDialog(), "updateManualClose"), Qt::LeftButton);
        QTRY_VERIFY(!errorDialog());
        // Closing through "updateManualClose" opens no browser.
        QVERIFY(m_opened->isEmpty());
        QVERIFY(visible(dialog, "updateNow") && visible(dialog, "updateLater"));
        QVERIFY(!visible(dialog, "updateProgressBox"));

        // A second attempt starts from where the first one stopped.
        serve(-1, 0, false);
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        QCOMPARE(dialog->statusText(), QStringLiteral("Iniciando download..."));
        QCOMPARE(dialog->progress(), fraction);
        QTRY_VERIFY_WITH_TIMEOUT(errorDialog(), kHangMs);
    }

    // A download can be stopped, mandatory or not, by "Cancelar" or by
    // Escape (which did nothing while the dialog showed no button at all):
    // no error dialog, nothing left on disk, and the dialog idle again; a
    // mandatory update then shows its way out.
    void cancelDuringDownload_data() {
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<QString>("how");
        QTest::addColumn<qint64>("length");
        QTest::newRow("optional, Cancelar") << false << "button" << 2 * kMin;
        QTest::newRow("optional, Escape, no length") << false << "escape" << qint64(-1);
        QTest::newRow("mandatory, Cancelar, no length") << true << "button" << qint64(-1);
        QTest::newRow("mandatory, Escape") << true << "escape" << 2 * kMin;
    }
    void cancelDuringDownload() {
        QFETCH(bool, mandatory);
        QFETCH(QString, how);
        QFETCH(qint64, length);
        serve(length, kMin, true);
        // A 60 s stall, so only the cancel can end the download during the test.
        UpdateDialog* dialog = open(info(mandatory), service(std::chrono::milliseconds(60'000)));
        QPointer<ModalRoute> route(routeOf(dialog));
        QVERIFY(!visible(dialog, "updateCancel"));
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        // Waits until kMin bytes have arrived, so part of the file has been written when the
        // cancel comes.
        QTRY_VERIFY(dialog->statusText().startsWith(QStringLiteral("Baixando... 5.0 MB")));
        QPushButton* cancel = button(dialog, "updateCancel");
        QVERIFY(cancel->isVisible());
        QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
        if (how == QLatin1String("button"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::keyClick(route, Qt::Key_Escape);
        QTRY_VERIFY(dialog->isIdle());
        QCoreApplication::processEvents();
        QVERIFY(!errorDialog());
        QVERIFY(route && !route->isClosing());  // Escape stopped the download, not the dialog
        QVERIFY(!visible(dialog, "updateCancel") && !visible(dialog, "updateProgressBox"));
        QVERIFY(visible(dialog, "updateNow"));
        // Cancelling leaves no partial installer in the updates folder.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("updates"))).entryList(QDir::Files),
                 QStringList());
        if (mandatory) {
            // Only a mandatory update turns the cancel into a refusal and offers "Sair" in place
            // of "Depois".
            QCOMPARE(dialog->refusal(), UpdateService::cancelledText());
            QVERIFY(visible(dialog, "updateRefusal") && visible(dialog, "updateQuit"));
            QVERIFY(!visible(dialog, "updateLater"));
        } else {
            QVERIFY(dialog->refusal().isEmpty());
            QVERIFY(visible(dialog, "updateLater"));
        }
        // Idle again, Escape closes what may be closed: an optional update,
        // never a mandatory one.
        QTest::keyClick(route, Qt::Key_Escape);
        if (mandatory) {
            QCoreApplication::processEvents();
            QVERIFY(route && !route->isClosing());
            QVERIFY(m_exits.isEmpty());
        } else {
            QTRY_VERIFY(!route || route->isClosing());
        }
    }

    // The keys a user presses to put a mandatory update aside: Enter starts
    // the download, Escape cancels it, Escape again. The dialog stays, with
    // the retry focused (a stray Enter downloads again, never quits) and its
    // one way out, "Sair", which ends the program.
    void aMandatoryUpdateStaysMandatoryByKeys() {
        // Content-Length is 2 * kMin but only kMin is sent before silence, so each round is still
        // downloading when Escape cancels it.
        serve(2 * kMin, kMin, true);
        UpdateDialog* dialog = open(info(true), service(std::chrono::milliseconds(60'000)));
        QPointer<ModalRoute> route(routeOf(dialog));
        QPushButton* update = button(dialog, "updateNow");
        // Activating the window lets focus settle on "updateNow", which the dialog focuses by
        // default.
        m_window->activateWindow();
        QTRY_VERIFY(update->hasFocus());
        for (int round = 0; round < 2; ++round) {
            // Return goes to whatever has focus. In the second round this proves the retry, not
            // "Sair", took the focus back.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(dialog->statusText().startsWith(QStringLiteral("Baixando... 5.0 MB")));
            QTest::keyClick(route, Qt::Key_Escape);
            QTRY_VERIFY(dialog->isIdle());
            QCOMPARE(dialog->refusal(), UpdateService::cancelledText());
            QVERIFY(visible(dialog, "updateQuit") && visible(dialog, "updateNow"));
            QCOMPARE(button(dialog, "updateQuit")->text(), QStringLiteral("Sair"));
            QTRY_VERIFY(update->hasFocus());

            QTest::keyClick(route, Qt::Key_Escape);
            QCoreApplication::processEvents();
            QVERIFY(route && !route->isClosing());
            // The barrier still blocks the page, so the mandatory dialog stays modal after both
            // Escapes.
            QVERIFY(!route->barrier()->isHidden());
            QVERIFY(dialog->isVisible());
            QVERIFY(m_exits.isEmpty());
        }
        QTest::mouseClick(button(dialog, "updateQuit"), Qt::LeftButton);
        // "Sair" calls the exit callback with code 0.
        QCOMPARE(m_exits, QList<int>{0});
    }

    // Looked at: the download under way, its size unknown, at the common
    // screen sizes and the smallest window.
    void lookAtTheDownload() {
        // No length and a silent server keep the download running while the window is captured.
        // Twelve notes and a size of 48 MB fill the dialog.
        serve(-1, kMin, true);
        UpdateInfo i = info(true);
        i.fileSizeMb = 48;
        for (int n = 1; n <= 12; ++n)
            i.changelog.append(QStringLiteral("Melhoria número %1 no caixa e no estoque").arg(n));
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            m_window->resize(size);
            UpdateDialog* dialog = open(i, service(std::chrono::milliseconds(60'000)));
            QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
            QTRY_VERIFY(dialog->statusText().startsWith(QStringLiteral("Baixando...")));
            QCoreApplication::processEvents();
            m_window->grab().save(
                shot(QStringLiteral("update_downloading_%1.png").arg(size.width())));
            QPushButton* cancel = button(dialog, "updateCancel");
            QVERIFY(cancel->isVisible());
            // The button is at least as wide as its size hint, so its text is not cut off.
            QVERIFY(cancel->width() >= cancel->sizeHint().width());
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY(dialog->isIdle());
            // The route is closed directly, since a mandatory dialog offers no close of its own.
            routeOf(dialog)->close();  // mandatory: only "Sair" would close it
            // Waits until the route is gone or closing, so the next dialog becomes the top route.
            QTRY_VERIFY(!host()->topRoute() || host()->topRoute()->isClosing());
        }
    }

    void downloadErrorOffersTheBrowser_data() {
        QTest::addColumn<QString>("url");  // empty: the test server's
        QTest::addColumn<bool>("openerFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("snack");
        QTest::newRow("404 then browser")
            << "" << false << "Arquivo não encontrado no servidor. Por favor, baixe manualmente."
            << true << "";
        // An empty address fails with the same refusal as a non-web one, and "updateManualOpen"
        // then opens nothing and shows no snack.
        QTest::newRow("no address: nothing happens")
            << "-" << false << "Endereço de download recusado: use https://." << false << "";
        QTest::newRow("not a web address")
            << "ftp://files.example/Q.exe" << false
            << "Endereço de download recusado: use https://." << false << "";
        QTest::newRow("browser fails")
            << "" << true << "Arquivo não encontrado no servidor. Por favor, baixe manualmente."
            << false << "Erro ao abrir navegador: navegador ausente";
    }
    void downloadErrorOffersTheBrowser() {
        QFETCH(QString, url);
        QFETCH(bool, openerFails);
        QFETCH(QString, message);
        QFETCH(bool, opens);
        QFETCH(QString, snack);
        InstallerServer::Answer answer;
        answer.status = 404;
        answer.contentType = "text/html";
        m_server->setAnswer(answer);
        // When the opener throws, the snack bar shows its message after the "Erro ao abrir
        // navegador: " prefix.
        m_opener->fail = openerFails;
        UpdateInfo i = info();
        if (url == QLatin1String("-"))
            i.downloadUrl.clear();
        else if (!url.isEmpty())
            i.downloadUrl = url;
        UpdateDialog* dialog = open(i);
        SnackBarMessenger* messenger = SnackBarMessenger::of(m_page);
        // The spy must exist before the click, because the snack can be requested at any point
        // afterwards.
        QSignalSpy requested(messenger, &SnackBarMessenger::snackBarRequested);
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        QTRY_VERIFY(errorDialog());
        QCOMPARE(label(errorDialog(), QStringLiteral("updateDownloadErrorMessage")), message);
        QTest::mouseClick(button(errorDialog(), "updateManualOpen"), Qt::LeftButton);
        QTRY_VERIFY(!errorDialog());
        // The snack is requested asynchronously after the error dialog closes, so it is waited
        // for.
        if (!snack.isEmpty()) QTRY_COMPARE(requested.size(), 1);
        QCoreApplication::processEvents();
        // Exactly one URL when a browser should open, and it is the offer's download address
        // unchanged.
        QCOMPARE(m_opened->size(), opens ? 1 : 0);
        if (opens) QCOMPARE(m_opened->first(), QUrl(i.downloadUrl));
        if (snack.isEmpty())
            QCOMPARE(requested.size(), 0);
        else
            QCOMPARE(requested.first().first().toString(), snack);
        QVERIFY(dialog->isIdle());
        QVERIFY(visible(dialog, "updateNow"));
        // Not mandatory: "Depois" is the way out, and nothing else is added.
        QVERIFY(visible(dialog, "updateLater"));
        QVERIFY(!visible(dialog, "updateQuit") && !visible(dialog, "updateOpenBrowser"));
    }

    // The notes are one read-only view of plain text, cut at a sane length,
    // whatever the backend sends: 50,000 lines once froze the window.
    void changelog_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("shown");  // the view's paragraphs; "..." stands for the rest
        QTest::addColumn<QString>("last");
        // The cap as text, used in the expected last paragraph of the "at the entry cap" row.
        const QString cap = QString::number(UpdateDialog::kMaxChangelogEntries);
        QStringList many;
        for (int i = 1; i <= 50'000; ++i) many.append(QStringLiteral("Item %1").arg(i));
        QTest::newRow("plain text, one paragraph each")
            << QStringList{"Correções", "<b>negrito</b> &amp;", "linha\nquebrada"}
            << QStringList{"• Correções", "• <b>negrito</b> &amp;",
                           QStringLiteral("• linha") + QChar(QChar::LineSeparator) + "quebrada"}
            << QStringLiteral("• linha") + QChar(QChar::LineSeparator) + "quebrada";
        // Exactly the cap gives no summary line; the last paragraph is the last entry itself.
        QTest::newRow("at the entry cap") << many.mid(0, UpdateDialog::kMaxChangelogEntries)
                                          << QStringList{"• Item 1", "..."} << "• Item " + cap;
        QTest::newRow("one past the cap") << many.mid(0, UpdateDialog::kMaxChangelogEntries + 1)
                                          << QStringList{"• Item 1", "..."} << "… e mais 1 item";
        // 50,000 - 49,800 = 200 entries shown, then one line that counts the rest.
        QTest::newRow("50,000 lines")
            << many << QStringList{"• Item 1", "..."} << "… e mais 49800 itens";
        // One entry of 100,000 characters is cut to kMaxChangelogEntryChars and ends with "…".
        QTest::newRow("one very long entry")
            << QStringList{QString(100'000, QLatin1Char('x'))}
            << QStringList{"• " + QString(UpdateDialog::kMaxChangelogEntryChars, QLatin1Char('x')) +
                           "…"}
            << "• " + QString(UpdateDialog::kMaxChangelogEntryChars, QLatin1Char('x')) + "…";
        QStringList wide;
        for (int i = 0; i < 100; ++i) wide.append(QString(500, QLatin1Char('y')));
        // 100 entries of 500 characters show 40 and summarise 60, so a total character budget cuts
        // the list before the entry count does.
        QTest::newRow("characters in all")
            << wide << QStringList{"• " + wide.first(), "..."} << "… e mais 60 itens";
    }
    void changelog() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, shown);
        QFETCH(QString, last);
        UpdateInfo i = info();
        i.changelog = entries;
        UpdateDialog* dialog = open(i);
        const QList<QTextEdit*> views = dialog->findChildren<QTextEdit*>();
        QCOMPARE(views.size(), 1);
        QTextEdit* view = views.first();
        QCOMPARE(view->objectName(), QStringLiteral("updateChangelog"));
        QVERIFY(view->isReadOnly());
        QVERIFY(!view->acceptRichText());
        // The notes are one text view, not one label per entry; fewer than 30 labels in the whole
        // dialog.
        QVERIFY(dialog->findChildren<QLabel*>().size() < 30);  // no widget per entry
        QStringList paragraphs;
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            paragraphs.append(b.text());
        // At most the capped entries plus one summary paragraph.
        QVERIFY(paragraphs.size() <= UpdateDialog::kMaxChangelogEntries + 1);
        // In rows that end with "...", only the first paragraph is compared exactly; "..." is not
        // literal text.
        if (shown.last() == QLatin1String("...")) {
            QCOMPARE(paragraphs.first(), shown.first());
        } else {
            QCOMPARE(paragraphs, shown);
        }
        QCOMPARE(paragraphs.last(), last);
        // The view's height is bounded whatever the number of notes.
        QVERIFY(view->height() <= 180);  // the rest scrolls inside the view
    }

    // A mandatory update that failed, for whatever reason, says why and
    // stays mandatory: Escape and the barrier leave the dialog open, "Sair"
    // ends the program, "Abrir no Navegador" fetches the installer.
    void mandatoryFailureLeavesAWayOut_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("message");
        QTest::newRow("404, Escape")
            << "404"
            << "escape"
            << "Arquivo não encontrado no servidor. Por favor, baixe manualmente.";
        QTest::newRow("404, barrier")
            << "404"
            << "barrier"
            << "Arquivo não encontrado no servidor. Por favor, baixe manualmente.";
        QTest::newRow("no publisher, Sair")
            << "publisher"
            << "quit"
            << "Instalador recusado: editor das atualizações não configurado (update/publisher).";
        QTest::newRow("bad signature, Abrir no Navegador")
            << "signature"
            << "browser"
            << "Instalador recusado: assinatura digital ausente ou inválida.";
        // The offer declares kMin bytes but the server announces 2 * kMin, and the message names
        // the limit the declared size sets.
        QTest::newRow("too large, Escape")
            << "size"
            << "escape"
            << "Download interrompido: o arquivo passa do limite de 6.25 MB.";
        QTest::newRow("install fails, Escape") << "install"
                                               << "escape"
                                               << "Erro ao iniciar a instalação. Tente novamente.";
    }
    void mandatoryFailureLeavesAWayOut() {
        QFETCH(QString, cause);
        QFETCH(QString, way);
        QFETCH(QString, message);
        if (cause == QLatin1String("404")) {
            InstallerServer::Answer answer;
            answer.status = 404;
            answer.contentType = "text/html";
            answer.contentLength = 0;
            m_server->setAnswer(answer);
        } else {
            // Content-Length picks the case: kMin for a complete download that then fails later,
            // or 2 * kMin for the size row. The body is always 2 * kMin, and the client reads only
            // what the header announces.
            serve(cause == QLatin1String("size") ? 2 * kMin : kMin, 2 * kMin, false);
        }
        if (cause == QLatin1String("signature"))
            m_verifier = std::make_shared<FixedVerifier>(false);
        m_launcher->fail = cause == QLatin1String("install");
        UpdateInfo i = info(true);
        if (cause == QLatin1String("size")) i.fileSize = kMin;
        UpdateDialog* dialog = open(
            i, service(std::chrono::milliseconds(3000),
                       cause == QLatin1String("publisher") ? QString()
                                                           : QStringLiteral("Quorvel Teste Ltda")));
        QPointer<ModalRoute> route(routeOf(dialog));
        QVERIFY(!visible(dialog, "updateQuit") && !visible(dialog, "updateRefusal"));
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        if (cause == QLatin1String("install")) {
            // A launcher failure sets the refusal without any download-error dialog.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->refusal().isEmpty(), kHangMs);
        } else {
            // The download-error dialog says it first; closing it leads back.
            QTRY_VERIFY_WITH_TIMEOUT(errorDialog(), kHangMs);
            QCOMPARE(label(errorDialog(), QStringLiteral("updateDownloadErrorMessage")), message);
            // The error dialog itself closes on Escape; only the update dialog underneath is
            // mandatory.
            QTest::keyClick(routeOf(errorDialog()), Qt::Key_Escape);
            QTRY_VERIFY(!errorDialog());
        }
        QVERIFY(dialog->isIdle());
        QCOMPARE(dialog->refusal(), message);
        QVERIFY(visible(dialog, "updateRefusal"));
        QCOMPARE(label(dialog, QStringLiteral("updateRefusalMessage")), message);
        QVERIFY(visible(dialog, "updateMandatoryNotice"));
        QVERIFY(visible(dialog, "updateQuit") && visible(dialog, "updateOpenBrowser"));
        QVERIFY(visible(dialog, "updateNow"));  // a retry is still offered
        QVERIFY(!visible(dialog, "updateLater"));
        QCOMPARE(button(dialog, "updateQuit")->text(), QStringLiteral("Sair"));
        QCOMPARE(button(dialog, "updateOpenBrowser")->text(), QStringLiteral("Abrir no Navegador"));

        if (way == QLatin1String("escape") || way == QLatin1String("barrier")) {
            if (way == QLatin1String("escape"))
                QTest::keyClick(route, Qt::Key_Escape);
            else
                QTest::mouseClick(route->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
            QCoreApplication::processEvents();
            QVERIFY(route && !route->isClosing());
            QVERIFY(visible(dialog, "updateQuit"));
            QVERIFY(m_exits.isEmpty());
        } else if (way == QLatin1String("quit")) {
            QTest::mouseClick(button(dialog, "updateQuit"), Qt::LeftButton);
            QCOMPARE(m_exits, QList<int>{0});
        } else {
            QTest::mouseClick(button(dialog, "updateOpenBrowser"), Qt::LeftButton);
            // The browser gets the offer's address exactly, and the dialog stays open.
            QCOMPARE(*m_opened, QList<QUrl>{QUrl(i.downloadUrl)});
            QVERIFY(route && !route->isClosing());
            QVERIFY(m_exits.isEmpty());
        }
    }

    // Looked at, not only tested: the failed mandatory update with long
    // notes at the two common screen sizes.
    void lookAtTheRefusal() {
        InstallerServer::Answer answer;
        answer.status = 404;
        answer.contentType = "text/html";
        // A 404 with an empty body fails at once, so the refusal can be captured without waiting
        // for a stall.
        answer.contentLength = 0;
        m_server->setAnswer(answer);
        UpdateInfo i = info(true);
        i.fileSizeMb = 48;
        i.title = QStringLiteral("Atualização obrigatória");
        for (int n = 1; n <= 40; ++n)
            i.changelog.append(
                QStringLiteral("Melhoria número %1 no caixa, no estoque e nos relatórios "
                               "de vendas do dia")
                    .arg(n));
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            m_window->resize(size);
            UpdateDialog* dialog = open(i);
            QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(errorDialog(), kHangMs);
            m_window->grab().save(shot(QStringLiteral("update_error_%1.png").arg(size.width())));
            QTest::keyClick(routeOf(errorDialog()), Qt::Key_Escape);
            QTRY_VERIFY(!errorDialog());
            // Waits for the refusal controls to appear after the error dialog has gone.
            QTRY_VERIFY(visible(dialog, "updateQuit"));
            QCoreApplication::processEvents();
            m_window->grab().save(shot(QStringLiteral("update_refused_%1.png").arg(size.width())));
            // Every action shows its whole text.
            for (const char* name : {"updateQuit", "updateNow", "updateOpenBrowser"}) {
                QPushButton* b = button(dialog, name);
                // The button name is the message when the width check fails.
                QVERIFY2(b->width() >= b->sizeHint().width(), name);
            }
            // Nothing the user does closes it but "Sair": put away for the next size.
            routeOf(dialog)->close();
            QTRY_VERIFY(!host()->topRoute() || host()->topRoute()->isClosing());
        }
    }

    void installFailureReturnsToIdle() {
        // A complete download of kMin bytes; the launcher then throws, which is the step under
        // test.
        serve(kMin, kMin, false);
        m_launcher->fail = true;
        UpdateDialog* dialog = open(info(true));
        SnackBarMessenger* messenger = SnackBarMessenger::of(m_page);
        QSignalSpy requested(messenger, &SnackBarMessenger::snackBarRequested);
        bool sawInstalling = false;
        // Connected before the click, so the brief installing state is seen before the failure
        // returns the dialog to idle.
        connect(dialog, &UpdateDialog::stateChanged, this,
                [&] { sawInstalling = sawInstalling || dialog->isInstalling(); });
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(requested.size(), 1, kHangMs);
        QCOMPARE(requested.first().first().toString(),
                 QStringLiteral("Erro ao iniciar a instalação. Tente novamente."));
        // The second argument of the snack request is its colour, here red for an error.
        QCOMPARE(requested.first().at(1).value<QColor>(), QColor(0xF4, 0x43, 0x36));
        QVERIFY(dialog->isIdle());
        // The status text is cleared on the way back to idle.
        QVERIFY(dialog->statusText().isEmpty());
        QVERIFY(m_exits.isEmpty());
        QVERIFY(sawInstalling);  // it went through installing on the way
    }

    // Check, offer, download and the silent start, against the stand-in.
    void wholeFlowAgainstTheStandInBackend() {
        devbackend::DevBackendServer backend;
        QVERIFY(backend.listenLocal() != 0);
        // Points the service's update check at the local backend that serves the offer.
        AppConfig::setApiRoot(
            QStringLiteral("http://127.0.0.1:%1/backend/api").arg(backend.port()));
        UpdateServiceOptions options;
        options.folder = m_dir.filePath(QStringLiteral("flow"));
        options.runningVersion = QStringLiteral("1.0.0");
        options.buildNumber = QStringLiteral("1");
        options.publisher = QStringLiteral("Quorvel Teste Ltda");
        options.verifier = m_verifier;
        options.launcher = m_launcher;
        options.exitDelay = std::chrono::milliseconds(1);
        options.exit = [this](int code) { m_exits.append(code); };
        auto updates = std::make_shared<UpdateService>(options);

        // awaitTask runs the check to completion; the local backend offers 1.1.0 to a client on
        // 1.0.0.
        const std::optional<UpdateInfo> offer = awaitTask(updates->checkForUpdates());
        QVERIFY(offer);
        QVERIFY(offer->hasUpdate);
        QCOMPARE(offer->version, QStringLiteral("1.1.0"));

        auto* dialog = new UpdateDialog(*offer, updates);
        dialog->setInstallDelay(std::chrono::milliseconds(1));
        UpdateDialog::open(m_page, dialog);
        // The dialog may be deleted while the flow runs, so it is only read through this pointer.
        QPointer<UpdateDialog> alive(dialog);
        bool sawInstalling = false;
        connect(dialog, &UpdateDialog::stateChanged, this,
                [&] { sawInstalling = sawInstalling || alive->isInstalling(); });
        QTest::mouseClick(button(dialog, "updateNow"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_exits, QList<int>{0}, kHangMs);
        // The installer is saved in the options folder under a name that contains the offered
        // version.
        const QString file = options.folder + QStringLiteral("/Quorvel-Setup-1.1.0.exe");
        QCOMPARE(m_launcher->programs, QStringList{file});
        QCOMPARE(m_launcher->arguments.first(),
                 (QStringList{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                              QStringLiteral("/NORESTART")}));
        QVERIFY(sawInstalling);
        // The recorded exit does not end anything, so the dialog stays in its installing state
        // with the preparing status.
        QVERIFY(alive && alive->isInstalling());
        QCOMPARE(alive->statusText(), QStringLiteral("Preparando instalação..."));

        // A client already on the offered version is told there is nothing new.
        options.runningVersion = QStringLiteral("1.1.0");
        // A separate service already on 1.1.0 asks the same backend and gets an answer with
        // hasUpdate false.
        const auto none = awaitTask(UpdateService(options).checkForUpdates());
        QVERIFY(none && !none->hasUpdate);
    }
};

// QTEST_MAIN, unlike the GUI-less JSON tests, because these tests create widgets and need a
// QApplication.
QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
