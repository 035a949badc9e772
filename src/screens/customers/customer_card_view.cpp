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

namespace {

const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kFocus(0x00, 0xC8, 0x53);
const QColor kText(0x21, 0x21, 0x21);
const QColor kGrey(0x75, 0x75, 0x75);
const QColor kDivider(0xEE, 0xEE, 0xEE);

QFont fontOf(const QFont& base, int pixelSize, int weight = QFont::Normal) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

void paintShadow(QPainter& p, const QRectF& rect, qreal radius, int depth) {
    p.setPen(Qt::NoPen);
    for (int i = depth; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(rect.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
}

QColor tint(const QColor& colour, int alpha) {
    QColor c = colour;
    c.setAlpha(alpha);
    return c;
}

// Up to `maxLines` lines of `text` within `width`, the last one cut with an ellipsis.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines) {
    const QFontMetrics fm(font);
    QStringList lines;
    if (fm.horizontalAdvance(text) <= width || maxLines <= 1) {
        lines.append(fm.elidedText(text, Qt::ElideRight, width));
        return lines;
    }
    QTextLayout layout(text, font);
    layout.beginLayout();
    int consumed = 0;
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    const QString rest = text.mid(consumed).trimmed();
    if (!rest.isEmpty()) lines.append(fm.elidedText(rest, Qt::ElideRight, width));
    return lines;
}

}  // namespace

CustomerCardView::CustomerCardView(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_spinner(new CircularProgressIndicator(32, 3, kFocus, viewport())) {
    setObjectName(QStringLiteral("customerCardView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(40);
    m_spinner->setObjectName(QStringLiteral("customerListBusyItem"));
    m_spinner->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A position pulled back because the content got shorter is not a scroll.
        if (m_settingRange) return;
        emit scrollPositionChanged(value, verticalScrollBar()->maximum());
    });
}

void CustomerCardView::setModel(QAbstractItemModel* model) {
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        auto refresh = [this] {
            m_current = std::min(m_current, (m_model ? m_model->rowCount() : 0) - 1);
            m_hover = -1;
            updateGeometries();
            viewport()->update();
        };
        connect(m_model, &QAbstractItemModel::modelReset, this, refresh);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, refresh);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, refresh);
        connect(m_model, &QAbstractItemModel::dataChanged, viewport(),
                qOverload<>(&QWidget::update));
    }
    updateGeometries();
    viewport()->update();
}

void CustomerCardView::setMode(Mode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    updateGeometries();
    viewport()->update();
}

void CustomerCardView::setColumns(int columns) {
    columns = std::max(1, columns);
    if (m_columns == columns) return;
    m_columns = columns;
    updateGeometries();
    viewport()->update();
}

int CustomerCardView::columnCount() const { return layout().columns; }

void CustomerCardView::setBusyItemVisible(bool visible) {
    if (m_busyVisible == visible) return;
    m_busyVisible = visible;
    updateGeometries();
    viewport()->update();
}

int CustomerCardView::itemCount() const {
    return (m_model ? m_model->rowCount() : 0) + (m_busyVisible ? 1 : 0);
}

CustomerCardView::Layout CustomerCardView::layout() const {
    Layout l;
    const int width = viewport()->width();
    if (m_mode == Mode::Grid) {
        l.columns = m_columns;
        l.margin = kGridMargin;
        l.spacing = kGridSpacing;
        l.cellWidth =
            std::max(1, (width - 2 * l.margin - (l.columns - 1) * l.spacing) / l.columns);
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

QRect CustomerCardView::contentRect(int index) const {
    const Layout l = layout();
    const int rows = m_model ? m_model->rowCount() : 0;
    if (m_busyVisible && index == rows) {
        // The busy item takes a line of its own below the cards.
        const int lines = (rows + l.columns - 1) / l.columns;
        return QRect(l.margin, l.margin + lines * (l.cellHeight + l.spacing),
                     std::max(1, viewport()->width() - 2 * l.margin), kBusyItemHeight);
    }
    const int line = index / l.columns;
    const int column = index % l.columns;
    return QRect(l.margin + column * (l.cellWidth + l.spacing),
                 l.margin + line * (l.cellHeight + l.spacing), l.cellWidth, l.cellHeight);
}

QRect CustomerCardView::itemRect(int index) const {
    return contentRect(index).translated(0, -verticalScrollBar()->value());
}

QRect CustomerCardView::menuButtonRect(int row) const {
    const QRect card = itemRect(row);
    const int inset = m_mode == Mode::Grid ? 8 : 10;
    return QRect(card.right() - inset - kMenuButtonSize + 1, card.top() + inset, kMenuButtonSize,
                 kMenuButtonSize);
}

int CustomerCardView::indexAt(const QPoint& pos) const {
    const int count = itemCount();
    const Layout l = layout();
    const int y = pos.y() + verticalScrollBar()->value() - l.margin;
    if (y < 0) return -1;
    const int line = y / (l.cellHeight + l.spacing);
    for (int column = 0; column < l.columns; ++column) {
        const int index = line * l.columns + column;
        if (index >= count) break;
        if (itemRect(index).contains(pos)) return index;
    }
    // The busy item's line may follow a partly filled one.
    if (m_busyVisible && itemRect(count - 1).contains(pos)) return count - 1;
    return -1;
}

void CustomerCardView::updateGeometries() {
    const int count = itemCount();
    int contentHeight = 0;
    if (count > 0) contentHeight = contentRect(count - 1).bottom() + 1 + layout().margin;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    m_settingRange = true;
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    m_settingRange = false;
    placeSpinner();
}

void CustomerCardView::placeSpinner() {
    if (!m_busyVisible) {
        m_spinner->hide();
        return;
    }
    const QRect item = itemRect(itemCount() - 1);
    m_spinner->move(item.center().x() - m_spinner->width() / 2,
                    item.center().y() - m_spinner->height() / 2);
    m_spinner->setVisible(item.intersects(viewport()->rect()));
}

void CustomerCardView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

void CustomerCardView::scrollContentsBy(int, int) {
    placeSpinner();
    viewport()->update();
}

const QPixmap& CustomerCardView::icon(const QString& name, const QColor& colour, int size) {
    const QString key = name + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size);
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, AppIcons::pixmap(name, colour, size, devicePixelRatioF()));
    return *it;
}

