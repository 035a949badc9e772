#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

class QAbstractAnimation;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SalesProvider;
class SidebarActionButton;
class CircularProgressIndicator;
class ElidedLabel;

// The point of sale's left column, 320 pixels wide: the sale's total and
// line count, the discount and surcharge, the blinking credit-mode box, the
// actions and the finishing block. It shows the cart model as it is at each
// refresh() and reports presses; it changes nothing itself.
class SalesSidebar : public QWidget {
    Q_OBJECT
public:
    explicit SalesSidebar(SalesProvider* sales, QWidget* parent = nullptr);
    ~SalesSidebar() override;

    void refresh();
    // The credit box's blink (1.0 to 0.4 and back, 1 s each way).
    QAbstractAnimation* blinkAnimation() const { return m_blink; }

    // "1 item" for one line, else "<n> itens".
    static QString lineCountText(int lines);

signals:
    void historyPressed();
    void discountPressed();
    void fiadoTogglePressed();
    void clearCartPressed();
    void finishPressed();
    void newSalePressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Closer spacing and lower action buttons, for a window too short for
    // the roomy column.
    void setDense(bool dense);
    // Shorter still: the column's heading, the rules around the actions and
    // the total's line count (the foot counts the lines too) give their
    // room to the actions.
    void setTight(bool tight);
    void fitToHeight();

    SalesProvider* m_sales;
    QWidget* m_body;
    QWidget* m_footer;
    QVBoxLayout* m_column;
    QVBoxLayout* m_footerColumn;
    bool m_dense = false;
    bool m_tight = false;
    QWidget* m_heading = nullptr;
    QList<QWidget*> m_dividers;
    ElidedLabel* m_total;
    QLabel* m_count;
    QWidget* m_adjustments;
    QWidget* m_discountRow;
    ElidedLabel* m_discount;
    QWidget* m_surchargeRow;
    ElidedLabel* m_surcharge;
    QWidget* m_fiadoBox;
    QLabel* m_fiadoName;
    ElidedLabel* m_fiadoCredit;
    QGraphicsOpacityEffect* m_fiadoOpacity;
    QAbstractAnimation* m_blink;
    SidebarActionButton* m_history;
    SidebarActionButton* m_discountButton;
    SidebarActionButton* m_fiadoToggle;
    SidebarActionButton* m_clear;
    QWidget* m_cartCountBox;
    QLabel* m_cartCount;
    QPushButton* m_finish;
    QLabel* m_finishIcon;
    QLabel* m_finishText;
    CircularProgressIndicator* m_finishBusy;
    QPushButton* m_newSale;
};

// An action of the sidebar: icon, label and, while enabled, a chevron; a
// disabled one shows its icon and text in grey and does nothing.
class SidebarActionButton : public QPushButton {
    Q_OBJECT
public:
    SidebarActionButton(const QColor& colour, const QString& icon, const QString& label,
                        QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    QColor m_colour;
    QString m_icon;
    QLabel* m_iconLabel;
    QLabel* m_text;
    QLabel* m_chevron;
};
