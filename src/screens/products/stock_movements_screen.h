#pragma once

#include <QWidget>

enum class Tone;

class QLabel;
class QListView;
class QStackedWidget;
class KeptRowsNotice;
class StockMovementListModel;
class StockMovementsProvider;
class MovementCardDelegate;

// The stock page's "Movimentações" tab: the figures strip (entries, exits,
// adjustments) over the paged list of movement cards. Reads the shared
// StockMovementsProvider and redraws whenever it notifies; asks for the
// next page when the list is scrolled to within 200 px of its end.
class StockMovementsScreen : public QWidget {
    Q_OBJECT
public:
    // Distance from the end of the list at which the next page is asked for.
    static constexpr int kLoadMoreDistance = 200;

    explicit StockMovementsScreen(QWidget* parent = nullptr);

    StockMovementListModel* listModel() const { return m_model; }
    QListView* listView() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildStats();
    QWidget* _buildStatCard(const QString& key, const QString& title, const QColor& colour,
                            Tone tone, const QString& icon);
    void _redraw();
    void _onScrolled(int position);
    void _placeBusyRow();

    StockMovementsProvider* m_movements;
    StockMovementListModel* m_model;
    bool m_started = false;

    QWidget* m_stats;
    QStackedWidget* m_states;
    QWidget* m_loadingState;
    QWidget* m_errorState;
    QLabel* m_errorText;
    QWidget* m_emptyState;
    QWidget* m_content;
    QListView* m_list;
    KeptRowsNotice* m_kept;
    MovementCardDelegate* m_cards;
    QWidget* m_moreRow;
};
