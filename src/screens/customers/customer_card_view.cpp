/*
 * Paints the customers of CustomerListModel as cards in a CardGridView. The cards come either as a
 * grid of compact cards with a settable column count, or as a single column of full cards.
 * layout() gives the base view its cell sizes, and paintItem draws each card from the model's
 * roles: an avatar coloured by debt, the name with a PENDENTE badge, the phone and document lines,
 * and the limit and pending chips. The card's menu button is part 0. A click on it, the Menu key
 * or Shift+F10 emits menuRequested at the button; any other click, or activation, emits
 * customerActivated. A busy spinner is handed to the base view as its trailing widget.
 */
#include "screens/customers/customer_card_view.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>

#include "providers/customer_list_model.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

// References to the theme's colour objects, not copies.
const QColor& kGreen = AppTheme::success;
const QColor& kRed = AppTheme::danger;
const QColor& kText = AppTheme::text;
const QColor& kGrey = AppTheme::textMuted;
const QColor& kDivider = AppTheme::divider;

// Up to `maxLines` lines of `text` within `width`, the last one cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics fm(font);
    QStringList lines;
    // Text that fits, or a limit of one line, becomes a single elided line.
    if (fm.horizontalAdvance(text) <= width || maxLines <= 1) {
        lines.append(fm.elidedText(text, Qt::ElideRight, width));
        return lines;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    // QTextLayout breaks the first maxLines-1 lines at word boundaries. Each one is trimmed of the
    // space it broke at, and `consumed` marks where the next line starts.
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // Everything left becomes the last line, cut with an ellipsis. With maxLines 2 you get one
    // wrapped line and one elided line. If nothing is left, no last line is added.
    const QString rest = text.mid(consumed).trimmed();
    if (!rest.isEmpty()) lines.append(fm.elidedText(rest, Qt::ElideRight, width));
    return lines;
}

}  // namespace

CustomerCardView::CustomerCardView(QWidget* parent)
    : CardGridView(parent),
      m_spinner(new CircularProgressIndicator(32, 3, AppTheme::primary, viewport())) {
    setObjectName(QStringLiteral("customerCardView"));
    setTransparentBackground();
    m_spinner->setObjectName(QStringLiteral("customerListBusyItem"));
    m_spinner->hide();
    setTrailingWidget(m_spinner);
}

void CustomerCardView::setMode(Mode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    // updateGeometries makes the base view take the new cell sizes from layout().
    updateGeometries();
    viewport()->update();
}

void CustomerCardView::setColumns(int columns) {
    // At least one column, so layout() never divides by zero.
    columns = std::max(1, columns);
    if (m_columns == columns) return;
    m_columns = columns;
    updateGeometries();
    viewport()->update();
}

void CustomerCardView::setBottomStrip(int pixels) {
    pixels = std::max(0, pixels);
    if (m_bottomStrip == pixels) return;
    // Negative heights are clamped to zero.
    m_bottomStrip = pixels;
    // The viewport ends above the strip, so no card is ever painted there;
    // its new height sets the scroll range again.
    setViewportMargins(0, 0, 0, pixels);
}

// In grid mode the cell width is (width − 2·margin − (columns−1)·spacing) / columns, and the
// height follows the aspect ratio. For example, a 1000px viewport with 3 columns, margin 16 and
// spacing 12 gives (1000−32−24)/3 = 314. In list mode a cell fills the width less the margins, at
// a fixed height.
CustomerCardView::Layout CustomerCardView::layout() const {
    Layout l;
    const int width = viewport()->width();
    l.trailingHeight = kBusyItemHeight;
    if (m_mode == Mode::Grid) {
        l.columns = m_columns;
        l.margin = kGridMargin;
        l.spacing = kGridSpacing;
        l.cellWidth = std::max(1, (width - 2 * l.margin - (l.columns - 1) * l.spacing) / l.columns);
        l.cellHeight = std::max(1, int(l.cellWidth / kGridAspect));
    } else {
        l.columns = 1;
        l.margin = kListMargin;
        l.spacing = kListSpacing;
        l.cellWidth = std::max(1, width - 2 * l.margin);
        l.cellHeight = kFullCardHeight;
    }
    return l;
}

QRect CustomerCardView::menuButtonRect(int row) const {
    const QRect card = itemRect(row);
    const int inset = m_mode == Mode::Grid ? 8 : 10;
    // The button's right edge sits `inset` pixels inside the card's right edge, because
    // QRect::right() is left + width − 1.
    return QRect(card.right() - inset - kMenuButtonSize + 1, card.top() + inset, kMenuButtonSize,
                 kMenuButtonSize);
}

int CustomerCardView::partAt(int row, const QPoint& pos) const {
    // Part 0 is the menu button and −1 is the rest of the card, which itemClicked tells apart.
    return menuButtonRect(row).contains(pos) ? 0 : -1;
}

