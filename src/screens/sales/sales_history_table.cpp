#include "screens/sales/sales_history_table.h"

#include <QAbstractItemModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "providers/sales_history_model.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"

namespace {

using Action = SalesHistoryTable::Action;

constexpr int kMargin = 16;       // left and right of the columns
constexpr int kFlexMinimum = 80;  // the least a name column is given
constexpr int kButton = 36;        // an action button, square
constexpr int kButtonGap = 8;

const QColor kText(0x21, 0x21, 0x21);
const QColor kSubtle(0x75, 0x75, 0x75);
const QColor kRule(0xEE, 0xEE, 0xEE);
const QColor kHover(0xF5, 0xF5, 0xF5);
const QColor kPendingGreen(0x00, 0xE6, 0x76);
const QColor kAmountGreen(0x2E, 0x7D, 0x32);
const QColor kFocus(0x00, 0xC8, 0x53);

// Fixed widths; the two name columns share what is left.
enum Column { Id, Customer, Seller, Payment, Date, Items, Amount, Status, Actions, kColumnCount };
constexpr int kFixed[kColumnCount] = {80, 0, 0, 140, 160, 70, 110, 100, 240};
const char16_t* const kHeadings[kColumnCount] = {u"ID",    u"Cliente", u"Vendedor",
                                                 u"Pagamento", u"Data/Hora", u"Itens",
                                                 u"Valor", u"Status",  u"Ações"};

int fixedTotal() {
    int total = 0;
    for (int w : kFixed) total += w;
    return total;
}

QFont fontOf(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f(base);
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

QString iconOf(Action action) {
    switch (action) {
        case Action::Details: return QStringLiteral("visibility");
        case Action::Cancel: return QStringLiteral("cancel");
        case Action::Resume: return QStringLiteral("play_arrow");
        case Action::Delete: return QStringLiteral("delete_forever");
    }
    return {};
}

QColor colourOf(Action action) {
    switch (action) {
        case Action::Details: return QColor(0x19, 0x76, 0xD2);
        case Action::Cancel: return QColor(0xFF, 0x98, 0x00);
        case Action::Resume: return QColor(0x00, 0xC8, 0x53);
        case Action::Delete: return QColor(0xF4, 0x43, 0x36);
    }
    return {};
}

// The header row, painted by the table.
class TableHeader : public QWidget {
public:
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

SalesHistoryTable::SalesHistoryTable(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("salesTable"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(palette);
    setViewportMargins(0, kHeaderHeight, 0, 0);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    m_header = new TableHeader(this, [this](QPainter& p) { paintHeader(p); });
    m_busy = new CircularProgressIndicator(28, 3, QColor(), viewport());
    m_busy->setObjectName(QStringLiteral("salesTableBusyRow"));
    m_busy->hide();
    // Flutter's end-of-list notification: the offset exactly at the maximum.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == verticalScrollBar()->maximum()) emit endReached();
    });
}

void SalesHistoryTable::setModel(QAbstractItemModel* model) {
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    auto changed = [this] {
        m_current = std::min(m_current, saleRows() - 1);
        m_currentAction = -1;
        m_hoverRow = -1;
        m_hoverAction.reset();
        updateGeometries();
        viewport()->update();
    };
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { viewport()->update(); });
    }
    changed();
}

QAbstractItemModel* SalesHistoryTable::model() const { return m_model; }

int SalesHistoryTable::saleRows() const {
    if (!m_model) return 0;
    int rows = m_model->rowCount();
    if (rows > 0 && isBusyRow(rows - 1)) --rows;
    return rows;
}

bool SalesHistoryTable::isBusyRow(int row) const {
    return m_model && m_model->index(row, 0).data(SalesHistoryModel::IsBusyRowRole).toBool();
}

QList<Action> SalesHistoryTable::actionsOf(int row) const {
    if (!m_model || row < 0 || row >= saleRows()) return {};
    const QModelIndex index = m_model->index(row, 0);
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
        case Action::Details: return QStringLiteral("Ver Detalhes");
        case Action::Cancel: return QStringLiteral("Cancelar Venda");
        case Action::Resume: return QStringLiteral("Retomar Venda");
        case Action::Delete: return QStringLiteral("Excluir Permanentemente");
    }
    return {};
}

