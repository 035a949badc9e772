#include "screens/financial/financial_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <functional>

#include "platform/ui/window_shell.h"
#include "providers/dashboard_figures.h"
#include "providers/financial_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_changes.h"
#include "screens/common/page_key.h"
#include "screens/financial/financial_screen_p.h"
#include "utils/detached_task.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/common/when_shown.h"
#include "widgets/theme/app_theme.h"

namespace financial_screen_detail {

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    setVariant(frame, Variant::Card);
    return frame;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return plainLabel(text, Variant::Title, parent);
}

ElidedLabel* oneLine(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

// Minimum height 44 and the primary-button variant; the error page uses it for its retry button.
QPushButton* filledButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    setVariant(button, Variant::PrimaryButton);
    return button;
}

}  // namespace financial_screen_detail

using namespace financial_screen_detail;

namespace {

// Indices into m_states. The constructor inserts the pages in this same order into an empty stack,
// so each page lands at its enum value; reordering either side would show the wrong page.
enum StatePage { LoadingPage, ErrorPage, DashboardPage };

struct PeriodChoice {
    const char* key;
    const char* label;
};
// The array order is the left-to-right button order. Each key is the value _selectedPeriod holds
// and hands to the dashboard_figures functions, and each label is the button text. The default
// period "today" matches the first key.
constexpr std::array<PeriodChoice, 4> kPeriodChoices{
    {{"today", "Hoje"}, {"week", "Semana"}, {"month", "Mês"}, {"year", "Ano"}}};

// Pulling a scrolled page down past its top with the mouse: the indicator
// follows the pull and a pull of at least kPullDistance, let go, reloads.
class PullToRefresh : public QObject {
public:
    // Parented to the scroll area, so it is deleted with it. It filters the viewport rather than
    // the area.
    PullToRefresh(QScrollArea* area, QWidget* indicator, std::function<void()> onPulled)
        : QObject(area), m_area(area), m_indicator(indicator), m_onPulled(std::move(onPulled)) {
        area->viewport()->installEventFilter(this);
    }

protected:
    // It only watches: returning false lets every event reach the viewport as usual, so clicks and
    // scrolling keep working.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                const QScrollBar* bar = m_area->verticalScrollBar();
                // A pull is tracked only for a left press while the vertical bar sits at its
                // minimum, that is, scrolled to the top. Any other press leaves m_tracking false,
                // so the following moves and release are ignored.
                m_tracking = e->button() == Qt::LeftButton && bar->value() == bar->minimum();
                m_startY = e->position().y();
                m_pulled = 0;
                break;
            }
            case QEvent::MouseMove: {
                if (!m_tracking) break;
                auto* e = static_cast<QMouseEvent*>(event);
                // Pixels below the press point, negative when dragging upward. Example: a press at
                // y 100 and a move to y 190 give 90.
                m_pulled = int(e->position().y() - m_startY);
                showIndicator();
                break;
            }
            case QEvent::MouseButtonRelease: {
                if (!m_tracking) break;
                m_tracking = false;
                m_indicator->hide();
                // With kPullDistance 80, letting go after a pull of 90 reloads, while a pull of 79
                // only hides the indicator.
                if (m_pulled >= FinancialScreen::kPullDistance) m_onPulled();
                m_pulled = 0;
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    void showIndicator() {
        // A drag of zero, or one going upward, shows nothing.
        if (m_pulled <= 0) {
            m_indicator->hide();
            return;
        }
        // The indicator stops following once the pull reaches kPullDistance. It is centred
        // horizontally and sits half the travel below the viewport's top, so a pull of 90 clamps
        // to 80 and places it 40 px down.
        const int travel = std::min(m_pulled, FinancialScreen::kPullDistance);
        QWidget* host = m_indicator->parentWidget();
        // The indicator is a child of the page, not of the viewport, so the viewport's top-left is
        // mapped into the indicator's parent coordinates first.
        const QPoint top = m_area->viewport()->mapTo(host, QPoint(0, 0));
        m_indicator->move(top.x() + (m_area->viewport()->width() - m_indicator->width()) / 2,
                          top.y() + travel / 2);
        // True once releasing here would reload.
        m_indicator->setProperty("armed", m_pulled >= FinancialScreen::kPullDistance);
        m_indicator->show();
        // Raised so the scroll areas, its siblings in the page, cannot cover it.
        m_indicator->raise();
    }

    QScrollArea* m_area;
    QWidget* m_indicator;
    std::function<void()> m_onPulled;
    bool m_tracking = false;
    double m_startY = 0;
    int m_pulled = 0;
};

// The prefix runDetached is given for every load started on this page.
const QString kDashboardFailed =
    QStringLiteral("❌ [FINANCIAL_SCREEN] Falha ao carregar dashboard:");

}  // namespace

