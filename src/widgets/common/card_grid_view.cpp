/*
 * Implements the painted grid: the subclass's layout() gives columns, cell size, spacing and
 * margin, and every position, hit test, scroll range and keyboard step is worked out from it, not
 * from child widgets. Model signals lead to one refresh that clamps the current row, clears hover,
 * calls rowsChanged(), resets the scroll ranges and repaints. A reset that leaves the same row
 * identities in sight skips the repaint. Painting walks only the rows between the first and last
 * line in sight and hands each to paintItem() with its hover and focus state.
 */
#include "widgets/common/card_grid_view.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "widgets/common/app_icons.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

CardGridView::CardGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(40);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A position pulled back because the content got shorter is not a scroll.
        if (m_settingRange) return;
        emit scrollPositionChanged(value, verticalScrollBar()->maximum());
    });
}

void CardGridView::setTransparentBackground() {
    viewport()->setAutoFillBackground(false);
    setVariant(this, Variant::Clear);
}

void CardGridView::setModel(QAbstractItemModel* model) {
    // Only this view's connections to the old model are cut; other receivers keep theirs.
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    auto refresh = [this] {
        // Keeps the current row below the new count; with no rows it becomes -1, and a -1 stays -1
        // because min never raises it.
        m_current = std::min(m_current, shownRows() - 1);
        // The hovered row and part may now name other rows or lie past the end, so they wait for
        // the next mouse move.
        m_hover = -1;
        m_hoverPart = -1;
        rowsChanged();
        updateGeometries();
        viewport()->update();
    };
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            // Taken before the reset, while the model still answers for its old rows.
            m_inSightBefore = identitiesInSight();
            m_trailingInSightBefore = trailingInSight();
        });
        connect(m_model, &QAbstractItemModel::modelReset, this, [this, refresh] {
            // Taking the list empties the member, so old identities never carry into a later
            // reset.
            const std::vector<const void*> before = std::exchange(m_inSightBefore, {});
            // A full refresh runs when the identities could not be told (empty), when the trailing
            // cell was in sight (its place depends on the row count), or when other rows now sit
            // in sight.
            if (before.empty() || m_trailingInSightBefore || identitiesInSight() != before) {
                refresh();
                return;
            }
            // The same rows in sight, drawn from the same data: only the
            // scroll range changed. Redrawing the cards at each page added
            // below them held the window at every page of a long list.
            rowsChanged();
            updateGeometries();
            // The trailing cell was out of sight before, so a repaint is needed only if the new
            // range brought it in.
            if (trailingInSight()) viewport()->update();
        });
        connect(m_model, &QAbstractItemModel::rowsInserted, this, refresh);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, refresh);
        // Changed data only repaints, since no cell's place depends on it.
        connect(m_model, &QAbstractItemModel::dataChanged, viewport(),
                qOverload<>(&QWidget::update));
    }
    // Brings the view in line with the new model, or with none, without waiting for a signal.
    refresh();
}

QAbstractItemModel* CardGridView::model() const {
    return m_model;
}

int CardGridView::shownRows() const {
    return m_model ? m_model->rowCount() : 0;
}

int CardGridView::itemCount() const {
    return shownRows() + (isTrailingCellShown() ? 1 : 0);
}

void CardGridView::setTrailingWidget(QWidget* widget) {
    m_trailingWidget = widget;
    placeTrailing();
}

void CardGridView::setTrailingCellVisible(bool visible) {
    if (m_trailingVisible == visible) return;
    m_trailingVisible = visible;
    updateGeometries();
    viewport()->update();
}

int CardGridView::contentWidth() const {
    return viewport()->width();
}

QRect CardGridView::contentRect(int index) const {
    const Layout l = layout();
    const int rows = shownRows();
    if (l.trailingHeight > 0 && index >= rows) {
        // The trailing cell takes a line of its own below the rows.
        const int lines = (rows + l.columns - 1) / l.columns;
        return QRect(l.margin, l.margin + lines * (l.cellHeight + l.spacing),
                     std::max(1, contentWidth() - 2 * l.margin), l.trailingHeight);
    }
    const int line = index / l.columns;
    const int column = index % l.columns;
    return QRect(l.margin + column * (l.cellWidth + l.spacing),
                 l.margin + line * (l.cellHeight + l.spacing), l.cellWidth, l.cellHeight);
}

