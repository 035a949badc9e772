/*
 * Exercises the program from its start: the registry that creates providers lazily, the root
 * object that builds the window and its routes, the navigator's stack and the results its pushes
 * hand back, the window's size, title and keyboard order, the translated Qt file dialog, and the
 * settings-file checks of AppConfig, both in process and by launching the built binary offscreen.
 * Most in-process cases build a fresh root and window of their own. cleanup() clears the singleton
 * provider registry after each case, and the settings cases reload AppConfig with no file through
 * a scope guard, because both are process-wide state that would otherwise carry into later cases.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLocalServer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "await_task.h"
#include "fifo_guard.h"
#include "hang_wait.h"
#include "providers/cash_flow_provider.h"
#include "providers/provider_registry.h"
#include "quorvel_app.h"
#include "screens/products/image_service.h"
#include "services/app_config.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"

namespace {
// Bumped by each CountedModel constructor; it is file-wide state shared by all cases, so the case
// that reads it sets it to zero first.
int g_created = 0;

// Counts the style changes each widget is told of.
class StyleChangeCounter : public QObject {
public:
    // One entry per widget that received at least one StyleChange event, keyed by the object; it
    // is never cleared, so one counter covers the whole of one case.
    QHash<QObject*, int> counts;

protected:
    // Returns false so every event still reaches its target: the filter only counts, and objects
    // that are not widgets are skipped.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType()) ++counts[watched];
        return false;
    }
};
// A model whose constructions are counted, so the registry's lazy creation shows up in g_created.
class CountedModel : public ChangeNotifier {
public:
    CountedModel() { ++g_created; }
};
}  // namespace

class TestAppRoot : public QObject {
    Q_OBJECT
private slots:
    // Registrations made by one case would otherwise stay in the singleton registry and change
    // what later cases see.
    void cleanup() { ProviderRegistry::instance().clear(); }

    // Registering a type creates nothing; the first provider<T>() lookup creates one instance and
    // later lookups return the same pointer. CashFlowProvider, registered but never looked up,
    // stays uncreated, which shows creation happens per type, not for the whole registry at once.
    void modelsAreCreatedOnFirstLookupOnly() {
        g_created = 0;
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<CountedModel>();
        registry.registerProvider<CashFlowProvider>();
        QCOMPARE(g_created, 0);
        QVERIFY(!registry.isCreated<CountedModel>());
        CountedModel* first = provider<CountedModel>();
        CountedModel* second = provider<CountedModel>();
        QCOMPARE(first, second);
        QCOMPARE(g_created, 1);
        QVERIFY(!registry.isCreated<CashFlowProvider>());
    }

    // The built window's navigator must know each route listed; QVERIFY2 names the missing route
    // when one is absent.
    void rootRegistersEveryRoute() {
        QuorvelApp root;
        AppWindow* window = root.build();
        const QStringList expected{
            "/login",    "/register", "/register_step1",       "/register_wizard",
            "/home",     "/sales",    "/product/add",          "/category/add",
            "/grid/add", "/users",    "/notification_settings"};
        for (const QString& route : expected)
            QVERIFY2(window->navigator()->hasRoute(route), qPrintable(route));
        // 900 by 600 is the floor for the window's size; windowSetUpSizesAndTitles checks the same
        // floor after a resize.
        QCOMPARE(window->minimumSize(), QSize(900, 600));
    }

    void startPageIsNotStyledAgainBeforeItsFirstFrame() {
        // A built tree moved under another parent is polished again, widget by
        // widget, for every style sheet above it: a cost paid before the window
        // first shows. Built where it is shown, a widget hears of its style when
        // it is made and, if it has a sheet of its own, when that is set.
        StyleChangeCounter counter;
        // Installed on the application, the filter sees the events of every widget, including
        // those made inside build().
        qApp->installEventFilter(&counter);
        // The guard removes the filter even when a QVERIFY returns early, so qApp never keeps a
        // pointer to the destroyed stack object.
        auto removeFilter = qScopeGuard([&counter] { qApp->removeEventFilter(&counter); });
        QuorvelApp root;
        AppWindow* window = root.build();
        QVERIFY(window->findChild<QWidget*>(QStringLiteral("loginScreen")));
        // An empty map would mean the filter saw nothing, and the per-widget check below would
        // pass without testing anything.
        QVERIFY(!counter.counts.isEmpty());
        // Two is the budget per widget: one StyleChange when it is made and one more if it sets a
        // sheet of its own; a third means it was polished again after being moved.
        for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
            // Unnamed widgets are reported by class name, so a failure still says which kind of
            // widget was styled again.
            const QString name = it.key()->objectName().isEmpty()
                                     ? QString::fromLatin1(it.key()->metaObject()->className())
                                     : it.key()->objectName();
            QVERIFY2(
                it.value() <= 2,
                qPrintable(QStringLiteral("%1 was styled %2 times").arg(name).arg(it.value())));
        }
    }

    // Built in place, the start page keeps the keyboard order a user meets:
    // e-mail, password, then the button that signs in.
    void startPageTabsThroughTheForm() {
        QuorvelApp root;
        AppWindow* window = root.build();
        // setUpWindow shows the window; it must also be active so keyboard focus and the
        // synthesized key clicks reach it.
        window->setUpWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* email = window->findChild<CustomTextField*>(QStringLiteral("emailField"));
        auto* password = window->findChild<CustomTextField*>(QStringLiteral("passwordField"));
        QWidget* button = window->findChild<QWidget*>(QStringLiteral("loginButton"));
        QVERIFY(email && password && button);
        // Focus goes to the field's inner editor, the widget that actually holds focus; QTRY waits
        // until the focus change has been processed.
        email->editor()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), email->editor());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), password->editor());
        // Up to four more Tab presses are allowed, so a few controls may sit between the password
        // field and the button; the chain only has to reach the button.
        for (int i = 0; i < 4 && QApplication::focusWidget() != button; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        // Backtab must move focus off the button, so the order works in both directions.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != button);
    }

    // Qt's own dialogs speak the program's language: the picture picker's
    // file dialog, opened from the window as a user opens it.
    void qtsOwnDialogsSpeakPortuguese() {
        QuorvelApp root;
        AppWindow* window = root.build();
        window->setUpWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Passing nullptr puts the program's own picker back, so the source chooser and the real
        // file dialog open.
        ImageService::setPicker(nullptr);  // the program's own picker
        // The picking task stays pending until the dialog closes, and is awaited at the end.
        auto picking = ImageService::showImagePickerDialog(window->navigator()->currentPage());
        QToolButton* gallery = nullptr;
        QTRY_VERIFY(
            (gallery = window->findChild<QToolButton*>(QStringLiteral("imageSourceGallery"))));
        QTest::mouseClick(gallery, Qt::LeftButton);
        QFileDialog* dialog = nullptr;
        // The file dialog may be the active modal widget, or only a visible top-level window; the
        // lambda scans the top-levels and resets dialog to nullptr when none matches, so a stale
        // pointer can never make the check pass.
        QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) ||
                    [&dialog] {
                        for (QWidget* w : QApplication::topLevelWidgets())
                            if ((dialog = qobject_cast<QFileDialog*>(w)) && dialog->isVisible())
                                return true;
                        dialog = nullptr;
                        return false;
                    }());
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        // These texts come from Qt's own translations for Portuguese; the ampersand marks the Open
        // button's mnemonic.
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Abrir"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Escape cancels the dialog, and a cancelled pick resolves to no value.
        QCOMPARE(awaitTask(std::move(picking)), std::nullopt);
    }

    void windowSetUpSizesAndTitles() {
        QuorvelApp root;
        AppWindow* window = root.build();
        window->setUpWindow();
        // 1280 by 800 within the offscreen screen, never below the minimum
        // (tst_window_placement pins it on a 1366 by 768 screen).
        const QSize area = window->screen()->availableGeometry().size();
        // Expected size: take 1280 by 800, shrink it to the available area, then grow it back to
        // the 900 by 600 minimum. An area of 1024 by 700 gives 1024 by 700; an area of 800 by 500
        // gives 900 by 600.
        QCOMPARE(window->size(), QSize(1280, 800).boundedTo(area).expandedTo(QSize(900, 600)));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel - Sistema de Gestão"));
        QVERIFY(window->isVisible());
        // A request below the minimum size is clamped up to the minimum.
        window->resize(500, 300);
        QCOMPARE(window->size(), QSize(900, 600));
    }

    // push returns a task that completes with the value given to pop, so the code that pushed a
    // page can wait for its result.
    void navigatorReturnsPopResultToPusher() {
        Navigator navigator;
        auto* home = new QLabel(QStringLiteral("home"));
        navigator.setRoot(home);
        auto* page = new QLabel(QStringLiteral("page"));
        auto pushed = navigator.push(page);
        QCOMPARE(navigator.currentPage(), page);
        navigator.pop(QVariant(true));
        QCOMPARE(awaitTask(std::move(pushed)), QVariant(true));
        QCOMPARE(navigator.currentPage(), home);
        // With only the root left, nothing can be popped.
        QVERIFY(!navigator.canPop());
    }

    void removeUntilClearsTheStack() {
        Navigator navigator;
        navigator.registerRoute(QStringLiteral("/home"),
                                [] { return new QLabel(QStringLiteral("home")); });
        navigator.setRoot(new QLabel(QStringLiteral("login")));
        auto second = navigator.push(new QLabel(QStringLiteral("wizard")));
        // The /home page is built by its registered factory and every page below it is dropped,
        // leaving a stack of one whose page carries the route as its object name.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"));
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.currentPage()->objectName(), QStringLiteral("/home"));
        // A page removed without a pop yields no value.
        QCOMPARE(awaitTask(std::move(second)), QVariant());
    }

    // The argument 7 passed to pushNamed never reaches the page: the factory takes no arguments,
    // and the page shown is the one it builds.
    void routeArgumentsAreIgnored() {
        Navigator navigator;
        navigator.registerRoute(QStringLiteral("/sales"),
                                [] { return new QLabel(QStringLiteral("main")); });
        navigator.setRoot(new QLabel(QStringLiteral("root")));
        auto task = navigator.pushNamed(QStringLiteral("/sales"), QVariant(7));
        QCOMPARE(qobject_cast<QLabel*>(navigator.currentPage())->text(), QStringLiteral("main"));
        // Popping completes the task, so awaitTask returns instead of waiting.
        navigator.pop();
        awaitTask(std::move(task));
    }

    // The real program starts offscreen, reaches its event loop, and leaves
    // cleanly when asked to stop.
    void smokeStartOfTheProgram() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the binary run with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        // Merged channels put all of the program's log on one stream for the readAll polling
        // below.
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QUORVEL_BINARY), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        // Output is gathered as it arrives. The line the program logs once its window is set up
        // shows it reached its event loop, and kHangMs bounds the wait.
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("Janela configurada"),
                                 kHangMs);
        // terminate asks the program to stop; a normal exit with code 0 shows it handled the
        // request instead of being killed.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // A damaged quorvel.ini is named at start, on the console and to the
    // user, and requests are refused with the same words.
    void brokenSettingsFileIsReportedAtStart_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // A line with no equals sign under [api] is a syntax error, reported with its line number,
        // 2 here.
        QTest::newRow("malformed")
            << QByteArray("[api]\nroot https://loja.example.com/backend/api\n")
            << "está mal formado (linha 2)";
        // The explicit length keeps the NUL byte, which the plain char-pointer constructor would
        // stop before: "[api]", the newline and "root=" are 11 bytes, and the NUL makes 12.
        QTest::newRow("binary") << QByteArray("[api]\nroot=\0\x01\x02", 12) << "está corrompido";
    }
    void brokenSettingsFileIsReportedAtStart() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvel.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        // Reloading with no file after the case puts AppConfig's process-wide settings back for
        // later cases.
        auto restore = qScopeGuard([] { AppConfig::loadFrom(QString()); });

        // The load logs a critical message naming the path. Marking it as expected stops it from
        // being reported, and the case fails if it never appears; the path is escaped because it
        // may hold regex characters.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(path)));
        AppConfig::loadFrom(path);
        const QString problem = AppConfig::fileProblem();
        QVERIFY2(problem.contains(path) && problem.contains(expected), qPrintable(problem));
        // Requests are refused with the same words, so the API root problem must equal the file
        // problem.
        QCOMPARE(AppConfig::apiRootProblem(), problem);

        QuorvelApp root;
        AppWindow* window = root.build();
        window->setUpWindow();
        root.reportStartProblems();
        // reportStartProblems shows the problem in the window's snack bar; the check reads the
        // text that is showing.
        QCOMPARE(SnackBarMessenger::of(window)->currentText(), problem);
    }

    // A quorvel.ini that is no regular file of a sane size is refused
    // before it is read, naming it, and the settings stay the defaults: a
    // FIFO blocked the start for good, a link to /dev/zero grew the memory
    // without end.
    void unusableSettingsFileIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FIFO") << "fifo"
                              << "não é um arquivo comum (é um FIFO)";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "não é um arquivo comum (é um dispositivo)";
        QTest::newRow("folder") << "folder"
                                << "não é um arquivo comum (é uma pasta)";
        // Its open fails, with the system's English words for it.
        QTest::newRow("socket") << "socket"
                                << "não é um arquivo comum (é um soquete)";
        QTest::newRow("over 1 MiB") << "large"
                                    << "é grande demais (1048577 bytes)";
    }
    void unusableSettingsFileIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quorvel.ini"));
        // Loading with no file first gives the default API root to compare against once the bad
        // file has been refused.
        AppConfig::loadFrom(QString());
        const QString defaultRoot = AppConfig::apiRoot();
        auto restore = qScopeGuard([] { AppConfig::loadFrom(QString()); });
        // Both are declared outside the branches, so the FIFO and the listening socket still exist
        // when the load runs.
        std::unique_ptr<FifoGuard> fifo;
        QLocalServer socketServer;
        if (kind == u"fifo") {
            // A named pipe at the settings path; opening it to read would wait for a writer, so
            // after the load the case checks that the file was not opened.
            fifo = std::make_unique<FifoGuard>(path);
            QVERIFY(fifo->made());
        } else if (kind == u"zero") {
            // A symbolic link to /dev/zero: reading it never ends, so the check must look at what
            // the link points to, a device.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"socket") {
            // Listening creates a local socket file at the path.
            QVERIFY(socketServer.listen(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 63 semicolons plus a newline make 64 bytes per line, and 16384 lines make exactly
            // 1048576 bytes; the extra newline brings the file to 1048577, one byte over the
            // limit.
            const QByteArray line = QByteArray(63, ';') + '\n';
            for (int i = 0; i < 16384; ++i) file.write(line);
            file.write("\n");
        }

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(path)));
        AppConfig::loadFrom(path);
        if (fifo) QVERIFY2(!fifo->blocked(), "the settings file was opened as a FIFO");
        const QString problem = AppConfig::fileProblem();
        QVERIFY2(problem.contains(path) && problem.contains(expected), qPrintable(problem));
        QCOMPARE(AppConfig::apiRootProblem(), problem);
        // A refused file leaves the settings at their defaults.
        QCOMPARE(AppConfig::apiRoot(), defaultRoot);
    }

    // The same, as the program starts from its folder.
    void programStartsWithBrokenSettingsFile() {
        QTemporaryDir dir;
        const QString binary = dir.filePath(QStringLiteral("quorvel"));
        // The binary is copied next to a broken settings file, because the program reads
        // quorvel.ini from its own folder.
        QVERIFY(QFile::copy(QStringLiteral(QUORVEL_BINARY), binary));
        const QString ini = dir.filePath(QStringLiteral("quorvel.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The [api section header lacks its closing bracket, so the first line is the one
        // reported.
        file.write("[api\nroot=https://loja.example.com/backend/api\n");
        file.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(binary, {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("Janela configurada"),
                                 kHangMs);
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        // Output written between the last poll and the exit is read as well, so the console check
        // sees all of it.
        output += program.readAll();
        const QString console = QString::fromUtf8(output);
        QVERIFY2(
            console.contains(
                QStringLiteral("O arquivo de configuração %1 está mal formado (linha 1)").arg(ini)),
            qPrintable(console));
        // The broken file must be reported on its own, without a second message saying the setting
        // is not configured.
        QVERIFY2(!console.contains(QStringLiteral("não configurado")), qPrintable(console));
    }
};

// QTEST_MAIN creates the QApplication the widget cases need and runs each private slot as a case.
QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