FinancialScreen::FinancialScreen(QWidget* parent)
    : QWidget(parent), m_model(provider<FinancialProvider>()) {
    setObjectName(QStringLiteral("financialScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);
    // Paired with the detach in the destructor.
    financialScreenKey().attach(this, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    m_states->setObjectName(QStringLiteral("financialStates"));
    // The loading page goes in first, at index LoadingPage.
    m_states->insertWidget(LoadingPage, new LoadingWidget(m_states));
    m_states->insertWidget(ErrorPage, _buildErrorState());
    // The dashboard on a turn of its own (the main window builds this page
    // while signing in), or at once when a loaded dashboard is to be drawn.
    m_states->insertWidget(DashboardPage, new QWidget(m_states));
    layout->addWidget(m_states);
    // The deferred build can find the dashboard already built by an earlier _redraw.
    // _buildDashboard then does nothing, because it checks m_dashboardScroll.
    window_shell::nextTurn(this, [this] { _buildDashboard(); });

    // Connected before the first _redraw, so no change emitted after the initial draw is missed.
    connect(m_model, &FinancialProvider::changed, this, &FinancialScreen::_redraw);
    _redraw();
    // The generation is read again when the load actually starts. A sale recorded before that
    // point is covered by this load and does not cause a second load on show.
    m_salesSeen = sales_changes::generation();
    // The first load starts once the first frame is on its way.
    QTimer::singleShot(0, this, [this] {
        m_salesSeen = sales_changes::generation();
        // The first load is made without refresh; it is not awaited, and a failure is reported
        // under kDashboardFailed.
        runDetached(m_model->loadDashboard(), kDashboardFailed);
    });
}

FinancialScreen::~FinancialScreen() {
    financialScreenKey().detach(this);
}

void FinancialScreen::_reload() {
    // The generation is recorded before the load starts. A sale that lands during the load
    // therefore still differs from m_salesSeen, and the next show reloads.
    m_salesSeen = sales_changes::generation();
    runDetached(m_model->loadDashboard(true), kDashboardFailed);
}

void FinancialScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A sale, a credit sale or a debt payment since the last load moved the totals.
    if (m_salesSeen != sales_changes::generation() && !m_model->isLoading()) _reload();
}

// --- States ---------------------------------------------------------------

QWidget* FinancialScreen::_buildErrorState() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("financialErrorState"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch(1);
    // A 64 px error icon in the danger colour, centred above the title.
    auto* icon = iconLabel(QStringLiteral("error_outline"), AppTheme::danger, 64, page);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* title = plainLabel(QStringLiteral("Erro ao carregar dados"),
                             QStringLiteral("color: %1; font-size: 20px; font-weight: 700;")
                                 .arg(AppTheme::danger.name()),
                             page);
    title->setObjectName(QStringLiteral("errorTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);
    // The failure may quote a server's reply: shown as plain text, never markup.
    m_errorText =
        plainLabel(QString(), QStringLiteral("color: " QSS_TEXT_SUBTLE "; font-size: 14px;"), page);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Full width: a wrapped label placed by alignment gets the height of one line.
    column->addWidget(m_errorText);
    column->addSpacing(24);
    auto* retry = filledButton(QStringLiteral("Tentar Novamente"), page);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), Qt::white, 20));
    // Retry reloads with refresh, the same path a pull takes.
    connect(retry, &QPushButton::clicked, this, &FinancialScreen::_reload);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* FinancialScreen::_buildDesktopLayout() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("financialDashboard"));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebarScroll = new QScrollArea(page);
    sidebarScroll->setObjectName(QStringLiteral("filtersSidebar"));
    // The filters column is fixed at 280 px; the dashboard column takes the remaining width
    // through its stretch of 1.
    sidebarScroll->setFixedWidth(280);
    sidebarScroll->setWidgetResizable(true);
    sidebarScroll->setFrameShape(QFrame::NoFrame);
    sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarScroll->setWidget(_buildFiltersSidebar());
    row->addWidget(sidebarScroll);

    m_dashboardScroll = new QScrollArea(page);
    m_dashboardScroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_dashboardScroll->setWidgetResizable(true);
    m_dashboardScroll->setFrameShape(QFrame::NoFrame);
    m_dashboardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on, so the column keeps the same width whether or not the sections overflow the view.
    m_dashboardScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(m_dashboardScroll);
    body->setObjectName(QStringLiteral("dashboardColumn"));
    setVariant(body, Variant::Muted);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(24);
    // The sections are stacked top to bottom in this order. Each _build method also stores the
    // labels its _update counterpart writes later.
    column->addWidget(_buildPeriodSelector());
    column->addWidget(_buildSummarySection());
    column->addWidget(_buildAnalyticsSection());
    column->addWidget(_buildTransactionsSection());
    column->addWidget(_buildProductsSection());
    // The gap is given as 20 minus the layout spacing, so with the 24 set above it adds -4.
    column->addSpacing(20 - column->spacing());
    column->addStretch(1);
    // Built behind another section while signing in: laid out on a turn of
    // its own, or once seen if sooner.
    setWidgetSoon(m_dashboardScroll, body);
    row->addWidget(m_dashboardScroll, 1);

    // The pull indicator floats over the page while the user pulls.
    auto* indicator = new QLabel(page);
    indicator->setObjectName(QStringLiteral("pullIndicator"));
    indicator->setFixedSize(40, 40);
    indicator->setAlignment(Qt::AlignCenter);
    indicator->setPixmap(
        AppIcons::pixmap(QStringLiteral("refresh"), AppTheme::primary, 24, devicePixelRatioF()));
    indicator->setStyleSheet(QStringLiteral(
        "background: white; border-radius: 20px; border: 1px solid " QSS_BORDER ";"));
    indicator->hide();
    // Both scroll areas share the one indicator. Each filter places it over its own viewport, and
    // a pull on either one reloads.
    for (QScrollArea* area : {sidebarScroll, m_dashboardScroll})
        new PullToRefresh(area, indicator, [this] { _reload(); });
    return page;
}

