// The financial page driven offscreen over the fake backend.
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "../home/screen_fixture.h"
#include "hang_wait.h"
#include "providers/financial_provider.h"
#include "providers/sales_changes.h"
#include "screens/financial/financial_dashboard_model.h"
#include "screens/financial/financial_dashboard_refresh.h"
#include "screens/financial/financial_screen.h"
#include "test_support.h"

using namespace screen_test;

namespace {

// The only route the financial page requests. Every request count in these tests is taken on GET
// to this path.
const QString kPath = QStringLiteral("/backend/api/financial_dashboard_real_simple");

// Wraps a data payload in the success envelope with status 200.
FakeReply withData(const QByteArray& data) {
    return FakeReply::json(200, "{\"success\":true,\"data\":" + data + "}");
}

// Builds a JSON array in which index 1 holds "Completed" with a capital letter, customer Bia, no
// seller and the string amount "12.5". Every other element is a lowercase completed sale by Ana,
// with seller Rui and the number 20. With a count of 8 this gives Ana, Bia and then six more Ana
// entries.
QByteArray transactions(int count) {
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        // A comma goes before each element except the first, so a count of 0 yields "[]".
        if (i) list += ',';
        list += i == 1 ? R"({"status":"Completed","customer":"Bia","amount":"12.5"})"
                       : R"({"status":"completed","customer":"Ana","seller":"Rui","amount":20})";
    }
    return list + "]";
}

// The figures are chosen so derived values are easy to check. The average ticket is 1500/10 = 150
// today, 6000/40 = 150 for the week and 12000/3 = 4000 for the month, while the year has revenue
// but no sales. The second product has no name, quantity 2.0 and revenue given as a string.
const QByteArray kFigures = R"({
    "today_revenue": 1500, "week_revenue": 6000, "month_revenue": 12000, "year_revenue": 100,
    "today_sales_count": 10, "week_sales_count": 40, "month_sales_count": 3, "year_sales_count": 0,
    "pending_sales_count": 1, "pending_sales_amount": 50,
    "today_fiado_count": 3, "today_fiado_amount": 300, "today_not_fiado_count": 7,
    "today_not_fiado_amount": 1200, "weekly_growth": -3.2, "peak_hour": "10:00 - 11:00",
    "best_day_of_week": "Sábado",
    "top_products": [{"name": "Arroz 5kg", "quantity": 12, "revenue": 300},
                     {"quantity": 2.0, "revenue": "9.9"}],
    "recent_transactions": )" +
                            transactions(8) + "}";

// A screen fixture with a fake backend, a transport routed through it, and a guarded pointer to
// the financial screen under test.
struct FinancialFixture : ScreenFixture {
    FakeBackend backend;
    // Declared after the backend, so the backend is already built when the transport is
    // constructed from it.
    TransportUnderTest transport{backend};
    // QPointer goes null if the screen is destroyed elsewhere, instead of dangling.
    QPointer<FinancialScreen> screen;

    FinancialFixture() {
        // Registers a FinancialProvider built with kHangWait. This runs after the base constructor
        // has registered the default FinancialProvider.
        ProviderRegistry::instance().registerProvider<FinancialProvider>(
            [] { return new FinancialProvider(kHangWait); });
    }

    FinancialProvider* model() const { return provider<FinancialProvider>(); }

    void open() {
        // A fresh screen each time. show makes it the navigator root and waits until the window is
        // exposed.
        screen = new FinancialScreen();
        show(screen);
    }
    // Opens the page and waits for its first load to end.
    void openLoaded(const FakeReply& reply) {
        // The route must exist before open, because showing the screen starts its first request.
        backend.on("GET", kPath, reply);
        open();
        // Waiting for the request first matters: checking only isLoading could pass before the
        // load had even begun.
        QTRY_COMPARE_WITH_TIMEOUT(backend.count("GET", kPath), 1, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!model()->isLoading(), kHangMs);
    }

    template <typename T = QLabel>
    T* find(const char* name) const {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const {
        auto* label = find(name);
        // A missing label yields a marker holding its name, so a failed QCOMPARE shows which label
        // was absent instead of crashing.
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    bool visible(const char* name) const {
        auto* widget = find<QWidget>(name);
        // False both when the widget is missing and when it or any ancestor is hidden.
        return widget && widget->isVisible();
    }
    QStringList rowTexts(const char* row, const char* label) const {
        QStringList texts;
        // Only visible rows count, in findChildren order, because rows from an earlier drawing may
        // still exist while hidden.
        for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(row)))
            if (w->isVisible()) texts << w->findChild<QLabel*>(QString::fromLatin1(label))->text();
        return texts;
    }
    // The object name of the current page in the "financialStates" stack tells which state is
    // shown: loading, error or dashboard.
    QWidget* statePage() const { return find<QStackedWidget>("financialStates")->currentWidget(); }
};

}  // namespace

class TestFinancialScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setUpLook(); }

    // Checks each figure rendered from kFigures after a single successful load.
    void showsTheFigures() {
        FinancialFixture f;
        f.openLoaded(withData(kFigures));
        QCOMPARE(f.backend.count("GET", kPath), 1);
        QCOMPARE(f.statePage()->objectName(), QString("financialDashboard"));
        QVERIFY(f.visible("filtersSidebar"));

        // Currency uses a comma for decimals and no thousands separator, so 1500 shows as "R$
        // 1500,00".
        QCOMPARE(f.text("revenueValue"), QString("R$ 1500,00"));
        QCOMPARE(f.text("salesCountValue"), QString("10"));
        // 1500 revenue over 10 sales gives a ticket of 150.
        QCOMPARE(f.text("averageTicketValue"), QString("R$ 150,00"));
        QVERIFY(f.visible("pendingSalesCard"));
        QCOMPARE(f.text("pendingSalesText"), QString("1 vendas • R$ 50,00"));

        // Trend labels are compact thousands with one decimal: 1500 becomes 1.5k and 12000 becomes
        // 12.0k.
        QCOMPARE(f.text("trendLabel_today"), QString("R$ 1.5k"));
        QCOMPARE(f.text("trendLabel_week"), QString("R$ 6.0k"));
        QCOMPARE(f.text("trendLabel_month"), QString("R$ 12.0k"));
        // Each bar's ratio is its revenue over the largest of the three: 1500/12000 = 0.125,
        // 6000/12000 = 0.5, and the month is 1.0.
        QCOMPARE(f.find<QWidget>("trendBar_today")->property("ratio").toDouble(), 0.125);
        QCOMPARE(f.find<QWidget>("trendBar_week")->property("ratio").toDouble(), 0.5);
        QCOMPARE(f.find<QWidget>("trendBar_month")->property("ratio").toDouble(), 1.0);

        auto* split = f.find<QWidget>("fiadoSplitBar");
        // The split follows counts, 3 against 7, giving 30/70. By amounts, 300 of 1500 would have
        // given 20.
        QCOMPARE(split->property("fiadoFlex").toInt(), 30);
        QCOMPARE(split->property("otherFlex").toInt(), 70);
        QCOMPARE(split->property("fiadoLabel").toString(), QString("30%"));
        QCOMPARE(split->property("otherLabel").toString(), QString("70%"));
        QCOMPARE(f.text("fiadoCount"), QString("3"));
        QCOMPARE(f.text("fiadoAmount"), QString("R$ 300,00"));
        QCOMPARE(f.text("notFiadoCount"), QString("7"));
        QCOMPARE(f.text("notFiadoAmount"), QString("R$ 1200,00"));

        QCOMPARE(f.text("bestDayValue"), QString("Sábado"));
        QCOMPARE(f.text("peakHourValue"), QString("10:00 - 11:00"));
        // The negative growth keeps its sign and one decimal, and the icon is marked as not
        // rising.
        QCOMPARE(f.text("growthValue"), QString("-3.2%"));
        QCOMPARE(f.find("growthValueIcon")->property("rising").toBool(), false);

        // Eight transactions, five rows; "Completed" with a capital is an open sale.
        QCOMPARE(f.rowTexts("transactionRow", "transactionCustomer"),
                 (QStringList{"Ana", "Bia", "Ana", "Ana", "Ana"}));
        // Bia's entry has no seller, so the fallback text is shown.
        QCOMPARE(f.rowTexts("transactionRow", "transactionSeller"),
                 (QStringList{"Rui", "Vendedor não informado", "Rui", "Rui", "Rui"}));
        QCOMPARE(f.rowTexts("transactionRow", "transactionStatus"),
                 (QStringList{"Concluído", "Pendente", "Concluído", "Concluído", "Concluído"}));
        // The string amount "12.5" is read as a number and shown as R$ 12,50.
        QCOMPARE(f.rowTexts("transactionRow", "transactionAmount"),
                 (QStringList{"R$ 20,00", "R$ 12,50", "R$ 20,00", "R$ 20,00", "R$ 20,00"}));

        // Badges are 1-based ranks in list order.
        QCOMPARE(f.rowTexts("productRow", "productBadge"), (QStringList{"#1", "#2"}));
        // The unnamed product falls back to "Produto". Its quantity 2.0 keeps the ".0" while 12
        // does not.
        QCOMPARE(f.rowTexts("productRow", "productName"), (QStringList{"Arroz 5kg", "Produto"}));
        QCOMPARE(f.rowTexts("productRow", "productQuantity"),
                 (QStringList{"12 unidades vendidas", "2.0 unidades vendidas"}));
        QCOMPARE(f.rowTexts("productRow", "productRevenue"), (QStringList{"R$ 300,00", "R$ 9,90"}));
    }

    // A successful reply without figures: every default, no list sections.
    void showsDefaultsWithoutFigures() {
        FinancialFixture f;
        // A success body with no data key at all.
        f.openLoaded(FakeReply::json(200, R"({"success":true})"));
        QCOMPARE(f.text("revenueValue"), QString("R$ 0,00"));
        QCOMPARE(f.text("salesCountValue"), QString("0"));
        QCOMPARE(f.text("averageTicketValue"), QString("R$ 0,00"));
        // The pending card is hidden when nothing is pending.
        QVERIFY(!f.visible("pendingSalesCard"));
        // With all revenues zero, each bar still gets the ratio 0.05 rather than 0.
        for (const char* bar : {"trendBar_today", "trendBar_week", "trendBar_month"})
            QCOMPARE(f.find<QWidget>(bar)->property("ratio").toDouble(), 0.05);
        for (const char* label : {"trendLabel_today", "trendLabel_week", "trendLabel_month"})
            QCOMPARE(f.text(label), QString("R$ 0"));
        auto* split = f.find<QWidget>("fiadoSplitBar");
        // With both counts zero, the fiado side gets 0 and the other side reads 100%.
        QCOMPARE(split->property("fiadoFlex").toInt(), 0);
        QCOMPARE(split->property("otherLabel").toString(), QString("100%"));
        QCOMPARE(f.text("fiadoCount"), QString("0"));
        QCOMPARE(f.text("notFiadoAmount"), QString("R$ 0,00"));
        QCOMPARE(f.text("bestDayValue"), QString("N/A"));
        QCOMPARE(f.text("peakHourValue"), QString("N/A"));
        QCOMPARE(f.text("growthValue"), QString("N/A"));
        QCOMPARE(f.find("growthValueIcon")->property("rising").toBool(), false);
        // The list sections are hidden entirely rather than shown empty.
        QVERIFY(!f.visible("transactionsSection"));
        QVERIFY(!f.visible("productsSection"));
    }

    // The period changes the three figure cards and nothing else; no request.
    void periodChangesOnlyTheCards_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("revenue");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("ticket");
        // Week: 6000 over 40 sales gives 150.
        QTest::newRow("Semana") << "week"
                                << "R$ 6000,00"
                                << "40"
                                << "R$ 150,00";
        // Month: 12000 over 3 sales gives 4000.
        QTest::newRow("Mês: 3 sales of 12000") << "month"
                                               << "R$ 12000,00"
                                               << "3"
                                               << "R$ 4000,00";
        // Year: 100 in revenue with no sales shows a ticket of zero instead of dividing by zero.
        QTest::newRow("Ano without sales") << "year"
                                           << "R$ 100,00"
                                           << "0"
                                           << "R$ 0,00";
        // Today comes last so one row proves switching back to the first period after a detour
        // through the month.
        QTest::newRow("Hoje") << "today"
                              << "R$ 1500,00"
                              << "10"
                              << "R$ 150,00";
    }
    void periodChangesOnlyTheCards() {
        QFETCH(QString, period);
        QFETCH(QString, revenue);
        QFETCH(QString, count);
        QFETCH(QString, ticket);
        FinancialFixture f;
        f.openLoaded(withData(kFigures));
        // Selecting the month first means every row changes period from a selection that is not
        // the first one.
        QTest::mouseClick(f.find<QPushButton>("period_month"), Qt::LeftButton);
        QTest::mouseClick(f.find<QPushButton>(qPrintable("period_" + period)), Qt::LeftButton);
        QCOMPARE(f.screen->selectedPeriod(), period);
        QVERIFY(f.find<QPushButton>(qPrintable("period_" + period))->isChecked());
        QCOMPARE(f.text("revenueValue"), revenue);
        QCOMPARE(f.text("salesCountValue"), count);
        QCOMPARE(f.text("averageTicketValue"), ticket);
        // Figures not tied to the period keep today's values whatever period is chosen.
        QCOMPARE(f.text("trendLabel_today"), QString("R$ 1.5k"));
        QCOMPARE(f.text("pendingSalesText"), QString("1 vendas • R$ 50,00"));
        QCOMPARE(f.text("growthValue"), QString("-3.2%"));
        // Still one request: changing the period reuses the loaded data.
        QCOMPARE(f.backend.count("GET", kPath), 1);
    }

    // While loading only the busy indicator shows, the filters included.
    void loadingTakesTheWholePage() {
        FinancialFixture f;
        // The request never answers, so the page stays in its loading state for the checks.
        f.backend.on("GET", kPath, FakeReply::neverAnswer());
        f.open();
        QTRY_VERIFY_WITH_TIMEOUT(f.model()->isLoading(), kHangMs);
        QCOMPARE(f.statePage()->objectName(), QString("loadingWidget"));
        QVERIFY(!f.visible("filtersSidebar"));
        QVERIFY(!f.visible("periodSelector"));
    }

    // A failure takes the page; its text is shown as sent, never as markup,
    // and "Tentar Novamente" loads again.
    void failureShowsErrorAndRetries() {
        FinancialFixture f;
        // Declares the provider's warning as expected output for this failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("FINANCIAL_PROVIDER"));
        // openLoaded still applies: the failed request counts once and loading ends.
        f.openLoaded(FakeReply::raw(500, "<b>Fatal error</b>", "text/html"));
        QCOMPARE(f.statePage()->objectName(), QString("financialErrorState"));
        QVERIFY(!f.visible("filtersSidebar"));
        QCOMPARE(f.text("errorTitle"), QString("Erro ao carregar dados"));
        // The text carries the chained prefixes followed by the raw HTML body.
        QCOMPARE(f.text("errorText"),
                 QString("Erro de conexão: Exception: Erro HTTP: 500 - <b>Fatal error</b>"));
        // Plain-text format makes the tags appear literally instead of being rendered.
        QCOMPARE(f.find("errorText")->textFormat(), Qt::PlainText);

        // Clearing the backend also resets its request count, so the retry is expected to be
        // request 1.
        f.backend.clear();
        f.backend.on("GET", kPath, withData(kFigures));
        QTest::mouseClick(f.find<QPushButton>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.statePage()->objectName(), QString("financialDashboard"),
                                  kHangMs);
        QCOMPARE(f.backend.count("GET", kPath), 1);
        QCOMPARE(f.text("revenueValue"), QString("R$ 1500,00"));
    }

    void filters() {
        FinancialFixture f;
        f.openLoaded(withData(kFigures));
        auto* method = f.find<QComboBox>("paymentMethodFilter");
        auto* type = f.find<QComboBox>("saleTypeFilter");
        // Nothing is selected at first, so the placeholder shows.
        QCOMPARE(method->currentText(), QString());
        QCOMPARE(method->placeholderText(), QString("Selecione..."));
        QStringList methods;
        for (int i = 0; i < method->count(); ++i) methods << method->itemText(i);
        QCOMPARE(methods, (QStringList{"Dinheiro", "Débito", "Crédito", "Pix", "Fiado"}));
        QStringList types;
        for (int i = 0; i < type->count(); ++i) types << type->itemText(i);
        QCOMPARE(types, (QStringList{"Todas", "Fiado", "Não Fiado"}));

        // Selecting items through the combo boxes is read back as present optionals.
        method->setCurrentIndex(method->findText("Pix"));
        type->setCurrentIndex(type->findText("Fiado"));
        QCOMPARE(f.screen->selectedPaymentMethod(), std::optional<QString>("Pix"));
        QCOMPARE(f.screen->selectedSaleType(), std::optional<QString>("Fiado"));

        QTest::mouseClick(f.find<QPushButton>("clearFiltersButton"), Qt::LeftButton);
        // Clearing resets both boxes to no selection (-1) and sends no request.
        QCOMPARE(method->currentIndex(), -1);
        QCOMPARE(type->currentIndex(), -1);
        QCOMPARE(f.screen->selectedPaymentMethod(), std::nullopt);
        QCOMPARE(f.screen->selectedSaleType(), std::nullopt);
        QCOMPARE(f.backend.count("GET", kPath), 1);

        // Applying sends the same request as the header's refresh, filters or not.
        QTest::mouseClick(f.find<QPushButton>("applyFiltersButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count("GET", kPath), 2, kHangMs);
        // The second request carries no query string, the same request a plain refresh sends.
        QCOMPARE(f.backend.requests()[1].rawQuery, QByteArray());
        // Waits for the load to end before the fixture is torn down.
        QTRY_VERIFY_WITH_TIMEOUT(!f.model()->isLoading(), kHangMs);
    }

    // An unfocused drop-down leaves the wheel to the page.
    void wheelOverUnfocusedFilterKeepsTheChoice() {
        FinancialFixture f;
        f.openLoaded(withData(kFigures));
        auto* method = f.find<QComboBox>("paymentMethodFilter");
        method->setCurrentIndex(0);
        // An angle delta of -120 is one wheel notch down, which on a focused combo box would step
        // to the next item.
        QWheelEvent wheel(QPointF(5, 5), method->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(method, &wheel);
        // The choice is unchanged because the box was never focused.
        QCOMPARE(method->currentIndex(), 0);
    }

    // Pulling the page down past its top reloads it; a short pull does not.
    void pullToRefresh() {
        FinancialFixture f;
        f.openLoaded(withData(kFigures));
        QWidget* viewport = f.find<QScrollArea>("dashboardScroll")->viewport();
        // Presses near the top of the viewport, sends a single move downward by the given
        // distance, then releases.
        const auto pull = [viewport](int distance) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 10));
            QMouseEvent move(QEvent::MouseMove, QPointF(100, 10 + distance),
                             viewport->mapToGlobal(QPointF(100, 10 + distance)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 10 + distance));
        };
        // A pull 10 pixels short of the threshold. processEvents lets any queued reload run before
        // the count is checked.
        pull(FinancialScreen::kPullDistance - 10);
        QCoreApplication::processEvents();
        QCOMPARE(f.backend.count("GET", kPath), 1);
        // A pull of exactly kPullDistance reloads, so the threshold is inclusive.
        pull(FinancialScreen::kPullDistance);
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count("GET", kPath), 2, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.model()->isLoading(), kHangMs);
    }

    // After a sale "Financeiro" kept the old totals until refreshed: the page
    // reads them again when it is next shown.
    void figuresReadAgainAfterASale_data() {
        QTest::addColumn<bool>("sold");
        QTest::newRow("a sale was made meanwhile") << true;
        QTest::newRow("nothing was sold") << false;
    }
    void figuresReadAgainAfterASale() {
        QFETCH(bool, sold);
        FinancialFixture f;
        f.openLoaded(withData(kFigures));
        // Pushing another page hides the financial screen. The return value is kept in a local.
        auto away = f.navigator()->push(standIn(QStringLiteral("Vendas")));
        QTRY_VERIFY(!f.screen->isVisible());
        f.backend.clear();
        // The new reply has only today's fields, so the reloaded card values differ from kFigures.
        f.backend.on("GET", kPath,
                     withData(R"({"today_revenue": 1545.5, "today_sales_count": 11})"));
        // Signals a sales change while the page is hidden.
        if (sold) sales_changes::raise();
        f.navigator()->pop();
        QTRY_VERIFY(f.screen->isVisible());
        if (sold) {
            // 1545.5 is shown as "R$ 1545,50" once the reload lands.
            QTRY_COMPARE_WITH_TIMEOUT(f.text("revenueValue"), QString("R$ 1545,50"), kHangMs);
            QCOMPARE(f.text("salesCountValue"), QString("11"));
        } else {
            // Gives any reload a chance to run, so the old total is checked against a settled
            // page.
            QCoreApplication::processEvents();
            QCOMPARE(f.text("revenueValue"), QString("R$ 1500,00"));
        }
        // A request is made on return only if a sale was signalled.
        QCOMPARE(f.backend.count("GET", kPath), sold ? 1 : 0);
    }

    // A 1e308 amount pushed the dashboard sideways past the window, and long
    // names were clipped mid-letter: each stays on its line, cut with "…",
    // the whole text kept as the tooltip.
    void longTextsStayOnTheirLine_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void longTextsStayOnTheirLine() {
        QFETCH(QSize, window);
        const QString name = QStringLiteral(
            "Distribuidora de Produtos Alimentícios e Bebidas Nossa Senhora "
            "Aparecida do Vale do Paraíba Limitada, Filial Centro, Loja de Conveniência "
            "e Depósito de Materiais de Construção");
        // The long name as a quoted JSON string, used as both a product name and a customer.
        const QByteArray quoted = "\"" + name.toUtf8() + "\"";
        // 1e308 sits near the largest double, far too wide for any amount label.
        const QByteArray figures =
            "{\"today_revenue\": 1e308, \"today_sales_count\": 1, \"today_fiado_amount\": 1e308,"
            " \"today_fiado_count\": 1, \"top_products\": [{\"name\": " +
            quoted +
            ", \"quantity\": 2, \"revenue\": 1e308}], \"recent_transactions\": [{\"status\": "
            "\"completed\","
            " \"customer\": " +
            quoted + ", \"seller\": \"Rui\", \"amount\": 1e308}]}";
        FinancialFixture f;
        // Sized before opening, so the first layout already uses this window size.
        f.window->resize(window);
        f.openLoaded(withData(figures));
        auto* scroll = f.find<QScrollArea>("dashboardScroll");
        // The scroll content must be no wider than the viewport, meaning nothing pushes the page
        // sideways.
        QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        const QStringList amounts{"revenueValue", "averageTicketValue", "fiadoAmount",
                                  "transactionAmount", "productRevenue"};
        for (const QString& label : amounts + QStringList{"transactionCustomer", "productName"}) {
            QLabel* shown = nullptr;  // rows of an earlier drawing may wait for deletion, hidden
            for (QLabel* l : f.screen->findChildren<QLabel*>(label))
                if (l->isVisible()) shown = l;
            QVERIFY2(shown, qPrintable(label));
            const QString text = shown->text();
            // U+2026 is the ellipsis that marks a cut text.
            const bool cut = text.endsWith(QChar(0x2026));
            // Every amount must be cut at both window sizes, while names may fit.
            QVERIFY2(cut || !amounts.contains(label), qPrintable(label));
            // The tooltip keeps the whole text: it begins with the shown text minus the ellipsis
            // when cut, and equals it otherwise.
            QVERIFY2(cut ? shown->toolTip().startsWith(text.chopped(1)) : shown->toolTip() == text,
                     qPrintable(label));
            // The drawn text fits inside the label's own width.
            QVERIFY2(shown->fontMetrics().horizontalAdvance(text) <= shown->width(),
                     qPrintable(label));
            // The label's rectangle, mapped into viewport coordinates, must end inside the
            // viewport.
            const QRect onPage(shown->mapTo(scroll->viewport(), QPoint(0, 0)), shown->size());
            QVERIFY2(onPage.right() < scroll->viewport()->width(), qPrintable(label));
        }
        // At 1366 the name is cut; at 1920 it fits whole.
        QCOMPARE(
            f.rowTexts("transactionRow", "transactionCustomer").first().endsWith(QChar(0x2026)),
            window.width() < 1920);
        // A single product row, so no leftover row from an earlier drawing is visible.
        QCOMPARE(f.rowTexts("productRow", "productName").size(), 1);
        // Snapshots are taken at the top and after scrolling to the bottom, named by data tag so
        // each window size keeps its own pair.
        snapshot(f.window.get(), QStringLiteral("financial_long_texts_") + QTest::currentDataTag());
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        snapshot(f.window.get(),
                 QStringLiteral("financial_long_texts_end_") + QTest::currentDataTag());
    }

    // The main window's refresh button reaches the app-wide model.
    void headerRefreshModelIsTheAppWideOne() {
        FinancialFixture f;
        f.backend.on("GET", kPath, FakeReply::neverAnswer());
        // The model the main window's refresh uses. Its notifier must be the provider this fixture
        // registered.
        FinancialDashboardModel* model = financialDashboardModel();
        QCOMPARE(model->notifier(), static_cast<ChangeNotifier*>(f.model()));
        // The task is kept alive until the test ends. Loading is already set when loadDashboard
        // returns, before any reply arrives.
        auto task = model->loadDashboard(true);
        QVERIFY(model->isLoading());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.count("GET", kPath), 1, kHangMs);
        Q_UNUSED(task);
    }
};

// Generates main, which creates the application object and runs every private slot of the test
// class.
QTEST_MAIN(TestFinancialScreen)
#include "tst_financial_screen.moc"
