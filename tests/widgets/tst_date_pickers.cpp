/*
 * Opens the date picker and the date range picker on a real AppWindow under several system
 * locales. The tests then check the calendar's week start, the highlighted cell and the value
 * written back. Each picker returns a QCoro task. keep awaits it into a shared Outcome, and the
 * test polls that after pressing keys or buttons. init builds a fresh window and root page for
 * every row, and cleanup destroys the window and resets the default locale, so no state leaks
 * between rows.
 */
#include <qcoro/qcorotask.h>
#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

#include "hang_wait.h"
#include "widgets/common/app_window.h"
#include "widgets/common/date_picker.h"
#include "widgets/common/date_range_picker.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "window_fixture.h"

namespace {

// What the user sees highlighted: the text of the calendar's current cell.
QString highlightedDay(QCalendarWidget* calendar) {
    // Reads the calendar's inner table view by its object name. If the view is missing, it returns
    // a marker text so the comparison fails with a readable value.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view) return QStringLiteral("(no view)");
    return view->currentIndex().data().toString();
}

// done separates a task that has not finished yet from one that finished with no value.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
};

// Awaits the picker's task and stores its result. The coroutine keeps its own copy of the
// shared_ptr, so the outcome outlives any caller frame.
template <typename T>
QCoro::Task<> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<Outcome<T>> outcome) {
    outcome->value = co_await task;
    outcome->done = true;
}

}  // namespace

// The pickers open on the held day in the program's own (Brazilian) week,
// whatever language the computer speaks: the day highlighted is the day held,
// and confirming writes the day the user sees.
class TestDatePickers : public QObject {
    Q_OBJECT

    std::unique_ptr<AppWindow> m_window;
    // Root page that the pickers are opened over.
    QWidget* m_page = nullptr;

private slots:
    void initTestCase() { setUpLook(); }

    void init() {
        m_window = std::make_unique<AppWindow>();
        m_window->resize(AppWindow::kWidth, AppWindow::kHeight);
        m_page = new QWidget;
        m_window->navigator()->setRoot(m_page);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_window.reset();
        // Resets the default locale that each row sets, so later tests start from the C locale.
        QLocale::setDefault(QLocale::c());
    }

    void highlightedDayIsTheDayHeld_data() {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QDate>("held");
        QTest::addColumn<int>("arrowsRight");
        QTest::addColumn<QDate>("written");
        // Thursday 14 January 2027, so one → moves the highlight to 15.
        const QDate day(2027, 1, 14);
        const QList<QPair<const char*, QLocale>> systems = {
            {"Monday-first system", QLocale(QLocale::English, QLocale::UnitedKingdom)},
            {"Sunday-first system", QLocale(QLocale::English, QLocale::UnitedStates)},
            {"Brazilian system", QLocale(QLocale::Portuguese, QLocale::Brazil)}};
        for (const auto& [name, locale] : systems) {
            QTest::addRow("%s, Confirmar", name) << locale << day << 0 << day;
            QTest::addRow("%s, → then Enter", name) << locale << day << 1 << day.addDays(1);
        }
        // A month whose first day is a Sunday puts that day in the first column of a Sunday-first
        // week, an edge of the grid.
        QTest::newRow("first of a month starting on Sunday")
            << QLocale(QLocale::English, QLocale::UnitedKingdom) << QDate(2027, 8, 1) << 0
            << QDate(2027, 8, 1);
    }
    void highlightedDayIsTheDayHeld() {
        QFETCH(QLocale, system);
        QFETCH(QDate, held);
        QFETCH(int, arrowsRight);
        QFETCH(QDate, written);
        // Setting the default locale stands for what the computer speaks, which the picker must
        // ignore for its week start.
        QLocale::setDefault(system);

        auto outcome = std::make_shared<Outcome<QDate>>();
        DatePickerTexts texts{.title = QStringLiteral("Selecionar data de validade"),
                              .confirmText = QStringLiteral("Confirmar")};
        // The task is kept in a local so it lives until the row ends.
        auto running = keep(
            showDatePicker(m_page, held, QDate(2026, 1, 1), QDate(2030, 12, 31), texts), outcome);
        auto* calendar =
            m_window->findChild<QCalendarWidget*>(QStringLiteral("datePickerCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(highlightedDay(calendar), QString::number(held.day()));
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            m_window->resize(size);
            ui_test::snapshot(m_window.get(), QStringLiteral("date_picker_%1").arg(size.width()));
        }

        auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        for (int i = 0; i < arrowsRight; ++i) QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(highlightedDay(calendar), QString::number(written.day()));
        // With arrow moves, Enter confirms. Otherwise the datePickerOk button does, so both ways
        // of confirming are covered.
        if (arrowsRight)
            QTest::keyClick(view, Qt::Key_Return);
        else
            QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("datePickerOk")),
                              Qt::LeftButton);
        // The picker's result arrives through the event loop, so this polls for up to kHangMs.
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kHangMs);
        QCOMPARE(outcome->value, std::optional<QDate>(written));
    }

    void rangePickerHighlightsItsStart_data() {
        QTest::addColumn<QLocale>("system");
        QTest::newRow("Monday-first system") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("Sunday-first system") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void rangePickerHighlightsItsStart() {
        QFETCH(QLocale, system);
        QLocale::setDefault(system);
        // The held range runs from 10 to 14 November 2026, so the highlighted cell must be the
        // start, "10".
        const DateRange held{QDate(2026, 11, 10), QDate(2026, 11, 14)};
        auto outcome = std::make_shared<Outcome<DateRange>>();
        auto running = keep(
            showDateRangePicker(m_page, held, QDate(2026, 1, 1), QDate(2026, 12, 15)), outcome);
        auto* calendar = m_window->findChild<QCalendarWidget*>(QStringLiteral("dateRangeCalendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(highlightedDay(calendar), QStringLiteral("10"));
        // Saving without changes must hand back exactly the held range.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("dateRangeSave")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kHangMs);
        QVERIFY(outcome->value);
        QCOMPARE(outcome->value->first, held.first);
        QCOMPARE(outcome->value->second, held.second);
    }
};

QTEST_MAIN(TestDatePickers)
#include "tst_date_pickers.moc"