void FinancialScreen::_buildDashboard() {
    if (!m_dashboardScroll) replaceStandIn(m_states, DashboardPage, _buildDesktopLayout());
}

void FinancialScreen::_redraw() {
    // Loading takes priority over an error the model may still hold from an earlier load.
    if (m_model->isLoading()) {
        m_states->setCurrentIndex(LoadingPage);
        return;
    }
    // The error text is set before the page switches, so the error page never shows stale text.
    if (const std::optional<QString>& error = m_model->error()) {
        m_errorText->setText(*error);
        m_states->setCurrentIndex(ErrorPage);
        return;
    }
    // The dashboard must exist before the updates write into its labels, so it is built here if
    // the deferred build has not run yet.
    _buildDashboard();
    _updateSummary();
    _updateAnalytics();
    _updateTransactions();
    _updateProducts();
    // The page is switched only after every section is filled.
    m_states->setCurrentIndex(DashboardPage);
}

// --- Period and summary ---------------------------------------------------

QWidget* FinancialScreen::_buildPeriodSelector() {
    auto* bar = card(this);
    bar->setObjectName(QStringLiteral("periodSelector"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const PeriodChoice& choice : kPeriodChoices) {
        const QString key = QString::fromLatin1(choice.key);
        auto* button = new QPushButton(QString::fromUtf8(choice.label), bar);
        button->setObjectName(QStringLiteral("period_") + key);
        button->setProperty("period", key);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        // An ignored horizontal size policy with stretch 1 makes the four buttons share the width
        // equally, whatever their text.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: transparent; color: " QSS_TEXT_MUTED "; border: none;"
                " border-radius: 8px; font-size: 14px; }"
                "QPushButton:hover { background: " QSS_SURFACE_MUTED "; }"
                "QPushButton:checked { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                " stop:0 " QSS_PRIMARY ", stop:1 " QSS_PRIMARY_DARK
                "); color: white; font-weight: 700; }"
                "QPushButton:focus { border: 2px solid " QSS_PRIMARY_DARK "; }"));
        // The key is captured by value; each button passes its own key to _selectPeriod.
        connect(button, &QPushButton::clicked, this, [this, key] { _selectPeriod(key); });
        row->addWidget(button, 1);
        m_periodButtons.append(button);
    }
    // The initial checked state comes from _selectedPeriod, which stays "today" until a button is
    // pressed.
    for (QPushButton* button : std::as_const(m_periodButtons))
        button->setChecked(button->property("period").toString() == _selectedPeriod);
    return bar;
}

