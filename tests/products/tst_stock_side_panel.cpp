// The stock section's side panel: its width rule as the window resizes, its
// motion, and the three results its openers complete with.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "await_task.h"
#include "hang_wait.h"
#include "screens/products/stock_side_panel.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/window_chrome.h"
#include "window_fixture.h"

namespace {

// A form that calls its success callback from a "save" button and asks
// before its typed note is dropped, as every form of the program does.
class StandInForm : public QWidget {
public:
    // Builds a field named "note", a "save" button that runs the panel's success callback, and a
    // "leave" button that closes its route without a value. The FormLeaveGuard is attached after
    // the field exists. Every child takes the form as its parent.
    explicit StandInForm(std::function<void()> onSuccess) {
        auto* layout = new QVBoxLayout(this);
        auto* note =
            new CustomTextField(CustomTextField::Options{.label = QStringLiteral("Nota")}, this);
        note->setObjectName(QStringLiteral("note"));
        layout->addWidget(note);
        auto* save = new QPushButton(QStringLiteral("save"), this);
        save->setObjectName(QStringLiteral("save"));
        // The callback is copied into the lambda, so each click calls the same callback.
        connect(save, &QPushButton::clicked, this, [onSuccess] { onSuccess(); });
        layout->addWidget(save);
        auto* leave = new QPushButton(QStringLiteral("leave"), this);
        leave->setObjectName(QStringLiteral("leave"));
        connect(leave, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        layout->addWidget(leave);
        new FormLeaveGuard(this);
    }
};

// Searches every descendant and gives the first visible button whose text matches exactly. Hidden
// buttons are skipped, so a question that has been dismissed no longer counts. It returns nullptr
// when nothing matches, which the waits below poll for.
QPushButton* visibleButton(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

}  // namespace

class TestStockSidePanel : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    QWidget* m_page = nullptr;

    // The panel under test is whatever route is topmost on the window's overlay host.
    ModalRoute* top() const { return m_window->overlayHost()->topRoute(); }

    // The header is built only when asked for. The factory hands the panel's success callback to
    // the form. The task resolves to true, false or nullopt, depending on how the panel closes.
    QCoro::Task<std::optional<bool>> open(bool withHeader) {
        std::optional<StockPanelHeader> header;
        if (withHeader)
            header = StockPanelHeader{QStringLiteral("edit"), QStringLiteral("Editar Produto"),
                                      QStringLiteral("Um nome de produto bem comprido")};
        return showStockSidePanel(
            m_page,
            [](std::function<void()> onSuccess) -> QWidget* {
                return new StandInForm(std::move(onSuccess));
            },
            header, QStringLiteral("testPanel"));
    }

    // Types into the panel's note, then leaves by `leave`; with something
    // typed the discard question comes, is answered by `answer` and the
    // panel stays on "Continuar editando".
    void leaveWith(const std::function<void(ModalRoute*)>& leave, bool typed, const QString& answer,
                   QCoro::Task<std::optional<bool>>& task, std::optional<bool> leftWith) {
        // The route is read before leaving, so the checks below still reach it once the question
        // dialog is on top.
        ModalRoute* panel = top();
        if (typed) ui_test::type(panel, QStringLiteral("note"), QStringLiteral("meio cadastro"));
        leave(panel);
        // With nothing typed, leaving must end the task at once with leftWith, and no discard
        // question may appear.
        if (!typed) {
            QCOMPARE(awaitTask(std::move(task)), leftWith);
            QVERIFY(!visibleButton(m_window.get(), QStringLiteral("Descartar")));
            return;
        }
        QPushButton* button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = visibleButton(m_window.get(), answer)), kHangMs);
        QTest::mouseClick(button, Qt::LeftButton);
        // Discarding ends the task with the same value as an untouched leave.
        if (answer == QStringLiteral("Descartar")) {
            QCOMPARE(awaitTask(std::move(task)), leftWith);
            return;
        }
        // Choosing to keep editing removes the question, leaves the panel open with the typed note
        // intact, and the task then ends with true through save.
        QTRY_VERIFY(!visibleButton(m_window.get(), answer));
        QVERIFY(!panel->isClosing());
        QCOMPARE(ui_test::field(panel, QStringLiteral("note"))->text(),
                 QStringLiteral("meio cadastro"));
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::optional<bool>(true));
    }

