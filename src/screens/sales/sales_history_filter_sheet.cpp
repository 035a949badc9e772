/*
 * Builds the sales history's "Filtros" bottom sheet: a status combo, a period button, and "Limpar"
 * and "Aplicar" buttons. The combo writes the status into the SalesHistoryProvider as soon as the
 * user picks one. The period, clear and apply buttons instead close the sheet with a Choice,
 * passed as an int through closeWithResult. show() awaits that value from showModalBottomSheet and
 * turns it back into a Choice, or into none when the sheet closes without a value.
 */
#include "screens/sales/sales_history_filter_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/sales_history_provider.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/labels.h"
#include "widgets/theme/app_theme.h"

namespace {

// Pairs a status's shown label with the code stored as the combo item's data and passed to
// setStatus.
struct StatusChoice {
    const char16_t* label;
    const char* code;
};
// The array order is the combo's item order.
constexpr StatusChoice kStatuses[] = {
    {u"Concluída", "completed"}, {u"Pendente", "pending"}, {u"Cancelada", "cancelled"}};

}  // namespace

SalesHistoryFilterSheet::SalesHistoryFilterSheet(SalesHistoryProvider* history, QWidget* parent)
    : QWidget(parent), m_history(history) {
    setObjectName(QStringLiteral("salesFilterSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(plainLabel(QStringLiteral("Filtros"),
                                   QStringLiteral("font-size: 20px; font-weight: 700;"), this));
    titleRow->addStretch(1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("salesFilterClose"));
    close->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::textSubtle, 24));
    close->setFlat(true);
    close->setToolTip(QStringLiteral("Fechar"));
    close->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    m_status = new IconArrowComboBox(36, this);
    m_status->setObjectName(QStringLiteral("salesFilterStatus"));
    m_status->setMinimumHeight(44);
    for (const StatusChoice& choice : kStatuses)
        m_status->addItem(QString::fromUtf16(choice.label), QString::fromLatin1(choice.code));
    // An empty filter shows no choice, only the field's label.
    m_status->setCurrentIndex(m_status->findData(history->query().status));
    // The placeholder only shows while no item is current, that is, when the query's status
    // matched none of the codes.
    m_status->setPlaceholderText(QStringLiteral("Status"));
    // activated fires only on a user's choice, so the setCurrentIndex above does not write the
    // status back into the provider.
    connect(m_status, &QComboBox::activated, this,
            [this](int index) { m_history->setStatus(m_status->itemData(index).toString()); });
    layout->addWidget(m_status);

    // The period text is read once here; the button text is not updated while the sheet stays
    // open.
    m_period = new QPushButton(periodText(*history), this);
    m_period->setObjectName(QStringLiteral("salesFilterPeriod"));
    m_period->setIcon(AppIcons::icon(QStringLiteral("calendar_today"), AppTheme::primary, 20));
    m_period->setCursor(Qt::PointingHandCursor);
    m_period->setMinimumHeight(44);
    m_period->setStyleSheet(
        QStringLiteral(
            "QPushButton { text-align: left; padding: 0 12px; border: 1px solid " QSS_BORDER ";"
            " border-radius: 8px; background: white; color: " QSS_TEXT "; font-size: 14px; }"
            "QPushButton:focus { border: 2px solid " QSS_PRIMARY "; }"));
    layout->addWidget(m_period);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPushButton* clear = createDialogButton(QStringLiteral("Limpar"), DialogButtonStyle::Outlined,
                                            AppTheme::textSubtle, this);
    clear->setObjectName(QStringLiteral("salesFilterClear"));
    QPushButton* apply = createDialogButton(QStringLiteral("Aplicar"), DialogButtonStyle::Filled,
                                            AppTheme::primary, this);
    apply->setObjectName(QStringLiteral("salesFilterApply"));
    // Aplicar is both the default button and the target of submitOnEnter, so Enter in the sheet
    // applies.
    apply->setDefault(true);
    buttons->addWidget(clear, 1);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);

    // × closes with no value, which show() reports as none.
    connect(close, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    connect(m_period, &QPushButton::clicked, this,
            [this] { closeWithResult(this, int(Choice::PickPeriod)); });
    connect(clear, &QPushButton::clicked, this,
            [this] { closeWithResult(this, int(Choice::Clear)); });
    connect(apply, &QPushButton::clicked, this,
            [this] { closeWithResult(this, int(Choice::Apply)); });
    // Focus given to the sheet lands on the status combo.
    setFocusProxy(m_status);
    desktop_manners::submitOnEnter(this, apply);
}

// Both ends are needed; with either missing, the prompt is shown. Example: 3 March to 15 March
// gives "Período: 03/03 - 15/03".
QString SalesHistoryFilterSheet::periodText(const SalesHistoryProvider& history) {
    const SalesHistoryQuery& query = history.query();
    if (!query.periodStart || !query.periodEnd) return QStringLiteral("Selecionar período");
    const QString format = QStringLiteral("dd/MM");
    return QStringLiteral("Período: ") + query.periodStart->toString(format) +
           QStringLiteral(" - ") + query.periodEnd->toString(format);
}

// A new sheet is built on each call, so it reflects the provider's current query.
QCoro::Task<std::optional<SalesHistoryFilterSheet::Choice>> SalesHistoryFilterSheet::show(
    SalesHistoryProvider* history, QWidget* context) {
    auto* sheet = new SalesHistoryFilterSheet(history);
    BottomSheetOptions options;
    options.objectName = QStringLiteral("salesFilterSheetRoute");
    options.maxWidth = 560;
    options.focus = sheet;
    const std::optional<int> chosen = co_await showModalBottomSheet<int>(sheet, options, context);
    // A dismissed sheet yields none; otherwise the int from closeWithResult is cast back to the
    // Choice it came from.
    if (!chosen) co_return std::nullopt;
    co_return Choice(*chosen);
}
