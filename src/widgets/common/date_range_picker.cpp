/*
 * Shows a dialog for picking a date range with two clicks on one calendar. m_picking switches
 * between choosing the start and the end; each click updates m_start or m_end and calls redraw,
 * which colours the days, writes the summary, and enables Salvar only when both ends are set.
 * Salvar, or Enter once the range is whole, closes with a DateRange; Cancelar closes with none.
 */
#include "widgets/common/date_range_picker.h"
#include "widgets/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"

namespace {

class DateRangePickerContent : public QWidget {
public:
    // An initial range fills both ends but leaves m_picking at Start, so the next click begins a
    // new range.
    DateRangePickerContent(std::optional<DateRange> initial, QDate firstDate, QDate lastDate) {
        setObjectName(QStringLiteral("dateRangePicker"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 12);
        layout->setSpacing(12);

        m_summary =
            plainLabel(QString(), QStringLiteral("font-size: 16px; font-weight: 600;"), this);
        m_summary->setObjectName(QStringLiteral("dateRangeSummary"));
        layout->addWidget(m_summary);

        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
        // The week's layout before any date, as in the single-day picker.
        m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setDateRange(firstDate, lastDate);
        if (initial) {
            m_start = initial->first;
            m_end = initial->second;
            m_calendar->setSelectedDate(std::clamp(initial->first, firstDate, lastDate));
        } else {
            // With no initial range the calendar opens on the last allowed day.
            m_calendar->setSelectedDate(lastDate);
        }
        layout->addWidget(m_calendar);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton* cancel =
            createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text, QColor(), this);
        cancel->setObjectName(QStringLiteral("dateRangeCancel"));
        m_save =
            createDialogButton(QStringLiteral("Salvar"), DialogButtonStyle::Text, QColor(), this);
        m_save->setObjectName(QStringLiteral("dateRangeSave"));
        buttons->addWidget(cancel);
        buttons->addWidget(m_save);
        layout->addLayout(buttons);

        connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        connect(m_save, &QPushButton::clicked, this, [this] { confirm(); });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) { pick(day); });
        // Enter on a day picks it; once the range is whole, Enter confirms.
        connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate day) {
            // Enter confirms only when both ends are set and no range is half picked; otherwise it
            // acts as a click.
            if (m_start && m_end && m_picking == Picking::Start)
                confirm();
            else
                pick(day);
        });
        setFocusProxy(m_calendar);
        redraw();
    }

    // One click: the first click of a pair starts a new range.
    void pick(QDate day) {
        // Clicking 10 then 3 gives 3 to 10, because an end before the start swaps them; the same
        // day twice gives a one-day range.
        if (m_picking == Picking::Start) {
            m_start = day;
            m_end.reset();
            m_picking = Picking::End;
        } else {
            // m_start is always set here, since m_picking only becomes End after a start is
            // stored.
            if (day < *m_start) {
                m_end = m_start;
                m_start = day;
            } else {
                m_end = day;
            }
            m_picking = Picking::Start;
        }
        redraw();
    }

private:
    enum class Picking { Start, End };

    void confirm() {
        // Enter and Salvar do nothing until both ends are set.
        if (!m_start || !m_end) return;
        closeWithResult(this, QVariant::fromValue(DateRange{*m_start, *m_end}));
    }

    void redraw() {
        // Passing a null date clears every day's format, so no earlier range's colours remain.
        m_calendar->setDateTextFormat(QDate(), QTextCharFormat());  // clears every day
        if (m_start) {
            QTextCharFormat inRange;
            inRange.setBackground(AppTheme::primaryOutline);
            QTextCharFormat edge;
            edge.setBackground(AppTheme::primary);
            edge.setForeground(Qt::white);
            // While only the start is set, the loop paints that single day as an edge.
            const QDate last = m_end.value_or(*m_start);
            for (QDate d = *m_start; d <= last; d = d.addDays(1))
                m_calendar->setDateTextFormat(d, d == *m_start || d == last ? edge : inRange);
        }
        const QString format = QStringLiteral("dd/MM/yyyy");
        // Missing ends show placeholder words instead of a date.
        m_summary->setText((m_start ? m_start->toString(format) : QStringLiteral("Data inicial")) +
                           QStringLiteral(" - ") +
                           (m_end ? m_end->toString(format) : QStringLiteral("Data final")));
        // Salvar is enabled only while both ends are set.
        m_save->setEnabled(m_start && m_end);
    }

    QCalendarWidget* m_calendar;
    QLabel* m_summary;
    QPushButton* m_save;
    std::optional<QDate> m_start;
    std::optional<QDate> m_end;
    Picking m_picking = Picking::Start;
};

}  // namespace

QCoro::Task<std::optional<DateRange>> showDateRangePicker(QWidget* context,
                                                          std::optional<DateRange> initial,
                                                          QDate firstDate, QDate lastDate) {
    // The dialog's focus goes to the content, which hands it to the calendar.
    auto* content = new DateRangePickerContent(initial, firstDate, lastDate);
    DialogOptions options;
    options.objectName = QStringLiteral("dateRangePickerDialog");
    options.maxWidth = 440;
    options.focus = content;
    co_return co_await showAppDialog<DateRange>(content, options, context);
}