QRect CardGridView::itemRect(int index) const {
    // Content to viewport coordinates: both scroll offsets are subtracted.
    return contentRect(index).translated(-horizontalScrollBar()->value(),
                                         -verticalScrollBar()->value());
}

int CardGridView::indexAt(const QPoint& pos) const {
    const int count = itemCount();
    const Layout l = layout();
    // y is in content coordinates, measured from the top margin; a point above the first line hits
    // nothing.
    const int y = pos.y() + verticalScrollBar()->value() - l.margin;
    if (y < 0) return -1;
    // Only the line under y is tested; a point in the spacing below a line maps to that line, and
    // the rect test then rejects it.
    const int line = y / (l.cellHeight + l.spacing);
    for (int column = 0; column < l.columns; ++column) {
        const int index = line * l.columns + column;
        if (index >= count) break;
        if (itemRect(index).contains(pos)) return index;
    }
    // A trailing cell on its own line may follow a partly filled one.
    if (isTrailingCellShown() && itemRect(count - 1).contains(pos)) return count - 1;
    return -1;
}

// By default a row has no parts.
int CardGridView::partAt(int, const QPoint&) const {
    return -1;
}

void CardGridView::updateGeometries() {
    const int count = itemCount();
    int contentHeight = 0;
    // QRect::bottom() is inclusive, hence the + 1 before the bottom margin is added.
    if (count > 0) contentHeight = contentRect(count - 1).bottom() + 1 + layout().margin;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    m_settingRange = true;
    bar->setRange(0, std::max(0, contentHeight - viewport()->height()));
    m_settingRange = false;
    QScrollBar* across = horizontalScrollBar();
    across->setPageStep(viewport()->width());
    // The range stays 0 unless a subclass makes contentWidth() wider than the viewport.
    across->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    // Placed after the ranges are set, because setRange may have clamped the scroll value that
    // itemRect() depends on.
    placeTrailing();
    geometriesUpdated();
}

void CardGridView::placeTrailing() {
    if (!m_trailingWidget) return;
    if (!isTrailingCellShown()) {
        m_trailingWidget->hide();
        return;
    }
    placeTrailingWidget(itemRect(itemCount() - 1));
}

void CardGridView::placeTrailingWidget(const QRect& cell) {
    QWidget* w = m_trailingWidget;
    w->move(cell.center().x() - w->width() / 2, cell.center().y() - w->height() / 2);
    // Kept visible while it has focus even out of sight, since hiding a focused widget would move
    // focus elsewhere.
    w->setVisible(cell.intersects(viewport()->rect()) || w->hasFocus());
}

void CardGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

// The deltas are unused: every position is recomputed from the scroll bar values, so the whole
// viewport is repainted.
void CardGridView::scrollContentsBy(int, int) {
    placeTrailing();
    viewport()->update();
}

const QPixmap& CardGridView::icon(const QString& name, const QColor& colour, int size) {
    // The key joins name, ARGB colour and size; each pixmap is rendered once, at the widget's
    // device pixel ratio at the time of its first request.
    const QString key = name + QLatin1Char('|') + colour.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size);
    auto it = m_icons.find(key);
    if (it == m_icons.end())
        it = m_icons.insert(key, AppIcons::pixmap(name, colour, size, devicePixelRatioF()));
    return *it;
}

QFont CardGridView::fontOf(const QFont& base, int pixelSize, int weight) {
    QFont f = base;
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

void CardGridView::paintShadow(QPainter& p, const QRectF& rect, qreal radius, int depth) {
    p.setPen(Qt::NoPen);
    // Each pass draws a wider shape, 2 px lower, in the same faint black; the middle is covered by
    // every pass, so the shadow is darkest under the shape and fades outward.
    for (int i = depth; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(rect.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
}

void CardGridView::paintFocusRing(QPainter& p, const QRect& rect, qreal radius) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(AppTheme::primary, 2));
    // Inset by 1 px so the 2 px pen falls inside the rect.
    p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), radius, radius);
}

std::pair<int, int> CardGridView::rowsInSight() const {
    const Layout l = layout();
    const int top = verticalScrollBar()->value();
    const int pitch = l.cellHeight + l.spacing;
    const int firstLine = std::max(0, (top - l.margin) / pitch);
    const int lastLine = (top + viewport()->height() - l.margin) / pitch;
    return {firstLine * l.columns, std::min(shownRows() - 1, (lastLine + 1) * l.columns - 1)};
}