int SalesHistoryTable::contentWidth() const {
    return std::max(viewport()->width(), fixedTotal() + 2 * kFlexMinimum + 2 * kMargin);
}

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

QRect SalesHistoryTable::rowRect(int row) const {
    return QRect(-horizontalScrollBar()->value(), row * kRowHeight - verticalScrollBar()->value(),
                 contentWidth(), kRowHeight);
}

QRect SalesHistoryTable::actionRect(int row, Action action) const {
    const QList<Action> actions = actionsOf(row);
    const int position = int(actions.indexOf(action));
    if (position < 0) return {};
    const Columns c = columns();
    const int count = int(actions.size());
    const int width = count * kButton + (count - 1) * kButtonGap;
    const int left = c.x[Actions] + (kFixed[Actions] - width) / 2 + position * (kButton + kButtonGap);
    const QRect r = rowRect(row);
    return QRect(left, r.top() + (kRowHeight - kButton) / 2, kButton, kButton);
}

int SalesHistoryTable::rowAt(int y) const {
    if (!m_model) return -1;
    const int row = (y + verticalScrollBar()->value()) / kRowHeight;
    return y >= 0 && row < m_model->rowCount() ? row : -1;
}

std::optional<Action> SalesHistoryTable::actionAt(int row, const QPoint& pos) const {
    for (Action action : actionsOf(row))
        if (actionRect(row, action).contains(pos)) return action;
    return std::nullopt;
}

void SalesHistoryTable::scrollToTop() { verticalScrollBar()->setValue(0); }

void SalesHistoryTable::updateGeometries() {
    const int rows = m_model ? m_model->rowCount() : 0;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, rows * kRowHeight - viewport()->height()));
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    across->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    const QRect area = contentsRect();
    m_header->setGeometry(area.left(), area.top(), area.width(), kHeaderHeight);
    placeBusyIndicator();
    // A list shorter than its view never scrolls, so no scroll would ever
    // reach its end: the busy row in sight asks for the next page itself.
    // Queued, because the model finishes its own bookkeeping after a reset.
    if (rows > 0 && isBusyRow(rows - 1) && bar->maximum() == 0 && !m_fillQueued) {
        m_fillQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            m_fillQueued = false;
            const int shown = m_model ? m_model->rowCount() : 0;
            if (isVisible() && shown > 0 && isBusyRow(shown - 1) && verticalScrollBar()->maximum() == 0)
                emit endReached();
        }, Qt::QueuedConnection);
    }
}

void SalesHistoryTable::placeBusyIndicator() {
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0 || !isBusyRow(rows - 1)) {
        m_busy->hide();
        return;
    }
    const QRect r = rowRect(rows - 1);
    const QSize size = m_busy->sizeHint();
    m_busy->resize(size);
    m_busy->move(viewport()->width() / 2 - size.width() / 2, r.center().y() - size.height() / 2);
    m_busy->setVisible(r.intersects(viewport()->rect()));
}

void SalesHistoryTable::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

void SalesHistoryTable::scrollContentsBy(int, int) {
    placeBusyIndicator();
    m_header->update();
    viewport()->update();
}

const QPixmap& SalesHistoryTable::icon(const QString& name, const QColor& colour, int size) {
    const QString key = name + QLatin1Char('|') + colour.name() + QLatin1Char('|') +
                        QString::number(size);
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, AppIcons::pixmap(name, colour, size, devicePixelRatioF()));
    return *it;
}

void SalesHistoryTable::paintHeader(QPainter& p) {
    p.fillRect(m_header->rect(), QColor(0xFA, 0xFA, 0xFA));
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

void SalesHistoryTable::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const int rows = m_model ? m_model->rowCount() : 0;
    if (rows == 0) return;
    const int top = verticalScrollBar()->value();
    const int first = top / kRowHeight;
    const int last = std::min(rows - 1, (top + viewport()->height()) / kRowHeight);
    for (int row = first; row <= last; ++row)
        if (!isBusyRow(row)) paintRow(p, row);
}

