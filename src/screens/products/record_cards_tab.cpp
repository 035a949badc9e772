/*
 * Shows records as white rounded cards in a pull-to-refresh grid. Each RecordCard paints its own
 * shadow, background and focus ring, and calls its onActivated callback on a click, on Return,
 * Enter or Space, or from its edit button. RecordCardsTab stacks a loading view, an empty view and
 * a scroll area. showCards swaps in new cards, which layoutCards then places by hand at fixed
 * positions whenever the tab or viewport is resized. The tab filters mouse events on the viewport
 * and on every card to follow a downward pull from the top. A pull of kPullDistance or more calls
 * onRefresh, and the owner keeps the indicator showing through setRefreshing until it passes
 * false.
 */
#include "screens/products/record_cards_tab.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// The shadow rings below use this radius plus their index, up to 16 for the outermost one.
constexpr qreal kCardRadius = 12;
// A card 260 px wide is lround(260 / 1.3) = 200 px high.
constexpr qreal kAspect = 1.3;  // width over height
constexpr int kDragSlop = 8;    // a press that moved further is a pull, not a click

// One colour is used for both the icon and the text: success for "Ativa" with a check icon, danger
// for "Inativa" with a cancel icon.
QWidget* statusBadge(bool active, QWidget* parent) {
    const QColor colour = active ? AppTheme::successText : AppTheme::dangerText;
    auto* badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    setVariant(badge, Variant::Chip, active ? Tone::Success : Tone::Danger);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(iconLabel(active ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                             colour, 14, badge));
    QLabel* text = plainLabel(
        active ? QStringLiteral("Ativa") : QStringLiteral("Inativa"),
        QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(colour.name()), badge);
    text->setObjectName(QStringLiteral("statusBadgeText"));
    row->addWidget(text);
    return badge;
}

}  // namespace

// A missing description and an empty one are treated alike: neither gets a description line.
RecordCard::RecordCard(const RecordCardLook& look, const QString& name,
                       const std::optional<QString>& description, bool active,
                       std::function<void()> onActivated, QWidget* parent)
    : QWidget(parent),
      m_onActivated(std::move(onActivated)),
      m_edit(new QToolButton(this)),
      m_hasDescription(description && !description->isEmpty()) {
    setObjectName(look.cardName);
    setAccessibleName(name);
    // StrongFocus lets Tab and clicks give the card focus, which keyPressEvent and the focus ring
    // need.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(8);
    column->addWidget(new IconTile(look.icon, look.accent, 32, look.tint, 56, 12, this), 0,
                      Qt::AlignHCenter);
    auto* title = new ElidedText(name, 16, true, AppTheme::text, 2, Qt::AlignHCenter, this);
    title->setObjectName(QStringLiteral("cardName"));
    column->addWidget(title);
    if (m_hasDescription) {
        auto* text =
            new ElidedText(*description, 12, false, AppTheme::textMuted, 2, Qt::AlignHCenter, this);
        text->setObjectName(QStringLiteral("cardDescription"));
        column->addWidget(text);
    }
    // The stretch keeps the status badge at the card's bottom whether or not a description line is
    // present.
    column->addStretch(1);
    column->addWidget(statusBadge(active, this), 0, Qt::AlignHCenter);

    // The edit button sits outside the column layout; resizeEvent pins it to the top right corner.
    m_edit->setObjectName(QStringLiteral("cardEditButton"));
    m_edit->setToolTip(QStringLiteral("Editar"));
    m_edit->setAccessibleName(QStringLiteral("Editar ") + name);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setIcon(AppIcons::icon(QStringLiteral("edit"), look.accent, 16));
    m_edit->setIconSize(QSize(16, 16));
    m_edit->setFixedSize(28, 28);
    // The background is the look's tint, a slightly darker tint on hover, and an accent border on
    // focus.
    m_edit->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:focus { border: 2px solid %3; }")
            .arg(look.tint.name(), look.tint.darker(108).name(), look.accent.name()));
    // Runs the same callback as clicking the card itself.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (m_onActivated) m_onActivated();
    });
}

