#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>
#include <vector>

#include "models/product.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class AddProductRow;

// The point of sale's add-product sheet: searches the backend's products as
// the seller types (500 ms after the last keystroke), lets the seller pick
// several with a quantity each, and hands them over in picking order when
// "Adicionar ao Carrinho" is pressed, one turn of the event loop after the
// sheet has closed. Works by keyboard alone: Down moves from the search
// field into the results, Space or Enter picks or drops a row, + and -
// change its quantity. Enter in the search field acts on what the field
// holds, so that a barcode reader's code (digits, then Enter) is never lost:
// it waits for that text's own search, picks the one product it names and
// adds the selection; when the text names no single product nothing is
// added. An empty field, or results the seller has already worked on, add
// the selection as it stands.
class AddProductSheet : public QWidget {
    Q_OBJECT
public:
    using Chosen = QList<QPair<Product, int>>;

    explicit AddProductSheet(std::function<void(Chosen)> onChosen, int searchDelayMs = 500,
                             QWidget* parent = nullptr);
    ~AddProductSheet() override;

    QLineEdit* searchField() const { return m_search; }
    const QList<Product>& results() const { return m_results; }
    bool isBusy() const { return m_busy; }
    int selectedCount() const { return int(m_order.size()); }
    // The selected quantity of a product, 0 when it is not selected.
    int selectedQuantity(qint64 productId) const;

    void _onSearchChanged(const QString& text);
    void _toggleProductSelection(const Product& product);
    void _incrementQuantity(qint64 productId, qint64 stock);
    void _decrementQuantity(qint64 productId);
    void _addSelectedProductsToCart();

signals:
    // A search's reply came back while the sheet was open; `applied` is
    // false when a newer text had been typed meanwhile and it was dropped.
    void searchReplied(bool applied);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class AddProductRow;
    struct Picked {
        Product product;
        int quantity = 1;
    };
    QCoro::Task<> _search(QString text);
    void _submitSearch();
    void _actOnSearch();
    // The one pickable product the field's results name: the one whose code
    // is the text, else the only result.
    const Product* _namedProduct() const;
    void _rebuildRows();
    void _redraw();
    // Focuses the first row from `index` on (down) or back (up) that takes focus.
    void _focusRow(int index, int step = 1);
    void _moveFocus(const AddProductRow* from, int step);

    std::function<void(Chosen)> m_onChosen;
    QLineEdit* m_search;
    QTimer* m_timer;
    QString m_pendingText;
    // Moves on every edit: a reply is applied only to the text it was asked for.
    quint64 m_edits = 0;
    QList<Product> m_results;
    // The text whose reply the results are.
    QString m_resultsText;
    // The seller picked or changed a quantity since the results came.
    bool m_actedOnResults = false;
    // Enter came before the field's own search had answered.
    bool m_enterWaiting = false;
    bool m_busy = false;
    QList<qint64> m_order;
    QHash<qint64, Picked> m_selection;

    QLabel* m_resultLine;
    QLabel* m_badge;
    QStackedWidget* m_body;
    QScrollArea* m_list;
    QVBoxLayout* m_rowColumn;
    std::vector<AddProductRow*> m_rows;
    QLabel* m_noResultsHint;
    QWidget* m_footer;
    QLabel* m_footerCount;
    QLabel* m_footerTotal;
    QPushButton* m_addButton;
};
