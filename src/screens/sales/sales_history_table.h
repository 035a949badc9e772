#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QAbstractItemModel;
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
class SalesHistoryTable : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Action { Details, Cancel, Resume, Delete };

    static constexpr int kRowHeight = 56;
    static constexpr int kHeaderHeight = 44;

    explicit SalesHistoryTable(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const;

    // The actions a row offers, in order (the status compared in lower case):
    // details always; cancel unless cancelled; resume when pending; delete
    // when cancelled; a sale without an id offers its details alone.
    QList<Action> actionsOf(int row) const;
    // Where a row and one of its buttons are, in viewport coordinates.
    QRect rowRect(int row) const;
    QRect actionRect(int row, Action action) const;
    static QString tooltipOf(Action action);

    int currentRow() const { return m_current; }
    // Scrolls back to the first row.
    void scrollToTop();

signals:
    void actionTriggered(int row, SalesHistoryTable::Action action);
    // The list was scrolled to its very end, or is too short to fill its
    // view while a busy row waits for more.
    void endReached();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Columns {
        int x[10];  // left edge of each column, then the right edge of the last
    };
    Columns columns() const;
    int contentWidth() const;
    int rowAt(int y) const;
    std::optional<Action> actionAt(int row, const QPoint& pos) const;
    void updateGeometries();
    void placeBusyIndicator();
    void setCurrent(int row, int action = -1);
    void ensureVisible(int row);
    bool isBusyRow(int row) const;
    int saleRows() const;
    void paintHeader(QPainter& p);
    void paintRow(QPainter& p, int row);
    const QPixmap& icon(const QString& name, const QColor& colour, int size);

    QPointer<QAbstractItemModel> m_model;
    QWidget* m_header;
    CircularProgressIndicator* m_busy;
    QHash<QString, QPixmap> m_icons;
    int m_current = -1;
    int m_currentAction = -1;  // position in actionsOf(m_current), -1 for the row
    int m_hoverRow = -1;
    std::optional<Action> m_hoverAction;
    bool m_fillQueued = false;
};
