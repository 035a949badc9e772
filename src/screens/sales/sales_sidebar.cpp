/*
 * Shows the cart held by SalesProvider: total, line count, discount and surcharge, the credit-mode
 * box, the side actions, and a finishing block that stays outside the scrolled column. Each button
 * click is passed on as one of the sidebar's own signals. refresh reads the provider and sets
 * every text, visibility and enabled state. It then calls fitToHeight, which, like every resize,
 * makes the column denser and then tighter until it fits the height. SidebarActionButton is a
 * button laid out as an icon, a label and a chevron, and it retints them whenever it is enabled or
 * disabled.
 */
#include "screens/sales/sales_sidebar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "providers/sales_provider.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Money from the backend can be any size: cut with an ellipsis rather than
// widening the sidebar past its column (and its buttons out of sight).
class MoneyLabel : public ElidedLabel {
public:
    using ElidedLabel::ElidedLabel;
    // Asks for the text's width rounded up, so a text that fits is never cut.
    QSize sizeHint() const override {
        // Width is the full text's advance rounded up, plus twice the label margin, the contents
        // margins and one pixel; e.g. an 87.3 px text with no margins asks for 88 + 1 = 89 px. The
        // height is the base class's.
        const QMargins m = contentsMargins();
        const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(fullText())));
        return {text + 2 * margin() + m.left() + m.right() + 1, ElidedLabel::sizeHint().height()};
    }
};

ElidedLabel* moneyLabel(const QString& style, QWidget* parent) {
    auto* label = new MoneyLabel(QString(), parent);
    label->setStyleSheet(style);
    label->ensurePolished();  // measured in its own font from the first text on
    return label;
}

}  // namespace

// The button holds its own row layout: icon, stretching label, chevron. The colour and icon name
// are kept so that applyLook can redraw the pixmaps whenever the enabled state changes.
SidebarActionButton::SidebarActionButton(const QColor& colour, const QString& icon,
                                         const QString& label, QWidget* parent)
    : QPushButton(parent), m_colour(colour), m_icon(icon) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(46);
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 10, 6);
    row->setSpacing(12);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(22, 22);
    m_text = plainLabel(label, QString(), this);
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(18, 18);
    // The three children take no mouse events, so presses and hover over them reach the button
    // itself.
    for (QWidget* w : {static_cast<QWidget*>(m_iconLabel), static_cast<QWidget*>(m_text),
                       static_cast<QWidget*>(m_chevron)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_iconLabel);
    row->addWidget(m_text, 1);
    row->addWidget(m_chevron);
    // The label greys out with the button: the look follows its disabled state.
    setVariant(this, Variant::SideAction);
    applyLook();
}

// Keeps the accessible name in step with the shown text, as the constructor does.
void SidebarActionButton::setLabel(const QString& label) {
    m_text->setText(label);
    setAccessibleName(label);
}

QString SidebarActionButton::label() const {
    return m_text->text();
}

// The icon and chevron are tinted pixmaps, not styled text, so they are redrawn here on every
// enabled change before the base handler runs.
void SidebarActionButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) applyLook();
    QPushButton::changeEvent(event);
}

// Enabled: icon in the button's colour and a hint-coloured chevron. Disabled: icon in the outline
// colour and no chevron at all. Both are drawn at the widget's device pixel ratio.
void SidebarActionButton::applyLook() {
    const bool on = isEnabled();
    const QColor colour = on ? m_colour : AppTheme::outline;
    m_iconLabel->setPixmap(AppIcons::pixmap(m_icon, colour, 22, devicePixelRatioF()));
    m_chevron->setPixmap(on ? AppIcons::pixmap(QStringLiteral("chevron_right"), AppTheme::textHint,
                                               18, devicePixelRatioF())
                            : QPixmap());
}

// Only exactly one line takes the singular: 1 gives "1 item", while 0 gives "0 itens" and 3 gives
// "3 itens".
QString SalesSidebar::lineCountText(int lines) {
    return QString::number(lines) +
           (lines == 1 ? QStringLiteral(" item") : QStringLiteral(" itens"));
}

