/*
 * Drives the window's modal routes (dialogs, bottom sheets and side panels, held by its overlay
 * host) and its snack-bar messages, checking the answer each gives for each way of closing, where
 * it sits as the window changes, how it moves, where the keyboard goes, and how messages queue and
 * keep clear of what is open. Every test gets a new AppWindow whose root page is a custom header
 * above one stretched button. m_pageClicks counts that button's clicks, so zero proves nothing
 * reached the page beneath. The modal show* helpers return QCoro tasks awaited with
 * QCoro::waitFor, while the open* helpers hand back the route itself for direct checks and
 * closing.
 */
#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>

#include "hang_wait.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/confirmation_bottom_sheet.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/window_chrome.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"

namespace {

// Content with the three shared ways out, as every dialog, sheet and panel binds them.
QWidget* threeButtonContent() {
    // Buttons named yes, no and close call closeWithTrue, closeWithFalse and closeWithoutValue
    // with themselves, so whatever route or page holds this content answers true, false or
    // nothing. The same content also serves as a navigator page further down.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    const std::pair<const char*, void (*)(QWidget*)> buttons[] = {
        {"yes", closeWithTrue}, {"no", closeWithFalse}, {"close", closeWithoutValue}};
    for (const auto& [name, action] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(name), content);
        button->setObjectName(QString::fromLatin1(name));
        // The init-capture copies the function pointer out of the structured binding, which a
        // plain lambda capture cannot name before C++20.
        QObject::connect(button, &QPushButton::clicked, button,
                         [button, action = action] { action(button); });
        layout->addWidget(button);
    }
    return content;
}

// The barrier must exist and carry the accessible name "Fechar". The click lands 5 pixels into its
// top-left corner, away from where the sheets, panels and dialogs in these tests sit.
void clickBarrierOutside(ModalRoute* route) {
    QWidget* barrier = route->barrier();
    QVERIFY(barrier);
    QCOMPARE(barrier->accessibleName(), QStringLiteral("Fechar"));
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
}

}  // namespace

class TestOverlays : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    // The page's only control, re-created in each init.
    QPushButton* m_pageButton = nullptr;
    // Reset in each init, so a check that it is zero covers only the current test.
    int m_pageClicks = 0;

    OverlayHost* host() const { return m_window->overlayHost(); }
    ModalRoute* topRoute() const { return host()->topRoute(); }

