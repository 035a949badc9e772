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
// change its quantity. Enter in the search field ends one code, so that a
// barcode reader's codes (digits, then Enter) are never lost nor run
// together: the code is queued and searched on its own, and the next one
// typed replaces it in the field, even while earlier searches are still
// under way. The queue is taken in scanning order: a code that names one
// product adds a unit of it to the selection; one that names none, or
// several, is named in a message. Once every queued code has its answer
// and nothing new is being typed, a queue that added anything adds the
// selection to the cart; a single code the seller must still choose for
// leaves the sheet open on its results. An empty field, or results the
// seller has already worked on, add the selection as it stands.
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
    // A code whose Enter came: searched on its own, taken in order.
    struct Scan {
        quint64 serial = 0;
        QString code;
        quint64 edits = 0;  // the field's edits when its Enter came
        bool answered = false;
        QList<Product> found;
    };
    // What the codes taken since the queue was last empty came to.
    struct ScanRun {
        QStringList notFound;
        QStringList several;
        bool choosing = false;  // the field's own code named several: the seller chooses
    };
    QCoro::Task<> _search(QString text);
    QCoro::Task<> _searchScan(quint64 serial, QString code);
    void _submitSearch();
    void _takeAnsweredScans();
    void _resolveScan(const Scan& scan);
    void _endScanRun();
    // Applies a reply as the list shown for the field's text.
    void _showResults(const QString& text, const QList<Product>& found);
    // The one pickable product `found` names for `text`: the one whose code
    // is the text, else the only result.
    static const Product* _namedProduct(const QList<Product>& found, const QString& text);
    bool _closing() const;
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
    QList<Scan> m_scans;
    quint64 m_scanSerial = 0;
    ScanRun m_run;
    // Units that codes put in the selection, not yet in the cart.
    int m_scannedUnits = 0;
    // Something was typed since the last code was queued.
    bool m_typedSinceScan = false;
    // "Adicionar ao Carrinho" came while codes were still being searched.
    bool m_addWhenScanned = false;
    bool m_handedOver = false;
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