void CustomerCardView::paintItem(QPainter& p, const QRect& rect, int row, const ItemState& state) {
    const QModelIndex index = model()->index(row, 0);
    const QString name = index.data(CustomerListModel::NameRole).toString();
    const QString initial = index.data(CustomerListModel::InitialRole).toString();
    const QString phone = index.data(CustomerListModel::PhoneTextRole).toString();
    const QString document = index.data(CustomerListModel::DocumentTextRole).toString();
    const bool hasDebt = index.data(CustomerListModel::HasDebtRole).toBool();
    const QString limitText = index.data(CustomerListModel::CreditLimitTextRole).toString();
    const QString debtText = index.data(CustomerListModel::PendingDebtTextRole).toString();
    const bool compact = m_mode == Mode::Grid;

    // The shadow deepens on hover or focus.
    paintShadow(p, rect, 12, state.hovered || state.focused ? 5 : 3);
    QPainterPath card;
    card.addRoundedRect(rect, 12, 12);
    p.fillPath(card, Qt::white);

    const int pad = compact ? 12 : 16;
    const QRect inner = rect.adjusted(pad, pad, -pad, -pad);
    const int chipHeight = compact ? 36 : 44;
    // The chip row takes the bottom of the padded card area.
    const QRect chips(inner.left(), inner.bottom() - chipHeight + 1, inner.width(), chipHeight);

    // Avatar: red while the customer owes, green otherwise.
    const int avatarSize = compact ? 42 : 56;
    const QRect avatar(inner.topLeft(), QSize(avatarSize, avatarSize));
    p.setPen(Qt::NoPen);
    p.setBrush(hasDebt ? kRed : kGreen);
    p.drawRoundedRect(avatar, avatarSize * 0.25, avatarSize * 0.25);
    p.setPen(Qt::white);
    p.setFont(fontOf(font(), compact ? 18 : 24, QFont::Bold));
    p.drawText(avatar, Qt::AlignCenter, initial);

    // Menu button at the right.
    const QRect menu = menuButtonRect(row);
    if (state.hoveredPart == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawEllipse(menu);
    }
    p.drawPixmap(QRect(menu.center() - QPoint(9, 9), QSize(20, 20)),
                 icon(QStringLiteral("more_vert"), kGrey, 20));

    // Texts between the avatar and the menu button.
    const int textLeft = avatar.right() + 1 + 12;
    const int textRight = menu.left() - 4;
    const int textWidth = std::max(1, textRight - textLeft);
    // In grid mode the texts may run down to 6px above the chips. In list mode they stop 16px
    // below the avatar, above the divider.
    const int textBottom = compact ? chips.top() - 6 : inner.top() + avatarSize + 16;
    const QFont nameFont = fontOf(font(), compact ? 15 : 17, QFont::Bold);
    const QFont badgeFont = fontOf(font(), 10, QFont::Bold);
    const QFont lineFont = fontOf(font(), compact ? 12 : 13);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics lineMetrics(lineFont);
    // Each detail line is at least 18px tall.
    const int lineHeight = std::max(lineMetrics.height(), 16) + 2;

    int badgeWidth = 0;
    if (hasDebt)
        badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(QStringLiteral("PENDENTE")) + 12;
    // The name gives up the badge's width plus a 6px gap when the customer owes.
    const int nameWidth = std::max(1, textWidth - (badgeWidth ? badgeWidth + 6 : 0));
    // Lines beyond the first name line are drawn only while they fit.
    int room = textBottom - inner.top() - nameMetrics.height();
    const int detailLines = (phone.isEmpty() ? 0 : 1) + (document.isEmpty() ? 0 : 1);
    int nameLines = 1;
    // A second name line is allowed only in grid mode, and only if a full name line still fits
    // once the phone and document lines are set aside. For example, room 60 with two 18px lines
    // leaves 24, which fits a 20px name line.
    if (compact && room - detailLines * lineHeight >= nameMetrics.height()) nameLines = 2;
    const QStringList lines = wrapLines(name, nameFont, nameWidth, nameLines);
    int y = inner.top();
    p.setFont(nameFont);
    p.setPen(kText);
    int firstLineWidth = 0;
    for (int i = 0; i < lines.size(); ++i) {
        p.drawText(QRect(textLeft, y, nameWidth, nameMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
        if (i == 0) firstLineWidth = nameMetrics.horizontalAdvance(lines[i]);
        if (i == 0 && hasDebt) {
            // The badge follows the drawn first line, capped at nameWidth, and is vertically
            // centred in it. The name font and pen are restored for any second line.
            const QRect badge(textLeft + std::min(firstLineWidth, nameWidth) + 6,
                              y + (nameMetrics.height() - 18) / 2, badgeWidth, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(kRed);
            p.drawRoundedRect(badge, 4, 4);
            p.setPen(Qt::white);
            p.setFont(badgeFont);
            p.drawText(badge, Qt::AlignCenter, QStringLiteral("PENDENTE"));
            p.setFont(nameFont);
            p.setPen(kText);
        }
        y += nameMetrics.height();
    }
    // Room is measured again from where the name actually ended.
    room = textBottom - y;
    auto detail = [&](const QString& iconName, const QString& text) {
        // A detail is skipped when it is empty or no full line is left. Otherwise it draws its
        // icon and elided text and uses up one line of room.
        if (text.isEmpty() || room < lineHeight) return;
        p.drawPixmap(QRect(textLeft, y + (lineHeight - 14) / 2, 14, 14), icon(iconName, kGrey, 14));
        p.setFont(lineFont);
        p.setPen(kGrey);
        p.drawText(QRect(textLeft + 18, y, textWidth - 18, lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   lineMetrics.elidedText(text, Qt::ElideRight, textWidth - 18));
        y += lineHeight;
        room -= lineHeight;
    };
    detail(QStringLiteral("phone"), phone);
    detail(QStringLiteral("badge"), document);

    if (!compact) {
        // The divider appears only on full cards, 12px above the chips.
        const int dividerY = chips.top() - 12;
        p.setPen(QPen(kDivider, 1));
        p.drawLine(inner.left(), dividerY, inner.right(), dividerY);
    }

    // Information chips sharing the width.
    struct Chip {
        QString label, icon, value;
        QColor colour;
    };
    QList<Chip> shown{{QStringLiteral("Limite"), QStringLiteral("credit_card"), limitText, kGreen}};
    if (hasDebt)
        shown.append({QStringLiteral("Pendente"), QStringLiteral("warning"), debtText, kRed});
    const int gap = 8;
    // One or two chips share the width with 8px gaps. For example, a width of 300 with two chips
    // gives (300−8)/2 = 146 each.
    const int chipWidth = (chips.width() - gap * (int(shown.size()) - 1)) / int(shown.size());
    const QFont labelFont = fontOf(font(), 10, QFont::Medium);
    const QFont valueFont = fontOf(font(), compact ? 12 : 13, QFont::Bold);
    for (int i = 0; i < shown.size(); ++i) {
        const Chip& chip = shown[i];
        const QRect box(chips.left() + i * (chipWidth + gap), chips.top(), chipWidth,
                        chips.height());
        p.setPen(Qt::NoPen);
        p.setBrush(tintColour(chip.colour, 26));
        p.drawRoundedRect(box, 8, 8);
        const QRect content = box.adjusted(8, 3, -8, -3);
        p.drawPixmap(QRect(content.left(), content.center().y() - 8, 16, 16),
                     icon(chip.icon, chip.colour, 16));
        const QRect texts = content.adjusted(22, 0, 0, 0);
        // The label sits bottom-aligned in the top half and the value top-aligned in the bottom
        // half, so the two meet at the middle.
        const int half = texts.height() / 2;
        p.setPen(chip.colour);
        p.setFont(labelFont);
        p.drawText(QRect(texts.left(), texts.top(), texts.width(), half),
                   Qt::AlignLeft | Qt::AlignBottom,
                   QFontMetrics(labelFont).elidedText(chip.label, Qt::ElideRight, texts.width()));
        p.setFont(valueFont);
        p.drawText(QRect(texts.left(), texts.top() + half, texts.width(), texts.height() - half),
                   Qt::AlignLeft | Qt::AlignTop,
                   QFontMetrics(valueFont).elidedText(chip.value, Qt::ElideRight, texts.width()));
    }
    // The focus ring is drawn last, so it sits above everything else on the card.
    if (state.focused) paintFocusRing(p, rect, 12);
}

void CustomerCardView::itemClicked(int row, int part) {
    setCurrent(row, false);
    // A click on the menu button opens the menu; anywhere else on the card it activates the
    // customer.
    if (part == 0)
        requestMenu(row);
    else
        emit customerActivated(row);
}

void CustomerCardView::itemActivated(int row) {
    emit customerActivated(row);
}

void CustomerCardView::requestMenu(int row) {
    const QRect button = menuButtonRect(row);
    // The menu is placed at the button's bottom-left corner, in global coordinates.
    emit menuRequested(row, viewport()->mapToGlobal(button.bottomLeft()));
}

void CustomerCardView::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    const int row = currentRow();
    // The menu keys act only on an existing current row. That row is scrolled into view first, so
    // the menu appears at a visible button.
    if (menuKey && row >= 0 && row < shownRows()) {
        ensureVisible(row);
        requestMenu(row);
        return;
    }
    // All other keys keep the base view's handling.
    CardGridView::keyPressEvent(event);
}
