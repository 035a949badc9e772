#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>

class QAbstractItemModel;
class CircularProgressIndicator;

// The customers section's cards over a CustomerListModel: a grid of compact
// cards (wide window) or a single column of full cards (narrow window). Only
// the cards in sight are painted, from the model's roles; the one widget
// inside is the busy spinner of the optional last item.
//
// Mouse: a click on a card opens it, a click on its three dots asks for its
// menu. Keyboard: arrows, Home/End and Page Up/Down move the current card;
// Enter or Space opens it; the menu key or Shift+F10 asks for its menu.
class CustomerCardView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { Grid, List };

    static constexpr int kGridMargin = 24;
    static constexpr int kGridSpacing = 16;
    static constexpr double kGridAspect = 2.8;  // card width over card height
    static constexpr int kListMargin = 16;
    static constexpr int kListSpacing = 12;
    static constexpr int kFullCardHeight = 172;
    static constexpr int kBusyItemHeight = 72;
    static constexpr int kMenuButtonSize = 32;

    explicit CustomerCardView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // Grid columns (the list always has one).
    void setColumns(int columns);
    int columnCount() const;

    // A last item holding a centred busy spinner.
    void setBusyItemVisible(bool visible);
    bool isBusyItemVisible() const { return m_busyVisible; }
    CircularProgressIndicator* busySpinner() const { return m_spinner; }

    // Items: the shown customers plus the busy item when visible.
    int itemCount() const;
    // Where item `index` sits, in viewport coordinates.
    QRect itemRect(int index) const;
    // The three-dot button of card `row`, in viewport coordinates.
    QRect menuButtonRect(int row) const;
    int currentRow() const { return m_current; }

signals:
    void customerActivated(int row);
    // `at`: where the menu should open, in global coordinates.
    void menuRequested(int row, const QPoint& at);
    // The user's scroll position changed (the load-more trigger listens); a
    // position clamped because the content got shorter does not count.
    void scrollPositionChanged(int position, int maximum);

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
    Layout layout() const;
    QRect contentRect(int index) const;  // in content coordinates
    int indexAt(const QPoint& viewportPos) const;
    void updateGeometries();
    void placeSpinner();
    void ensureVisible(int index);
    void setCurrent(int index);
    void requestMenu(int row);
    void paintCard(QPainter& p, const QRect& rect, int row, bool highlighted);
    const QPixmap& icon(const QString& name, const QColor& colour, int size);

    QPointer<QAbstractItemModel> m_model;
    Mode m_mode = Mode::Grid;
    int m_columns = 2;
    bool m_busyVisible = false;
    CircularProgressIndicator* m_spinner;
    int m_current = -1;
    int m_hover = -1;
    bool m_hoverMenu = false;
    bool m_settingRange = false;
    QHash<QString, QPixmap> m_icons;
};
