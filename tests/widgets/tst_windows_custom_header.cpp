/*
 * A Qt Test suite that drives a WindowsCustomHeader placed at the top of a page, with that page
 * set as the root of an AppWindow's navigator. Each test gets a freshly shown window from init(),
 * which cleanup() destroys, and animations are switched off once for the whole run. The helpers
 * find the visible tabs by object name in on-screen order, build section lists, send raw mouse
 * events with explicit global positions, and find the resize grips by their "edges" property. The
 * tests cover the title versus the tabs, tab selection, reuse of tab widgets, tab padding under
 * narrow widths, the window buttons and their hover colours, dragging, double-clicking, the bar's
 * fixed height and resizing from the window edges.
 */
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/common/app_window.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/windows_custom_header.h"

namespace {

// findChildren gives no visual order, so the tabs are sorted by x and index 0 is always the
// leftmost tab. Hidden tabs are skipped, so the count reflects only the tabs on screen.
QList<QWidget*> tabsOf(WindowsCustomHeader* header) {
    QList<QWidget*> tabs;
    for (QWidget* w : header->findChildren<QWidget*>("navigationTab"))
        if (w->isVisible()) tabs.append(w);
    std::sort(tabs.begin(), tabs.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return tabs;
}

// Takes the first n of three fixed sections. With n = 0 the list is empty, which gives the header
// no tabs.
QList<NavigationTabItem> sections(int n) {
    const QList<NavigationTabItem> all = {
        {{}, "Vendas", "vendas"}, {{}, "Estoque", "produtos"}, {{}, "Clientes", "clientes"}};
    return all.mid(0, n);
}

// A mouse event with explicit global positions, as the shell would deliver it.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, QPoint global,
               Qt::MouseButtons buttons) {
    // The button that changed is always LeftButton, and `buttons` is the set held after the event.
    // A release therefore passes Qt::NoButton, as a real release would.
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Matches the "edges" property exactly, so BottomEdge|RightEdge finds only the corner grip, not
// the bottom or the right one. Returns nullptr when no grip matches.
QWidget* edge(AppWindow* window, Qt::Edges edges) {
    for (QWidget* w : window->findChildren<QWidget*>("resizeEdge"))
        if (w->property("edges").toInt() == int(edges)) return w;
    return nullptr;
}

}  // namespace

class TestWindowsCustomHeader : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    // A child of the page built in init(). The test never deletes it directly.
    WindowsCustomHeader* m_header = nullptr;

private slots:
    // With animations off, the geometry and colour checks see final states at once instead of
    // states part-way through a transition.
    void initTestCase() { Motion::setAnimationsEnabled(false); }

