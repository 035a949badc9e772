/*
 * Shows a dialog with an optional title, a Brazilian-Portuguese calendar limited to a date range,
 * and Cancel and confirm buttons. The content widget closes the dialog itself: Cancel with no
 * value, and OK, a double click or Enter with the selected date wrapped in a QVariant.
 * showAppDialog<QDate> then gives that date to the awaiting caller, or none.
 */
#include "widgets/common/date_picker.h"
#include "widgets/theme/app_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/style_variant.h"

namespace {

class DatePickerContent : public QWidget {
public:
    DatePickerContent(QDate initialDate, QDate firstDate, QDate lastDate,
                      const DatePickerTexts& texts) {
        setObjectName(QStringLiteral("datePicker"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 12);
        layout->setSpacing(12);
        // The title label is only added when a title is given.
        if (!texts.title.isEmpty()) {
            auto* title = new QLabel(texts.title, this);
            title->setObjectName(QStringLiteral("datePickerTitle"));
            title->setTextFormat(Qt::PlainText);
            setVariant(title, Variant::SectionTitle);
            layout->addWidget(title);
        }

        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
        // The week's layout comes before the date: a later change of the first
        // weekday moves the days under the highlight, which then shows the day
        // before (or after) the one held and confirmed.
        m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setDateRange(firstDate, lastDate);
        // A start date outside the range lands on its nearer end; std::clamp needs firstDate not
        // after lastDate.
        m_calendar->setSelectedDate(std::clamp(initialDate, firstDate, lastDate));
        layout->addWidget(m_calendar);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        QPushButton* cancel =
            createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text, QColor(), this);
        cancel->setObjectName(QStringLiteral("datePickerCancel"));
        QPushButton* ok =
            createDialogButton(texts.confirmText, DialogButtonStyle::Text, QColor(), this);
        ok->setObjectName(QStringLiteral("datePickerOk"));
        // OK is the dialog's default button.
        ok->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);

        // Closing without a value makes the caller get none.
        connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        connect(ok, &QPushButton::clicked, this, [this] { pick(); });
        // A double click or Enter on a day picks it, as OK does.
        connect(m_calendar, &QCalendarWidget::activated, this, [this] { pick(); });
        setFocusProxy(m_calendar);
    }

private:
    // Confirms whatever the calendar has selected, which always lies in the allowed range.
    void pick() { closeWithResult(this, QVariant(m_calendar->selectedDate())); }

    QCalendarWidget* m_calendar;
};

}  // namespace

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initialDate,
                                                 QDate firstDate, QDate lastDate) {
    // Uses the default texts: no title and "OK" to confirm.
    return showDatePicker(context, initialDate, firstDate, lastDate, DatePickerTexts{});
}

QCoro::Task<std::optional<QDate>> showDatePicker(QWidget* context, QDate initialDate,
                                                 QDate firstDate, QDate lastDate,
                                                 DatePickerTexts texts) {
    // Takes keyboard focus when the dialog opens, which its focus proxy hands to the calendar.
    auto* content = new DatePickerContent(initialDate, firstDate, lastDate, texts);
    DialogOptions options;
    options.objectName = QStringLiteral("datePickerDialog");
    options.maxWidth = 420;
    options.focus = content;
    co_return co_await showAppDialog<QDate>(content, options, context);
}
