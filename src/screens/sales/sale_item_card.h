#pragma once

#include <QFrame>
#include <functional>
#include <optional>

class ElidedLabel;
class ElidedText;
class QLabel;
class ProductListImage;
class QToolButton;
class QPushButton;
class QVariantAnimation;

// One line of the point of sale's cart: picture, abbreviated name, SKU, unit
// price, quantity with minus, plus and edit controls, line total and remove.
// It only shows what it is given and calls back; the limits (lowest quantity,
// stock, credit) belong to the actions. The screen updates a card in place
// with setLine, so its hover state survives a redraw of the cart.
class SaleItemCard : public QFrame {
    Q_OBJECT
public:
    struct Line {
        QString productName{};
        std::optional<QString> photoPath{};
        double unitPrice = 0;
        int quantity = 0;
        double totalPrice = 0;
        std::optional<QString> sku{};
    };

    SaleItemCard(Line line, std::function<void()> onIncrease, std::function<void()> onDecrease,
                 std::function<void()> onRemove, std::function<void()> onEdit,
                 QWidget* parent = nullptr);
    ~SaleItemCard() override;

    void setLine(const Line& line);
    const Line& line() const { return m_line; }
    // The actions, rebound when the card shows another cart position.
    void setActions(std::function<void()> onIncrease, std::function<void()> onDecrease,
                    std::function<void()> onRemove, std::function<void()> onEdit);

    // The cart search's find: a 3-pixel green border with a glow, over 300 ms.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    bool isHovered() const { return m_hovered; }

    // A name over 35 characters shortened (see the .cpp); shown on up to
    // two lines, so its end ("5 kg") is read where the cart is narrow.
    static QString abbreviatedName(const QString& name);
    // "R$ " with two decimals and a point; one decimal and "K" from 10,000,
    // one decimal and "M" from 1,000,000.
    static QString compactMoney(double amount);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void applyLine();

    Line m_line;
    std::function<void()> m_onIncrease;
    std::function<void()> m_onDecrease;
    std::function<void()> m_onRemove;
    std::function<void()> m_onEdit;
    ProductListImage* m_picture;
    ElidedText* m_name;
    QWidget* m_skuRow;
    ElidedLabel* m_sku;
    ElidedLabel* m_unitPrice;
    ElidedLabel* m_quantityChip;
    QToolButton* m_minus;
    QPushButton* m_badge;
    QToolButton* m_plus;
    ElidedLabel* m_total;
    QPushButton* m_remove;
    bool m_hovered = false;
    bool m_highlighted = false;
    QVariantAnimation* m_hover;
    QVariantAnimation* m_highlight;
};
