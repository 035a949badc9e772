// Where the program's window opens, on a laptop screen of 1366 by 768 made
// by the offscreen platform and over a table of desktops.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "quorvel_app.h"
#include "widgets/common/app_window.h"

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    // It opened at 1280 by 800 on a 1366 by 768 screen, its title bar and
    // bottom row off the screen.
    void opensWithinTheLaptopScreen() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area, QRect(0, 0, 1366, 768));
        QuorvelApp root;
        AppWindow* window = root.build();
        window->setUpWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->frameGeometry(), QRect(43, 0, 1280, 768));
        QVERIFY(area.contains(window->frameGeometry()));
        QCOMPARE(window->minimumSize(), QSize(900, 600));
    }

    void startGeometry_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("window");
        QTest::newRow("1920x1080: 1280x800 in the middle")
            << QRect(0, 0, 1920, 1080) << QRect(320, 140, 1280, 800);
        QTest::newRow("1366x768: as high as the screen")
            << QRect(0, 0, 1366, 768) << QRect(43, 0, 1280, 768);
        QTest::newRow("1280x800 exactly") << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
        QTest::newRow("a top panel of 32 px")
            << QRect(0, 32, 1366, 736) << QRect(43, 32, 1280, 736);
        QTest::newRow("second screen to the right")
            << QRect(1920, 0, 1366, 768) << QRect(1963, 0, 1280, 768);
        QTest::newRow("smaller than the minimum: the minimum, title bar on screen")
            << QRect(0, 0, 800, 560) << QRect(0, 0, 900, 600);
    }
    void startGeometry() {
        QFETCH(QRect, available);
        QFETCH(QRect, window);
        QCOMPARE(AppWindow::startGeometry(available), window);
    }
};

// The offscreen platform's one screen becomes a 1366 by 768 laptop screen.
int main(int argc, char** argv) {
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_placement.moc"
