/*
 * The sales table of the history page: a card-grid view drawing one full-width row per sale from
 * the model, with a header widget the table paints itself and a busy indicator as the trailing
 * cell while another page loads. Column edges come from fixed widths plus two flexible name
 * columns, shifted by the horizontal scroll, and the same edges place the header text, the cells
 * and the action buttons. Each row's buttons follow its id, cancelled and pending data, and
 * painting, clicks, keys and tooltips all go through actionsOf and actionRect, so what is drawn is
 * what is hit. endReached asks for more rows, and actionTriggered reports a row with its chosen
 * action.
 */
#include "screens/sales/sales_history_table.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "models/tone.h"
#include "providers/sales_history_model.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/theme/app_theme.h"

namespace {

using Action = SalesHistoryTable::Action;

constexpr int kMargin = 16;       // left and right of the columns
constexpr int kFlexMinimum = 80;  // the least a name column is given
constexpr int kButton = 36;       // an action button, square
constexpr int kButtonGap = 8;

const QColor& kText = AppTheme::text;
const QColor& kSubtle = AppTheme::textMuted;
const QColor& kRule = AppTheme::divider;
const QColor& kHover = AppTheme::surfaceMuted;
const QColor& kPendingGreen = AppTheme::primaryBright;
const QColor& kAmountGreen = AppTheme::successText;

// Fixed widths; the two name columns share what is left.
enum Column { Id, Customer, Seller, Payment, Date, Items, Amount, Status, Actions, kColumnCount };
// Customer and Seller hold 0 here because columns() gives them the flexible share instead; the
// other seven add up to 900.
constexpr int kFixed[kColumnCount] = {80, 0, 0, 140, 160, 70, 110, 100, 240};
const char16_t* const kHeadings[kColumnCount] = {u"ID",        u"Cliente",   u"Vendedor",
                                                 u"Pagamento", u"Data/Hora", u"Itens",
                                                 u"Valor",     u"Status",    u"Ações"};

// The two zero widths add nothing, so this is 900: the space every layout gives the fixed columns.
int fixedTotal() {
    int total = 0;
    for (int w : kFixed) total += w;
    return total;
}

// Names of icons looked up by icon(); the empty return only covers a value outside the enum.
QString iconOf(Action action) {
    switch (action) {
        case Action::Details:
            return QStringLiteral("visibility");
        case Action::Cancel:
            return QStringLiteral("cancel");
        case Action::Resume:
            return QStringLiteral("play_arrow");
        case Action::Delete:
            return QStringLiteral("delete_forever");
    }
    return {};
}

// One tint per action, used for its glyph and, at low alpha, its hover and focus circle.
QColor colourOf(Action action) {
    switch (action) {
        case Action::Details:
            return AppTheme::infoDark;
        case Action::Cancel:
            return AppTheme::warning;
        case Action::Resume:
            return AppTheme::primary;
        case Action::Delete:
            return AppTheme::danger;
    }
    return {};
}

// The header row, painted by the table.
class TableHeader : public QWidget {
public:
    // A child of the table rather than of the viewport, so it sits in the top margin the
    // constructor reserves; painting goes back to the table so the header uses the same columns()
    // as the rows.
    TableHeader(SalesHistoryTable* table, std::function<void(QPainter&)> paint)
        : QWidget(table), m_paint(std::move(paint)) {
        setObjectName(QStringLiteral("salesTableHeader"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_paint(p);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

}  // namespace

SalesHistoryTable::SalesHistoryTable(QWidget* parent) : CardGridView(parent) {
    setObjectName(QStringLiteral("salesTable"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    // Leaves kHeaderHeight above the viewport for the header widget, which geometriesUpdated
    // places there.
    setViewportMargins(0, kHeaderHeight, 0, 0);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    m_header = new TableHeader(this, [this](QPainter& p) { paintHeader(p); });
    m_busy = new CircularProgressIndicator(28, 3, QColor(), viewport());
    m_busy->setObjectName(QStringLiteral("salesTableBusyRow"));
    m_busy->hide();
    setTrailingWidget(m_busy);
    // Flutter's end-of-list notification: the offset exactly at the maximum.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Fires only when the value changes and lands exactly on the maximum; a list that cannot
        // scroll never changes value, which geometriesUpdated covers.
        if (value == verticalScrollBar()->maximum()) emit endReached();
    });
}

// Rows that are sales, without the busy row: a model of 20 sales plus the busy row reports 21, and
// this gives 20.
int SalesHistoryTable::shownRows() const {
    if (!model()) return 0;
    int rows = model()->rowCount();
    if (rows > 0 && isBusyRow(rows - 1)) --rows;
    return rows;
}

bool SalesHistoryTable::isTrailingCellShown() const {
    const int rows = model() ? model()->rowCount() : 0;
    return rows > 0 && isBusyRow(rows - 1);
}

// An out-of-range row yields an invalid index whose data converts to false, so only a real busy
// row answers true.
bool SalesHistoryTable::isBusyRow(int row) const {
    return model() && model()->index(row, 0).data(SalesHistoryModel::IsBusyRowRole).toBool();
}

// The chosen action is a position in a row's action list, which may not fit the rows now shown, so
// the whole row is chosen again.
void SalesHistoryTable::rowsChanged() {
    m_currentAction = -1;
}

// One cell per row spanning the full content width; the trailing busy cell is as tall as a row.
SalesHistoryTable::Layout SalesHistoryTable::layout() const {
    Layout l;
    l.cellWidth = contentWidth();
    l.cellHeight = kRowHeight;
    l.trailingHeight = kRowHeight;
    return l;
}

// Examples: a pending sale with id 5 gets Details, Cancel, Resume; a cancelled one gets Details,
// Delete. Cancel and Delete never appear together, and Details is always first.
QList<Action> SalesHistoryTable::actionsOf(int row) const {
    if (!model() || row < 0 || row >= shownRows()) return {};
    const QModelIndex index = model()->index(row, 0);
    QList<Action> actions{Action::Details};
    // Cancel, resume and delete name the sale by its id: without one, only its details.
    if (index.data(SalesHistoryModel::SaleIdRole).toLongLong() <= 0) return actions;
    const bool cancelled = index.data(SalesHistoryModel::IsCancelledRole).toBool();
    if (!cancelled) actions.append(Action::Cancel);
    if (index.data(SalesHistoryModel::IsPendingRole).toBool()) actions.append(Action::Resume);
    if (cancelled) actions.append(Action::Delete);
    return actions;
}

QString SalesHistoryTable::tooltipOf(Action action) {
    switch (action) {
        case Action::Details:
            return QStringLiteral("Ver Detalhes");
        case Action::Cancel:
            return QStringLiteral("Cancelar Venda");
        case Action::Resume:
            return QStringLiteral("Retomar Venda");
        case Action::Delete:
            return QStringLiteral("Excluir Permanentemente");
    }
    return {};
}

// Never narrower than 900 + 2·80 + 2·16 = 1092, so a narrower viewport scrolls sideways instead of
// squeezing the name columns below 80.
int SalesHistoryTable::contentWidth() const {
    return std::max(viewport()->width(), fixedTotal() + 2 * kFlexMinimum + 2 * kMargin);
}

// A 1292 px viewport gives each name column (1292 − 32 − 900) / 2 = 180. The start is shifted left
// by the horizontal scroll, and x holds one more edge than there are columns, so c.x[i + 1] −
// c.x[i] is each column's width.
SalesHistoryTable::Columns SalesHistoryTable::columns() const {
    Columns c;
    const int flex = (contentWidth() - 2 * kMargin - fixedTotal()) / 2;
    int x = kMargin - horizontalScrollBar()->value();
    for (int i = 0; i < kColumnCount; ++i) {
        c.x[i] = x;
        x += (i == Customer || i == Seller) ? flex : kFixed[i];
    }
    c.x[kColumnCount] = x;
    return c;
}

// Buttons are centred as a group in the 240 px actions column. With three, the group is 3·36 + 2·8
// = 124 wide, starts (240 − 124) / 2 = 58 in, and the third sits 2·44 = 88 further. An action the
// row doesn't offer gets an empty rect.
QRect SalesHistoryTable::actionRect(int row, Action action) const {
    const QList<Action> actions = actionsOf(row);
    const int position = int(actions.indexOf(action));
    if (position < 0) return {};
    const Columns c = columns();
    const int count = int(actions.size());
    const int width = count * kButton + (count - 1) * kButtonGap;
    const int left =
        c.x[Actions] + (kFixed[Actions] - width) / 2 + position * (kButton + kButtonGap);
    const QRect r = rowRect(row);
    return QRect(left, r.top() + (kRowHeight - kButton) / 2, kButton, kButton);
}

// Rows outside the shown sales have no actions, so any point there yields nothing.
std::optional<Action> SalesHistoryTable::actionAt(int row, const QPoint& pos) const {
    for (Action action : actionsOf(row))
        if (actionRect(row, action).contains(pos)) return action;
    return std::nullopt;
}

void SalesHistoryTable::scrollToTop() {
    verticalScrollBar()->setValue(0);
}

// The part is the action's enum value, or −1 outside every button; itemClicked turns it back into
// an Action.
int SalesHistoryTable::partAt(int row, const QPoint& pos) const {
    const std::optional<Action> action = actionAt(row, pos);
    return action ? int(*action) : -1;
}

// The header spans the top of the contents rect, over the margin the viewport leaves free.
void SalesHistoryTable::geometriesUpdated() {
    const QRect area = contentsRect();
    m_header->setGeometry(area.left(), area.top(), area.width(), kHeaderHeight);
    // A list shorter than its view never scrolls, so no scroll would ever
    // reach its end: the busy row in sight asks for the next page itself.
    // Queued, because the model finishes its own bookkeeping after a reset.
    if (isTrailingCellShown() && verticalScrollBar()->maximum() == 0 && !m_fillQueued) {
        // Set until the queued call runs, so a burst of geometry updates queues only one request.
        m_fillQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fillQueued = false;
                // Checked again when the call runs, since rows may have arrived or the table been
                // hidden since it was queued.
                if (isVisible() && isTrailingCellShown() && verticalScrollBar()->maximum() == 0)
                    emit endReached();
            },
            Qt::QueuedConnection);
    }
}

void SalesHistoryTable::placeTrailingWidget(const QRect& cell) {
    // Centred in the view, not in the row, which may be wider than the view.
    const QSize size = m_busy->sizeHint();
    m_busy->resize(size);
    m_busy->move(viewport()->width() / 2 - size.width() / 2, cell.center().y() - size.height() / 2);
    // Hidden while the busy row is scrolled out of sight.
    m_busy->setVisible(cell.intersects(viewport()->rect()));
}

void SalesHistoryTable::scrollContentsBy(int dx, int dy) {
    CardGridView::scrollContentsBy(dx, dy);
    // The header draws its columns from the horizontal scroll value, so it must repaint on every
    // scroll.
    m_header->update();
}

// Header text is inset 4 px on each side, the same inset cell() uses for the rows, so headings
// line up with their values.
void SalesHistoryTable::paintHeader(QPainter& p) {
    p.fillRect(m_header->rect(), AppTheme::surfaceAlt);
    p.setPen(kRule);
    p.drawLine(0, kHeaderHeight - 1, m_header->width(), kHeaderHeight - 1);
    p.setPen(kSubtle);
    p.setFont(fontOf(font(), 13, QFont::DemiBold));
    const Columns c = columns();
    for (int i = 0; i < kColumnCount; ++i) {
        const QRect cell(c.x[i] + 4, 0, c.x[i + 1] - c.x[i] - 8, kHeaderHeight);
        Qt::Alignment align = Qt::AlignLeft;
        if (i == Items || i == Status || i == Actions) align = Qt::AlignHCenter;
        if (i == Amount) align = Qt::AlignRight;
        p.drawText(cell, int(align | Qt::AlignVCenter), QString::fromUtf16(kHeadings[i]));
    }
}

void SalesHistoryTable::paintItem(QPainter& p, const QRect& r, int row, const ItemState& state) {
    const QModelIndex index = model()->index(row, 0);
    const Columns c = columns();
    // Hover fill first, then the bottom rule and a 4 px green strip marking a pending sale.
    if (state.hovered) p.fillRect(r, kHover);
    p.setPen(kRule);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    const bool pending = index.data(SalesHistoryModel::IsPendingRole).toBool();
    if (pending) p.fillRect(QRect(r.left(), r.top(), 4, r.height()), kPendingGreen);

    auto cell = [&](int column) {
        return QRect(c.x[column] + 4, r.top(), c.x[column + 1] - c.x[column] - 8, r.height());
    };
    auto text = [&](int column, const QString& value, Qt::Alignment align = Qt::AlignLeft) {
        const QRect box = cell(column);
        p.drawText(box, int(align | Qt::AlignVCenter),
                   p.fontMetrics().elidedText(value, Qt::ElideRight, box.width()));
    };

    p.setFont(fontOf(font(), 14, QFont::DemiBold));
    p.setPen(kText);
    const QString id = index.data(Qt::DisplayRole).toString();
    text(Id, id);
    // The play icon follows the id text using its full advance; if the id was elided, the icon
    // lands past the drawn text.
    if (pending) {
        const int idWidth = p.fontMetrics().horizontalAdvance(id);
        const QPixmap& play = icon(QStringLiteral("play_circle"), kPendingGreen, 16);
        p.drawPixmap(cell(Id).left() + idWidth + 4, r.center().y() - 8, play);
    }
    p.setFont(fontOf(font(), 14));
    text(Customer, index.data(SalesHistoryModel::CustomerRole).toString());
    text(Seller, index.data(SalesHistoryModel::SellerRole).toString());
    text(Payment, index.data(SalesHistoryModel::PaymentRole).toString());
    p.setPen(kSubtle);
    text(Date, index.data(SalesHistoryModel::DateTextRole).toString());
    p.setPen(kText);
    text(Items, QString::number(index.data(SalesHistoryModel::ItemCountRole).toInt()),
         Qt::AlignHCenter);
    p.setFont(fontOf(font(), 14, QFont::Bold));
    const Tone amountTone = index.data(SalesHistoryModel::AmountToneRole).value<Tone>();
    p.setPen(amountTone == Tone::Success ? kAmountGreen : kSubtle);
    text(Amount,
         Money::fromDouble(index.data(SalesHistoryModel::FinalAmountRole).toDouble()).format(),
         Qt::AlignRight);

    // The status chip: its label in the status colour, on that colour at 10 %.
    const QColor colour =
        AppTheme::toneColour(index.data(SalesHistoryModel::StatusToneRole).value<Tone>());
    const QString label = index.data(SalesHistoryModel::StatusTextRole).toString();
    p.setFont(fontOf(font(), 12, QFont::DemiBold));
    const QRect statusCell = cell(Status);
    // The chip is the label's width plus 20, capped at the cell, 24 tall with radius 12, so it is
    // drawn as a pill.
    const int chipWidth =
        std::min(statusCell.width(), p.fontMetrics().horizontalAdvance(label) + 20);
    const QRectF chip(statusCell.center().x() - chipWidth / 2.0, r.center().y() - 12, chipWidth,
                      24);
    QColor fill = colour;
    fill.setAlphaF(0.1);
    p.setBrush(fill);
    p.setPen(QPen(colour, 1));
    p.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.setPen(colour);
    p.drawText(chip, Qt::AlignCenter,
               p.fontMetrics().elidedText(label, Qt::ElideRight, int(chip.width()) - 8));

    const QList<Action> actions = actionsOf(row);
    for (int i = 0; i < actions.size(); ++i) {
        const Action action = actions.at(i);
        const QRect button = actionRect(row, action);
        const QColor tint = colourOf(action);
        const bool hovered = state.hoveredPart == int(action);
        // Only the focused row shows its chosen button, with a 2 px ring; hover alone gives the
        // circle with no outline.
        const bool focused = state.focused && m_currentAction == i;
        if (hovered || focused) {
            QColor back = tint;
            back.setAlphaF(0.12);
            p.setBrush(back);
            p.setPen(focused ? QPen(tint, 2) : Qt::NoPen);
            p.drawEllipse(QRectF(button).adjusted(1, 1, -1, -1));
        }
        const QPixmap& glyph = icon(iconOf(action), tint, 22);
        p.drawPixmap(button.center().x() - 11, button.center().y() - 11, glyph);
    }

    // The whole-row focus ring appears only when no single button is chosen.
    if (state.focused && m_currentAction < 0) paintFocusRing(p, r, 0);
}

bool SalesHistoryTable::viewportEvent(QEvent* event) {
    // The view widens when its scroll bar goes (a search left fewer rows):
    // the columns move, and the header must move with them.
    if (event->type() == QEvent::Resize) {
        const bool handled = CardGridView::viewportEvent(event);
        updateGeometries();
        m_header->update();
        return handled;
    }
    // With no button under the pointer the tooltip is hidden and the event ignored, yet true is
    // returned so the base view shows nothing of its own.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = indexAt(help->pos());
        if (const auto action = actionAt(row, help->pos())) {
            QToolTip::showText(help->globalPos(), tooltipOf(*action), viewport(),
                               actionRect(row, *action));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return CardGridView::viewportEvent(event);
}

void SalesHistoryTable::itemClicked(int row, int part) {
    // A click outside the buttons (part −1) counts as Details, which is always the first action of
    // a shown row.
    const Action action = part >= 0 ? Action(part) : Action::Details;
    selectAction(row, int(actionsOf(row).indexOf(action)));
    emit actionTriggered(row, action);
}

void SalesHistoryTable::keyPressEvent(QKeyEvent* event) {
    // With no sales, keys go to the plain scroll area and row navigation is skipped.
    if (shownRows() == 0) return QAbstractScrollArea::keyPressEvent(event);
    const int current = std::max(currentRow(), 0);
    switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
        case Qt::Key_End:
            // Another row: its whole row is chosen, none of its actions.
            m_currentAction = -1;
            return CardGridView::keyPressEvent(event);
        case Qt::Key_Right: {
            const int count = int(actionsOf(current).size());
            // Right walks the chosen button forward and stops at the last: with three actions, −1
            // → 0 → 1 → 2 → 2. Left walks back to −1, the whole row.
            selectAction(current, std::min(count - 1, m_currentAction + 1));
            break;
        }
        case Qt::Key_Left:
            selectAction(current, std::max(-1, m_currentAction - 1));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            // Without a current row, the first press only chooses row 0 and triggers nothing.
            if (currentRow() < 0) {
                selectAction(0, -1);
                break;
            }
            const QList<Action> actions = actionsOf(currentRow());
            // A chosen position that no longer fits the row's actions falls back to Details.
            const Action action = m_currentAction >= 0 && m_currentAction < actions.size()
                                      ? actions.at(m_currentAction)
                                      : Action::Details;
            emit actionTriggered(currentRow(), action);
            break;
        }
        default:
            return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

void SalesHistoryTable::selectAction(int row, int action) {
    // Stored before setCurrent, so whatever the row change triggers already sees the new choice.
    m_currentAction = action;
    setCurrent(row);
}