// Needs a non-null `sales`: the constructor ends in refresh, which reads it at once. The width is
// fixed at 320 px, and the layout heights are adjusted later by setDense and setTight.
SalesSidebar::SalesSidebar(SalesProvider* sales, QWidget* parent)
    : QWidget(parent), m_sales(sales) {
    setObjectName(QStringLiteral("salesSidebar"));
    setFixedWidth(320);
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::SideColumn);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Everything added to `column` from here scrolls inside this area; the footer is added to
    // `outer` later and stays fixed below it.
    auto* scroll = scrollColumn(this);
    outer->addWidget(scroll, 1);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("salesSidebarBody"));
    setVariant(body, Variant::Surface);
    scroll->setWidget(body);
    m_body = body;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    m_column = column;

    // 1. Header and total.
    m_heading = new QWidget(body);
    m_heading->setObjectName(QStringLiteral("salesSidebarHeading"));
    auto* heading = new QHBoxLayout(m_heading);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(10);
    heading->addWidget(
        iconLabel(QStringLiteral("point_of_sale"), AppTheme::primary, 28, m_heading));
    heading->addWidget(
        plainLabel(QStringLiteral("Ponto de Venda"),
                   QStringLiteral("font-size: 20px; font-weight: 800; color: " QSS_TEXT ";"),
                   m_heading),
        1);
    column->addWidget(m_heading);
    QFrame* totalBox = filledBox(QStringLiteral("saleTotalBox"), QStringLiteral(QSS_PRIMARY),
                                 QStringLiteral(QSS_PRIMARY), body);
    auto* totalColumn = new QVBoxLayout(totalBox);
    totalColumn->setContentsMargins(16, 14, 16, 14);
    totalColumn->setSpacing(2);
    totalColumn->addWidget(
        plainLabel(QStringLiteral("TOTAL DA VENDA"),
                   QStringLiteral("color: rgba(255,255,255,0.85); font-size: 12px;"
                                  " font-weight: 700; border: none;"),
                   totalBox));
    m_total = moneyLabel(
        QStringLiteral("color: white; font-size: 30px; font-weight: 800; border: none;"), totalBox);
    m_total->setObjectName(QStringLiteral("saleTotal"));
    totalColumn->addWidget(m_total);
    m_count = plainLabel(
        QString(), QStringLiteral("color: rgba(255,255,255,0.9); font-size: 13px; border: none;"),
        totalBox);
    m_count->setObjectName(QStringLiteral("saleLineCount"));
    totalColumn->addWidget(m_count);
    column->addWidget(totalBox);

    // 2. Discount and surcharge.
    m_adjustments = filledBox(QStringLiteral("adjustmentsBox"), QStringLiteral(QSS_SURFACE_ALT),
                              QStringLiteral(QSS_DIVIDER), body);
    auto* adjustColumn = new QVBoxLayout(m_adjustments);
    adjustColumn->setContentsMargins(14, 10, 14, 10);
    adjustColumn->setSpacing(6);
    // Builds a caption and value row inside the adjustments box. It stores the value label through
    // `value`, so the member points at it, and returns the row, so that refresh can show or hide
    // each row on its own.
    auto adjustmentRow = [this, adjustColumn](const QString& caption, const QString& name,
                                              const QColor& colour, ElidedLabel** value) {
        auto* row = new QWidget(m_adjustments);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(plainLabel(
            caption, QStringLiteral("color: " QSS_TEXT_SUBTLE "; font-size: 14px; border: none;"),
            row));
        line->addStretch(1);
        *value =
            moneyLabel(QStringLiteral("color: %1; font-size: 14px; font-weight: 700; border: none;")
                           .arg(colour.name()),
                       row);
        (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*value)->setObjectName(name);
        line->addWidget(*value);
        adjustColumn->addWidget(row);
        return row;
    };
    m_discountRow = adjustmentRow(QStringLiteral("Desconto:"), QStringLiteral("saleDiscount"),
                                  AppTheme::danger, &m_discount);
    m_surchargeRow = adjustmentRow(QStringLiteral("Acréscimo:"), QStringLiteral("saleSurcharge"),
                                   AppTheme::success, &m_surcharge);
    column->addWidget(m_adjustments);

    // 3. Credit-mode box, blinking while shown.
    m_fiadoBox = filledBox(QStringLiteral("fiadoBox"), QStringLiteral(QSS_INFO_CONTAINER),
                           QStringLiteral(QSS_INFO_DARK), body);
    auto* fiadoColumn = new QVBoxLayout(m_fiadoBox);
    fiadoColumn->setContentsMargins(14, 10, 14, 10);
    fiadoColumn->setSpacing(4);
    auto* fiadoHead = new QHBoxLayout;
    fiadoHead->addWidget(
        iconLabel(QStringLiteral("credit_card"), AppTheme::infoDark, 20, m_fiadoBox));
    fiadoHead->addWidget(
        plainLabel(QStringLiteral("MODO FIADO ATIVO"),
                   QStringLiteral("color: " QSS_INFO_DARK
                                  "; font-size: 13px; font-weight: 800; border: none;"),
                   m_fiadoBox),
        1);
    fiadoColumn->addLayout(fiadoHead);
    m_fiadoName = plainLabel(QString(),
                             QStringLiteral("color: " QSS_ON_INFO_CONTAINER
                                            "; font-size: 14px; font-weight: 700; border: none;"),
                             m_fiadoBox);
    m_fiadoName->setObjectName(QStringLiteral("fiadoBoxName"));
    m_fiadoName->setWordWrap(true);
    // Two line spacings plus 6 px: a long customer name wraps onto at most two lines, and anything
    // past that height is cut.
    m_fiadoName->setMaximumHeight(m_fiadoName->fontMetrics().lineSpacing() * 2 +
                                  6);  // two lines at most
    fiadoColumn->addWidget(m_fiadoName);
    m_fiadoCredit = moneyLabel(
        QStringLiteral("color: " QSS_INFO_DARK "; font-size: 13px; border: none;"), m_fiadoBox);
    m_fiadoCredit->setObjectName(QStringLiteral("fiadoBoxCredit"));
    fiadoColumn->addWidget(m_fiadoCredit);
    // The blink changes this effect's opacity, so the whole credit box fades, children included.
    m_fiadoOpacity = new QGraphicsOpacityEffect(m_fiadoBox);
    m_fiadoOpacity->setOpacity(1.0);
    m_fiadoBox->setGraphicsEffect(m_fiadoOpacity);
    // Two one-second steps, 1.0 to 0.4 and back, looped with no end (-1): one blink cycle takes 2
    // s. refresh starts it only while the box is shown.
    auto* blink = new QSequentialAnimationGroup(this);
    for (const auto& [from, to] : {std::pair{1.0, 0.4}, std::pair{0.4, 1.0}}) {
        auto* step = new QVariantAnimation(blink);
        step->setStartValue(from);
        step->setEndValue(to);
        step->setDuration(1000);
        step->setEasingCurve(QEasingCurve::InOutQuad);
        // The effect is the connection's context, so the connection ends if the effect is
        // destroyed.
        connect(step, &QVariantAnimation::valueChanged, m_fiadoOpacity,
                [this](const QVariant& v) { m_fiadoOpacity->setOpacity(v.toReal()); });
        blink->addAnimation(step);
    }
    blink->setLoopCount(-1);
    m_blink = blink;
    column->addWidget(m_fiadoBox);

    // 4. Actions between dividers.
    m_dividers.append(divider(body, AppTheme::divider));
    column->addWidget(m_dividers.last());
    m_history = new SidebarActionButton(AppTheme::accentPurpleDark, QStringLiteral("history"),
                                        QStringLiteral("Histórico de Vendas"), body);
    m_history->setObjectName(QStringLiteral("historyButton"));
    m_discountButton = new SidebarActionButton(AppTheme::warning, QStringLiteral("local_offer"),
                                               QStringLiteral("Desconto/Acréscimo"), body);
    m_discountButton->setObjectName(QStringLiteral("discountButton"));
    m_fiadoToggle = new SidebarActionButton(AppTheme::infoDark, QStringLiteral("credit_card"),
                                            QStringLiteral("Ativar Modo Fiado"), body);
    m_fiadoToggle->setObjectName(QStringLiteral("fiadoToggleButton"));
    m_clear = new SidebarActionButton(AppTheme::danger, QStringLiteral("remove_shopping_cart"),
                                      QStringLiteral("Limpar Carrinho"), body);
    m_clear->setObjectName(QStringLiteral("clearCartButton"));
    for (SidebarActionButton* b : {m_history, m_discountButton, m_fiadoToggle, m_clear})
        column->addWidget(b);
    m_dividers.append(divider(body, AppTheme::divider));
    column->addWidget(m_dividers.last());
    connect(m_history, &QPushButton::clicked, this, &SalesSidebar::historyPressed);
    connect(m_discountButton, &QPushButton::clicked, this, &SalesSidebar::discountPressed);
    connect(m_fiadoToggle, &QPushButton::clicked, this, &SalesSidebar::fiadoTogglePressed);
    connect(m_clear, &QPushButton::clicked, this, &SalesSidebar::clearCartPressed);

    // The stretch keeps the boxes and actions at the top of the scrolled body when it is taller
    // than they need.
    column->addStretch(1);

    // 5. Finishing block, held at the foot of the column whatever scrolls
    // above it: finishing a sale and starting the next are always in sight.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("salesSidebarFooter"));
    m_footer->setAttribute(Qt::WA_StyledBackground);
    setVariant(m_footer, Variant::Surface);
    outer->addWidget(m_footer);
    m_footerColumn = new QVBoxLayout(m_footer);
    // From here `body` and `column` point at the footer, so every widget below lands in the fixed
    // block.
    body = m_footer;
    column = m_footerColumn;
    m_cartCountBox = filledBox(QStringLiteral("cartCountBox"), QStringLiteral(QSS_BACKGROUND),
                               QStringLiteral(QSS_PRIMARY_OUTLINE), body);
    auto* countRow = new QHBoxLayout(m_cartCountBox);
    countRow->setContentsMargins(12, 8, 12, 8);
    countRow->addWidget(
        iconLabel(QStringLiteral("shopping_cart"), AppTheme::primary, 20, m_cartCountBox));
    m_cartCount = plainLabel(QString(),
                             QStringLiteral("color: " QSS_ON_PRIMARY_CONTAINER
                                            "; font-size: 14px; font-weight: 700; border: none;"),
                             m_cartCountBox);
    m_cartCount->setObjectName(QStringLiteral("cartCountText"));
    countRow->addWidget(m_cartCount);
    countRow->addWidget(
        plainLabel(QStringLiteral("no carrinho"),
                   QStringLiteral("color: " QSS_SUCCESS_OLIVE "; font-size: 14px; border: none;"),
                   m_cartCountBox),
        1);
    column->addWidget(m_cartCountBox);

    m_finish = new QPushButton(body);
    m_finish->setObjectName(QStringLiteral("finishSaleButton"));
    m_finish->setFixedHeight(50);
    m_finish->setCursor(Qt::PointingHandCursor);
    // The `checking` selector is a dynamic property that refresh sets; Qt does not re-match
    // property selectors by itself, which is why refresh repolishes the button.
    m_finish->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: " QSS_PRIMARY "; border: none; border-radius: 10px; }"
            "QPushButton:hover { background: " QSS_PRIMARY_HOVER "; }"
            "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"
            // Checking what became of a credit sale promises no success: neutral.
            "QPushButton[checking=\"true\"] { background: " QSS_TEXT_SECONDARY "; }"
            "QPushButton[checking=\"true\"]:hover { background: " QSS_INVERSE_SURFACE "; }"
            "QPushButton:disabled { background: " QSS_BORDER "; }"));
    auto* finishRow = new QHBoxLayout(m_finish);
    finishRow->setContentsMargins(12, 0, 12, 0);
    finishRow->setSpacing(10);
    finishRow->addStretch(1);
    // The busy indicator and the icon share one spot in the row; refresh shows exactly one of
    // them.
    m_finishBusy = new CircularProgressIndicator(18, 2, Qt::white, m_finish);
    m_finishIcon = new QLabel(m_finish);
    m_finishIcon->setObjectName(QStringLiteral("finishSaleIcon"));
    m_finishText = plainLabel(QString(), QString(), m_finish);
    m_finishText->setObjectName(QStringLiteral("finishSaleText"));
    // The row's children ignore the mouse, so a click anywhere on the button clicks m_finish.
    for (QWidget* w : {static_cast<QWidget*>(m_finishBusy), static_cast<QWidget*>(m_finishIcon),
                       static_cast<QWidget*>(m_finishText)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        finishRow->addWidget(w);
    }
    finishRow->addStretch(1);
    column->addWidget(m_finish);
    connect(m_finish, &QPushButton::clicked, this, &SalesSidebar::finishPressed);

    m_newSale =
        new QPushButton(AppIcons::icon(QStringLiteral("add_shopping_cart"), AppTheme::primary, 20),
                        QStringLiteral("Nova Venda"), body);
    m_newSale->setObjectName(QStringLiteral("newSaleButton"));
    m_newSale->setFixedHeight(46);
    m_newSale->setCursor(Qt::PointingHandCursor);
    m_newSale->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: " QSS_PRIMARY
                       "; border: 2px solid " QSS_PRIMARY "; border-radius: 10px;"
                       " font-size: 15px; font-weight: 700; }"
                       "QPushButton:hover { background: " QSS_BACKGROUND "; }"
                       "QPushButton:focus { border: 3px solid " QSS_ON_PRIMARY_CONTAINER "; }"
                       "QPushButton:disabled { color: " QSS_OUTLINE "; border-color: " QSS_BORDER
                       "; }"));
    column->addWidget(m_newSale);
    connect(m_newSale, &QPushButton::clicked, this, &SalesSidebar::newSalePressed);

    // setDense(false) sets the starting gaps, margins and button heights; refresh then fills every
    // text and visibility from the provider.
    setDense(false);
    refresh();
}

