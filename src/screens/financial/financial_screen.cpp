#include "screens/financial/financial_screen.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <functional>

#include "providers/dashboard_figures.h"
#include "providers/financial_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_changes.h"
#include "screens/common/page_key.h"
#include "utils/app_exception.h"
#include "utils/detached_task.h"
#include "utils/json_readers.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

enum StatePage { LoadingPage, ErrorPage, DashboardPage };

struct PeriodChoice {
    const char* key;
    const char* label;
};
constexpr std::array<PeriodChoice, 4> kPeriodChoices{
    {{"today", "Hoje"}, {"week", "Semana"}, {"month", "Mês"}, {"year", "Ano"}}};

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("dashboardCard", true);
    return frame;
}

QLabel* heading(const QString& text, QWidget* parent) {
    return plainLabel(text, Variant::Title, parent);
}

// The value shown for a member of a reply row: its text, the text form of
// another kind, or `fallback` when it is missing.
QString shownText(const OrderedJson& row, const char* key, const QString& fallback) {
    const OrderedJson* value = row.find(QLatin1String(key));
    if (!value || value->isNull()) return fallback;
    return json_read::textForm(*value);
}

// One line of figures or server text, cut with an ellipsis at the room it
// gets: a 1e308 amount or a long name must not push the page sideways.
ElidedLabel* oneLine(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new ElidedLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

OrderedJson member(const OrderedJson& row, const char* key) {
    const OrderedJson* value = row.find(QLatin1String(key));
    return value ? *value : OrderedJson();
}

// A trend bar's track: the bar grows from the bottom to `ratio` of the height.
class TrendTrack : public QWidget {
public:
    TrendTrack(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
        setFixedHeight(120);
        setProperty("ratio", 0.05);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::divider);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const double ratio = property("ratio").toDouble();
        const double barHeight = ratio * height();
        QLinearGradient gradient(0, height() - barHeight, 0, height());
        gradient.setColorAt(0, m_colour.lighter(115));
        gradient.setColorAt(1, m_colour);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(0, height() - barHeight, width(), barHeight), 8, 8);
    }

private:
    QColor m_colour;
};

// The credit split of the day: an orange and a green segment side by side,
// each as wide as its whole share, labelled when wide enough.
class SplitBar : public QWidget {
public:
    explicit SplitBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("fiadoSplitBar"));
        setFixedHeight(32);
        setSplit(dashboard_figures::fiadoSplit(0, 0));
    }

    void setSplit(const dashboard_figures::FiadoSplit& split) {
        setProperty("fiadoFlex", split.fiadoShare > 0 ? split.fiadoFlex : 0);
        setProperty("otherFlex", split.otherShare > 0 ? split.otherFlex : 0);
        setProperty("fiadoLabel", split.fiadoShare > 0 ? split.fiadoLabel : QString());
        setProperty("otherLabel", split.otherShare > 0 ? split.otherLabel : QString());
        setAccessibleName(
            QStringLiteral("Fiado %1, Não Fiado %2")
                .arg(property("fiadoLabel").toString(), property("otherLabel").toString()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 16, 16);
        p.setClipPath(track);
        p.fillRect(rect(), AppTheme::divider);
        const int fiado = property("fiadoFlex").toInt();
        const int other = property("otherFlex").toInt();
        const int total = fiado + other;
        if (total <= 0) return;
        const int fiadoWidth = int(double(width()) * fiado / total + 0.5);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        const auto segment = [&p](const QRect& r, const QColor& colour, const QString& label) {
            if (r.width() <= 0) return;
            p.fillRect(r, colour);
            if (label.isEmpty()) return;
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, label);
        };
        segment(QRect(0, 0, fiadoWidth, height()), AppTheme::warning,
                property("fiadoLabel").toString());
        segment(QRect(fiadoWidth, 0, width() - fiadoWidth, height()), AppTheme::success,
                property("otherLabel").toString());
    }
};