void SalesHistoryTable::paintRow(QPainter& p, int row) {
    const QModelIndex index = m_model->index(row, 0);
    const QRect r = rowRect(row);
    const Columns c = columns();
    if (row == m_hoverRow) p.fillRect(r, kHover);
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
    p.setPen(kAmountGreen);
    text(Amount, money::formatCurrency(index.data(SalesHistoryModel::FinalAmountRole).toDouble()),
         Qt::AlignRight);

    // The status chip: its label in the status colour, on that colour at 10 %.
    const QColor colour = index.data(SalesHistoryModel::StatusColourRole).value<QColor>();
    const QString label = index.data(SalesHistoryModel::StatusTextRole).toString();
    p.setFont(fontOf(font(), 12, QFont::DemiBold));
    const QRect statusCell = cell(Status);
    const int chipWidth =
        std::min(statusCell.width(), p.fontMetrics().horizontalAdvance(label) + 20);
    const QRectF chip(statusCell.center().x() - chipWidth / 2.0, r.center().y() - 12, chipWidth, 24);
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
        const bool hovered = row == m_hoverRow && m_hoverAction == action;
        const bool focused = hasFocus() && row == m_current && m_currentAction == i;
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

    if (hasFocus() && row == m_current && m_currentAction < 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kFocus, 2));
        p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    }
}

bool SalesHistoryTable::viewportEvent(QEvent* event) {
    // The view widens when its scroll bar goes (a search left fewer rows):
    // the columns move, and the header must move with them.
    if (event->type() == QEvent::Resize) {
        const bool handled = QAbstractScrollArea::viewportEvent(event);
        updateGeometries();
        m_header->update();
        return handled;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        if (const auto action = actionAt(row, help->pos())) {
            QToolTip::showText(help->globalPos(), tooltipOf(*action), viewport(),
                               actionRect(row, *action));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void SalesHistoryTable::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    int row = rowAt(pos.y());
    if (row >= saleRows()) row = -1;
    const std::optional<Action> action = actionAt(row, pos);
    if (row != m_hoverRow || action != m_hoverAction) {
        m_hoverRow = row;
        m_hoverAction = action;
        viewport()->setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void SalesHistoryTable::leaveEvent(QEvent* event) {
    m_hoverRow = -1;
    m_hoverAction.reset();
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void SalesHistoryTable::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    if (row < 0 || row >= saleRows()) return;
    const Action action = actionAt(row, pos).value_or(Action::Details);
    setCurrent(row, int(actionsOf(row).indexOf(action)));
    emit actionTriggered(row, action);
}

void SalesHistoryTable::keyPressEvent(QKeyEvent* event) {
    const int rows = saleRows();
    if (rows == 0) return QAbstractScrollArea::keyPressEvent(event);
    const int page = std::max(1, viewport()->height() / kRowHeight);
    const int current = std::max(m_current, 0);
    switch (event->key()) {
        case Qt::Key_Down: setCurrent(std::min(rows - 1, m_current + 1)); break;
        case Qt::Key_Up: setCurrent(std::max(0, current - 1)); break;
        case Qt::Key_PageDown: setCurrent(std::min(rows - 1, current + page)); break;
        case Qt::Key_PageUp: setCurrent(std::max(0, current - page)); break;
        case Qt::Key_Home: setCurrent(0); break;
        case Qt::Key_End: setCurrent(rows - 1); break;
        case Qt::Key_Right: {
            const int count = int(actionsOf(current).size());
            setCurrent(current, std::min(count - 1, m_currentAction + 1));
            break;
        }
        case Qt::Key_Left: setCurrent(current, std::max(-1, m_currentAction - 1)); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            if (m_current < 0) {
                setCurrent(0);
                break;
            }
            const QList<Action> actions = actionsOf(m_current);
            const Action action = m_currentAction >= 0 && m_currentAction < actions.size()
                                      ? actions.at(m_currentAction)
                                      : Action::Details;
            emit actionTriggered(m_current, action);
            break;
        }
        default: return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

void SalesHistoryTable::setCurrent(int row, int action) {
    m_current = row;
    m_currentAction = action;
    ensureVisible(row);
    viewport()->update();
}

void SalesHistoryTable::ensureVisible(int row) {
    if (row < 0) return;
    QScrollBar* bar = verticalScrollBar();
    const int top = row * kRowHeight;
    if (top < bar->value()) bar->setValue(top);
    else if (top + kRowHeight > bar->value() + viewport()->height())
        bar->setValue(top + kRowHeight - viewport()->height());
}

void SalesHistoryTable::focusInEvent(QFocusEvent* event) {
    if (m_current < 0 && saleRows() > 0) m_current = 0;
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void SalesHistoryTable::focusOutEvent(QFocusEvent* event) {
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