    // Zero margins put the header at the page's top-left corner. The expected rectangles in the
    // edge test assume the origin of 100,100 and this size. Waiting for exposure makes visibility
    // checks and grab() work on a real window.
    void init() {
        m_window = std::make_unique<AppWindow>();
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_header = new WindowsCustomHeader(page);
        layout->addWidget(m_header);
        // The stretch takes the spare height, so the header keeps its own height instead of
        // filling the page.
        layout->addStretch(1);
        m_window->navigator()->setRoot(page);
        m_window->resize(AppWindow::kWidth, AppWindow::kHeight);
        m_window->move(100, 100);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Destroying the window also destroys the header, so no state carries over into the next test.
    void cleanup() { m_window.reset(); }

    void titleShowsOnlyWithoutTabs_data() {
        QTest::addColumn<int>("tabCount");
        QTest::newRow("no tabs") << 0;
        QTest::newRow("one tab") << 1;
        QTest::newRow("three tabs") << 3;
    }
    // For every tab count, the title shows only with zero tabs and the bar stays 48 px tall. Plain
    // text format keeps the label from reading the text as markup.
    void titleShowsOnlyWithoutTabs() {
        QFETCH(int, tabCount);
        m_header->setTitleText("Sem Permissões");
        m_header->setTabs(sections(tabCount));
        auto* title = m_header->findChild<QLabel*>("headerTitle");
        QVERIFY(title);
        QCOMPARE(title->isVisible(), tabCount == 0);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(tabsOf(m_header).size(), tabCount);
        QCOMPARE(m_header->height(), 48);
    }

    void selectedTab_data() {
        QTest::addColumn<std::optional<int>>("selected");
        QTest::addColumn<int>("drawnSelected");  // -1: none
        QTest::newRow("none") << std::optional<int>() << -1;
        QTest::newRow("second") << std::optional<int>(1) << 1;
        QTest::newRow("past the end") << std::optional<int>(3) << -1;
        QTest::newRow("negative") << std::optional<int>(-1) << -1;
    }
    // An index past the end (3 with three tabs) or below zero (-1) must leave every tab unselected
    // rather than be clamped to a valid index.
    void selectedTab() {
        QFETCH(std::optional<int>, selected);
        QFETCH(int, drawnSelected);
        m_header->setTabs(sections(3));
        m_header->setSelectedTabIndex(selected);
        const auto tabs = tabsOf(m_header);
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(tabs[i]->property("selected").toBool(), i == drawnSelected);
    }

    // The header only reports a click through tabSelected. The selection moves because the
    // connected slot calls setSelectedTabIndex back.
    void tabClickSelects() {
        m_header->setTabs(sections(3));
        m_header->setSelectedTabIndex(0);
        QList<int> calls;
        connect(m_header, &WindowsCustomHeader::tabSelected, m_header, [&](int index) {
            calls << index;
            m_header->setSelectedTabIndex(index);  // as the page does
        });
        // The tabs are looked up again after each step, so a rebuilt set of tabs would still be
        // found.
        QTest::mouseClick(tabsOf(m_header)[2], Qt::LeftButton);
        QCOMPARE(calls, QList<int>{2});
        QVERIFY(tabsOf(m_header)[2]->property("selected").toBool());
        QVERIFY(!tabsOf(m_header)[0]->property("selected").toBool());
        // Clicking the selected tab again still reports it.
        QTest::mouseClick(tabsOf(m_header)[2], Qt::LeftButton);
        QCOMPARE(calls, (QList<int>{2, 2}));
    }

    // The main window gives its tabs and selection again at every change of
    // section; the same ones keep their widgets (a tab keeps the keyboard's
    // focus, nothing is drawn anew), a changed list or selection is redrawn.
    void sameTabsKeepTheirWidgets() {
        m_header->setTabs(sections(3));
        m_header->setSelectedTabIndex(1);
        // A QPointer turns null if its tab is deleted, so the comparison below catches a tab that
        // was replaced.
        QList<QPointer<QWidget>> before;
        for (QWidget* tab : tabsOf(m_header)) before << tab;
        m_header->setTabs(sections(3));
        m_header->setSelectedTabIndex(1);
        // Flushes any deleteLater() calls, so replaced tabs are really gone before the pointers
        // are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto after = tabsOf(m_header);
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i) QCOMPARE(after[i], before[i].data());

        m_header->setSelectedTabIndex(2);
        QVERIFY(tabsOf(m_header)[2]->property("selected").toBool());
        QVERIFY(!tabsOf(m_header)[1]->property("selected").toBool());
        // A changed label must reach the tab's accessibleName, and a shorter list must drop the
        // extra tab.
        QList<NavigationTabItem> renamed = sections(3);
        renamed[0].label = QStringLiteral("Vendas (fiado)");
        m_header->setTabs(renamed);
        QCOMPARE(tabsOf(m_header)[0]->accessibleName(), QStringLiteral("Vendas (fiado)"));
        m_header->setTabs(sections(2));
        QCOMPARE(tabsOf(m_header).size(), 2);
    }