// Pulling a scrolled page down past its top with the mouse: the indicator
// follows the pull and a pull of at least kPullDistance, let go, reloads.
class PullToRefresh : public QObject {
public:
    PullToRefresh(QScrollArea* area, QWidget* indicator, std::function<void()> onPulled)
        : QObject(area), m_area(area), m_indicator(indicator), m_onPulled(std::move(onPulled)) {
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                const QScrollBar* bar = m_area->verticalScrollBar();
                m_tracking = e->button() == Qt::LeftButton && bar->value() == bar->minimum();
                m_startY = e->position().y();
                m_pulled = 0;
                break;
            }
            case QEvent::MouseMove: {
                if (!m_tracking) break;
                auto* e = static_cast<QMouseEvent*>(event);
                m_pulled = int(e->position().y() - m_startY);
                showIndicator();
                break;
            }
            case QEvent::MouseButtonRelease: {
                if (!m_tracking) break;
                m_tracking = false;
                m_indicator->hide();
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
        if (m_pulled <= 0) {
            m_indicator->hide();
            return;
        }
        const int travel = std::min(m_pulled, FinancialScreen::kPullDistance);
        QWidget* host = m_indicator->parentWidget();
        const QPoint top = m_area->viewport()->mapTo(host, QPoint(0, 0));
        m_indicator->move(top.x() + (m_area->viewport()->width() - m_indicator->width()) / 2,
                          top.y() + travel / 2);
        m_indicator->setProperty("armed", m_pulled >= FinancialScreen::kPullDistance);
        m_indicator->show();
        m_indicator->raise();
    }

    QScrollArea* m_area;
    QWidget* m_indicator;
    std::function<void()> m_onPulled;
    bool m_tracking = false;
    double m_startY = 0;
    int m_pulled = 0;
};

const QString kDashboardFailed =
    QStringLiteral("❌ [FINANCIAL_SCREEN] Falha ao carregar dashboard:");

QPushButton* filledButton(const QString& text, const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 8px; font-size: 14px; font-weight: 600; padding: 0 20px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(colour.name(), colour.darker(110).name(), colour.darker(150).name()));
    return button;
}

}  // namespace

FinancialScreen::FinancialScreen(QWidget* parent)
    : QWidget(parent), m_model(provider<FinancialProvider>()) {
    setObjectName(QStringLiteral("financialScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#financialScreen { background: " QSS_SURFACE_MUTED
        "; }"
        "QFrame[dashboardCard=\"true\"] { background: white; border: 1px solid " QSS_BORDER_SOFT
        ";"
        " border-radius: 12px; }"));
    financialScreenKey().attach(this, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    m_states->setObjectName(QStringLiteral("financialStates"));
    m_states->insertWidget(LoadingPage, new LoadingWidget(m_states));
    m_states->insertWidget(ErrorPage, _buildErrorState());
    m_states->insertWidget(DashboardPage, _buildDesktopLayout());
    layout->addWidget(m_states);

    connect(m_model, &FinancialProvider::changed, this, &FinancialScreen::_redraw);
    _redraw();
    m_salesSeen = sales_changes::generation();
    // The first load starts once the first frame is on its way.
    QTimer::singleShot(0, this, [this] {
        m_salesSeen = sales_changes::generation();
        runDetached(m_model->loadDashboard(), kDashboardFailed);
    });
}

FinancialScreen::~FinancialScreen() {
    financialScreenKey().detach(this);
}

void FinancialScreen::_reload() {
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
    auto* retry = filledButton(QStringLiteral("Tentar Novamente"), AppTheme::primary, page);
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setIcon(AppIcons::icon(QStringLiteral("refresh"), Qt::white, 20));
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
    m_dashboardScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(m_dashboardScroll);
    body->setObjectName(QStringLiteral("dashboardColumn"));
    setVariant(body, Variant::Muted);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 0);
    column->setSpacing(24);
    column->addWidget(_buildPeriodSelector());
    column->addWidget(_buildSummarySection());
    column->addWidget(_buildAnalyticsSection());
    column->addWidget(_buildTransactionsSection());
    column->addWidget(_buildProductsSection());
    column->addSpacing(20 - column->spacing());
    column->addStretch(1);
    m_dashboardScroll->setWidget(body);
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
    for (QScrollArea* area : {sidebarScroll, m_dashboardScroll})
        new PullToRefresh(area, indicator, [this] { _reload(); });
    return page;
}

