#pragma once

#include "widgets/common/card_grid_view.h"

class CircularProgressIndicator;

// The customers section's cards over a CustomerListModel: a grid of compact
// cards (wide window) or a single column of full cards (narrow window). Only
// the cards in sight are painted, from the model's roles; the one widget
// inside is the busy spinner of the optional last item.
//
// Mouse: a click on a card opens it, a click on its three dots asks for its
// menu. Keyboard: arrows, Home/End and Page Up/Down move the current card;
// Enter or Space opens it; the menu key or Shift+F10 asks for its menu.
class CustomerCardView : public CardGridView {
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

    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    // Grid columns (the list always has one).
    void setColumns(int columns);
    // A strip at the bottom kept clear of cards, where the floating "Novo
    // Cliente" stands: the cards scroll above it, never beneath the button.
    void setBottomStrip(int pixels);
    int bottomStrip() const { return m_bottomStrip; }

    // A last item holding a centred busy spinner.
    void setBusyItemVisible(bool visible) { setTrailingCellVisible(visible); }
    bool isBusyItemVisible() const { return isTrailingCellVisible(); }
    CircularProgressIndicator* busySpinner() const { return m_spinner; }

    // Items (itemCount, itemRect) are the shown customers plus the busy item.
    // The three-dot button of card `row`, in viewport coordinates.
    QRect menuButtonRect(int row) const;

signals:
    void customerActivated(int row);
    // `at`: where the menu should open, in global coordinates.
    void menuRequested(int row, const QPoint& at);

protected:
    Layout layout() const override;
    void paintItem(QPainter& p, const QRect& rect, int row, const ItemState& state) override;
    int partAt(int row, const QPoint& pos) const override;
    void itemClicked(int row, int part) override;
    void itemActivated(int row) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void requestMenu(int row);

    Mode m_mode = Mode::Grid;
    int m_columns = 2;
    int m_bottomStrip = 0;
    CircularProgressIndicator* m_spinner;
};
