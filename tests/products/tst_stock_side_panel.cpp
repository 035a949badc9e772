// The stock section's side panel: its width rule as the window resizes, its
// motion, and the three results its openers complete with.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "await_task.h"
#include "screens/products/stock_side_panel.h"
#include "widgets/common/app_window.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/window_chrome.h"

namespace {

// A form that calls its success callback from a "save" button and, while
// `dirty`, answers the leave check with `allowLeave`.
class StandInForm : public QWidget, public LeaveConfirmingForm {
public:
    StandInForm(std::function<void()> onSuccess, bool* asked, bool allowLeave)
        : m_asked(asked), m_allow(allowLeave) {
        auto* layout = new QVBoxLayout(this);
        auto* save = new QPushButton(QStringLiteral("save"), this);
        save->setObjectName(QStringLiteral("save"));
        connect(save, &QPushButton::clicked, this, [onSuccess] { onSuccess(); });
        layout->addWidget(save);
        auto* leave = new QPushButton(QStringLiteral("leave"), this);
        leave->setObjectName(QStringLiteral("leave"));
        connect(leave, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        layout->addWidget(leave);
    }
    QCoro::Task<bool> confirmLeave() override {
        if (m_asked) *m_asked = true;
        co_return m_allow;
    }

private:
    bool* m_asked;
    bool m_allow;
};

}  // namespace

class TestStockSidePanel : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    QWidget* m_page = nullptr;
    bool m_asked = false;

    ModalRoute* top() const { return m_window->overlayHost()->topRoute(); }

    QCoro::Task<std::optional<bool>> open(bool withHeader, bool allowLeave = true) {
        std::optional<StockPanelHeader> header;
        if (withHeader)
            header = StockPanelHeader{QStringLiteral("edit"), QStringLiteral("Editar Produto"),
                                      QStringLiteral("Um nome de produto bem comprido")};
        bool* asked = &m_asked;
        return showStockSidePanel(
            m_page,
            [asked, allowLeave](std::function<void()> onSuccess) -> QWidget* {
                return new StandInForm(std::move(onSuccess), asked, allowLeave);
            },
            header, QStringLiteral("testPanel"));
    }

private slots:
    void initTestCase() { Motion::setAnimationsEnabled(false); }

    void init() {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(1280, 800);
        m_page = new QWidget;
        m_window->navigator()->setRoot(m_page);
        m_window->show();
        m_asked = false;
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup() { m_window.reset(); }

    void sharedOptions() {
        const SidePanelOptions options = stockSidePanelOptions();
        QCOMPARE(options.durationMs, 300);
        QCOMPARE(options.curve.type(), QEasingCurve::OutCubic);
        QCOMPARE(options.slideDistance, SidePanelOptions::SlideDistance::WindowWidth);
        QCOMPARE(options.resultTiming, ModalResultTiming::WhenClosingStarts);
        QCOMPARE(options.barrierColor, QColor(0, 0, 0, 138));
        QCOMPARE(options.barrierLabel, QStringLiteral("Fechar"));
    }

    void widthFollowsTheWindow_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("minimum window") << 900 << 600;
        QTest::newRow("opening size") << 1280 << 640;
        QTest::newRow("between") << 1399 << 700;
        QTest::newRow("upper bound") << 1600 << 800;
        QTest::newRow("wider") << 2000 << 800;
        QTest::newRow("narrower than the minimum") << 700 << 600;
    }
    void widthFollowsTheWindow() {
        QFETCH(int, windowWidth);
        QFETCH(int, panelWidth);
        auto task = open(false);
        ModalRoute* panel = top();
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QStringLiteral("testPanel"));
        QCOMPARE(panel->surface()->width(), 640);
        m_window->resize(windowWidth, 700);
        // The panel stays against the right edge, from below the title bar
        // (the window's own buttons stay in sight) to the bottom.
        const int top = window_chrome::kHeight;
        QCOMPARE(panel->surface()->geometry(),
                 QRect(panel->width() - panelWidth, top, panelWidth, panel->height() - top));
        panel->close();
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    void startsOneWindowWidthAway() {
        Motion::setAnimationsEnabled(true);
        auto task = open(false);
        ModalRoute* panel = top();
        auto* motion = panel->findChild<QVariantAnimation*>();
        QVERIFY(motion);
        QCOMPARE(motion->duration(), 300);
        motion->setCurrentTime(0);
        const int width = panel->width();
        QCOMPARE(panel->surface()->x(), width - 640 + width);
        Motion::setAnimationsEnabled(false);
        panel->close();
        awaitTask(std::move(task));
    }

    void successClosesWithTrue() {
        auto task = open(true);
        QTest::mouseClick(top()->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::optional<bool>(true));
    }

    void headerCloseGivesFalseWithoutAsking() {
        auto task = open(true, false);
        ModalRoute* panel = top();
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("stockPanelTitle"))->text(),
                 QStringLiteral("Editar Produto"));
        auto* close = panel->findChild<QAbstractButton*>(QStringLiteral("stockPanelCloseButton"));
        QVERIFY(close);
        QCOMPARE(close->toolTip(), QStringLiteral("Fechar"));
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::optional<bool>(false));
        QVERIFY(!m_asked);
    }

    void formLeavingGivesNone() {
        auto task = open(false);
        QTest::mouseClick(top()->findChild<QPushButton*>(QStringLiteral("leave")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    void backdropAsksTheForm_data() {
        QTest::addColumn<bool>("allowLeave");
        QTest::newRow("form lets go") << true;
        QTest::newRow("form keeps the panel") << false;
    }
    void backdropAsksTheForm() {
        QFETCH(bool, allowLeave);
        auto task = open(true, allowLeave);
        ModalRoute* panel = top();
        QCOMPARE(panel->barrier()->accessibleName(), QStringLiteral("Fechar"));
        QTest::mouseClick(panel->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(m_asked, 2000);
        if (allowLeave) {
            QCOMPARE(awaitTask(std::move(task)), std::nullopt);
            return;
        }
        QVERIFY(!panel->isClosing());
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::optional<bool>(true));
    }
};

QTEST_MAIN(TestStockSidePanel)
#include "tst_stock_side_panel.moc"