void FinancialScreen::_redraw() {
    if (m_model->isLoading()) {
        m_states->setCurrentIndex(LoadingPage);
        return;
    }
    if (const std::optional<QString>& error = m_model->error()) {
        m_errorText->setText(*error);
        m_states->setCurrentIndex(ErrorPage);
        return;
    }
    _updateSummary();
    _updateAnalytics();
    _updateTransactions();
    _updateProducts();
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
        connect(button, &QPushButton::clicked, this, [this, key] { _selectPeriod(key); });
        row->addWidget(button, 1);
        m_periodButtons.append(button);
    }
    for (QPushButton* button : std::as_const(m_periodButtons))
        button->setChecked(button->property("period").toString() == _selectedPeriod);
    return bar;
}

void FinancialScreen::_selectPeriod(const QString& period) {
    _selectedPeriod = period;
    for (QPushButton* button : std::as_const(m_periodButtons))
        button->setChecked(button->property("period").toString() == period);
    _updateSummary();
}

QWidget* FinancialScreen::_buildSummarySection() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("summarySection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading(QStringLiteral("Resumo"), section));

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
    m_revenue = metric("revenueValue", QStringLiteral("Receita Total"), QStringLiteral("💰"),
                       AppTheme::success);
    m_salesCount = metric("salesCountValue", QStringLiteral("Vendas Realizadas"),
                          QStringLiteral("🛒"), AppTheme::info);
    m_averageTicket = metric("averageTicketValue", QStringLiteral("Ticket Médio"),
                             QStringLiteral("📊"), AppTheme::warning);

    auto* pending = card(section);
    pending->setObjectName(QStringLiteral("pendingSalesCard"));
    pending->setStyleSheet(QStringLiteral("#pendingSalesCard { background: " QSS_WARNING_CONTAINER
                                          "; border: 1px solid " QSS_WARNING_OUTLINE "; }"));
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
    m_pendingCard = pending;
    return section;
}

void FinancialScreen::_updateSummary() {
    using namespace dashboard_figures;
    const double revenue = periodRevenue(*m_model, _selectedPeriod);
    const qint64 count = periodSalesCount(*m_model, _selectedPeriod);
    m_revenue->setFullText(FinancialProvider::formatCurrency(revenue));
    m_salesCount->setFullText(QString::number(count));
    m_averageTicket->setFullText(FinancialProvider::formatCurrency(averageTicket(revenue, count)));

    const qint64 pending = m_model->pendingSalesCount();
    m_pendingCard->setVisible(pending > 0);
    m_pendingText->setFullText(
        QStringLiteral("%1 vendas • %2")
            .arg(QString::number(pending),
                 FinancialProvider::formatCurrency(m_model->pendingSalesAmount())));
}

// --- Analytics ------------------------------------------------------------

