#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <QAbstractItemModel>
class QPushButton;
class CircularProgressIndicator;

// The products tab's grid of cards or list of rows over a ProductListModel.
// Only the cells in sight are painted, from the model's roles; no widget is
// made per product, so a list of 100,000 costs no more than one of 20. The
// one widget inside is the load-more button of the optional last cell.
//
// Mouse: a click on a cell activates it. Keyboard: arrows, Home/End and
// Page Up/Down move the current cell; Enter or Space activates it.
class ProductCatalogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { Grid, List };

    explicit ProductCatalogView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }

    // A last cell with the load-more button; disabled and busy while loading.
    void setLoadMoreVisible(bool visible);
    bool isLoadMoreVisible() const { return m_loadMoreVisible; }
    void setLoadMoreBusy(bool busy);
    QPushButton* loadMoreButton() const { return m_loadMore; }

    // Grid columns for the width the grid is given: 7 above 2000 pixels, 6
    // above 1700, 5 above 1400, 4 above 1100, 3 above 800, else 2.
    static int columnsForWidth(int width);
    int columnCount() const;
    // Cells: the shown products plus the load-more cell when visible.
    int cellCount() const;
    // Where cell `index` sits, in viewport coordinates.
    QRect cellRect(int index) const;
    int currentRow() const { return m_current; }

signals:
    void productActivated(int row);
    void loadMoreRequested();

protected:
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
    struct Layout {
        int columns = 1;
        int cellWidth = 0;
        int cellHeight = 0;
        int spacing = 0;
        int margin = 0;
    };
    Layout layoutFor(int width) const;
    QRect contentRect(int index) const;  // in content coordinates
    int indexAt(const QPoint& viewportPos) const;
    void updateGeometries();
    void placeLoadMore();
    void ensureVisible(int index);
    void setCurrent(int index);
    void paintCard(QPainter& p, const QRect& rect, int row, bool highlighted);
    void paintRow(QPainter& p, const QRect& rect, int row, bool highlighted);
    const QPixmap& icon(const QString& name, const QColor& colour, int size);

    QPointer<QAbstractItemModel> m_model;
    Mode m_mode = Mode::Grid;
    bool m_loadMoreVisible = false;
    QPushButton* m_loadMore;
    CircularProgressIndicator* m_loadMoreSpinner;
    int m_current = -1;
    int m_hover = -1;
    QHash<QString, QPixmap> m_icons;
};
