#pragma once

#include "widgets/common/card_grid_view.h"

class QPushButton;
class CircularProgressIndicator;

// The products tab's grid of cards or list of rows over a ProductListModel.
// Only the cells in sight are painted, from the model's roles; no widget is
// made per product, so a list of 100,000 costs no more than one of 20. The
// one widget inside is the load-more button of the optional last cell.
//
// Mouse: a click on a cell activates it. Keyboard: arrows, Home/End and
// Page Up/Down move the current cell; Enter or Space activates it.
class ProductCatalogView : public CardGridView {
    Q_OBJECT
public:
    enum class Mode { Grid, List };

    explicit ProductCatalogView(QWidget* parent = nullptr);

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }

    // A last cell with the load-more button; disabled and busy while loading.
    void setLoadMoreVisible(bool visible) { setTrailingCellVisible(visible); }
    bool isLoadMoreVisible() const { return isTrailingCellVisible(); }
    void setLoadMoreBusy(bool busy);
    QPushButton* loadMoreButton() const { return m_loadMore; }

    // Grid columns for the width the grid is given: 7 above 2000 pixels, 6
    // above 1700, 5 above 1400, 4 above 1100, 3 above 800, else 2.
    static int columnsForWidth(int width);
    // Cells: the shown products plus the load-more cell when visible.
    int cellCount() const { return itemCount(); }
    // Where cell `index` sits, in viewport coordinates.
    QRect cellRect(int index) const { return itemRect(index); }

signals:
    void productActivated(int row);
    void loadMoreRequested();

protected:
    Layout layout() const override;
    void paintItem(QPainter& p, const QRect& rect, int row, const ItemState& state) override;
    void paintTrailingCell(QPainter& p, const QRect& rect) override;
    void placeTrailingWidget(const QRect& cell) override;
    void itemActivated(int row) override;
    const void* rowIdentity(int row) const override;

private:
    void paintCard(QPainter& p, const QRect& rect, int row, bool highlighted);
    void paintRow(QPainter& p, const QRect& rect, int row, bool highlighted);

    Mode m_mode = Mode::Grid;
    QPushButton* m_loadMore;
    CircularProgressIndicator* m_loadMoreSpinner;
};