private slots:
    // Motion is off for every test, so panels open and close without waiting.
    // startsOneWindowWidthAway turns it on only for itself.
    void initTestCase() { Motion::setAnimationsEnabled(false); }

    // Each test gets a fresh 1280x800 window whose root is a blank page that hosts the panel.
    void init() {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(1280, 800);
        m_page = new QWidget;
        m_window->navigator()->setRoot(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Destroying the window after each test takes any panel still open with it.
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

    // The rows agree with half the window's width kept between 600 and 800. 1280 gives 640, 900
    // and 700 both give 600, and 2000 gives 800. 1399 gives 699.5, which is shown as 700.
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
        // The panel opens at 640, half of the 1280 px window, before any resize.
        QCOMPARE(panel->surface()->width(), 640);
        m_window->resize(windowWidth, 700);
        // The panel stays against the right edge, from below the title bar
        // (the window's own buttons stay in sight) to the bottom.
        const int top = window_chrome::kHeight;
        QCOMPARE(panel->surface()->geometry(),
                 QRect(panel->width() - panelWidth, top, panelWidth, panel->height() - top));
        // Closing the route directly, without any form answer, resolves to nullopt.
        panel->close();
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    void startsOneWindowWidthAway() {
        // Motion is on only while the panel opens, and is switched off again before closing so the
        // close does not wait on it.
        Motion::setAnimationsEnabled(true);
        auto task = open(false);
        ModalRoute* panel = top();
        auto* motion = panel->findChild<QVariantAnimation*>();
        QVERIFY(motion);
        QCOMPARE(motion->duration(), 300);
        // At time zero, the surface sits at its resting x (width − 640) plus one more window
        // width, entirely off to the right.
        motion->setCurrentTime(0);
        const int width = panel->width();
        QCOMPARE(panel->surface()->x(), width - 640 + width);
        Motion::setAnimationsEnabled(false);
        panel->close();
        awaitTask(std::move(task));
    }

    // Save runs the form's success callback, which closes the panel with true.
    void successClosesWithTrue() {
        auto task = open(true);
        QTest::mouseClick(top()->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::optional<bool>(true));
    }

    // Rows shared by both ways out. The untouched row has an empty answer because no question is
    // expected.
    void leaveAnswers_data() {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("untouched: at once") << false << QString();
        QTest::newRow("typed, discarded") << true << QStringLiteral("Descartar");
        QTest::newRow("typed, kept") << true << QStringLiteral("Continuar editando");
    }

    // The header's "Fechar" gives false; typed work is asked about first,
    // as every other way out of the form does.
    void headerCloseGivesFalse_data() { leaveAnswers_data(); }
    void headerCloseGivesFalse() {
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        auto task = open(true);
        ModalRoute* panel = top();
        QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("stockPanelTitle"))->text(),
                 QStringLiteral("Editar Produto"));
        // Looked up as QAbstractButton, so any button type named stockPanelCloseButton satisfies
        // the test.
        auto* close = panel->findChild<QAbstractButton*>(QStringLiteral("stockPanelCloseButton"));
        QVERIFY(close);
        QCOMPARE(close->toolTip(), QStringLiteral("Fechar"));
        leaveWith([close](ModalRoute*) { QTest::mouseClick(close, Qt::LeftButton); }, typed, answer,
                  task, std::optional<bool>(false));
    }

    // With nothing typed, the form's own leave closes the panel at once with nullopt.
    void formLeavingGivesNone() {
        auto task = open(false);
        QTest::mouseClick(top()->findChild<QPushButton*>(QStringLiteral("leave")), Qt::LeftButton);
        QCOMPARE(awaitTask(std::move(task)), std::nullopt);
    }

    void backdropAsksTheForm_data() { leaveAnswers_data(); }
    // The click lands at (5, 5), the barrier's top-left corner, away from the panel on the right.
    // The task is expected to end with nullopt, unlike the header's false.
    void backdropAsksTheForm() {
        QFETCH(bool, typed);
        QFETCH(QString, answer);
        auto task = open(true);
        QCOMPARE(top()->barrier()->accessibleName(), QStringLiteral("Fechar"));
        leaveWith(
            [](ModalRoute* panel) {
                QTest::mouseClick(panel->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
            },
            typed, answer, task, std::nullopt);
    }
};

QTEST_MAIN(TestStockSidePanel)
#include "tst_stock_side_panel.moc"