QWidget* FinancialScreen::_buildAnalyticsSection() {
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("analyticsSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading(QStringLiteral("Análises"), section));
    column->addWidget(_buildSimpleTrendChart());
    column->addWidget(_buildFiadoComparison());
    column->addWidget(_buildPerformanceInsights());
    return section;
}

QWidget* FinancialScreen::_buildSimpleTrendChart() {
    auto* frame = card(this);
    frame->setObjectName(QStringLiteral("trendCard"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("Tendência de Vendas"),
                                 QStringLiteral("color: " QSS_TEXT "; font-size: 16px;"
                                                " font-weight: 700; border: none;"),
                                 frame));
    const std::array<std::pair<const char*, QColor>, 3> bars{
        {{"today", AppTheme::info}, {"week", AppTheme::success}, {"month", AppTheme::warning}}};
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    for (const auto& [key, colour] : bars) {
        auto* bar = new QVBoxLayout;
        bar->setSpacing(4);
        auto* label = oneLine(QString(),
                              QStringLiteral("color: %1; font-size: 13px; font-weight: 700;"
                                             " border: none;")
                                  .arg(colour.name()),
                              frame);
        label->setObjectName(QStringLiteral("trendLabel_") + QLatin1String(key));
        label->setFixedHeight(40);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        bar->addWidget(label);
        auto* track = new TrendTrack(colour, frame);
        track->setObjectName(QStringLiteral("trendBar_") + QLatin1String(key));
        bar->addWidget(track);
        row->addLayout(bar, 1);
        m_trendLabels.append(label);
        m_trendTracks.append(track);
    }
    column->addLayout(row);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(20);
    legend->addStretch(1);
    const std::array<std::pair<const char*, QColor>, 3> entries{
        {{"Hoje", AppTheme::info}, {"Semana", AppTheme::success}, {"Mês", AppTheme::warning}}};
    for (const auto& [text, colour] : entries) {
        auto* dot = new QLabel(frame);
        dot->setFixedSize(12, 12);
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 6px; border: none;").arg(colour.name()));
        legend->addWidget(dot);
        legend->addWidget(plainLabel(
            QString::fromUtf8(text),
            QStringLiteral("color: " QSS_TEXT_SUBTLE "; font-size: 13px; border: none;"), frame));
    }
    legend->addStretch(1);
    column->addLayout(legend);
    return frame;
}

QWidget* FinancialScreen::_buildFiadoComparison() {
    auto* frame = card(this);
    frame->setObjectName(QStringLiteral("fiadoCard"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("Fiado vs Não Fiado (Hoje)"),
                                 QStringLiteral("color: " QSS_TEXT "; font-size: 16px;"
                                                " font-weight: 700; border: none;"),
                                 frame));
    m_splitBar = new SplitBar(frame);
    column->addWidget(m_splitBar);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    const auto box = [frame, boxes](const char* name, const QString& title,
                                    const QColor& colour) -> std::pair<ElidedLabel*, ElidedLabel*> {
        auto* b = new QFrame(frame);
        b->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
        b->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3;"
                                        " border-radius: 8px; }")
                             .arg(b->objectName(), tint(colour, 24), tint(colour, 90)));
        auto* inner = new QVBoxLayout(b);
        inner->setContentsMargins(12, 10, 12, 10);
        inner->setSpacing(2);
        inner->addWidget(plainLabel(title,
                                    QStringLiteral("color: %1; font-size: 14px; font-weight: 700;"
                                                   " border: none; background: transparent;")
                                        .arg(colour.darker(115).name()),
                                    b));
        auto* count = oneLine(QString(),
                              QStringLiteral("color: %1; font-size: 22px; font-weight: 700;"
                                             " border: none; background: transparent;")
                                  .arg(colour.darker(115).name()),
                              b);
        count->setObjectName(QString::fromLatin1(name) + QStringLiteral("Count"));
        inner->addWidget(count);
        auto* amount =
            oneLine(QString(),
                    QStringLiteral("color: " QSS_TEXT_SUBTLE "; font-size: 13px; border: none;"
                                   " background: transparent;"),
                    b);
        amount->setObjectName(QString::fromLatin1(name) + QStringLiteral("Amount"));
        inner->addWidget(amount);
        boxes->addWidget(b, 1);
        return {count, amount};
    };
    std::tie(m_fiadoCount, m_fiadoAmount) =
        box("fiado", QStringLiteral("Fiado"), AppTheme::warning);
    std::tie(m_notFiadoCount, m_notFiadoAmount) =
        box("notFiado", QStringLiteral("Não Fiado"), AppTheme::success);
    column->addLayout(boxes);
    return frame;
}

QWidget* FinancialScreen::_buildPerformanceInsights() {
    auto* frame = card(this);
    frame->setObjectName(QStringLiteral("insightsCard"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("Insights de Desempenho"),
                                 QStringLiteral("color: " QSS_TEXT "; font-size: 16px;"
                                                " font-weight: 700; border: none;"),
                                 frame));
    const auto insight = [frame, column](const char* name, const QString& icon,
                                         const QString& title, const QColor& colour,
                                         QLabel** iconOut) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* badge = iconLabel(icon, colour, 24, frame);
        badge->setObjectName(QString::fromLatin1(name) + QStringLiteral("Icon"));
        row->addWidget(badge);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(plainLabel(
            title, QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 12px; border: none;"),
            frame));
        auto* value = plainLabel(QString(),
                                 QStringLiteral("color: %1; font-size: 16px; font-weight: 700;"
                                                " border: none;")
                                     .arg(colour.name()),
                                 frame);
        value->setObjectName(QString::fromLatin1(name));
        texts->addWidget(value);
        row->addLayout(texts, 1);
        column->addLayout(row);
        if (iconOut) *iconOut = badge;
        return value;
    };
    m_bestDay = insight("bestDayValue", QStringLiteral("calendar_today"),
                        QStringLiteral("Melhor Dia"), AppTheme::info, nullptr);
    column->addWidget(divider(frame, AppTheme::divider));
    m_peakHour = insight("peakHourValue", QStringLiteral("access_time"),
                         QStringLiteral("Horário de Pico"), AppTheme::warning, nullptr);
    column->addWidget(divider(frame, AppTheme::divider));
    m_growth = insight("growthValue", QStringLiteral("trending_up"),
                       QStringLiteral("Crescimento Semanal"), AppTheme::success, &m_growthIcon);
    return frame;
}