// Only hides the button and changes the cursor; clicks and activation keys on the card still call
// onActivated.
void RecordCard::setEditable(bool editable) {
    m_edit->setVisible(editable);
    setCursor(editable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RecordCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a 200 px card the 28 px button lands at x = 164, y = 8. raise keeps it above the other
    // children.
    m_edit->move(width() - m_edit->width() - 8, 8);
    m_edit->raise();
}

void RecordCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset 3 px at the sides, 2 px at the top and 5 px at the bottom, leaving room
    // inside the widget for the shadow.
    const QRectF box = QRectF(rect()).adjusted(3, 2, -3, -5);
    // A soft shadow: a few widening, fading outlines below the card.
    for (int i = 1; i <= 4; ++i) {
        QPainterPath shadow;
        // At i = 4 the outline widens 2 px on each side and drops 2.4 px at the top and 3.6 px at
        // the bottom. The white card is painted over it, so only the rim below shows; hovering
        // darkens the alpha from 9 to 14.
        shadow.addRoundedRect(box.adjusted(-i * 0.5, i * 0.6, i * 0.5, i * 0.9), kCardRadius + i,
                              kCardRadius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, m_hovered ? 14 : 9));
    }
    QPainterPath card;
    card.addRoundedRect(box, kCardRadius, kCardRadius);
    painter.fillPath(card, Qt::white);
    if (desktop_manners::showsFocus(this))
        desktop_manners::paintFocusRing(painter, box, kCardRadius, AppTheme::primary);
}