    // The sections of an owner with three actions: at the narrowest window
    // the tabs give up padding, not letters; only a much shorter bar elides.
    void tabsNarrowTheirPaddingFirst_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minPadding");  // per side
        QTest::addColumn<int>("maxPadding");
        QTest::newRow("opening width") << 1280 << 24 << 24;
        QTest::newRow("minimum width") << 900 << 8 << 23;
        QTest::newRow("far too narrow, elided") << 600 << -100 << 8;
    }
    // How the padding is derived: the size hint is the label width plus 48. For a tab 100 px wide
    // with a hint of 120, the label is 72 px and the padding is (100 - 72) / 2 = 14 per side. At
    // 600 px the tabs are narrower than their labels, so the padding goes negative, down to the
    // row's lower bound of -100.
    void tabsNarrowTheirPaddingFirst() {
        QFETCH(int, width);
        QFETCH(int, minPadding);
        QFETCH(int, maxPadding);
        const QList<NavigationTabItem> five = {{{}, "Vendas", "vendas"},
                                               {{}, "Estoque", "produtos"},
                                               {{}, "Clientes", "clientes"},
                                               {{}, "Financeiro", "financeiro"},
                                               {{}, "Configurações", "configuracoes"}};
        m_header->setTabs(five);
        m_header->setActions({new HeaderActionButton("filter_list", "Filtros"),
                              new HeaderActionButton("refresh", "Atualizar"),
                              new HeaderActionButton("download", "Exportar")});
        // processEvents() lets the layout apply the new width before any geometry is read.
        m_header->setFixedWidth(width);
        QCoreApplication::processEvents();
        const auto tabs = tabsOf(m_header);
        QCOMPARE(tabs.size(), 5);
        for (QWidget* tab : tabs) {
            // The hint is the label with 24 either side.
            const int padding = (tab->width() - (tab->sizeHint().width() - 48)) / 2;
            QVERIFY2(padding >= minPadding && padding <= maxPadding,
                     qPrintable(QString::number(padding)));
        }
        auto* close = m_header->findChild<QWidget*>("closeButton");
        // The close button's last pixel column must be the header's last column, so the window
        // buttons stay flush right at every width.
        QCOMPARE(close->mapTo(m_header, QPoint(close->width() - 1, 0)).x(), width - 1);
        // The right edge of the last tab must not pass the x of the action button found by that
        // name, so the tabs never overlap the actions.
        QVERIFY(tabs.last()->mapTo(m_header, QPoint(tabs.last()->width(), 0)).x() <=
                m_header->findChild<QWidget*>("headerActionButton")->x());
    }

    // Maximise toggles between maximised and restored. The window is shown normally again so that
    // close is clicked on a visible window, and close leaves it hidden.
    void windowButtonsAct() {
        auto* minimise = m_header->findChild<QWidget*>("minimizeButton");
        auto* maximise = m_header->findChild<QWidget*>("maximizeButton");
        auto* close = m_header->findChild<QWidget*>("closeButton");
        QCOMPARE(minimise->toolTip(), QStringLiteral("Minimizar"));
        QCOMPARE(maximise->toolTip(), QStringLiteral("Maximizar/Restaurar"));
        QCOMPARE(close->toolTip(), QStringLiteral("Fechar"));

        QTest::mouseClick(maximise, Qt::LeftButton);
        QVERIFY(m_window->isMaximized());
        QTest::mouseClick(maximise, Qt::LeftButton);
        QVERIFY(!m_window->isMaximized());
        QTest::mouseClick(minimise, Qt::LeftButton);
        QVERIFY(m_window->isMinimized());
        m_window->showNormal();
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!m_window->isVisible());
    }

    void onlyCloseTurnsRed_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("hovered");
        QTest::newRow("close") << "closeButton" << QColor(0xF4, 0x43, 0x36);
        // White at 10 % over 0xFF1E1E1E.
        QTest::newRow("minimise") << "minimizeButton" << QColor(0x35, 0x35, 0x35);
        QTest::newRow("maximise") << "maximizeButton" << QColor(0x35, 0x35, 0x35);
    }
    // The pixel is sampled at (2,2) inside the button, mapped into header coordinates. At rest it
    // must be the bar's colour. When hovered, each channel may differ from the expected colour by
    // up to 2 to allow for rounding in blending.
    void onlyCloseTurnsRed() {
        QFETCH(QString, button);
        QFETCH(QColor, hovered);
        m_header->setGraphicsEffect(nullptr);  // read the bar's own pixels
        auto* widget = m_header->findChild<QWidget*>(button);
        const auto corner = [&] {
            return QColor(m_header->grab().toImage().pixel(widget->mapTo(m_header, QPoint(2, 2))));
        };
        QCOMPARE(corner(), QColor(0x1E, 0x1E, 0x1E));
        // The enter and leave events are sent directly, so the test does not depend on where the
        // real cursor is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))));
        QCoreApplication::sendEvent(widget, &enter);
        const QColor seen = corner();
        QVERIFY2(std::abs(seen.red() - hovered.red()) <= 2 &&
                     std::abs(seen.green() - hovered.green()) <= 2 &&
                     std::abs(seen.blue() - hovered.blue()) <= 2,
                 qPrintable(seen.name()));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        QCOMPARE(corner(), QColor(0x1E, 0x1E, 0x1E));
    }

    // A press, a move of (60,30) and a release on a tab must move the window by exactly that delta
    // and must not emit tabSelected. The global positions are given because the move is checked
    // against the window's screen position.
    void dragFromTabMovesWindowInsteadOfSelecting() {
        m_header->setTabs(sections(2));
        int calls = 0;
        connect(m_header, &WindowsCustomHeader::tabSelected, m_header, [&](int) { ++calls; });
        QWidget* tab = tabsOf(m_header)[1];
        const QPoint start = m_window->pos();
        const QPoint local(10, 10);
        const QPoint global = tab->mapToGlobal(local);
        sendMouse(tab, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
        sendMouse(tab, QEvent::MouseMove, local + QPoint(60, 30), global + QPoint(60, 30),
                  Qt::LeftButton);
        sendMouse(tab, QEvent::MouseButtonRelease, local + QPoint(60, 30), global + QPoint(60, 30),
                  Qt::NoButton);
        QCOMPARE(calls, 0);
        QCOMPARE(m_window->pos(), start + QPoint(60, 30));
    }

    // A double-click maximises whether it lands on a tab or on the "moveWindow" area near its
    // right end at (width-5, 10), and a second one restores.
    void doubleClickMaximisesAndRestores() {
        m_header->setTabs(sections(2));
        QWidget* dragArea = m_header->findChild<QWidget*>("moveWindow");
        QWidget* tab = tabsOf(m_header)[0];
        QTest::mouseDClick(tab, Qt::LeftButton);
        QVERIFY(m_window->isMaximized());
        QTest::mouseDClick(dragArea, Qt::LeftButton, {}, QPoint(dragArea->width() - 5, 10));
        QVERIFY(!m_window->isMaximized());
    }

    // An 80 px child must not push the bar past 48 px. Both the actual height and the size hint
    // are checked.
    void barKeepsItsHeight() {
        auto* tall = new QPushButton("ação");
        tall->setFixedHeight(80);
        m_header->setActions({tall});
        QCoreApplication::processEvents();
        QCOMPARE(m_header->height(), 48);
        QCOMPARE(m_header->sizeHint().height(), 48);
    }

    // The window starts at 100,100 with a size of 1280x800. Moving the left edge in by 600 would
    // leave 680 px, so it is clamped to 900 and x becomes 100 + 1280 - 900 = 480. The corner drag
    // clamps to 900x600 and keeps its origin, so the minimum size is 900x600. Moving the top edge
    // up by 50 gives y = 50 and a height of 850.
    void edgesResizeWithinTheMinimum_data() {
        QTest::addColumn<int>("edges");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<QRect>("expected");  // from 100,100 1280x800
        QTest::newRow("right edge out")
            << int(Qt::RightEdge) << QPoint(100, 0) << QRect(100, 100, 1380, 800);
        QTest::newRow("left edge in, clamped")
            << int(Qt::LeftEdge) << QPoint(600, 0) << QRect(480, 100, 900, 800);
        QTest::newRow("top edge up")
            << int(Qt::TopEdge) << QPoint(0, -50) << QRect(100, 50, 1280, 850);
        QTest::newRow("corner in, clamped") << int(Qt::BottomEdge | Qt::RightEdge)
                                            << QPoint(-1000, -1000) << QRect(100, 100, 900, 600);
    }
    void edgesResizeWithinTheMinimum() {
        QFETCH(int, edges);
        QFETCH(QPoint, drag);
        QFETCH(QRect, expected);
        QWidget* grip = edge(m_window.get(), Qt::Edges(edges));
        QVERIFY(grip);
        const QPoint local(2, 2);
        const QPoint global = grip->mapToGlobal(local);
        sendMouse(grip, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
        // The local point stays at (2,2) while the global point moves. The grip itself moves with
        // the window, so only global coordinates give the drag distance.
        sendMouse(grip, QEvent::MouseMove, local, global + drag, Qt::LeftButton);
        sendMouse(grip, QEvent::MouseButtonRelease, local, global + drag, Qt::NoButton);
        QCOMPARE(m_window->geometry(), expected);
    }

    // A point 2 px inside the right border must hit the grip itself, which shows the grip lies
    // above any overlay there. Maximising hides the grip.
    void edgesSitAboveOverlaysAndVanishWhenMaximised() {
        QWidget* right = edge(m_window.get(), Qt::RightEdge);
        QCOMPARE(m_window->childAt(QPoint(m_window->width() - 2, 300)), right);
        m_window->showMaximized();
        QVERIFY(!right->isVisible());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(TestWindowsCustomHeader)
#include "tst_windows_custom_header.moc"
