#pragma once

#include <QList>
#include <optional>

#include "widgets/common/card_grid_view.h"

class CircularProgressIndicator;

// The sales history's table over a SalesHistoryModel: a header row over the
// sale rows, with the busy row after the last sale while more can come.
// Only the rows in sight are painted; no widget is made per sale. Each row
// carries its action buttons, drawn and hit-tested here.
//
// Mouse: a click on an action runs it; a click elsewhere on a row opens the
// sale's details. Keyboard: Up/Down, Home/End and Page Up/Down move the
// current row; Left/Right move among its actions; Enter or Space runs the
// chosen action, or opens the details when none is chosen.
class SalesHistoryTable : public CardGridView {
    Q_OBJECT
public:
    enum class Action { Details, Cancel, Resume, Delete };

    static constexpr int kRowHeight = 56;
    static constexpr int kHeaderHeight = 44;

    explicit SalesHistoryTable(QWidget* parent = nullptr);

    // The actions a row offers, in order (the status compared in lower case):
    // details always; cancel unless cancelled; resume when pending; delete
    // when cancelled; a sale without an id offers its details alone.
    QList<Action> actionsOf(int row) const;
    // Where a row and one of its buttons are, in viewport coordinates.
    QRect rowRect(int row) const { return itemRect(row); }
    QRect actionRect(int row, Action action) const;
    static QString tooltipOf(Action action);

    // Scrolls back to the first row.
    void scrollToTop();

signals:
    void actionTriggered(int row, SalesHistoryTable::Action action);
    // The list was scrolled to its very end, or is too short to fill its
    // view while a busy row waits for more.
    void endReached();

protected:
    Layout layout() const override;
    void paintItem(QPainter& p, const QRect& rect, int row, const ItemState& state) override;
    int shownRows() const override;
    bool isTrailingCellShown() const override;
    void placeTrailingWidget(const QRect& cell) override;
    int contentWidth() const override;
    int partAt(int row, const QPoint& pos) const override;
    void itemClicked(int row, int part) override;
    void rowsChanged() override;
    void geometriesUpdated() override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Columns {
        int x[10];  // left edge of each column, then the right edge of the last
    };
    Columns columns() const;
    std::optional<Action> actionAt(int row, const QPoint& pos) const;
    void selectAction(int row, int action);
    bool isBusyRow(int row) const;
    void paintHeader(QPainter& p);

    QWidget* m_header;
    CircularProgressIndicator* m_busy;
    int m_currentAction = -1;  // position in actionsOf(currentRow()), -1 for the row
    bool m_fillQueued = false;
};