void FinancialScreen::_selectPeriod(const QString& period) {
    _selectedPeriod = period;
    // The buttons are not grouped as exclusive, so this loop checks only the chosen one. Clicking
    // the already checked button unchecks it first, and this loop then checks it again.
    for (QPushButton* button : std::as_const(m_periodButtons))
        button->setChecked(button->property("period").toString() == period);
    // Only the summary depends on the period; the other sections keep what they last drew.
    _updateSummary();
}

QWidget* FinancialScreen::_buildSummarySection() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("summarySection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading(QStringLiteral("Resumo"), section));

    // Builds one metric card in the section's column and returns its value label, which
    // _updateSummary fills. The name becomes both the label's object name and, with "Card"
    // appended, the frame's object name.
    const auto metric = [section, column](const char* name, const QString& title,
                                          const QString& emoji, const QColor& accent) {
        auto* frame = card(section);
        frame->setObjectName(QString::fromLatin1(name) + QStringLiteral("Card"));
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(20, 16, 20, 16);
        row->setSpacing(16);
        auto* icon = plainLabel(emoji,
                                QStringLiteral("background: %1; border-radius: 24px;"
                                               " font-size: 24px; border: none;")
                                    .arg(tint(accent, 36)),
                                frame);
        icon->setFixedSize(48, 48);
        icon->setAlignment(Qt::AlignCenter);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(
            title, QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 14px; border: none;"),
            frame));
        auto* value =
            oneLine(QString(),
                    QStringLiteral("color: " QSS_TEXT "; font-size: 24px; font-weight: 700;"
                                   " border: none;"),
                    frame);
        value->setObjectName(QString::fromLatin1(name));
        texts->addWidget(value);
        row->addLayout(texts, 1);
        column->addWidget(frame);
        return value;
    };
    // Each accent colour tints the round emoji badge of its card.
    m_revenue = metric("revenueValue", QStringLiteral("Receita Total"), QStringLiteral("💰"),
                       AppTheme::success);
    m_salesCount = metric("salesCountValue", QStringLiteral("Vendas Realizadas"),
                          QStringLiteral("🛒"), AppTheme::info);
    m_averageTicket = metric("averageTicketValue", QStringLiteral("Ticket Médio"),
                             QStringLiteral("📊"), AppTheme::warning);

    auto* pending = new QFrame(section);
    pending->setObjectName(QStringLiteral("pendingSalesCard"));
    setVariant(pending, Variant::Panel, Tone::Warning);
    auto* row = new QHBoxLayout(pending);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(16);
    row->addWidget(iconLabel(QStringLiteral("pending_actions"), AppTheme::warning, 32, pending));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Vendas Pendentes"),
                                QStringLiteral("color: %1; font-size: 16px; font-weight: 700;"
                                               " border: none;")
                                    .arg(AppTheme::onWarningContainer.name()),
                                pending));
    m_pendingText = oneLine(QString(),
                            QStringLiteral("color: %1; font-size: 14px; border: none;")
                                .arg(AppTheme::onWarningContainer.name()),
                            pending);
    m_pendingText->setObjectName(QStringLiteral("pendingSalesText"));
    texts->addWidget(m_pendingText);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("arrow_forward_ios"), AppTheme::warning, 18, pending));
    column->addWidget(pending);
    // Kept so _updateSummary can hide the card when nothing is pending.
    m_pendingCard = pending;
    return section;
}

void FinancialScreen::_updateSummary() {
    using namespace dashboard_figures;
    // Revenue and count are taken for the selected period. The average ticket is derived from
    // those two values, so the three figures always describe the same period.
    const double revenue = periodRevenue(*m_model, _selectedPeriod);
    const qint64 count = periodSalesCount(*m_model, _selectedPeriod);
    m_revenue->setFullText(FinancialProvider::formatCurrency(revenue));
    m_salesCount->setFullText(QString::number(count));
    m_averageTicket->setFullText(FinancialProvider::formatCurrency(averageTicket(revenue, count)));

    const qint64 pending = m_model->pendingSalesCount();
    // The card is hidden when nothing is pending, but its text is still updated, so it is current
    // the moment it shows again.
    m_pendingCard->setVisible(pending > 0);
    // Example: 3 pending sales totalling 150 read "3 vendas • " followed by formatCurrency(150).
    // The pending figures come from the model and do not depend on the selected period.
    m_pendingText->setFullText(
        QStringLiteral("%1 vendas • %2")
            .arg(QString::number(pending),
                 FinancialProvider::formatCurrency(m_model->pendingSalesAmount())));
}