void FinancialScreen::_updateAnalytics() {
    using namespace dashboard_figures;
    const double month = m_model->monthRevenue();
    const std::array<double, 3> values{m_model->todayRevenue(), m_model->weekRevenue(), month};
    for (int i = 0; i < 3; ++i) {
        m_trendTracks[i]->setProperty("ratio", trendBarRatio(values[std::size_t(i)], month));
        m_trendTracks[i]->update();
        m_trendLabels[i]->setFullText(trendBarLabel(values[std::size_t(i)]));
    }

    static_cast<SplitBar*>(m_splitBar)
        ->setSplit(fiadoSplit(m_model->todaySalesCount(), m_model->todayFiadoCount()));
    m_fiadoCount->setFullText(QString::number(m_model->todayFiadoCount()));
    m_fiadoAmount->setFullText(FinancialProvider::formatCurrency(m_model->todayFiadoAmount()));
    m_notFiadoCount->setFullText(QString::number(m_model->todayNotFiadoCount()));
    m_notFiadoAmount->setFullText(
        FinancialProvider::formatCurrency(m_model->todayNotFiadoAmount()));

    m_bestDay->setText(m_model->bestDayOfWeek().value_or(QStringLiteral("N/A")));
    m_peakHour->setText(m_model->peakHour().value_or(QStringLiteral("N/A")));
    const std::optional<double> growth = m_model->weeklyGrowth();
    const bool rising = growthRising(growth);
    const QColor colour = rising ? AppTheme::success : AppTheme::danger;
    m_growth->setText(growthText(growth));
    m_growth->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;"
                                           " border: none;")
                                .arg(colour.name()));
    m_growthIcon->setPixmap(
        AppIcons::pixmap(rising ? QStringLiteral("trending_up") : QStringLiteral("trending_down"),
                         colour, 24, devicePixelRatioF()));
    m_growthIcon->setProperty("rising", rising);
}

// --- Lists ----------------------------------------------------------------

namespace {

QWidget* listSection(const char* name, const QString& title, QVBoxLayout** rows, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading(title, section));
    auto* frame = card(section);
    *rows = new QVBoxLayout(frame);
    (*rows)->setContentsMargins(8, 4, 8, 4);
    (*rows)->setSpacing(0);
    column->addWidget(frame);
    return section;
}

void clearRows(QVBoxLayout* rows) {
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

constexpr int kListRows = 5;
// The widest an amount at the end of a row may grow: any real amount fits,
// and an absurd one leaves the name beside it its room.
constexpr int kRowAmountWidth = 240;

}  // namespace

QWidget* FinancialScreen::_buildTransactionsSection() {
    m_transactionsSection = listSection(
        "transactionsSection", QStringLiteral("Transações Recentes"), &m_transactionRows, this);
    return m_transactionsSection;
}

QWidget* FinancialScreen::_buildProductsSection() {
    m_productsSection = listSection("productsSection", QStringLiteral("Produtos Mais Vendidos"),
                                    &m_productRows, this);
    return m_productsSection;
}

