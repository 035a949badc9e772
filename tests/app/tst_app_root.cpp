#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include "await_task.h"
#include "providers/cash_flow_provider.h"
#include "providers/provider_registry.h"
#include "quorvel_app.h"
#include "widgets/common/app_window.h"
#include "widgets/common/navigator.h"

namespace {
int g_created = 0;
class CountedModel : public ChangeNotifier {
public:
    CountedModel() { ++g_created; }
};
}  // namespace

class TestAppRoot : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ProviderRegistry::instance().clear(); }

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

    void rootRegistersEveryRoute() {
        QuorvelApp root;
        AppWindow* window = root.build();
        const QStringList expected{"/login", "/register", "/register_step1", "/register_wizard",
                                   "/home", "/sales", "/product/add", "/category/add", "/grid/add",
                                   "/users", "/notification_settings"};
        for (const QString& route : expected) QVERIFY2(window->navigator()->hasRoute(route), qPrintable(route));
        QCOMPARE(window->minimumSize(), QSize(900, 600));
    }

    void windowSetUpSizesAndTitles() {
        QuorvelApp root;
        AppWindow* window = root.build();
        window->setUpWindow();
        QCOMPARE(window->size(), QSize(1280, 800));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quorvel - Sistema de Gestão"));
        QVERIFY(window->isVisible());
        window->resize(500, 300);
        QCOMPARE(window->size(), QSize(900, 600));
    }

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
        QVERIFY(!navigator.canPop());
    }

    void removeUntilClearsTheStack() {
        Navigator navigator;
        navigator.registerRoute(QStringLiteral("/home"), [] { return new QLabel(QStringLiteral("home")); });
        navigator.setRoot(new QLabel(QStringLiteral("login")));
        auto second = navigator.push(new QLabel(QStringLiteral("wizard")));
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"));
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.currentPage()->objectName(), QStringLiteral("/home"));
        // A page removed without a pop yields no value.
        QCOMPARE(awaitTask(std::move(second)), QVariant());
    }

    void routeArgumentsAreIgnored() {
        Navigator navigator;
        navigator.registerRoute(QStringLiteral("/sales"), [] { return new QLabel(QStringLiteral("main")); });
        navigator.setRoot(new QLabel(QStringLiteral("root")));
        auto task = navigator.pushNamed(QStringLiteral("/sales"), QVariant(7));
        QCOMPARE(qobject_cast<QLabel*>(navigator.currentPage())->text(), QStringLiteral("main"));
        navigator.pop();
        awaitTask(std::move(task));
    }

    // The real program starts offscreen, reaches its event loop, and leaves
    // cleanly when asked to stop.
    void smokeStartOfTheProgram() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(QUORVEL_BINARY), {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAll()).contains("Janela configurada"), 20000);
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