// Activation happens on release, and only inside the card, so pressing and then moving off cancels
// it. After a pull the tab's event filter can swallow this release before it arrives.
void RecordCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onActivated) {
        m_onActivated();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Activation keys are consumed even when no callback is set; all other keys go on to QWidget.
void RecordCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_onActivated) m_onActivated();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void RecordCard::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void RecordCard::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// The loading, empty, scroll and grid widgets start without a parent and are taken over by the
// stack or scroll area. The indicator is a direct child that floats over the stack.
RecordCardsTab::RecordCardsTab(const RecordCardLook& look, std::function<void()> onRefresh,
                               QWidget* parent)
    : QWidget(parent),
      m_look(look),
      m_onRefresh(std::move(onRefresh)),
      m_states(new QStackedWidget(this)),
      m_loading(new LoadingWidget),
      m_empty(new QWidget),
      m_scroll(new QScrollArea),
      m_grid(new QWidget),
      m_indicator(new CircularProgressIndicator(28, 2.5, AppTheme::primary, this)) {
    setObjectName(look.listName + QStringLiteral("Tab"));
    // White cards stand on the page's pale background, as the product cards do.
    setAttribute(Qt::WA_StyledBackground);
    // The selectors use the object names set in this constructor, e.g. "categoriesTab" and
    // "categoriesGridContent", so objectName must be set before this.
    setStyleSheet(QStringLiteral("#%1, #%2GridContent { background: %3; }"
                                 " QScrollArea#%2Grid { background: transparent; border: none; }")
                      .arg(objectName(), look.listName, AppTheme::background.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_states);

    m_loading->setObjectName(look.listName + QStringLiteral("Loading"));
    m_states->addWidget(m_loading);

    m_empty->setObjectName(look.listName + QStringLiteral("Empty"));
    auto* column = new QVBoxLayout(m_empty);
    column->addStretch(1);
    column->addWidget(iconLabel(look.emptyIcon, AppTheme::textHint, 64, m_empty), 0,
                      Qt::AlignHCenter);
    column->addSpacing(16);
    QLabel* text = plainLabel(look.emptyText, Variant::EmptyText, m_empty);
    text->setObjectName(look.listName + QStringLiteral("EmptyText"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    m_states->addWidget(m_empty);

    m_scroll->setObjectName(look.listName + QStringLiteral("Grid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // There is no horizontal scrolling: layoutCards sizes the cards to fit the viewport width.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_grid->setObjectName(look.listName + QStringLiteral("GridContent"));
    m_scroll->setWidget(m_grid);
    m_grid->setAttribute(Qt::WA_StyledBackground);
    // The viewport filter drives both the relayout on resize and the pull tracking.
    m_scroll->viewport()->installEventFilter(this);
    m_states->addWidget(m_scroll);

    m_indicator->setObjectName(look.listName + QStringLiteral("RefreshIndicator"));
    m_indicator->hide();
}

// The bounds are strict: 1000 px gives 3 columns, while exactly 800 gives 2.
int RecordCardsTab::columnsFor(int width) {
    if (width > 1800) return 6;
    if (width > 1400) return 5;
    if (width > 1100) return 4;
    if (width > 800) return 3;
    return 2;
}

void RecordCardsTab::showLoading() {
    m_states->setCurrentWidget(m_loading);
}

void RecordCardsTab::showEmpty() {
    m_states->setCurrentWidget(m_empty);
}

// The index of the card holding focus is found before the old cards are deleted, so the same grid
// position can get the focus back.
void RecordCardsTab::showCards(const QList<QWidget*>& cards) {
    // Keep the focus on the same place in the grid when a card had it.
    int focused = -1;
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        if (m_cards[i]->isAncestorOf(focusWidget()) || m_cards[i]->hasFocus()) focused = int(i);
    for (QWidget* old : std::as_const(m_cards)) {
        old->hide();
        // Hidden at once, so the card leaves the view now; deleteLater leaves the actual deletion
        // to the event loop.
        old->deleteLater();
    }
    m_cards = cards;
    for (QWidget* card : std::as_const(m_cards)) {
        card->setParent(m_grid);
        // With this filter a pull can start on a card, not only in the gaps between cards.
        card->installEventFilter(this);
        card->show();
    }
    m_states->setCurrentWidget(m_scroll);
    layoutCards();
    if (focused >= 0 && !m_cards.isEmpty())
        m_cards[std::min<qsizetype>(focused, m_cards.size() - 1)]->setFocus();
}

QList<QWidget*> RecordCardsTab::cards() const {
    return m_cards;
}

QWidget* RecordCardsTab::currentState() const {
    return m_states->currentWidget();
}

void RecordCardsTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCards();
    // While a refresh runs, the indicator is centred again for the new width.
    if (m_refreshing) placeIndicator(kPullDistance);
}

void RecordCardsTab::layoutCards() {
    // The column count follows the tab's width, but the card width follows the viewport, which
    // leaves out the scrollbar.
    const int columns = columnsFor(width());
    const int inner = m_scroll->viewport()->width() - 2 * kSpacing;
    // std::max keeps a tiny viewport from giving a zero or negative width.
    const int cardWidth = std::max(1, (inner - (columns - 1) * kSpacing) / columns);
    const int cardHeight = int(std::lround(cardWidth / kAspect));
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int row = int(i) / columns;
        const int col = int(i) % columns;
        m_cards[i]->setGeometry(kSpacing + col * (cardWidth + kSpacing),
                                kSpacing + row * (cardHeight + kSpacing), cardWidth, cardHeight);
    }
    // Rounds up: 7 cards in 3 columns make 3 rows.
    const int rows = int((m_cards.size() + columns - 1) / columns);
    // The scroll area is widget-resizable, so this minimum height is what lets it scroll once the
    // rows outgrow the viewport.
    m_grid->setMinimumHeight(rows * cardHeight + (rows + 1) * kSpacing);
}

// Clearing the flag mid-pull leaves the indicator up; the pull's own moves and release decide when
// it hides.
void RecordCardsTab::setRefreshing(bool refreshing) {
    m_refreshing = refreshing;
    if (refreshing)
        placeIndicator(kPullDistance);
    else if (!m_tracking)
        m_indicator->hide();
}

void RecordCardsTab::placeIndicator(int pulled) {
    // A zero or upward drag hides the indicator, unless a refresh is still showing it.
    if (pulled <= 0) {
        if (!m_refreshing) m_indicator->hide();
        return;
    }
    // The indicator drops half the pull distance, capped at kPullDistance / 2 however far the
    // pointer goes.
    const int travel = std::min(pulled, kPullDistance);
    m_indicator->move((width() - m_indicator->width()) / 2, travel / 2);
    m_indicator->show();
    m_indicator->raise();
}

bool RecordCardsTab::eventFilter(QObject* watched, QEvent* event) {
    const bool onViewport = watched == m_scroll->viewport();
    // Only the viewport and the current cards are handled here; events on any other object pass
    // straight through.
    if (!onViewport && !m_cards.contains(static_cast<QWidget*>(watched)))
        return QWidget::eventFilter(watched, event);
    // A pull may start on a card as well as between them; a card that was
    // pulled is not opened when the button comes up.
    switch (event->type()) {
        case QEvent::Resize:
            if (onViewport) layoutCards();
            break;
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QScrollBar* bar = m_scroll->verticalScrollBar();
            // A pull is only followed for a left press with the list scrolled to the top, so a
            // drag in a scrolled list never starts a refresh.
            m_tracking = e->button() == Qt::LeftButton && bar->value() == bar->minimum();
            // Global y gives presses on cards and on the viewport a shared reference point.
            m_pullStart = e->globalPosition().y();
            m_pulled = 0;
            break;
        }
        case QEvent::MouseMove: {
            // Moves are ignored during a refresh, so the indicator stays in its refresh position.
            if (!m_tracking || m_refreshing) break;
            m_pulled = int(static_cast<QMouseEvent*>(event)->globalPosition().y() - m_pullStart);
            placeIndicator(m_pulled);
            break;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_tracking) break;
            m_tracking = false;
            const int pulledBy = m_pulled;
            m_pulled = 0;
            if (!m_refreshing) m_indicator->hide();
            if (pulledBy >= kPullDistance && !m_refreshing && m_onRefresh) m_onRefresh();
            // Returning true stops the release before RecordCard::mouseReleaseEvent, so a card
            // pulled more than 8 px is not opened. A release on the viewport is passed on as
            // usual.
            if (!onViewport && pulledBy > kDragSlop) return true;
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}