private slots:
    void initTestCase() {
        // Animations stay off by default; the motion tests switch them on and back off themselves.
        Motion::setAnimationsEnabled(false);
        desktop_manners::install(qApp);  // Enter on a focused button presses it, as in the program
    }

    void init() {
        m_window = std::make_unique<AppWindow>();
        // The window starts at its opening size; the geometry tests that expect a 640-wide panel
        // rely on this.
        m_window->resize(AppWindow::kWidth, AppWindow::kHeight);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new WindowsCustomHeader(page));
        m_pageButton = new QPushButton("página", page);
        m_pageClicks = 0;
        connect(m_pageButton, &QPushButton::clicked, this, [this] { ++m_pageClicks; });
        // With stretch 1 the button fills everything below the header, so a click on the page
        // almost anywhere reaches it unless something covers it.
        layout->addWidget(m_pageButton, 1);
        m_window->navigator()->setRoot(page);
        m_window->show();
        // Waiting for the window to be exposed makes geometry, childAt and synthetic clicks match
        // what is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    void confirmationSheetAnswers_data() {
        // Each row names the control to click, or "barrier" or "escape", with the answer expected;
        // the last two give an empty optional.
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("Sair") << "confirmationConfirmButton" << std::optional<bool>(true);
        QTest::newRow("Cancelar") << "confirmationCancelButton" << std::optional<bool>(false);
        QTest::newRow("click outside") << "barrier" << std::optional<bool>();
        QTest::newRow("Escape") << "escape" << std::optional<bool>();
    }
    void confirmationSheetAnswers() {
        QFETCH(QString, how);
        QFETCH(std::optional<bool>, expected);

        auto task = showConfirmationBottomSheet(m_pageButton);
        auto* route = qobject_cast<BottomSheetRoute*>(topRoute());
        QVERIFY(route);
        const auto texts = [&](const char* name) {
            return route->findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        QCOMPARE(texts("confirmationTitle"), QStringLiteral("Confirmar saída"));
        QCOMPARE(texts("confirmationMessage"), QStringLiteral("Tem certeza que deseja sair?"));
        auto* confirm = route->findChild<QPushButton*>("confirmationConfirmButton");
        QCOMPARE(confirm->text(), QStringLiteral("Sair"));
        QCOMPARE(route->findChild<QPushButton*>("confirmationCancelButton")->text(),
                 QStringLiteral("Cancelar"));
        // At the bottom centre, at most 500 wide.
        const QRect sheet = route->surface()->geometry();
        QCOMPARE(sheet.width(), 500);
        QCOMPARE(sheet.bottom(), m_window->height() - 1);
        QCOMPARE(sheet.x(), (m_window->width() - 500) / 2);

        if (how == "barrier")
            clickBarrierOutside(route);
        else if (how == "escape")
            QTest::keyClick(route, Qt::Key_Escape);
        else
            QTest::mouseClick(route->findChild<QPushButton*>(how), Qt::LeftButton);

        QCOMPARE(QCoro::waitFor(task), expected);
        // QTRY because the route leaves the host's list after the answer is delivered, not
        // necessarily at the same moment.
        QTRY_VERIFY(host()->routes().isEmpty());
    }

    void everyModalClosesTheSameWays_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<bool>>("expected");
        // Three kinds times four ways gives twelve rows; each kind must give the same answer for
        // the same way.
        for (const char* kind : {"sheet", "panel", "dialog"}) {
            const QString k = QString::fromLatin1(kind);
            QTest::addRow("%s: yes", kind) << k << "yes" << std::optional<bool>(true);
            QTest::addRow("%s: no", kind) << k << "no" << std::optional<bool>(false);
            QTest::addRow("%s: close", kind) << k << "close" << std::optional<bool>();
            QTest::addRow("%s: barrier", kind) << k << "barrier" << std::optional<bool>();
        }
    }
    void everyModalClosesTheSameWays() {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(std::optional<bool>, expected);

        QWidget* content = threeButtonContent();
        // Held as an optional because exactly one of the three show calls below assigns it,
        // depending on the row's kind.
        std::optional<QCoro::Task<std::optional<bool>>> task;
        if (kind == "sheet") task = showModalBottomSheet(content, {}, m_pageButton);
        if (kind == "panel") task = showSidePanel(content, {}, m_pageButton);
        if (kind == "dialog") task = showAppDialog(content, {}, m_pageButton);
        ModalRoute* route = topRoute();
        QVERIFY(route);
        QCOMPARE(route->geometry(), m_window->rect());  // over the whole window, title bar included

        if (how == "barrier")
            clickBarrierOutside(route);
        else
            QTest::mouseClick(content->findChild<QPushButton*>(how), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(*task), expected);
        QCOMPARE(m_pageClicks, 0);  // the page beneath got nothing
    }

    void barrierCoversThePageAndTitleBar() {
        // A side panel leaves both the header and the page button under its barrier, so both
        // points below hit the barrier rather than the page.
        auto* panel = openSidePanel(threeButtonContent(), {}, m_pageButton);
        const QPoint onHeader(20, 20);
        QCOMPARE(m_window->childAt(onHeader), panel->barrier());
        // A click where the page's button lies closes the panel instead.
        const QPoint onButton = m_pageButton->mapTo(m_window.get(), QPoint(10, 10));
        QCOMPARE(m_window->childAt(onButton), panel->barrier());
        // The click is delivered to the barrier; the page button never sees it, and the panel
        // closes.
        QTest::mouseClick(panel->barrier(), Qt::LeftButton, {}, onButton);
        QCOMPARE(m_pageClicks, 0);
        QTRY_VERIFY(host()->routes().isEmpty());
    }

    void notDismissibleBarrierKeepsModalOpen() {
        DialogOptions options;
        options.barrierDismissible = false;
        // With barrierDismissible false, neither the barrier click nor Escape below may start
        // closing the dialog.
        auto* dialog = openDialog(threeButtonContent(), options, m_pageButton);
        QPointer<ModalRoute> guard(dialog);
        clickBarrierOutside(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(guard && !guard->isClosing());
        // Only an explicit close ends it; the route's untyped result then holds true.
        dialog->close(true);
        QCOMPARE(QCoro::waitFor(dialog->result()), QVariant(true));
    }

    void panelWidthFollowsTheWindow_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("panelWidth");
        // Half the window width, held between 600 and 800: 900 gives 450, raised to 600; 1500
        // gives 750; 2400 gives 1200, lowered to 800.
        QTest::newRow("minimum window") << 900 << 600;
        QTest::newRow("opening size") << 1280 << 640;
        QTest::newRow("between the bounds") << 1500 << 750;
        QTest::newRow("upper bound") << 1600 << 800;
        QTest::newRow("wider") << 2400 << 800;
    }
    void panelWidthFollowsTheWindow() {
        QFETCH(int, windowWidth);
        QFETCH(int, panelWidth);
        SidePanelOptions options;
        options.width = SidePanelOptions::fractionOfWindow(0.5, 600, 800);
        // The width is recomputed on resize rather than fixed when the panel opens, which the row
        // values after the resize check.
        auto* panel = openSidePanel(new QWidget, options, m_pageButton);
        // Opened at the opening size, then the window is resized while it is open.
        QCOMPARE(panel->surface()->width(), 640);
        m_window->resize(windowWidth, 700);
        // Below the title bar: the window's own buttons stay in sight.
        const int top = window_chrome::kHeight;
        // The panel hugs the right edge and spans from below the title bar to the bottom: for the
        // 1500 row that is x 750, width 750, height 700 minus the chrome height.
        QCOMPARE(panel->surface()->geometry(),
                 QRect(windowWidth - panelWidth, top, panelWidth, 700 - top));
        panel->close();
    }

    void fixedWidthPanelKeepsItsWidth() {
        SidePanelOptions options;
        options.width = SidePanelOptions::fixedWidth(480);
        // A fixed width stays 480 even after the window grows to 1600; the slide distance does not
        // change where the panel rests once open.
        options.slideDistance = SidePanelOptions::SlideDistance::PanelWidth;
        auto* panel = openSidePanel(new QWidget, options, m_pageButton);
        m_window->resize(1600, 800);
        QCOMPARE(panel->surface()->geometry(),
                 QRect(1600 - 480, window_chrome::kHeight, 480, 800 - window_chrome::kHeight));
        panel->close();
    }

    void panelSlidesInFromTheRight() {
        Motion::setAnimationsEnabled(true);
        SidePanelOptions options;
        // A 1000 ms duration lets the animation be stepped by hand with setCurrentTime.
        options.durationMs = 1000;
        options.curve = QEasingCurve::OutCubic;
        auto* panel = openSidePanel(new QWidget, options, m_pageButton);
        auto* motion = panel->findChild<QVariantAnimation*>();
        motion->setCurrentTime(0);
        // At time 0 the panel sits one full window width right of its resting x: for a 1280
        // window, 640 + 1280 = 1920.
        QCOMPARE(panel->surface()->x(), m_window->width() - 640 + m_window->width());
        motion->setCurrentTime(500);
        const int halfway = panel->surface()->x();
        // Ease-out: more than half the way in after half the time.
        QVERIFY(halfway < m_window->width() - 640 + m_window->width() / 2);
        Motion::setAnimationsEnabled(false);
        panel->close();
    }

    void resultTiming_data() {
        QTest::addColumn<ModalResultTiming>("timing");
        QTest::newRow("when closing starts") << ModalResultTiming::WhenClosingStarts;
        QTest::newRow("after the exit motion") << ModalResultTiming::AfterExitMotion;
    }
    void resultTiming() {
        QFETCH(ModalResultTiming, timing);
        Motion::setAnimationsEnabled(true);
        SidePanelOptions options;
        // The motion is moved only by setCurrentTime; at the full duration the panel is fully open
        // before it is closed.
        options.durationMs = 60000;  // never ends by itself during the test
        options.resultTiming = timing;
        auto* panel = openSidePanel(new QWidget, options, m_pageButton);
        auto* motion = panel->findChild<QVariantAnimation*>();
        motion->setCurrentTime(motion->duration());
        QPointer<ModalRoute> alive(panel);
        // Closing runs the same animation back toward zero; events are processed so the route
        // reacts before it is checked.
        panel->close(true);
        QCoreApplication::processEvents();
        QVERIFY(alive && alive->isVisible());  // still sliding out
        // With WhenClosingStarts the answer is out while the panel is still visible; with
        // AfterExitMotion it waits until time reaches 0.
        QCOMPARE(panel->isResolved(), timing == ModalResultTiming::WhenClosingStarts);
        motion->setCurrentTime(0);  // the exit motion ends
        QVERIFY(panel->isResolved());
        QCOMPARE(QCoro::waitFor(panel->result()), QVariant(true));
        Motion::setAnimationsEnabled(false);
        // Once the exit ends the route is deleted, which the QPointer sees as null.
        QTRY_VERIFY(!alive);
    }

    void dismissGuardDecidesForBarrierOnly() {
        bool allow = false;
        int asked = 0;
        auto* panel = openSidePanel(threeButtonContent(), {}, m_pageButton);
        // The guard is a coroutine, so its answer arrives through the event loop; hence QTRY after
        // each dismissal.
        panel->setDismissGuard([&]() -> QCoro::Task<bool> {
            ++asked;
            co_return allow;
        });
        QPointer<ModalRoute> alive(panel);
        clickBarrierOutside(panel);
        // The barrier click asks once; the guard says no, so the panel stays open and not closing.
        QTRY_COMPARE(asked, 1);
        QVERIFY(alive && !alive->isClosing());

        allow = true;
        // Escape asks the guard as well (asked becomes 2); now it allows, and the panel closes
        // with no value.
        QTest::keyClick(panel, Qt::Key_Escape);
        QTRY_VERIFY(!alive || alive->isClosing());
        QCOMPARE(QCoro::waitFor(panel->result()), QVariant());

        // A close action of the content does not ask.
        auto* second = openSidePanel(threeButtonContent(), {}, m_pageButton);
        second->setDismissGuard([&]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        // The "no" button closes directly with false without calling the guard, so asked stays at
        // 2 from the two dismissals of the first panel.
        QTest::mouseClick(second->content()->findChild<QPushButton*>("no"), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(second->result()), QVariant(false));
        QCOMPARE(asked, 2);
    }

    void dialogAboveAPanelClosesFirst() {
        auto* panel = openSidePanel(threeButtonContent(), {}, m_pageButton);
        // The dialog is opened from the panel's content and stacks above it in the same host.
        auto dialog = showAppDialog(threeButtonContent(), {}, panel->content());
        QCOMPARE(host()->routes().size(), 2);
        QVERIFY(topRoute() != panel);
        // The barrier click reaches only the top route: the dialog closes with no answer while the
        // panel stays and becomes top again.
        clickBarrierOutside(topRoute());
        QCOMPARE(QCoro::waitFor(dialog), std::optional<bool>());
        QCOMPARE(topRoute(), panel);
        panel->close();
    }

    void valuesOtherThanTruth() {
        auto* content = new QWidget;
        auto* choose = new QPushButton("filtered", content);
        // closeWithResult carries any value; the sheet below is typed as QString, so the task
        // yields that string.
        connect(choose, &QPushButton::clicked, choose,
                [choose] { closeWithResult(choose, QStringLiteral("filtered")); });
        BottomSheetOptions options;
        options.initialHeightFraction = 0.9;
        options.minHeightFraction = 0.5;
        options.maxHeightFraction = 0.95;
        auto task = showModalBottomSheet<QString>(content, options, m_pageButton);
        auto* sheet = qobject_cast<BottomSheetRoute*>(topRoute());
        // Heights are fractions of the window: for a 768-high window, 0.9 gives qRound(691.2) =
        // 691.
        QCOMPARE(sheet->surface()->height(), qRound(m_window->height() * 0.9));
        // A request for 0.2 falls below the minimum of 0.5 and is raised to it.
        sheet->setHeightFraction(0.2);
        QCOMPARE(sheet->surface()->height(), qRound(m_window->height() * 0.5));
        QTest::mouseClick(choose, Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<QString>("filtered"));
    }

    // The handle resizes the sheet on a left-button drag only: hovering, a
    // right-button drag, keys and the wheel over it leave the height as it is.
    void dragHandleResizesOnADragOnly() {
        auto* content = new QWidget;
        new QPushButton("inside", content);
        BottomSheetOptions options;
        options.showDragHandle = true;
        options.initialHeightFraction = 0.6;
        options.minHeightFraction = 0.3;
        options.maxHeightFraction = 0.9;
        auto task = showModalBottomSheet<bool>(content, options, m_pageButton);
        auto* sheet = qobject_cast<BottomSheetRoute*>(topRoute());
        QVERIFY(sheet);
        QWidget* handle = sheet->findChild<QWidget*>("sheetDragHandle");
        QVERIFY(handle);
        QWindow* window = m_window->windowHandle();
        auto at = [&] { return handle->mapTo(m_window.get(), handle->rect().center()); };
        // One tenth of the route's height; dragging by it moves the fraction by 0.1.
        const int tenth = sheet->height() / 10;

        QTest::mouseMove(window, at());
        QTest::mouseMove(window, at() - QPoint(0, tenth));
        // A right-button press, move and release over the handle must leave the height unchanged.
        QTest::mousePress(window, Qt::RightButton, {}, at());
        QTest::mouseMove(window, at() - QPoint(0, tenth));
        QTest::mouseRelease(window, Qt::RightButton, {}, at() - QPoint(0, tenth));
        QTest::keyClick(handle, Qt::Key_Up);
        // One wheel notch (angle delta 120) is sent straight to the handle.
        QWheelEvent wheel(QPointF(5, 5), handle->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(handle, &wheel);
        QCOMPARE(sheet->heightFraction(), 0.6);

        // Up by a tenth of the height, then down past the lowest.
        QPoint start = at();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start - QPoint(0, tenth));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start - QPoint(0, tenth));
        QVERIFY2(std::abs(sheet->heightFraction() - 0.7) < 0.01,
                 qPrintable(QString::number(sheet->heightFraction())));
        QCOMPARE(sheet->surface()->height(), qRound(sheet->height() * sheet->heightFraction()));
        start = at();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // Dragging down six tenths would give about 0.1, below the minimum, so the fraction stops
        // at 0.3.
        QTest::mouseMove(window, start + QPoint(0, 6 * tenth));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 6 * tenth));
        QCOMPARE(sheet->heightFraction(), 0.3);
        sheet->close();
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>());
    }

    // The shared yes/no dialog and the leave sheet open on their safe answer
    // when saying yes destroys or cancels something, else on the yes: Enter
    // presses it, Tab goes to the other answer and Enter then presses that
    // one, Escape closes without an answer.
    void confirmationsOpenOnTheirSafeAnswer_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<std::optional<bool>>("answer");
        // enterAnswers is what Enter on the opening button gives; Tab then Enter gives the
        // opposite, and Escape gives no answer. Three kinds times three key sequences makes nine
        // rows.
        for (const auto& [kind, opening, other, enterAnswers] :
             {std::tuple{"cancel a sale", "alertDialogAction0", "alertDialogAction1", false},
              std::tuple{"sign out", "confirmationConfirmButton", "confirmationCancelButton", true},
              std::tuple{"sign out with a cart", "confirmationCancelButton",
                         "confirmationConfirmButton", false}}) {
            QTest::addRow("%s, Enter", kind)
                << kind << opening << other << "enter" << std::optional<bool>(enterAnswers);
            QTest::addRow("%s, Tab then Enter", kind)
                << kind << opening << other << "tab enter" << std::optional<bool>(!enterAnswers);
            QTest::addRow("%s, Escape", kind)
                << kind << opening << other << "escape" << std::optional<bool>();
        }
    }
    void confirmationsOpenOnTheirSafeAnswer() {
        QFETCH(QString, kind);
        QFETCH(QString, opening);
        QFETCH(QString, other);
        QFETCH(QString, keys);
        QFETCH(std::optional<bool>, answer);
        // The cancel-a-sale dialog and the two leave sheets, the second given a message about
        // items in the cart.
        auto task =
            kind == u"cancel a sale"
                ? showConfirmationDialog("Cancelar Venda", "Deseja realmente cancelar a venda #7?",
                                         "Não", "Sim, Cancelar", QColor(), m_pageButton)
            : kind == u"sign out"
                ? showConfirmationBottomSheet(m_pageButton)
                : showConfirmationBottomSheet(m_pageButton,
                                              "Há 2 itens no carrinho; eles serão descartados.");
        ModalRoute* route = topRoute();
        QCOMPARE(QApplication::focusWidget(), route->findChild<QWidget*>(opening));
        // Keys go to whichever widget holds focus at that moment; after a Tab the focus must be on
        // the other answer.
        for (const QString& key : keys.split(' ')) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (key == u"tab") {
                QTest::keyClick(focused, Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), route->findChild<QWidget*>(other));
            } else {
                QTest::keyClick(focused, key == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
            }
        }
        // Waits up to kHangMs so a key that closed nothing fails here rather than hanging in
        // waitFor.
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), kHangMs);
        QCOMPARE(QCoro::waitFor(task), answer);
    }

    void confirmationDialogAnswers() {
        auto task =
            showConfirmationDialog("Cancelar Venda", "Deseja realmente cancelar a venda #7?", "Não",
                                   "Sim, Cancelar", QColor(), m_pageButton);
        ModalRoute* dialog = topRoute();
        QCOMPARE(dialog->findChild<QLabel*>("alertDialogTitle")->text(),
                 QStringLiteral("Cancelar Venda"));
        // Plain text format makes the title show markup literally rather than interpret it.
        QCOMPARE(dialog->findChild<QLabel*>("alertDialogTitle")->textFormat(), Qt::PlainText);
        auto* yes = dialog->findChild<QPushButton*>("alertDialogAction1");
        QCOMPARE(yes->text(), QStringLiteral("Sim, Cancelar"));
        QTest::mouseClick(yes, Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>(true));
    }

    void closeActionsPopNavigatorPages() {
        auto* page = threeButtonContent();
        // Pushing content onto the navigator gives a result, and the shared close actions end a
        // page just as they end a route.
        auto result = m_window->navigator()->push(page);
        QTest::mouseClick(page->findChild<QPushButton*>("yes"), Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(result), QVariant(true));
        // After the pop only the root page remains, depth 1.
        QCOMPARE(m_window->navigator()->depth(), 1);
    }

    void closeAllAnswersNone() {
        auto sheet = showModalBottomSheet(threeButtonContent(), {}, m_pageButton);
        auto panel = showSidePanel(threeButtonContent(), {}, m_pageButton);
        // closeAll ends every open route, each answering nothing.
        host()->closeAll();
        QCOMPARE(QCoro::waitFor(sheet), std::optional<bool>());
        QCOMPARE(QCoro::waitFor(panel), std::optional<bool>());
    }

    void windowClosedUnderAnOpenModalAnswersNone() {
        auto task = showSidePanel(threeButtonContent(), {}, m_pageButton);
        // Destroying the window while the panel is open still resolves its task, with no answer.
        m_window.reset();
        QCOMPARE(QCoro::waitFor(task), std::optional<bool>());
    }

    void messageColours_data() {
        // The kind selects one of the four message calls below; its colour is the expected
        // background.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("success") << 0 << QColor(0x00, 0xC8, 0x53);
        QTest::newRow("failure") << 1 << QColor(0xF4, 0x43, 0x36);
        QTest::newRow("warning") << 2 << QColor(0xFF, 0x98, 0x00);
        QTest::newRow("caller's green") << 3 << QColor(0x4C, 0xAF, 0x50);
    }
    void messageColours() {
        QFETCH(int, kind);
        QFETCH(QColor, colour);
        // The <b> tag must show literally, which the PlainText check below confirms.
        const QString text = QStringLiteral("Mensagem <b>%1</b>").arg(kind);
        switch (kind) {
            case 0:
                showSuccessMessage(m_pageButton, text);
                break;
            case 1:
                showErrorMessage(m_pageButton, text);
                break;
            case 2:
                showWarningMessage(m_pageButton, text);
                break;
            default:
                // The QRgb constant has full alpha and the same red, green and blue as the
                // expected colour for this row.
                showSnackBar(m_pageButton, text, QColor(0xFF4CAF50), 2000);
        }
        SnackBarMessenger* messenger = SnackBarMessenger::of(m_pageButton);
        QCOMPARE(messenger->currentColour(), colour);
        QWidget* bar = messenger->currentSnackBar();
        auto* label = bar->findChild<QLabel*>("snackBarText");
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Full width, at the bottom of the window, above the page.
        QCOMPARE(bar->geometry().bottom(), m_window->height() - 1);
        QCOMPARE(bar->width(), m_window->width());
        QVERIFY(bar->visibleRegion().contains(label->geometry().center()));
        // Clicks go through a message with nothing to press, to the page
        // beneath (the till's "Finalizar Venda" on a short window).
        QWidget* under = m_window->childAt(bar->geometry().center());
        QVERIFY(under);
        QVERIFY(under != bar && !bar->isAncestorOf(under));
        QVERIFY(m_pageButton->parentWidget() == under ||
                m_pageButton->parentWidget()->isAncestorOf(under));
    }

    void messagesQueueOneAtATime() {
        SnackBarMessenger* messenger = SnackBarMessenger::of(m_pageButton);
        // Every request is signalled, including the two that only wait in the queue.
        QSignalSpy requested(messenger, &SnackBarMessenger::snackBarRequested);
        int undone = 0;
        SnackBarOptions withAction;
        withAction.backgroundColour = AppTheme::danger;
        withAction.action = SnackBarAction{"Desfazer", [&] { ++undone; }};
        messenger->showSnackBar("primeira");
        messenger->showSnackBar("segunda", withAction);
        messenger->showSnackBar("terceira");
        QCOMPARE(requested.size(), 3);
        QCOMPARE(messenger->currentText(), QStringLiteral("primeira"));
        QCOMPARE(messenger->queuedCount(), 2);

        // Hiding the current bar brings the next queued one forward.
        messenger->hideCurrentSnackBar();  // as when its time is up
        QCOMPARE(messenger->currentText(), QStringLiteral("segunda"));
        // Pressing the action runs its callback once and also moves on to the third message.
        QTest::mouseClick(messenger->currentSnackBar()->findChild<QPushButton*>("snackBarAction"),
                          Qt::LeftButton);
        QCOMPARE(undone, 1);
        QCOMPARE(messenger->currentText(), QStringLiteral("terceira"));
        // Clearing drops what is showing and anything still queued.
        messenger->clearSnackBars();
        QVERIFY(!messenger->isShowing());
    }

    // A message never covers the buttons at the foot of what is open, be
    // it a sheet as tall as the window, a panel on a page's own overlay
    // layer, or a dialog that leaves no room below it.
    void messagesKeepOffTheButtonsOfWhatIsOpen_data() {
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QSize>("window");
        QTest::newRow("a sheet as tall as the window, 1366x768")
            << "full sheet" << QSize(1366, 768);
        QTest::newRow("a sheet as tall as the window, 1920x1080")
            << "full sheet" << QSize(1920, 1080);
        QTest::newRow("a sheet with room above it") << "half sheet" << QSize(1366, 768);
        QTest::newRow("a panel on a page's own layer, 1366x768")
            << "page panel" << QSize(1366, 768);
        QTest::newRow("a panel on a page's own layer, 1920x1080")
            << "page panel" << QSize(1920, 1080);
        QTest::newRow("a dialog as tall as the window") << "tall dialog" << QSize(1366, 768);
    }
    void messagesKeepOffTheButtonsOfWhatIsOpen() {
        QFETCH(QString, modal);
        QFETCH(QSize, window);
        m_window->resize(window);
        // A zero wait lets the resize take effect before the route measures the window.
        QTest::qWait(0);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        // The stretch pushes the button to the foot of the content, where a message could cover
        // it.
        layout->addStretch(1);
        auto* close = new QPushButton(QStringLiteral("Fechar"), content);
        layout->addWidget(close);
        ModalRoute* route = nullptr;
        if (modal.endsWith(u"sheet")) {
            BottomSheetOptions options;
            options.initialHeightFraction = modal.startsWith(u"full") ? 1.0 : 0.5;
            // Setting the minimum and maximum to the initial fraction pins the sheet to full or
            // half height.
            options.minHeightFraction = options.maxHeightFraction = *options.initialHeightFraction;
            route = openModalBottomSheet(content, options, m_pageButton);
        } else if (modal == u"page panel") {
            SidePanelOptions options;
            // The panel goes on the overlay host found from the page button rather than the
            // window's own host.
            options.host = OverlayHost::forTarget(m_pageButton);
            route = openSidePanel(content, options, m_pageButton);
        } else {
            // A content height of the window height minus 60 leaves almost no room below the
            // dialog.
            content->setMinimumHeight(window.height() - 60);
            route = openDialog(content, {}, m_pageButton);
        }
        // Progress 1.0 means the route is fully open, so its geometry is final before the message
        // appears.
        QTRY_COMPARE(route->progress(), 1.0);
        showSuccessMessage(m_pageButton, QStringLiteral("Pagamento registrado com sucesso!"), 5000);
        QWidget* bar = SnackBarMessenger::of(m_pageButton)->currentSnackBar();
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        const QRect button(close->mapTo(m_window.get(), QPoint(0, 0)), close->size());
        const QRect message(bar->mapTo(m_window.get(), QPoint(0, 0)), bar->size());
        QVERIFY2(!message.intersects(button),
                 qPrintable(QStringLiteral("message %1,%2 %3x%4 over the button at %5,%6")
                                .arg(message.x())
                                .arg(message.y())
                                .arg(message.width())
                                .arg(message.height())
                                .arg(button.x())
                                .arg(button.y())));
        // The message must also stay wholly inside the window, not just off the button.
        QVERIFY(m_window->rect().contains(message));
        m_window->grab().save(QStringLiteral("/tmp/message_over_%1_%2.png")
                                  .arg(modal.replace(' ', '_'))
                                  .arg(window.width()));
        route->close();
    }

    // The quantity dialog opens the over-limit sheet while it is still up,
    // then closes: its focus went back to the cart line beneath the sheet, so
    // Enter opened the dialog again behind it and Escape did nothing. Keys
    // sent to the window, as the window system sends them, reach the sheet.
    void keyboardStaysWithTheRouteOnTop() {
        auto* fieldBox = new QWidget;
        auto* fieldLayout = new QVBoxLayout(fieldBox);
        auto* field = new QLineEdit(fieldBox);
        field->setObjectName(QStringLiteral("quantity"));
        fieldLayout->addWidget(field);
        m_pageButton->setFocus();
        ModalRoute* dialog = openDialog(fieldBox, {}, m_pageButton);
        // The dialog puts focus on its only control, the quantity field.
        QCOMPARE(QApplication::focusWidget(), field);

        QWidget* sheetContent = threeButtonContent();
        auto* sheetField = new QLineEdit(sheetContent);
        sheetField->setObjectName(QStringLiteral("sheetField"));
        sheetContent->layout()->addWidget(sheetField);
        // The focus proxy makes the sheet open on "no", which the next check confirms.
        sheetContent->setFocusProxy(sheetContent->findChild<QWidget*>(QStringLiteral("no")));
        ModalRoute* sheet = openModalBottomSheet(sheetContent, {}, m_pageButton);
        QPointer<ModalRoute> sheetGuard(sheet);
        QCOMPARE(QApplication::focusWidget(), sheet->findChild<QWidget*>(QStringLiteral("no")));
        // Closing the dialog beneath must not take the keyboard away from the sheet on top.
        dialog->close();
        QTRY_VERIFY(!host()->routes().contains(dialog));
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));

        // Something beneath takes the focus (a redraw, a page's own focus).
        m_pageButton->setFocus();
        QTRY_VERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        sheetField->setFocus();
        QWindow* window = m_window->windowHandle();
        // Keys sent to the window handle, not to a widget, must reach the sheet's field and leave
        // the quantity field empty.
        QTest::keyClick(window, Qt::Key_A);
        QTest::keyClick(window, Qt::Key_B);
        QCOMPARE(sheetField->text(), QStringLiteral("ab"));
        QVERIFY(field->text().isEmpty());
        sheet->findChild<QWidget*>(QStringLiteral("no"))->setFocus();
        // Enter on the focused "no" answers false, with no click reaching the page.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(QCoro::waitFor(sheet->result()), QVariant(false));
        QCOMPARE(m_pageClicks, 0);
        // Once the last route is gone the keyboard is back where it was.
        QTRY_VERIFY(!sheetGuard);
        // m_pageButton had focus before the dialog opened, and it gets it back when the last route
        // is gone.
        QCOMPARE(QApplication::focusWidget(), m_pageButton);
    }

    // Content that names no control of its own opens on its first one, never
    // on nothing: typed keys and Enter land inside it.
    void routesOpenOnAControl() {
        // No focus option is given, so the first button, yes, takes the focus; Enter sent to the
        // window presses it.
        ModalRoute* dialog = openDialog(threeButtonContent(), {}, m_pageButton);
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget*>(QStringLiteral("yes")));
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
        QCOMPARE(QCoro::waitFor(dialog->result()), QVariant(true));
    }

    // A click on a modal outside its controls (its text, the dimmed page
    // around one that only its buttons close) leaves the keyboard on its
    // control. The route itself took it from the click, and Enter and Escape
    // did nothing there.
    void clickOutsideTheControlsKeepsTheKeyboard_data() {
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        // Three modal kinds times two click places times two keys gives twelve rows.
        for (const char* modal : {"dialog", "sheet", "panel"})
            for (const char* where : {"text", "barrier"}) {
                QTest::addRow("%s, %s, Enter", modal, where)
                    << QString::fromLatin1(modal) << QString::fromLatin1(where)
                    << int(Qt::Key_Return);
                QTest::addRow("%s, %s, Escape", modal, where)
                    << QString::fromLatin1(modal) << QString::fromLatin1(where)
                    << int(Qt::Key_Escape);
            }
    }
    void clickOutsideTheControlsKeepsTheKeyboard() {
        QFETCH(QString, modal);
        QFETCH(QString, where);
        QFETCH(int, key);
        QWidget* content = threeButtonContent();
        auto* text = new QLabel(QStringLiteral("Venda Fiada Salva"), content);
        content->layout()->addWidget(text);
        auto* yes = content->findChild<QPushButton*>(QStringLiteral("yes"));
        // Escape presses "no", so Escape answers false and Enter on yes answers true.
        desktop_manners::escapePresses(content, content->findChild<QPushButton*>("no"));
        // Only its buttons close it, as the completed-sale sheets.
        auto onlyByButtons = [yes](auto options) {
            options.barrierDismissible = false;
            options.focus = yes;
            return options;
        };
        ModalRoute* route = nullptr;
        if (modal == QLatin1String("dialog"))
            route = openDialog(content, onlyByButtons(DialogOptions()), m_pageButton);
        else if (modal == QLatin1String("sheet"))
            route =
                openModalBottomSheet(content, onlyByButtons(BottomSheetOptions()), m_pageButton);
        else
            route = openSidePanel(content, onlyByButtons(SidePanelOptions()), m_pageButton);
        QCOMPARE(QApplication::focusWidget(), yes);

        if (where == QLatin1String("text"))
            QTest::mouseClick(text, Qt::LeftButton);
        else
            QTest::mouseClick(route->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!route->isClosing());
        QCOMPARE(QApplication::focusWidget(), yes);
        QPointer<ModalRoute> open(route);
        // The result is taken before the key, because the route can be deleted once it has closed.
        auto result = route->result();
        QTest::keyClick(m_window->windowHandle(), Qt::Key(key));
        QTRY_VERIFY(!open || open->isClosing());
        // QVariant(key == Qt::Key_Return) is true for Enter and false for Escape.
        QCOMPARE(QCoro::waitFor(std::move(result)), QVariant(key == Qt::Key_Return));
        QCOMPARE(m_pageClicks, 0);
    }

    void messagesShowAbovePanels() {
        auto* panel = openSidePanel(new QWidget, {}, m_pageButton);
        // The message is asked for from inside the panel's content.
        showErrorMessage(panel->content(), "Erro ao salvar");
        QWidget* bar = SnackBarMessenger::of(panel->content())->currentSnackBar();
        QVERIFY(bar);
        // The widget at the bar's centre is not the panel's barrier, so the bar lies above the
        // panel's layer.
        QVERIFY(m_window->childAt(bar->geometry().center()) != panel->barrier());
        panel->close();
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