void FinancialScreen::_updateTransactions() {
    clearRows(m_transactionRows);
    const QList<OrderedJson> transactions = m_model->recentTransactions();
    m_transactionsSection->setVisible(!transactions.isEmpty());
    QWidget* frame = m_transactionRows->parentWidget();
    for (qsizetype i = 0; i < transactions.size() && i < kListRows; ++i) {
        const OrderedJson& t = transactions[i];
        if (i > 0) m_transactionRows->addWidget(divider(frame, AppTheme::divider));
        const OrderedJson* status = t.find(u"status");
        const bool completed =
            status && status->isString() && status->toString() == QLatin1String("completed");
        const QColor colour = completed ? AppTheme::success : AppTheme::warning;

        auto* row = new QWidget(frame);
        row->setObjectName(QStringLiteral("transactionRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(12);
        auto* icon =
            iconLabel(completed ? QStringLiteral("check_circle") : QStringLiteral("pending"),
                      colour, 24, row);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px; border: none;")
                                .arg(tint(colour, 30)));
        icon->setObjectName(QStringLiteral("transactionIcon"));
        icon->setProperty("completed", completed);
        line->addWidget(icon);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* customer = oneLine(
            shownText(t, "customer", QStringLiteral("Cliente não informado")),
            QStringLiteral("color: " QSS_TEXT "; font-size: 14px; font-weight: 700; border: none;"),
            row);
        customer->setObjectName(QStringLiteral("transactionCustomer"));
        auto* seller = oneLine(
            shownText(t, "seller", QStringLiteral("Vendedor não informado")),
            QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 13px; border: none;"), row);
        seller->setObjectName(QStringLiteral("transactionSeller"));
        texts->addWidget(customer);
        texts->addWidget(seller);
        line->addLayout(texts, 1);

        auto* trailing = new QVBoxLayout;
        trailing->setSpacing(2);
        auto* amount = oneLine(FinancialProvider::formatCurrencySafe(member(t, "amount")),
                               QStringLiteral("color: %1; font-size: 14px; font-weight: 700;"
                                              " border: none;")
                                   .arg(colour.name()),
                               row);
        amount->setObjectName(QStringLiteral("transactionAmount"));
        amount->setMaximumWidth(kRowAmountWidth);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* state = plainLabel(
            completed ? QStringLiteral("Concluído") : QStringLiteral("Pendente"),
            QStringLiteral("color: %1; font-size: 12px; border: none;").arg(colour.name()), row);
        state->setObjectName(QStringLiteral("transactionStatus"));
        state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        trailing->addWidget(amount);
        trailing->addWidget(state);
        line->addLayout(trailing);
        m_transactionRows->addWidget(row);
    }
}

void FinancialScreen::_updateProducts() {
    clearRows(m_productRows);
    const QList<OrderedJson> products = m_model->topProducts();
    m_productsSection->setVisible(!products.isEmpty());
    QWidget* frame = m_productRows->parentWidget();
    for (qsizetype i = 0; i < products.size() && i < kListRows; ++i) {
        const OrderedJson& p = products[i];
        if (i > 0) m_productRows->addWidget(divider(frame, AppTheme::divider));
        auto* row = new QWidget(frame);
        row->setObjectName(QStringLiteral("productRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(12);

        auto* badge = plainLabel(
            QStringLiteral("#%1").arg(i + 1),
            QStringLiteral("color: white; font-size: 14px; font-weight: 700; border: none;"
                           " border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:1,"
                           " y2:1, stop:0 %1, stop:1 %2);")
                .arg(i == 0 ? QStringLiteral(QSS_AMBER_LIGHT) : QStringLiteral(QSS_WARNING_OUTLINE),
                     i == 0 ? QStringLiteral(QSS_AMBER) : QStringLiteral(QSS_WARNING_LIGHT)),
            row);
        badge->setObjectName(QStringLiteral("productBadge"));
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        line->addWidget(badge);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = oneLine(
            shownText(p, "name", QStringLiteral("Produto")),
            QStringLiteral("color: " QSS_TEXT "; font-size: 14px; font-weight: 700; border: none;"),
            row);
        name->setObjectName(QStringLiteral("productName"));
        auto* sold = oneLine(
            shownText(p, "quantity", QStringLiteral("0")) + QStringLiteral(" unidades vendidas"),
            QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 13px; border: none;"), row);
        sold->setObjectName(QStringLiteral("productQuantity"));
        texts->addWidget(name);
        texts->addWidget(sold);
        line->addLayout(texts, 1);

        auto* revenue = oneLine(FinancialProvider::formatCurrencySafe(member(p, "revenue")),
                                QStringLiteral("color: %1; font-size: 14px; font-weight: 700;"
                                               " border: none;")
                                    .arg(AppTheme::onWarningContainer.name()),
                                row);
        revenue->setObjectName(QStringLiteral("productRevenue"));
        revenue->setMaximumWidth(kRowAmountWidth);
        line->addWidget(revenue);
        m_productRows->addWidget(row);
    }
}

// --- Filters --------------------------------------------------------------

QWidget* FinancialScreen::_buildFiltersSidebar() {
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("filtersColumn"));
    sidebar->setAttribute(Qt::WA_StyledBackground);
    sidebar->setStyleSheet(
        QStringLiteral(
            "#filtersColumn { background: white; border-right: 1px solid " QSS_BORDER "; }"
            "QComboBox { background: white; border: 1px solid " QSS_OUTLINE "; border-radius: 8px;"
            " padding: 8px 12px; font-size: 14px; color: " QSS_TEXT "; }"
            "QComboBox:focus { border: 2px solid " QSS_PRIMARY "; }"
            "QComboBox::drop-down { border: none; width: 32px; }"));
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(iconLabel(QStringLiteral("tune"), AppTheme::primary, 24, sidebar));
    title->addWidget(heading(QStringLiteral("Filtros"), sidebar), 1);
    column->addLayout(title);
    column->addSpacing(16);

    const auto dropDown = [this, sidebar, column](const char* name, const QString& label,
                                                  const QStringList& choices,
                                                  std::optional<QString>* selection) {
        column->addWidget(plainLabel(
            label,
            QStringLiteral("color: " QSS_TEXT_SECONDARY "; font-size: 14px; font-weight: 600;"),
            sidebar));
        auto* box = new IconArrowComboBox(32, sidebar);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(label);
        box->setFocusPolicy(Qt::StrongFocus);
        box->setPlaceholderText(QStringLiteral("Selecione..."));
        box->addItems(choices);
        box->setCurrentIndex(-1);
        box->setCursor(Qt::PointingHandCursor);
        connect(box, &QComboBox::currentIndexChanged, this, [box, selection](int index) {
            if (index >= 0)
                *selection = box->itemText(index);
            else
                selection->reset();
        });
        column->addWidget(box);
        column->addSpacing(16);
        return box;
    };
    m_paymentMethod =
        dropDown("paymentMethodFilter", QStringLiteral("Método de Pagamento"),
                 {QStringLiteral("Dinheiro"), QStringLiteral("Débito"), QStringLiteral("Crédito"),
                  QStringLiteral("Pix"), QStringLiteral("Fiado")},
                 &_selectedPaymentMethod);
    m_saleType =
        dropDown("saleTypeFilter", QStringLiteral("Tipo de Venda"),
                 {QStringLiteral("Todas"), QStringLiteral("Fiado"), QStringLiteral("Não Fiado")},
                 &_selectedSaleType);

    auto* clear = new QPushButton(QStringLiteral("Limpar Filtros"), sidebar);
    clear->setObjectName(QStringLiteral("clearFiltersButton"));
    clear->setCursor(Qt::PointingHandCursor);
    clear->setMinimumHeight(44);
    clear->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: " QSS_PRIMARY_DARK
                       "; border: 1px solid " QSS_PRIMARY ";"
                       " border-radius: 8px; font-size: 14px; font-weight: 600; }"
                       "QPushButton:hover { background: " QSS_PRIMARY_CONTAINER "; }"
                       "QPushButton:focus { border: 2px solid " QSS_PRIMARY_DARK "; }"));
    connect(clear, &QPushButton::clicked, this, &FinancialScreen::_clearFilters);
    column->addWidget(clear);
    column->addSpacing(4);

    auto* apply = filledButton(QStringLiteral("Aplicar Filtros"), AppTheme::primary, sidebar);
    apply->setObjectName(QStringLiteral("applyFiltersButton"));
    connect(apply, &QPushButton::clicked, this, &FinancialScreen::_reload);
    column->addWidget(apply);
    column->addSpacing(16);

    auto* note = new QFrame(sidebar);
    note->setObjectName(QStringLiteral("filtersNote"));
    note->setStyleSheet(QStringLiteral("#filtersNote { background: " QSS_PRIMARY_CONTAINER
                                       "; border: 1px solid " QSS_PRIMARY_OUTLINE
                                       "; border-radius: 8px; }"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(12, 10, 12, 10);
    noteRow->setSpacing(8);
    noteRow->addWidget(iconLabel(QStringLiteral("info_outline"), AppTheme::success, 20, note), 0,
                       Qt::AlignTop);
    auto* noteText = plainLabel(
        QStringLiteral("Os filtros serão aplicados aos dados do dashboard"),
        QStringLiteral("color: " QSS_SUCCESS_TEXT "; font-size: 12px; border: none;"), note);
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);
    column->addStretch(1);
    return sidebar;
}

void FinancialScreen::_clearFilters() {
    m_paymentMethod->setCurrentIndex(-1);
    m_saleType->setCurrentIndex(-1);
}
