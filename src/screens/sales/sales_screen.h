#pragma once

#include <qcoro/qcorotask.h>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/product.h"

class AddProductSheet;
class Money;
class ProductsProvider;
class OverlayHost;
class QAbstractAnimation;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SaleItemCard;
class SalesProvider;
class SalesSidebar;

// The point of sale "Ponto de Venda", the "Vendas" section of the main
// window: the sidebar with the totals and every action of a sale, and the
// cart as line cards under a search field. It redraws whenever the cart
// model notifies and keeps its own search state. Built once per main window.
class SalesScreen : public QWidget {
    Q_OBJECT
public:
    explicit SalesScreen(QWidget* parent = nullptr);
    ~SalesScreen() override;

    // The cart search's delay (500 ms); tests shorten it.
    void setSearchDelay(int ms);
    // The delay the add-product sheet gets for its search (500 ms).
    void setSheetSearchDelay(int ms) { m_sheetSearchDelay = ms; }

    // Hands the chosen products of the add-product sheet to the cart, one
    // unit at a time, then reports what went in: once every unit held back
    // by the credit limit has the seller's answer, what the cart gained.
    void addChosenProducts(const QList<QPair<Product, int>>& chosen);

    // Puts the focus where a scan adds a product: "Adicionar Produto", which
    // takes a barcode reader's digits into the add-product sheet.
    void focusScanTarget();

signals:
    // The primary button ("Finalizar Venda" / "Salvar Venda Fiada") was
    // pressed while the cart could be finished.
    void finishRequested();

protected:
    // Finishing the sale: the hook that the finish flow fills in
    // (sales_screen_finish.cpp). The default only announces finishRequested().
    virtual void _finalizeSale();
    // "Histórico de Vendas": opens the sales history page (same file).
    virtual void _openSalesHistory();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The press's debt-payment watch, told and read before the sale goes
    // on; the finish button waits meanwhile (sales_screen_finish.cpp).
    QCoro::Task<> _finishAfterDebtWatch();
    // Rests the floating "Adicionar Produto" at the lower right of the cart,
    // risen above a message at the bottom of the window while one stands there.
    void placeAddButton();
    QWidget* _buildMainContent();
    void _redraw();
    void _redrawCart();
    void _onSearchEdited(const QString& text);
    void _performSearch(const QString& text);
    void _clearSearch();

    QCoro::Task<> _increaseQuantity(int position);
    void _decreaseQuantity(int position);
    void _removeItem(int position);
    void _editQuantity(int position);
    // Tests and applies the dialog's text; true when the dialog may close.
    QCoro::Task<bool> _updateQuantityFromDialog(int position, QString text);
    // The product of a cart line: the loaded list first, else the backend.
    QCoro::Task<std::optional<Product>> _findProduct(qint64 productId, QString hint);

    AddProductSheet* _showAddProductDialog();
    // Reports what the cart gained of `chosen` since `before` (product id to
    // quantity then).
    void _reportAdded(const QList<QPair<Product, int>>& chosen, const QMap<qint64, double>& before,
                      const QStringList& unpriced);
    bool _addProductToSaleQuietly(const Product& product);
    void _showCreditLimitExceededDialog(Money finalAmount, Money available,
                                        std::function<void()> onContinue,
                                        std::function<void()> onCancel);
    void _toggleFiadoMode();
    void _showDiscountDialog();
    void _startNewSale();
    void _afterFirstFrame();
    // Credit mode for a customer whose credit the cart already passes: the
    // over-limit question, as for any change that passes it.
    void _askIfAboveTheCredit();
    // The start's look at the till journal: until what it finds has been
    // told, the till shows that it is waiting and takes no scan.
    void _beginStartCheck();
    void _endStartCheck();
    // Follows the sheets and dialogs of the window, so that the focus comes
    // back to "Adicionar Produto" once the last of them closes.
    void _watchRoutes();
    void _afterRouteClosing();

    SalesProvider* m_sales;
    ProductsProvider* m_products;
    SalesSidebar* m_sidebar = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QTimer* m_searchTimer = nullptr;
    QString m_pendingSearch;  // as typed, for the delayed search
    QString m_searchText;     // lower case; empty: no search
    std::optional<int> m_highlighted;
    QStackedWidget* m_cartStates = nullptr;
    QScrollArea* m_cartScroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    std::vector<SaleItemCard*> m_cards;
    QLabel* m_noResultsHint = nullptr;
    QWidget* m_emptyFull = nullptr;
    QWidget* m_emptySmall = nullptr;
    QWidget* m_cartArea = nullptr;
    QPushButton* m_addButton = nullptr;
    // The room under the cart list where the button rests; it grows while a
    // message lifts the button, so that no cart line lies under it.
    QWidget* m_addButtonRoom = nullptr;
    QWidget* m_startCheck = nullptr;
    bool m_checkingAtStart = false;
    QPointer<QObject> m_watchedMessenger;
    QPointer<OverlayHost> m_watchedHost;
    int m_sheetSearchDelay = 500;
    bool m_firstFrameDone = false;
    // The credit customer the cart was last measured against (none: no credit mode).
    std::optional<QString> m_creditAskedFor;
    // Credit-limit questions open now; reports of added products wait for
    // their answers.
    int m_openCreditQuestions = 0;
    QList<std::function<void()>> m_afterCreditQuestions;
};