// Dense halves the gaps in both columns (12 to 6 px) and the footer's top margin. It shrinks each
// of the four action buttons from 46 to 40 px, saving 24 px on them alone.
void SalesSidebar::setDense(bool dense) {
    m_dense = dense;
    const int gap = dense ? 6 : 12;
    m_column->setSpacing(gap);
    m_footerColumn->setSpacing(gap);
    m_footerColumn->setContentsMargins(16, dense ? 6 : 12, 16, 16);
    for (SidebarActionButton* b : {m_history, m_discountButton, m_fiadoToggle, m_clear})
        b->setFixedHeight(dense ? 40 : 46);
}

// Tight hides the heading and the dividers. The line count in the total box hides only while the
// footer's cart-count box is visible, so the count is always shown once; with an empty cart that
// box is hidden, and m_count stays.
void SalesSidebar::setTight(bool tight) {
    m_tight = tight;
    m_heading->setVisible(!tight);
    for (QWidget* rule : std::as_const(m_dividers)) rule->setVisible(!tight);
    m_count->setVisible(!tight || !m_cartCountBox->isVisibleTo(this));
}

// Starts roomy every time, so a window that grew undoes an earlier squeeze. It then goes dense,
// and tight after that, each only while the content still does not fit. If even tight overflows,
// the column scrolls.
void SalesSidebar::fitToHeight() {
    // Roomy while everything fits; closer together on a short window, so
    // that the actions stay whole in sight rather than scroll away (a
    // discount or credit mode adds boxes above them).
    const auto needed = [this] {
        // The layouts are invalidated first, so the size hints reflect the spacing and visibility
        // just changed.
        m_column->invalidate();
        m_footerColumn->invalidate();
        return m_body->sizeHint().height() + m_footer->sizeHint().height();
    };
    if (m_tight) setTight(false);
    if (m_dense) setDense(false);
    if (needed() > height()) setDense(true);
    if (needed() > height()) setTight(true);
}

