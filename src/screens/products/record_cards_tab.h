#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class CircularProgressIndicator;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// How the cards of one tab look: categories in green, grids in purple.
struct RecordCardLook {
    QString cardName;  // object name of each card
    QString listName;  // prefixes the tab's object names: "categories" / "grids"
    QString icon;      // the icon in each card's tile
    QColor accent;     // icon and edit button
    QColor tint;       // their tiles
    QString emptyIcon;
    QString emptyText;
};

// One category or grid: its icon tile, name (two lines at most),
// description when there is one, the "Ativa"/"Inativa" badge and an edit
// button in the top-right corner. A click anywhere on it, Enter or Space
// runs `onActivated`.
class RecordCard : public QWidget {
    Q_OBJECT
public:
    RecordCard(const RecordCardLook& look, const QString& name,
               const std::optional<QString>& description, bool active,
               std::function<void()> onActivated, QWidget* parent = nullptr);

    QToolButton* editButton() const { return m_edit; }
    // A card the user may not change shows no edit button and no hand cursor;
    // activating it still runs `onActivated`, which tells why.
    void setEditable(bool editable);
    bool hasDescription() const { return m_hasDescription; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> m_onActivated;
    QToolButton* m_edit;
    bool m_hasDescription;
    bool m_hovered = false;
};

// The content of the stock page's categories or grids tab: a spinner while
// the list loads, a grey notice when it is empty, otherwise a vertically
// scrolling grid of cards 1.3 times as wide as tall, 16 px apart, with 2 to 6
// columns by the width of the tab. Pulling the grid down past its top with
// the mouse asks for a refresh; the indicator stays until setRefreshing(false).
class RecordCardsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;
    static constexpr int kPullDistance = 80;

    explicit RecordCardsTab(const RecordCardLook& look, std::function<void()> onRefresh,
                            QWidget* parent = nullptr);

    // 6 above 1800 px, 5 above 1400, 4 above 1100, 3 above 800, else 2.
    static int columnsFor(int width);

    void showLoading();
    void showEmpty();
    // The tab takes the cards.
    void showCards(const QList<QWidget*>& cards);

    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }
    int columnCount() const { return columnsFor(width()); }
    QList<QWidget*> cards() const;
    QWidget* currentState() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCards();
    void placeIndicator(int pulled);

    RecordCardLook m_look;
    std::function<void()> m_onRefresh;
    QStackedWidget* m_states;
    QWidget* m_loading;
    QWidget* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_grid;
    QList<QWidget*> m_cards;
    CircularProgressIndicator* m_indicator;
    bool m_refreshing = false;
    bool m_tracking = false;
    double m_pullStart = 0;
    int m_pulled = 0;
};