void CustomerCardView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) return;
    const Layout l = layout();
    const int top = verticalScrollBar()->value();
    const int pitch = l.cellHeight + l.spacing;
    const int firstLine = std::max(0, (top - l.margin) / pitch);
    const int lastLine = (top + viewport()->height() - l.margin) / pitch;
    const int first = firstLine * l.columns;
    const int last = std::min(rows - 1, (lastLine + 1) * l.columns - 1);
    for (int row = first; row <= last; ++row) {
        const QRect rect = itemRect(row);
        const bool focused = row == m_current && hasFocus();
        paintCard(p, rect, row, row == m_hover || focused);
        if (focused) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kFocus, 2));
            p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 12, 12);
        }
    }
}

void CustomerCardView::paintCard(QPainter& p, const QRect& rect, int row, bool highlighted) {
    const QModelIndex index = m_model->index(row, 0);
    const QString name = index.data(CustomerListModel::NameRole).toString();
    const QString initial = index.data(CustomerListModel::InitialRole).toString();
    const QString phone = index.data(CustomerListModel::PhoneTextRole).toString();
    const QString document = index.data(CustomerListModel::DocumentTextRole).toString();
    const bool hasDebt = index.data(CustomerListModel::HasDebtRole).toBool();
    const QString limitText = index.data(CustomerListModel::CreditLimitTextRole).toString();
    const QString debtText = index.data(CustomerListModel::PendingDebtTextRole).toString();
    const bool compact = m_mode == Mode::Grid;

    paintShadow(p, rect, 12, highlighted ? 5 : 3);
    QPainterPath card;
    card.addRoundedRect(rect, 12, 12);
    p.fillPath(card, Qt::white);

    const int pad = compact ? 12 : 16;
    const QRect inner = rect.adjusted(pad, pad, -pad, -pad);
    const int chipHeight = compact ? 36 : 44;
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
    if (row == m_hover && m_hoverMenu) {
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
    const int textBottom = compact ? chips.top() - 6 : inner.top() + avatarSize + 16;
    const QFont nameFont = fontOf(font(), compact ? 15 : 17, QFont::Bold);
    const QFont badgeFont = fontOf(font(), 10, QFont::Bold);
    const QFont lineFont = fontOf(font(), compact ? 12 : 13);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics lineMetrics(lineFont);
    const int lineHeight = std::max(lineMetrics.height(), 16) + 2;

    int badgeWidth = 0;
    if (hasDebt) badgeWidth = QFontMetrics(badgeFont).horizontalAdvance(QStringLiteral("PENDENTE")) + 12;
    const int nameWidth = std::max(1, textWidth - (badgeWidth ? badgeWidth + 6 : 0));
    // Lines beyond the first name line are drawn only while they fit.
    int room = textBottom - inner.top() - nameMetrics.height();
    const int detailLines = (phone.isEmpty() ? 0 : 1) + (document.isEmpty() ? 0 : 1);
    int nameLines = 1;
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
    room = textBottom - y;
    auto detail = [&](const QString& iconName, const QString& text) {
        if (text.isEmpty() || room < lineHeight) return;
        p.drawPixmap(QRect(textLeft, y + (lineHeight - 14) / 2, 14, 14), icon(iconName, kGrey, 14));
        p.setFont(lineFont);
        p.setPen(kGrey);
        p.drawText(QRect(textLeft + 18, y, textWidth - 18, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   lineMetrics.elidedText(text, Qt::ElideRight, textWidth - 18));
        y += lineHeight;
        room -= lineHeight;
    };
    detail(QStringLiteral("phone"), phone);
    detail(QStringLiteral("badge"), document);

    if (!compact) {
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
    if (hasDebt) shown.append({QStringLiteral("Pendente"), QStringLiteral("warning"), debtText, kRed});
    const int gap = 8;
    const int chipWidth = (chips.width() - gap * (int(shown.size()) - 1)) / int(shown.size());
    const QFont labelFont = fontOf(font(), 10, QFont::Medium);
    const QFont valueFont = fontOf(font(), compact ? 12 : 13, QFont::Bold);
    for (int i = 0; i < shown.size(); ++i) {
        const Chip& chip = shown[i];
        const QRect box(chips.left() + i * (chipWidth + gap), chips.top(), chipWidth, chips.height());
        p.setPen(Qt::NoPen);
        p.setBrush(tint(chip.colour, 26));
        p.drawRoundedRect(box, 8, 8);
        const QRect content = box.adjusted(8, 3, -8, -3);
        p.drawPixmap(QRect(content.left(), content.center().y() - 8, 16, 16),
                     icon(chip.icon, chip.colour, 16));
        const QRect texts = content.adjusted(22, 0, 0, 0);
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
}

void CustomerCardView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    const int rows = m_model ? m_model->rowCount() : 0;
    const int hover = index < rows ? index : -1;
    const bool onMenu = hover >= 0 && menuButtonRect(hover).contains(pos);
    if (hover != m_hover || onMenu != m_hoverMenu) {
        m_hover = hover;
        m_hoverMenu = onMenu;
        viewport()->setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CustomerCardView::leaveEvent(QEvent* event) {
    m_hover = -1;
    m_hoverMenu = false;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void CustomerCardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    const int rows = m_model ? m_model->rowCount() : 0;
    if (index < 0 || index >= rows) return;
    m_current = index;
    viewport()->update();
    if (menuButtonRect(index).contains(pos))
        requestMenu(index);
    else
        emit customerActivated(index);
}

void CustomerCardView::requestMenu(int row) {
    const QRect button = menuButtonRect(row);
    emit menuRequested(row, viewport()->mapToGlobal(button.bottomLeft()));
}

void CustomerCardView::setCurrent(int index) {
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) return;
    m_current = std::clamp(index, 0, rows - 1);
    ensureVisible(m_current);
    viewport()->update();
}

void CustomerCardView::ensureVisible(int index) {
    const QRect rect = contentRect(index);
    QScrollBar* bar = verticalScrollBar();
    const int margin = layout().margin;
    if (rect.top() - margin < bar->value())
        bar->setValue(rect.top() - margin);
    else if (rect.bottom() + margin > bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + margin - viewport()->height() + 1);
}

void CustomerCardView::keyPressEvent(QKeyEvent* event) {
    const Layout l = layout();
    const int perPage = std::max(1, viewport()->height() / (l.cellHeight + l.spacing)) * l.columns;
    const int current = std::max(0, m_current);
    const int rows = m_model ? m_model->rowCount() : 0;
    switch (event->key()) {
        case Qt::Key_Right:
            setCurrent(m_current < 0 ? 0 : current + 1);
            return;
        case Qt::Key_Left:
            setCurrent(current - 1);
            return;
        case Qt::Key_Down:
            setCurrent(m_current < 0 ? 0 : current + l.columns);
            return;
        case Qt::Key_Up:
            setCurrent(current - l.columns);
            return;
        case Qt::Key_PageDown:
            setCurrent(current + perPage);
            return;
        case Qt::Key_PageUp:
            setCurrent(current - perPage);
            return;
        case Qt::Key_Home:
            setCurrent(0);
            return;
        case Qt::Key_End:
            setCurrent(rows - 1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_current >= 0 && m_current < rows) {
                emit customerActivated(m_current);
                return;
            }
            break;
        case Qt::Key_Menu:
        case Qt::Key_F10:
            if ((event->key() == Qt::Key_Menu || event->modifiers() == Qt::ShiftModifier) &&
                m_current >= 0 && m_current < rows) {
                ensureVisible(m_current);
                requestMenu(m_current);
                return;
            }
            break;
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CustomerCardView::focusInEvent(QFocusEvent* event) {
    if (m_current < 0 && m_model && m_model->rowCount() > 0) m_current = 0;
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void CustomerCardView::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