std::vector<const void*> CardGridView::identitiesInSight() const {
    if (shownRows() == 0) return {};
    const auto [first, last] = rowsInSight();
    std::vector<const void*> shown;
    for (int row = first; row <= last; ++row) {
        const void* identity = rowIdentity(row);
        // A single row that cannot be told empties the whole list, which forces the full refresh.
        if (!identity) return {};
        shown.push_back(identity);
    }
    return shown;
}

bool CardGridView::trailingInSight() const {
    return isTrailingCellShown() && itemRect(itemCount() - 1).intersects(viewport()->rect());
}

void CardGridView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    if (isTrailingCellShown()) {
        const QRect rect = itemRect(itemCount() - 1);
        if (rect.intersects(viewport()->rect())) paintTrailingCell(p, rect);
    }
    if (shownRows() == 0) return;
    const auto [first, last] = rowsInSight();
    for (int row = first; row <= last; ++row) {
        ItemState state;
        state.hovered = row == m_hover;
        state.hoveredPart = state.hovered ? m_hoverPart : -1;
        // The focus ring is drawn only while the view itself has focus.
        state.focused = row == m_current && hasFocus();
        paintItem(p, itemRect(row), row, state);
    }
}

void CardGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    // indexAt() counts the trailing cell, but it is never a hover target.
    const int hover = index < shownRows() ? index : -1;
    const int part = hover >= 0 ? partAt(hover, pos) : -1;
    if (hover != m_hover || part != m_hoverPart) {
        m_hover = hover;
        m_hoverPart = part;
        viewport()->setCursor(hover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CardGridView::leaveEvent(QEvent* event) {
    m_hover = -1;
    m_hoverPart = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void CardGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    // Clicks on the trailing cell or on empty space do nothing here.
    if (index < 0 || index >= shownRows()) return;
    itemClicked(index, partAt(index, pos));
}

void CardGridView::itemClicked(int row, int) {
    // No scroll, so a partly shown row under the pointer does not jump.
    setCurrent(row, false);
    itemActivated(row);
}

void CardGridView::itemActivated(int) {}

void CardGridView::setCurrent(int row, bool scroll) {
    const int rows = shownRows();
    if (rows == 0) return;
    // Example: with 10 rows, row 14 becomes 9 and row -3 becomes 0.
    m_current = std::clamp(row, 0, rows - 1);
    if (scroll) ensureVisible(m_current);
    viewport()->update();
}

void CardGridView::ensureVisible(int index) {
    if (index < 0) return;
    const QRect rect = contentRect(index);
    QScrollBar* bar = verticalScrollBar();
    const int margin = layout().margin;
    // Scrolls only as far as needed: a cell above the view lands at the top with its margin, one
    // below lands at the bottom with its margin.
    if (rect.top() - margin < bar->value())
        bar->setValue(rect.top() - margin);
    else if (rect.bottom() + margin >= bar->value() + viewport()->height())
        bar->setValue(rect.bottom() + margin - viewport()->height() + 1);
}

void CardGridView::keyPressEvent(QKeyEvent* event) {
    const Layout l = layout();
    // Whole lines that fit in the viewport, at least one, times the columns: height 500 with pitch
    // 120 and 3 columns steps 12 rows.
    const int perPage = std::max(1, viewport()->height() / (l.cellHeight + l.spacing)) * l.columns;
    // With no current row, steps count from row 0.
    const int current = std::max(0, m_current);
    const int rows = shownRows();
    switch (event->key()) {
        case Qt::Key_Right:
            // With nothing current, the first press selects row 0 instead of skipping to row 1.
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
            // With no valid current row, the key goes on to the base class.
            if (m_current >= 0 && m_current < rows) {
                itemActivated(m_current);
                return;
            }
            // Enter, Space and Return with no valid row fall through to the base class.
            break;
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CardGridView::focusInEvent(QFocusEvent* event) {
    // The first focus makes row 0 current so the ring has somewhere to show.
    if (m_current < 0 && shownRows() > 0) m_current = 0;
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void CardGridView::focusOutEvent(QFocusEvent* event) {
    // Repaints so the focus ring goes away.
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}
