#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <vector>

class QAbstractItemModel;

// Painted cells over an item model: a grid of equal cards, or one column of
// rows, with an optional trailing cell after the last row (a load-more button
// or a busy spinner, the one widget inside). Only the cells in sight are
// painted, each through paintItem(); no widget is made per row, so a list of
// 100,000 costs no more than one of 20.
//
// The view owns the layout arithmetic, scrolling, hover, focus and the keys
// that move the current row (arrows, Home/End, Page Up/Down; Enter or Space
// activates). A user of it says how its cells are sized, paints a row, and
// may name parts of a row (a menu button, action buttons) that hover and
// clicks tell apart.
class CardGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The cells' arrangement for the view's present width.
    struct Layout {
        int columns = 1;
        int cellWidth = 0;
        int cellHeight = 0;
        int spacing = 0;
        int margin = 0;
        // The trailing cell's height on a line of its own below the rows (as
        // wide as the lines); 0 puts it in the next slot of the grid instead.
        int trailingHeight = 0;
    };

    // What a row's painting needs to know besides its data.
    struct ItemState {
        bool hovered = false;
        int hoveredPart = -1;  // the part under the mouse, when hovered
        bool focused = false;  // the current row of a focused view
    };

    explicit CardGridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;

    int columnCount() const { return layout().columns; }
    // Cells: the shown rows plus the trailing cell when shown.
    int itemCount() const;
    // Where cell `index` sits, in viewport coordinates.
    QRect itemRect(int index) const;
    int currentRow() const { return m_current; }

signals:
    // The user's scroll position changed; a position clamped because the
    // content got shorter does not count.
    void scrollPositionChanged(int position, int maximum);

protected:
    virtual Layout layout() const = 0;
    virtual void paintItem(QPainter& p, const QRect& rect, int row, const ItemState& state) = 0;
    // Under the trailing widget, before the rows are painted.
    virtual void paintTrailingCell(QPainter&, const QRect&) {}
    // The model's rows shown as cells (a model may keep a row of its own for
    // the trailing cell).
    virtual int shownRows() const;
    virtual bool isTrailingCellShown() const { return m_trailingVisible; }
    // Sizes and places the trailing widget over its cell; by default centred
    // in it, shown while the cell is in sight.
    virtual void placeTrailingWidget(const QRect& cell);
    // Wider than the viewport scrolls sideways.
    virtual int contentWidth() const;
    // Which part of `row` is at `pos` (viewport coordinates), or -1.
    virtual int partAt(int row, const QPoint& pos) const;
    // A left click on `row` (on `part`, or -1); by default it becomes the
    // current row and is activated.
    virtual void itemClicked(int row, int part);
    // Enter, Space or a click.
    virtual void itemActivated(int row);
    // After the model changed its rows, before the view is laid out again.
    virtual void rowsChanged() {}
    // After the scroll ranges and the trailing widget were set again.
    virtual void geometriesUpdated() {}
    // What row `row` is drawn from: the same pointer only while the row draws
    // the same, null when the view cannot tell. A model reset that leaves the
    // same rows in sight (a page added below them) then redraws nothing.
    virtual const void* rowIdentity(int) const { return nullptr; }

    void setTrailingWidget(QWidget* widget);
    void setTrailingCellVisible(bool visible);
    bool isTrailingCellVisible() const { return m_trailingVisible; }
    // A viewport kept clear, so the page's background shows between cards.
    void setTransparentBackground();
    void updateGeometries();
    // Clamped to the shown rows; scrolled into sight unless `scroll` is false.
    void setCurrent(int row, bool scroll = true);
    void ensureVisible(int index);
    int indexAt(const QPoint& viewportPos) const;
    QRect contentRect(int index) const;  // in content coordinates

    // Painting helpers the cards share.
    const QPixmap& icon(const QString& name, const QColor& colour, int size);
    static QFont fontOf(const QFont& base, int pixelSize, int weight = QFont::Normal);
    // A soft shadow under a rounded shape: a few widening translucent outlines.
    static void paintShadow(QPainter& p, const QRectF& rect, qreal radius, int depth);
    static void paintFocusRing(QPainter& p, const QRect& rect, qreal radius);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeTrailing();
    // What the rows in sight are drawn from, in order; empty when any cannot
    // be told.
    std::vector<const void*> identitiesInSight() const;
    // The first and last rows in sight (last < first when none).
    std::pair<int, int> rowsInSight() const;
    bool trailingInSight() const;

    QPointer<QAbstractItemModel> m_model;
    QWidget* m_trailingWidget = nullptr;
    bool m_trailingVisible = false;
    int m_current = -1;
    int m_hover = -1;
    int m_hoverPart = -1;
    bool m_settingRange = false;
    std::vector<const void*> m_inSightBefore;
    bool m_trailingInSightBefore = false;
    QHash<QString, QPixmap> m_icons;
};