// The base handler runs first, so height() is already the new one when fitToHeight measures
// against it.
void SalesSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitToHeight();
}

// Stops the endlessly looping blink while this sidebar's members are still intact.
SalesSidebar::~SalesSidebar() {
    m_blink->stop();
}

// Called whenever the cart changes; everything shown is derived here from the provider, and
// nothing is remembered between calls except the blink's state and the `checking` property.
void SalesSidebar::refresh() {
    const QList<SaleItem> lines = m_sales->saleItems();
    const int n = int(lines.size());
    const bool hasLines = n > 0;
    m_total->setFullText(m_sales->finalMoney().formatPoint());
    m_count->setText(lineCountText(n));

    const Money discount = m_sales->discountMoney();
    const Money surcharge = m_sales->additionalMoney();
    // Each row shows only for a positive amount, and the box shows when at least one of them does:
    // a 5.00 discount with no surcharge shows the box with just the discount row.
    m_discountRow->setVisible(discount.isPositive());
    m_discount->setFullText(QStringLiteral("- ") + discount.formatPoint());
    m_surchargeRow->setVisible(surcharge.isPositive());
    m_surcharge->setFullText(QStringLiteral("+ ") + surcharge.formatPoint());
    m_adjustments->setVisible(discount.isPositive() || surcharge.isPositive());

    const bool fiado = m_sales->isFiadoMode();
    // Credit mode with no customer chosen yet shows no box; the toggle's label below still says
    // the mode is on.
    const bool showFiado = fiado && m_sales->fiadoCustomer().has_value();
    if (showFiado) {
        m_fiadoName->setText(m_sales->fiadoCustomer()->value(QStringLiteral("name")).toString());
        // With no credit record for the customer, the available credit reads 0.
        const double available =
            m_sales->customerCredit()
                ? m_sales->customerCredit()->value(QStringLiteral("available")).toDouble()
                : 0.0;
        m_fiadoCredit->setFullText(QStringLiteral("Crédito: ") + money::formatPoint(available));
    }
    m_fiadoBox->setVisible(showFiado);
    // The blink starts only when it is not already running, so repeated refreshes do not restart
    // it from full opacity. When the box hides, the blink stops and opacity goes back to 1.0, so
    // the next showing starts solid.
    if (showFiado && m_blink->state() != QAbstractAnimation::Running) m_blink->start();
    if (!showFiado && m_blink->state() == QAbstractAnimation::Running) {
        m_blink->stop();
        m_fiadoOpacity->setOpacity(1.0);
    }

    // Discount, clear and new sale need at least one line. The history and credit-mode buttons are
    // never disabled here.
    m_discountButton->setEnabled(hasLines);
    m_fiadoToggle->setLabel(fiado ? QStringLiteral("Desativar Modo Fiado")
                                  : QStringLiteral("Ativar Modo Fiado"));
    m_clear->setEnabled(hasLines);
    m_newSale->setEnabled(hasLines);

    m_cartCountBox->setVisible(hasLines);
    m_cartCount->setText(lineCountText(n));

    const bool finalizing = m_sales->isFinalizingSale();
    // Disabled while a finish is under way, whatever canFinalizeSale says, so a second press
    // starts nothing.
    m_finish->setEnabled(m_sales->canFinalizeSale() && !finalizing);
    m_finishBusy->setVisible(finalizing);
    m_finishIcon->setVisible(!finalizing);
    // After a credit sale whose outcome is unknown the button only checks.
    const bool checking = fiado && m_sales->isCreditSaleUnconfirmed();
    // Repolished only when the property really flips, which makes the stylesheet switch between
    // the checking and normal backgrounds.
    if (m_finish->property("checking").toBool() != checking) {
        m_finish->setProperty("checking", checking);
        m_finish->style()->unpolish(m_finish);
        m_finish->style()->polish(m_finish);
    }
    // Precedence: finishing, then checking, then credit mode, then plain. A credit sale with an
    // unconfirmed outcome and no finish running reads "Verificar Fiado".
    const QString label = finalizing ? QStringLiteral("Finalizando...")
                          : checking ? QStringLiteral("Verificar Fiado")
                          : fiado    ? QStringLiteral("Salvar Venda Fiada")
                                     : QStringLiteral("Finalizar Venda");
    m_finish->setAccessibleName(label);
    // While finishing, the button is disabled but keeps white content beside the spinner; only a
    // disabled, idle button turns to the hint colour.
    const bool on = m_finish->isEnabled() || finalizing;
    // The icon name is kept as a property on the label and read back to draw the pixmap.
    m_finishIcon->setProperty(
        "iconName", checking ? QStringLiteral("manage_search") : QStringLiteral("check_circle"));
    m_finishIcon->setPixmap(AppIcons::pixmap(m_finishIcon->property("iconName").toString(),
                                             on ? Qt::white : AppTheme::textHint, 22,
                                             devicePixelRatioF()));
    m_finishText->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: 800; color: %1;")
            .arg(on ? QStringLiteral("white") : QStringLiteral(QSS_TEXT_HINT)));
    // Set after the style, so that the label measures the text in its own font.
    m_finishText->clear();
    m_finishText->setText(label);
    // Laid out now rather than at the next turn: each money text is cut at
    // the width it really gets (a row just shown has none yet).
    fitToHeight();
    // Only visible widgets that own a layout are activated, so hidden rows such as an absent
    // discount cost nothing.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->layout() && w->isVisible()) w->layout()->activate();
}
