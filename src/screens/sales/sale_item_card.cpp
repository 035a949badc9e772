/*
 * Renders one sale line as a card: picture, shortened name, optional SKU row, chips for unit price
 * and quantity, minus/plus buttons around a quantity badge, and the line total with a remove
 * button. The constructor builds every widget once and then calls applyLine, which copies m_line
 * into them; setLine later replaces the line and runs applyLine again. The four button callbacks
 * are stored by setActions and only invoked on clicks, each skipped when empty. Two animations,
 * m_hover and m_highlight, each run a value between 0 and 1 that paintEvent reads to draw the
 * shadow and border, and every step of either repaints the card.
 */
#include "screens/sales/sale_item_card.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

namespace {

// Names longer than kNameLimit are cut to kCut characters plus "...", so a cut single word is
// exactly 32 + 3 = 35 characters, back at the limit.
constexpr int kNameLimit = 35;
constexpr int kCut = 32;
const QColor kIdleBorder = AppTheme::border;

// Interpolates each RGB channel linearly: t = 0 gives a, t = 1 gives b, and t = 0.5 the midpoint.
// The result is opaque, so callers set alpha afterwards.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Builds a 36x36 icon button whose hover background is the fill darkened by 10% (darker(110)).
QToolButton* stepButton(const QString& icon, const QString& tip, const QColor& fill,
                        const QColor& iconColour, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(36, 36);
    button->setIcon(AppIcons::icon(icon, iconColour, 18));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }")
            .arg(fill.name(), fill.darker(110).name()));
    return button;
}

// Amounts from the backend can be of any size: a text past the widest sane
// amount is cut with an ellipsis instead of pushing the card past the cart;
// any shorter one is shown whole.
constexpr int kTextWidth = 170;

// Polishing applies the style sheet's font now, so that the sizeHint measured in setCappedText
// uses that font.
ElidedLabel* cappedText(const QString& style, QWidget* parent) {
    auto* label = new ElidedLabel(QString(), parent);
    label->setStyleSheet(style);
    label->ensurePolished();
    label->setMaximumWidth(kTextWidth);
    return label;
}

void setCappedText(ElidedLabel* label, const QString& text) {
    label->setFullText(text);
    // The minimum width is the text's natural width, clamped to kTextWidth. A 120 px text gets a
    // 120 px minimum and is never squeezed; a 240 px text gets 170 px, equal to its maximum, and
    // is elided.
    label->setMinimumWidth(std::min(label->sizeHint().width(), kTextWidth));
}

// Restarts from the current value rather than from 0 or 1, so leaving halfway through a hover
// fades back from that point instead of jumping. An invalid current value is treated as 0.
void animateTo(QVariantAnimation* animation, bool on) {
    const qreal now =
        animation->currentValue().isValid() ? animation->currentValue().toReal() : 0.0;
    animation->stop();
    animation->setStartValue(now);
    animation->setEndValue(on ? 1.0 : 0.0);
    animation->start();
}

}  // namespace

// A 40-character single word becomes its first 32 characters plus "...". Two words become the
// first word plus the second's upper-cased initial, e.g. "Amaciante concentrado..." turns into
// "Amaciante C.". Three or more become the first two words plus "...", cut to 32 when those two
// alone exceed 35. Because empty parts are kept, a double space counts as an extra word.
QString SaleItemCard::abbreviatedName(const QString& name) {
    if (name.size() <= kNameLimit) return name;
    const QStringList words = name.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (words.size() == 1) return name.left(kCut) + QStringLiteral("...");
    if (words.size() == 2) {
        // A trailing blank leaves no initial to show: cut like a single word.
        if (words[1].isEmpty()) return name.left(kCut) + QStringLiteral("...");
        return words[0] + QLatin1Char(' ') + words[1].left(1).toUpper() + QLatin1Char('.');
    }
    QString firstTwo = words[0] + QLatin1Char(' ') + words[1];
    if (firstTwo.size() > kNameLimit) firstTwo = firstTwo.left(kCut);
    return firstTwo + QStringLiteral("...");
}

