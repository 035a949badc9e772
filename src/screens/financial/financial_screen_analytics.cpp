// The financial page's analytics: the trend bars, the credit split of the
// day and the performance insights.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <array>

#include "providers/dashboard_figures.h"
#include "providers/financial_provider.h"
#include "screens/financial/financial_screen.h"
#include "screens/financial/financial_screen_p.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tone_disc.h"
#include "widgets/theme/app_theme.h"

using namespace financial_screen_detail;

namespace {

// A trend bar's track: the bar grows from the bottom to `ratio` of the height.
class TrendTrack : public QWidget {
public:
    // The ratio starts at 0.05 so a thin bar shows before `_updateAnalytics` stores a real ratio.
    // The ratio is kept as a dynamic property and read back on each paint.
    TrendTrack(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {
        setFixedHeight(120);
        setProperty("ratio", 0.05);
    }

protected:
    // Paints the whole widget as a rounded track in the divider colour, then paints the bar over
    // it, anchored to the bottom edge. For example, a ratio of 0.5 on the 120 px track gives a 60
    // px bar from y=60 to y=120. The gradient runs from a lighter shade at the bar's top to the
    // full colour at the bottom.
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
    // The bar's colour, fixed at construction and used for both stops of the gradient.
    QColor m_colour;
};

// The credit split of the day: an orange and a green segment side by side,
// each as wide as its whole share, labelled when wide enough.
class SplitBar : public QWidget {
public:
    // Starts from `fiadoSplit(0, 0)` so that all four properties read by `paintEvent` exist before
    // the first real update.
    explicit SplitBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("fiadoSplitBar"));
        setFixedHeight(32);
        setSplit(dashboard_figures::fiadoSplit(0, 0));
    }

    // A side whose share is zero gets flex 0 and an empty label, so it takes no width and draws no
    // text. The accessible name is built from the labels after they are stored, so a zero-share
    // side appears empty in that name too. `update()` only schedules the repaint that reads these
    // properties.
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
    // The clip path rounds the corners with a radius of 16, half the fixed 32 px height, which
    // gives pill-shaped ends to both segments. The divider fill stays as an empty track when both
    // flexes are zero, because the method returns before drawing any segment.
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
        // The result is rounded to the nearest pixel, and the second segment takes whatever width
        // is left, so the two segments always cover the full width. For example, width 300 with
        // flexes 1 and 2 gives 300*1/3+0.5 = 100.5, truncated to 100; the other segment gets 200.
        const int fiadoWidth = int(double(width()) * fiado / total + 0.5);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(13);
        p.setFont(f);
        // The lambda skips a segment with no width, so a 0 % side draws nothing. It draws the
        // white centred label only when one was stored.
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

}  // namespace

// Stacks a heading and three cards. Each builder fills members that `_updateAnalytics` later
// writes to, so this section must be built before any update runs.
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

// Builds three bars whose labels start empty. They are appended to `m_trendLabels` and
// `m_trendTracks` in the order today, week, month, and `_updateAnalytics` relies on that order
// when it indexes 0 to 2.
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
    // This order fixes the index of each bar in the member lists and must match the order of the
    // values in `_updateAnalytics`.
    const std::array<std::pair<const char*, QColor>, 3> bars{
        {{"today", AppTheme::info}, {"week", AppTheme::success}, {"month", AppTheme::warning}}};
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    for (const auto& [key, colour] : bars) {
        auto* bar = new QVBoxLayout;
        bar->setSpacing(4);
        // Each label is fixed at 40 px and aligned to the bottom, so it sits directly on its track
        // whatever its text.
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
        // Each bar column gets a stretch of 1, so the three bars share the row's width equally.
        row->addLayout(bar, 1);
        m_trendLabels.append(label);
        m_trendTracks.append(track);
    }
    column->addLayout(row);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(20);
    legend->addStretch(1);
    // The legend lists the periods in the same order as the bars, each with a dot of its own tone.
    const std::array<std::pair<const char*, Tone>, 3> entries{
        {{"Hoje", Tone::Info}, {"Semana", Tone::Success}, {"Mês", Tone::Warning}}};
    for (const auto& [text, tone] : entries) {
        legend->addWidget(toneDot(tone, 12, frame));
        legend->addWidget(plainLabel(
            QString::fromUtf8(text),
            QStringLiteral("color: " QSS_TEXT_SUBTLE "; font-size: 13px; border: none;"), frame));
    }
    legend->addStretch(1);
    column->addLayout(legend);
    return frame;
}