// 1,500,000 gives "R$ 1.5M" and 12,345 gives "R$ 12.3K". Anything below 10,000, negatives
// included, goes to money::formatPoint unchanged.
QString SaleItemCard::compactMoney(double amount) {
    if (amount >= 1'000'000) return QStringLiteral("R$ %1M").arg(amount / 1'000'000, 0, 'f', 1);
    if (amount >= 10'000) return QStringLiteral("R$ %1K").arg(amount / 1'000, 0, 'f', 1);
    return money::formatPoint(amount);
}

SaleItemCard::SaleItemCard(Line line, std::function<void()> onIncrease,
                           std::function<void()> onDecrease, std::function<void()> onRemove,
                           std::function<void()> onEdit, QWidget* parent)
    : QFrame(parent),
      m_line(std::move(line)),
      m_hover(new QVariantAnimation(this)),
      m_highlight(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("saleItemCard"));
    // Empty callbacks are allowed; the click handlers below check each one before calling it.
    setActions(std::move(onIncrease), std::move(onDecrease), std::move(onRemove),
               std::move(onEdit));
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(102);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);

    m_picture = new ProductListImage(line.photoPath, 70, this);
    m_picture->setObjectName(QStringLiteral("cardPicture"));
    row->addWidget(m_picture);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Wrapped onto a second line where the cart is narrow: the end of a
    // name ("5 kg") tells two products apart. Never widens the card.
    m_name = new ElidedText(QString(), 15, true, AppTheme::text, 2,
                            Qt::AlignLeft | Qt::AlignVCenter, this);
    // The application sheet gives every widget its font: this one's wins.
    m_name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    m_name->ensurePolished();
    m_name->setObjectName(QStringLiteral("cardName"));
    m_name->setMinimumWidth(60);
    // Ignored width keeps the name from driving the card's width, while height-for-width lets the
    // layout grow its height when the text wraps.
    QSizePolicy namePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    namePolicy.setHeightForWidth(true);
    m_name->setSizePolicy(namePolicy);
    texts->addWidget(m_name);

    m_skuRow = new QWidget(this);
    auto* skuLine = new QHBoxLayout(m_skuRow);
    skuLine->setContentsMargins(0, 0, 0, 0);
    skuLine->setSpacing(4);
    skuLine->addWidget(iconLabel(QStringLiteral("qr_code"), AppTheme::textMuted, 14, m_skuRow));
    m_sku = new ElidedLabel(QString(), m_skuRow);
    m_sku->setStyleSheet(QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 12px;"));
    m_sku->ensurePolished();
    m_sku->setObjectName(QStringLiteral("cardSku"));
    // An ignored horizontal policy lets a long SKU be elided to the space left rather than widen
    // the row.
    m_sku->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    skuLine->addWidget(m_sku, 1);
    texts->addWidget(m_skuRow);

    // The chips go one under the other where the cart is too narrow for both
    // on a line: the card stays within the cart, its buttons in sight.
    auto* chipsBox = new QWidget(this);
    chipsBox->setObjectName(QStringLiteral("cardChips"));
    auto* chips = new FlowLayout(chipsBox, 8, 4);
    chips->setContentsMargins(0, 0, 0, 0);
    // Stores the created label through the pointer into the given member so that applyLine can
    // fill it later. The same name labels both the text and its frame (with a "Chip" suffix).
    auto chip = [this, chipsBox](const QString& icon, const QString& name, ElidedLabel** text) {
        auto* box = new QFrame(chipsBox);
        box->setObjectName(name + QStringLiteral("Chip"));
        setVariant(box, Variant::Chip, Tone::Success);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(8, 3, 8, 3);
        line->setSpacing(4);
        line->addWidget(iconLabel(icon, AppTheme::focusRing, 14, box));
        *text = cappedText(
            QStringLiteral("color: " QSS_FOCUS_RING "; font-size: 12px; font-weight: 600;"), box);
        (*text)->setObjectName(name);
        line->addWidget(*text);
        return box;
    };
    chips->addWidget(
        chip(QStringLiteral("attach_money"), QStringLiteral("cardUnitPrice"), &m_unitPrice));
    chips->addWidget(
        chip(QStringLiteral("inventory_2"), QStringLiteral("cardQuantity"), &m_quantityChip));
    texts->addWidget(chipsBox);
    // Stretch 1 gives the text column all spare width, keeping the buttons and total at their
    // natural sizes.
    row->addLayout(texts, 1);

    // Quantity controls.
    m_minus = stepButton(QStringLiteral("remove"), QStringLiteral("Diminuir quantidade"),
                         AppTheme::divider, AppTheme::textSecondary, this);
    m_minus->setObjectName(QStringLiteral("cardMinus"));
    m_badge = new QPushButton(this);
    m_badge->setObjectName(QStringLiteral("cardQuantityBadge"));
    m_badge->setToolTip(QStringLiteral("Clique para editar"));
    m_badge->setMinimumSize(45, 36);
    m_badge->setCursor(Qt::PointingHandCursor);
    m_badge->setStyleSheet(
        QStringLiteral("QPushButton { background: " QSS_PRIMARY
                       "; color: white; border: none; border-radius: 8px;"
                       " font-size: 15px; font-weight: 700; padding: 0 10px; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"));
    m_plus = stepButton(QStringLiteral("add"), QStringLiteral("Aumentar quantidade"),
                        AppTheme::primary, Qt::white, this);
    m_plus->setObjectName(QStringLiteral("cardPlus"));
    row->addWidget(m_minus);
    row->addWidget(m_badge);
    row->addWidget(m_plus);

    // Total and remove.
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    QLabel* caption = plainLabel(
        QStringLiteral("TOTAL"),
        QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 11px; font-weight: 700;"), this);
    caption->setAlignment(Qt::AlignRight);
    totals->addWidget(caption);
    m_total = cappedText(
        QStringLiteral("color: " QSS_PRIMARY "; font-size: 17px; font-weight: 800;"), this);
    m_total->setObjectName(QStringLiteral("cardTotal"));
    m_total->setAlignment(Qt::AlignRight);
    totals->addWidget(m_total);
    m_remove =
        new QPushButton(AppIcons::icon(QStringLiteral("delete_outline"), AppTheme::danger, 16),
                        QStringLiteral("Remover"), this);
    m_remove->setObjectName(QStringLiteral("cardRemove"));
    m_remove->setToolTip(QStringLiteral("Remover item"));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(QStringLiteral(
        "QPushButton { color: " QSS_DANGER
        "; background: transparent; border: none; font-size: 12px;"
        " font-weight: 600; padding: 2px 4px; }"
        "QPushButton:hover { background: " QSS_DANGER_CONTAINER
        "; border-radius: 6px; }"
        "QPushButton:focus { border: 1px solid " QSS_DANGER "; border-radius: 6px; }"));
    totals->addWidget(m_remove, 0, Qt::AlignRight);
    row->addLayout(totals);

    connect(m_minus, &QToolButton::clicked, this, [this] {
        if (m_onDecrease) m_onDecrease();
    });
    connect(m_plus, &QToolButton::clicked, this, [this] {
        if (m_onIncrease) m_onIncrease();
    });
    connect(m_badge, &QPushButton::clicked, this, [this] {
        if (m_onEdit) m_onEdit();
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_onRemove) m_onRemove();
    });

    // Setting start and end to 0 makes currentValue valid and 0 before any hover or highlight,
    // which paintEvent relies on for the first paint.
    for (QVariantAnimation* animation : {m_hover, m_highlight}) {
        animation->setStartValue(0.0);
        animation->setEndValue(0.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    m_hover->setDuration(150);
    m_highlight->setDuration(300);
    // Has to run after every widget above exists, since it writes into all of them.
    applyLine();
}

SaleItemCard::~SaleItemCard() = default;

// Only the displayed data changes; the stored callbacks are kept.
void SaleItemCard::setLine(const Line& line) {
    m_line = line;
    applyLine();
}

void SaleItemCard::setActions(std::function<void()> onIncrease, std::function<void()> onDecrease,
                              std::function<void()> onRemove, std::function<void()> onEdit) {
    m_onIncrease = std::move(onIncrease);
    m_onDecrease = std::move(onDecrease);
    m_onRemove = std::move(onRemove);
    m_onEdit = std::move(onEdit);
}

void SaleItemCard::applyLine() {
    // Compared first so that reapplying a line with the same photo does not reload the picture.
    if (m_picture->photoPath() != m_line.photoPath) m_picture->setPhotoPath(m_line.photoPath);
    m_name->setText(abbreviatedName(m_line.productName));
    m_name->setToolTip(m_line.productName);
    // An absent or empty SKU hides the whole row, icon included.
    const bool hasSku = m_line.sku && !m_line.sku->isEmpty();
    m_skuRow->setVisible(hasSku);
    m_sku->setFullText(hasSku ? QStringLiteral("SKU: ") + *m_line.sku : QString());
    setCappedText(m_unitPrice, compactMoney(m_line.unitPrice) + QStringLiteral(" /un"));
    // Only a quantity of exactly 1 takes the singular: 1 gives "1 un", while 0 or 3 give "0 uns"
    // or "3 uns".
    setCappedText(m_quantityChip,
                  QString::number(m_line.quantity) +
                      (m_line.quantity == 1 ? QStringLiteral(" un") : QStringLiteral(" uns")));
    m_badge->setText(QString::number(m_line.quantity));
    setCappedText(m_total, compactMoney(m_line.totalPrice));
    // The total may be compacted, e.g. 12,345 shows "R$ 12.3K", so the tooltip carries the full
    // formatted amount.
    m_total->setToolTip(money::formatPoint(m_line.totalPrice));
}

void SaleItemCard::setHighlighted(bool highlighted) {
    // Repeating the current state returns early, so an ongoing fade is not restarted.
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    animateTo(m_highlight, highlighted);
}

void SaleItemCard::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    animateTo(m_hover, true);
    QFrame::enterEvent(event);
}

void SaleItemCard::leaveEvent(QEvent* event) {
    m_hovered = false;
    animateTo(m_hover, false);
    QFrame::leaveEvent(event);
}

// Shadow and border strength come from the two animation values, so they fade instead of
// switching.
void SaleItemCard::paintEvent(QPaintEvent*) {
    const qreal hover = m_hover->currentValue().toReal();
    const qreal found = m_highlight->currentValue().toReal();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The body is inset 4 px on each side, 3 px at the top and 5 px at the bottom, leaving room
    // for the shadow, which spreads most downward.
    const QRectF card = QRectF(rect()).adjusted(4, 3, -4, -5);
    // The shadow grows with the hover and turns into a green glow on a find.
    const int layers = 3 + int(3 * std::max(hover, found));
    // Layers are painted from the widest inwards, each growing by 0.7·i sideways, 0.4·i up and
    // 0.9·i down with radius 12 + i. The overlapping translucent fills build up darker towards the
    // card's edge. A highlight tints them towards the primary colour and raises their alpha from
    // 0.035 to 0.085.
    for (int i = layers; i > 0; --i) {
        QColor shade = found > 0 ? mix(Qt::black, AppTheme::primary, found) : QColor(Qt::black);
        shade.setAlphaF(float(0.035 + 0.05 * found));
        QPainterPath glow;
        glow.addRoundedRect(card.adjusted(-i * 0.7, -i * 0.4, i * 0.7, i * 0.9), 12 + i, 12 + i);
        painter.fillPath(glow, shade);
    }
    QPainterPath body;
    body.addRoundedRect(card, 12, 12);
    // The opaque body covers the inner part of the shadow layers, leaving only the rim visible.
    painter.fillPath(body, Qt::white);
    // Once any highlight is present it sets the width (1 to 3 px) and hover is ignored; otherwise
    // hover sets it (1 to 2 px). The colour follows whichever value is larger.
    const qreal width = found > 0 ? 1 + 2 * found : 1 + hover;
    const QColor border = mix(kIdleBorder, AppTheme::primary, std::max(hover, found));
    painter.setPen(QPen(border, width));
    painter.drawPath(body);
}