// Builds the split bar and two count and amount boxes. The `box` lambda returns the box's count
// and amount labels, which `std::tie` stores in the members that `_updateAnalytics` fills.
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
    // Each box is a tone-styled frame holding a title, a count and an amount. The title and count
    // use the tone's colour darkened by 115. Object names are built from the prefix, for example
    // "fiadoCount" or "notFiadoAmount".
    const auto box = [frame, boxes](const char* name, const QString& title,
                                    Tone tone) -> std::pair<ElidedLabel*, ElidedLabel*> {
        const QColor colour = AppTheme::toneColour(tone);
        auto* b = new QFrame(frame);
        b->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
        setVariant(b, Variant::Box, tone);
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
    std::tie(m_fiadoCount, m_fiadoAmount) = box("fiado", QStringLiteral("Fiado"), Tone::Warning);
    std::tie(m_notFiadoCount, m_notFiadoAmount) =
        box("notFiado", QStringLiteral("Não Fiado"), Tone::Success);
    column->addLayout(boxes);
    return frame;
}

// Builds three insight rows with dividers between them. `insight` returns the value label, which
// starts empty. It also hands back the icon label when `iconOut` is given; only the growth row
// asks for it, because only that icon is swapped when the data changes.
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
        // A null `iconOut` means the caller does not keep the badge.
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

// The month's revenue is the reference for all three bars: each ratio comes from
// `trendBarRatio(value, month)`, and the month bar itself is measured against the same figure.
// Labels are set with `setFullText` so they can elide.
void FinancialScreen::_updateAnalytics() {
    using namespace dashboard_figures;
    const double month = m_model->monthRevenue();
    const std::array<double, 3> values{m_model->todayRevenue(), m_model->weekRevenue(), month};
    for (int i = 0; i < 3; ++i) {
        m_trendTracks[i]->setProperty("ratio", trendBarRatio(values[std::size_t(i)], month));
        m_trendTracks[i]->update();
        m_trendLabels[i]->setFullText(trendBarLabel(values[std::size_t(i)]));
    }

    // The cast is valid because `_buildFiadoComparison` creates `m_splitBar` as a `SplitBar`. It
    // relies on that builder having run first.
    static_cast<SplitBar*>(m_splitBar)
        ->setSplit(fiadoSplit(m_model->todaySalesCount(), m_model->todayFiadoCount()));
    m_fiadoCount->setFullText(QString::number(m_model->todayFiadoCount()));
    m_fiadoAmount->setFullText(FinancialProvider::formatCurrency(m_model->todayFiadoAmount()));
    m_notFiadoCount->setFullText(QString::number(m_model->todayNotFiadoCount()));
    m_notFiadoAmount->setFullText(
        FinancialProvider::formatCurrency(m_model->todayNotFiadoAmount()));

    // An empty optional from the model is shown as "N/A".
    m_bestDay->setText(m_model->bestDayOfWeek().value_or(QStringLiteral("N/A")));
    m_peakHour->setText(m_model->peakHour().value_or(QStringLiteral("N/A")));
    const std::optional<double> growth = m_model->weeklyGrowth();
    // The growth direction picks everything else in this block. Rising gives the Success tone and
    // the trending_up icon; otherwise the row gets Danger and trending_down. The pixmap is
    // rendered at the widget's device pixel ratio, and the direction is also stored on the icon as
    // the "rising" property.
    const bool rising = growthRising(growth);
    const Tone tone = rising ? Tone::Success : Tone::Danger;
    const QColor colour = AppTheme::toneColour(tone);
    m_growth->setText(growthText(growth));
    setVariant(m_growth, Variant::ToneText, tone);
    m_growthIcon->setPixmap(
        AppIcons::pixmap(rising ? QStringLiteral("trending_up") : QStringLiteral("trending_down"),
                         colour, 24, devicePixelRatioF()));
    m_growthIcon->setProperty("rising", rising);
}
