/*
 * A search sheet for picking products and quantities to add to a sale's cart. Typing is debounced
 * through a single-shot timer into _search, whose reply is filtered by SaleSearch over a
 * ProductCatalog and shown as AddProductRow widgets; the counter m_edits lets a reply for an older
 * text be discarded. Enter in the field either hands the selection over or queues the text as a
 * scanned code: each scan is searched at once and resolved strictly in scan order, and each adds
 * or bumps the one product it names. When the queue empties, the run reports the codes that
 * matched none or several and may hand everything over. The selection is a map from id to product
 * and quantity, plus m_order for picking order; rows read their quantities back from the sheet and
 * _redraw refreshes them in place.
 */
#include "screens/sales/add_product_sheet.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "models/sellable_price.h"
#include "providers/product_catalog.h"
#include "services/product_service.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/reader_keys.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/search_field.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"

namespace {

// A row the seller can pick: in stock and priced in money the till can charge.
bool pickable(const Product& product) {
    // Decides whether a row takes focus and clicks, whether it can be toggled, and whether a scan
    // may name the product.
    return product.stockQuantity > 0 && hasSellablePrice(product);
}

// Only n == 1 takes the singular, so zero reads "0 produtos encontrados" and three reads "3
// produtos encontrados".
QString plural(int n, const QString& one, const QString& many) {
    return QString::number(n) + (n == 1 ? one : many);
}

QToolButton* roundButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(30, 30);
    button->setIcon(AppIcons::icon(icon, Qt::white, 18));
    button->setFocusPolicy(Qt::NoFocus);  // the row takes + and - from the keyboard
    button->setStyleSheet(QStringLiteral("QToolButton { background: " QSS_PRIMARY
                                         "; border: none; border-radius: 15px; }"
                                         "QToolButton:hover { background: " QSS_PRIMARY_HOVER
                                         "; }"));
    return button;
}

}  // namespace

// One result row. The sheet rebuilds rows only when the results change and
// refreshes them in place when the selection changes, so focus stays put.
class AddProductRow : public QFrame {
public:
    // The row keeps its own copy of the product but holds no quantity; it reads the quantity from
    // the sheet on every refresh.
    AddProductRow(const Product& product, AddProductSheet* sheet, QWidget* parent)
        : QFrame(parent), m_product(product), m_sheet(sheet) {
        setObjectName(QStringLiteral("addProductRow"));
        // A product without an id is tagged 0.
        setProperty("productId", product.id.value_or(0));
        const bool available = pickable(product);
        // Rows that cannot be picked take no focus, and _focusRow relies on this to skip them.
        setFocusPolicy(available ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleName(product.name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto* picture = new ProductImage(product.photoPath, 60, 60, 8, this);
        row->addWidget(picture);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        m_name = plainLabel(
            QString(),
            QStringLiteral("font-size: 15px; font-weight: 700; color: " QSS_TEXT "; border: none;"),
            this);
        m_name->setObjectName(QStringLiteral("rowName"));
        // With the horizontal policy set to Ignored, a long name does not widen the row; refresh
        // elides the text to the label's actual width instead.
        m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(m_name);
        // The SKU line appears only when the SKU is present and not empty.
        if (product.sku && !product.sku->isEmpty()) {
            QLabel* sku = plainLabel(
                QStringLiteral("SKU: ") + *product.sku,
                QStringLiteral("font-size: 12px; color: " QSS_TEXT_MUTED "; border: none;"), this);
            sku->setObjectName(QStringLiteral("rowSku"));
            texts->addWidget(sku);
        }
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // The price chip is coloured by the price alone and the stock chip by pickable, so a
        // priced product with no stock shows a green price next to a red stock count.
        const bool priced = hasSellablePrice(product);
        QLabel* price = plainLabel(salePriceText(product), Variant::Chip, this);
        setVariant(price, Variant::Chip, priced ? Tone::Success : Tone::Danger);
        price->setObjectName(QStringLiteral("rowPrice"));
        chips->addWidget(price);
        const QColor stockColour = available ? AppTheme::success : AppTheme::danger;
        auto* stock = new QFrame(this);
        stock->setObjectName(QStringLiteral("rowStockChip"));
        setVariant(stock, Variant::Chip, available ? Tone::Success : Tone::Danger);
        auto* stockRow = new QHBoxLayout(stock);
        stockRow->setContentsMargins(6, 2, 8, 2);
        stockRow->setSpacing(4);
        stockRow->addWidget(iconLabel(QStringLiteral("inventory_2"), stockColour, 14, stock));
        QLabel* stockText =
            plainLabel(QString::number(product.stockQuantity),
                       QStringLiteral("color: %1; font-size: 12px; font-weight: 700; border: none;")
                           .arg(stockColour.name()),
                       stock);
        stockText->setObjectName(QStringLiteral("rowStock"));
        stockRow->addWidget(stockText);
        chips->addWidget(stock);
        chips->addStretch(1);
        texts->addLayout(chips);
        row->addLayout(texts, 1);

        // The row's end: blocked, a quantity stepper, or an empty circle.
        m_end = new QStackedWidget(this);
        // A fixed width keeps the end column the same size whichever of the three pages shows.
        m_end->setFixedWidth(110);
        // Pages are added in the order blocked (0), stepper (1), empty circle (2), and the index
        // chosen in refresh depends on that order.
        QLabel* blocked = iconLabel(QStringLiteral("block"), AppTheme::danger, 26, m_end);
        blocked->setObjectName(QStringLiteral("rowBlocked"));
        blocked->setAlignment(Qt::AlignCenter);
        m_end->addWidget(blocked);
        auto* stepper = new QWidget(m_end);
        auto* stepRow = new QHBoxLayout(stepper);
        stepRow->setContentsMargins(0, 0, 0, 0);
        stepRow->setSpacing(6);
        QToolButton* minus =
            roundButton(QStringLiteral("remove"), QStringLiteral("rowMinus"), stepper);
        m_quantity =
            plainLabel(QString(),
                       QStringLiteral("font-size: 16px; font-weight: 800; color: " QSS_PRIMARY
                                      "; border: none;"),
                       stepper);
        m_quantity->setObjectName(QStringLiteral("rowQuantity"));
        m_quantity->setAlignment(Qt::AlignCenter);
        m_quantity->setMinimumWidth(28);
        QToolButton* plus = roundButton(QStringLiteral("add"), QStringLiteral("rowPlus"), stepper);
        stepRow->addWidget(minus);
        stepRow->addWidget(m_quantity);
        stepRow->addWidget(plus);
        m_end->addWidget(stepper);
        auto* circle = new QLabel(m_end);
        circle->setObjectName(QStringLiteral("rowUnselected"));
        circle->setFixedSize(26, 26);
        circle->setStyleSheet(QStringLiteral("border: 2px solid " QSS_OUTLINE
                                             "; border-radius: 13px; background: white;"));
        auto* circleBox = new QWidget(m_end);
        auto* circleRow = new QHBoxLayout(circleBox);
        circleRow->setContentsMargins(0, 0, 0, 0);
        circleRow->addStretch(1);
        circleRow->addWidget(circle);
        m_end->addWidget(circleBox);
        row->addWidget(m_end);
        // The id and stock are copied at construction, so the plus button caps the quantity at the
        // stock the row was built with.
        const qint64 id = product.id.value_or(0);
        const qint64 stockQuantity = product.stockQuantity;
        connect(minus, &QToolButton::clicked, this,
                [this, id] { m_sheet->_decrementQuantity(id); });
        connect(plus, &QToolButton::clicked, this,
                [this, id, stockQuantity] { m_sheet->_incrementQuantity(id, stockQuantity); });
        // Run once here so a rebuilt row shows an existing selection straight away.
        refresh();
    }

    const Product& product() const { return m_product; }

    void refresh() {
        // Before layout the label may have no width yet, so at least 80 px is used; a later
        // resizeEvent elides the name again to the real width.
        m_name->setText(m_name->fontMetrics().elidedText(m_product.name, Qt::ElideRight,
                                                         std::max(80, m_name->width())));
        const int quantity = m_sheet->selectedQuantity(m_product.id.value_or(0));
        const bool selected = quantity > 0;
        // Anything not pickable shows the blocked mark; otherwise a quantity above 0 shows the
        // stepper and 0, meaning not selected, shows the empty circle.
        m_end->setCurrentIndex(!pickable(m_product) ? 0 : selected ? 1 : 2);
        m_quantity->setText(QString::number(quantity));
        setProperty("selected", selected);
        // The selected look is a tinted background with a heavier border, and focus thickens the
        // border further in either state.
        setStyleSheet(
            selected
                ? QStringLiteral(
                      "AddProductRow, QFrame#addProductRow { background: " QSS_PRIMARY_TINT ";"
                      " border: 2px solid " QSS_PRIMARY "; border-radius: 12px; }"
                      "QFrame#addProductRow:focus { border: 3px solid " QSS_ON_PRIMARY_CONTAINER
                      "; }")
                : QStringLiteral(
                      "QFrame#addProductRow { background: white; border: 1px solid " QSS_BORDER ";"
                      " border-radius: 12px; }"
                      "QFrame#addProductRow:focus { border: 2px solid " QSS_PRIMARY "; }"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The selection toggles only when the left button is released inside the row and the
        // product is pickable; the event still goes on to QFrame in every case.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            pickable(m_product))
            m_sheet->_toggleProductSelection(m_product);
        QFrame::mouseReleaseEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        // Re-elides the name for the new width.
        refresh();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const qint64 id = m_product.id.value_or(0);
        switch (event->key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // These keys are consumed even on a row that cannot be picked, so they never reach
                // the parent.
                if (pickable(m_product)) m_sheet->_toggleProductSelection(m_product);
                return;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                // This does nothing unless the product is already selected, because the sheet
                // increments only existing selections and caps them at stock.
                m_sheet->_incrementQuantity(id, m_product.stockQuantity);
                return;
            case Qt::Key_Minus:
                m_sheet->_decrementQuantity(id);
                return;
            case Qt::Key_Down:
                m_sheet->_moveFocus(this, 1);
                return;
            case Qt::Key_Up:
                m_sheet->_moveFocus(this, -1);
                return;
            default:
                QFrame::keyPressEvent(event);
        }
    }

private:
    Product m_product;
    AddProductSheet* m_sheet;
    QLabel* m_name;
    QStackedWidget* m_end;
    QLabel* m_quantity;
};

// onChosen receives the picked products once the sheet has closed, and searchDelayMs is how long
// typing must pause before a search runs.
AddProductSheet::AddProductSheet(std::function<void(Chosen)> onChosen, int searchDelayMs,
                                 QWidget* parent)
    : QWidget(parent), m_onChosen(std::move(onChosen)), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("addProductSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 8, 12, 8);
    headerRow->setSpacing(12);
    QLabel* tile = iconLabel(QStringLiteral("add_shopping_cart"), AppTheme::primary, 24, header);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    setVariant(tile, Variant::IconTile, Tone::Success);
    headerRow->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(plainLabel(
        QStringLiteral("Adicionar Produto"),
        QStringLiteral("font-size: 20px; font-weight: 800; color: " QSS_TEXT ";"), header));
    auto* resultRow = new QHBoxLayout;
    resultRow->setSpacing(8);
    // The result line and the badge start empty; _redraw fills both.
    m_resultLine = plainLabel(QString(), Variant::Hint, header);
    m_resultLine->setObjectName(QStringLiteral("resultLine"));
    resultRow->addWidget(m_resultLine);
    m_badge = plainLabel(QString(),
                         QStringLiteral("background: " QSS_PRIMARY
                                        "; color: white; font-size: 12px; font-weight: 700;"
                                        " border-radius: 9px; padding: 1px 8px;"),
                         header);
    m_badge->setObjectName(QStringLiteral("selectionBadge"));
    resultRow->addWidget(m_badge);
    resultRow->addStretch(1);
    titles->addLayout(resultRow);
    headerRow->addLayout(titles, 1);
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("closeSheetButton"));
    close->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::textSubtle, 22));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAutoRaise(true);
    // Closing here hands nothing over: onChosen is never called.
    connect(close, &QToolButton::clicked, this, [this] { closeWithoutValue(this); });
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);

    // Search field.
    auto* searchBox = new QWidget(this);
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(20, 4, 20, 12);
    m_search = new SearchField(QStringLiteral("productSearchField"),
                               QStringLiteral("Buscar: Letras (nome) ou Números (SKU/código)..."),
                               searchBox);
    // The clear button emits textEdited with an empty text too.
    connect(m_search, &QLineEdit::textEdited, this, &AddProductSheet::_onSearchChanged);
    // The filter takes Down and Enter from the field before the line edit handles them.
    m_search->installEventFilter(this);
    // A notice that opens over the sheet in the middle of a code leaves the
    // rest of the code to this field.
    reader_keys::takesCodes(m_search);
    searchRow->addWidget(m_search);
    column->addWidget(searchBox);
    column->addWidget(divider(this, AppTheme::divider));

    // Body.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("addProductBody"));
    // The body's pages go in the order busy (0), result list (1), prompt (2), no results (3);
    // _redraw, _endScanRun and eventFilter all select pages by these indices.
    auto* busy = new QWidget(m_body);
    busy->setObjectName(QStringLiteral("searchBusy"));
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addStretch(1);
    busyColumn->addWidget(new CircularProgressIndicator(36, 4, AppTheme::primary, busy), 0,
                          Qt::AlignHCenter);
    busyColumn->addStretch(1);
    m_body->addWidget(busy);

    m_list = scrollColumn(m_body, QStringLiteral("resultList"));
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("resultRows"));
    setVariant(rows, Variant::Surface);
    m_rowColumn = new QVBoxLayout(rows);
    m_rowColumn->setContentsMargins(20, 12, 20, 12);
    m_rowColumn->setSpacing(8);
    // The trailing stretch keeps the rows packed at the top; _rebuildRows inserts each row just
    // before it.
    m_rowColumn->addStretch(1);
    m_list->setWidget(rows);
    m_body->addWidget(m_list);

    // Builds a centred page with an icon and a title; when hint is given, a hint label is added
    // and its pointer is stored through it for _redraw to fill.
    auto state = [this](const QString& name, const QString& icon, const QString& text,
                        QLabel** hint) {
        auto* page = new QWidget(m_body);
        page->setObjectName(name);
        auto* pageColumn = new QVBoxLayout(page);
        pageColumn->addStretch(1);
        pageColumn->addWidget(iconLabel(icon, AppTheme::outline, 64, page), 0, Qt::AlignHCenter);
        QLabel* title = plainLabel(
            text, QStringLiteral("font-size: 16px; font-weight: 600; color: " QSS_TEXT_MUTED ";"),
            page);
        title->setAlignment(Qt::AlignCenter);
        pageColumn->addWidget(title);
        if (hint) {
            *hint = plainLabel(QString(),
                               QStringLiteral("font-size: 13px; color: " QSS_TEXT_HINT ";"), page);
            (*hint)->setObjectName(QStringLiteral("noResultsHint"));
            (*hint)->setAlignment(Qt::AlignCenter);
            pageColumn->addWidget(*hint);
        }
        pageColumn->addStretch(1);
        m_body->addWidget(page);
    };
    state(QStringLiteral("searchPrompt"), QStringLiteral("search"),
          QStringLiteral("Digite para buscar produtos"), nullptr);
    state(QStringLiteral("searchNoResults"), QStringLiteral("search_off"),
          QStringLiteral("Nenhum produto encontrado"), &m_noResultsHint);
    column->addWidget(m_body, 1);

    // Footer.
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("addProductFooter"));
    // The footer is hidden while nothing is selected, because _redraw ties its visibility to the
    // selection count.
    auto* footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(divider(m_footer, AppTheme::divider));
    auto* footerBody = new QVBoxLayout;
    footerBody->setContentsMargins(20, 12, 20, 16);
    footerBody->setSpacing(10);
    auto* counts = new QHBoxLayout;
    m_footerCount = plainLabel(
        QString(),
        QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_TEXT_SECONDARY ";"),
        m_footer);
    m_footerCount->setObjectName(QStringLiteral("footerCount"));
    m_footerTotal = plainLabel(
        QString(), QStringLiteral("font-size: 14px; font-weight: 700; color: " QSS_PRIMARY ";"),
        m_footer);
    m_footerTotal->setObjectName(QStringLiteral("footerTotal"));
    counts->addWidget(m_footerCount);
    counts->addStretch(1);
    counts->addWidget(m_footerTotal);
    footerBody->addLayout(counts);
    m_addButton =
        new QPushButton(AppIcons::icon(QStringLiteral("add_shopping_cart"), Qt::white, 22),
                        QStringLiteral("Adicionar ao Carrinho"), m_footer);
    m_addButton->setObjectName(QStringLiteral("addToCartButton"));
    m_addButton->setFixedHeight(52);
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setStyleSheet(
        QStringLiteral("QPushButton { background: " QSS_PRIMARY
                       "; color: white; border: none; border-radius: 12px; font-size: 16px;"
                       " font-weight: 700; }"
                       "QPushButton:hover { background: " QSS_PRIMARY_HOVER "; }"
                       "QPushButton:focus { border: 3px solid " QSS_ON_PRIMARY_CONTAINER "; }"));
    connect(m_addButton, &QPushButton::clicked, this, &AddProductSheet::_addSelectedProductsToCart);
    footerBody->addWidget(m_addButton);
    footerColumn->addLayout(footerBody);
    column->addWidget(m_footer);

    m_timer->setObjectName(QStringLiteral("productSearchTimer"));
    // Each edit restarts the timer, so a search runs only after searchDelayMs without typing.
    // Example: with 300 ms and keystrokes at 0 and 200 ms, one search runs at 500 ms.
    m_timer->setSingleShot(true);
    m_timer->setInterval(searchDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The task is not awaited; the coroutine itself checks whether the sheet still exists and
        // whether its text is still current.
        auto running = _search(m_pendingText);
        Q_UNUSED(running);
    });
    // With the field empty this shows the prompt page and hides the footer and badge.
    _redraw();
}

AddProductSheet::~AddProductSheet() {
    m_timer->stop();
}

int AddProductSheet::selectedQuantity(qint64 productId) const {
    const auto it = m_selection.constFind(productId);
    // Ids not in the selection read as 0, which rows treat as unselected.
    return it == m_selection.cend() ? 0 : it->quantity;
}

void AddProductSheet::_onSearchChanged(const QString& text) {
    m_timer->stop();
    ++m_edits;  // a reply still under way belongs to an older text
    // New text means the next Enter searches it rather than handing over the current selection.
    m_actedOnResults = false;
    // This allows the next Enter to queue a new scan, and it stops a finishing scan run from
    // closing the sheet under the text.
    m_typedSinceScan = true;
    // Emptying the field clears the results at once with no search and no busy page.
    if (text.isEmpty()) {
        m_results.clear();
        m_resultsText.clear();
        m_busy = false;
        _rebuildRows();
        _redraw();
        return;
    }
    // The busy page shows during the debounce pause too, not only while the request runs.
    m_busy = true;
    m_pendingText = text;
    m_timer->start();
    _redraw();
}

bool AddProductSheet::_closing() const {
    // Once handed over, or while the enclosing modal route is closing, replies to scans are
    // dropped.
    if (m_handedOver) return true;
    const ModalRoute* route = ModalRoute::enclosing(this);
    return route && route->isClosing();
}

QCoro::Task<> AddProductSheet::_search(QString text) {
    // This snapshot of the edit count is compared after the await to tell whether the text changed
    // meanwhile.
    const quint64 asked = m_edits;
    // The sheet may be deleted during the await, so every later access goes through this guard.
    QPointer<AddProductSheet> self(this);
    qDebug().noquote() << "🔍 [ADD_PRODUCT] Buscando produtos";
    const QList<Product> reply = co_await ProductService::instance().searchProducts(text);
    if (!self) co_return;
    if (asked != self->m_edits) {  // a newer text was typed: its own search decides
        emit self->searchReplied(false);
        co_return;
    }
    // The filter runs inside attemptNow; if it fails, the busy page is left but the earlier
    // results stay listed.
    const Outcome<QList<Product>> kept = attemptNow([&] {
        const ProductCatalog catalog(reply);
        QList<Product> found;
        // apply yields catalog indices, and each is mapped back to its product in the order apply
        // returns them.
        for (int index : SaleSearch(text).apply(catalog)) found.append(catalog.product(index));
        return found;
    });
    if (kept.ok()) {
        self->_showResults(text, kept.value());
    } else {
        self->m_busy = false;
        qWarning().noquote() << "❌ [ADD_PRODUCT] Falha ao filtrar a busca:" << kept.error();
        self->_redraw();
    }
    // A current reply reports true whether or not the filter succeeded.
    emit self->searchReplied(true);
}

void AddProductSheet::_showResults(const QString& text, const QList<Product>& found) {
    m_busy = false;
    m_results = found;
    // The text is stored with the results so _submitSearch can tell whether the listed results
    // belong to the text in the field.
    m_resultsText = text;
    m_actedOnResults = false;
    _rebuildRows();
    _redraw();
}

// serial finds this scan in the queue; code is taken by value because it must outlive the caller
// across the await.
QCoro::Task<> AddProductSheet::_searchScan(quint64 serial, QString code) {
    QPointer<AddProductSheet> self(this);
    qDebug().noquote() << "🔍 [ADD_PRODUCT] Buscando código lido";
    const QList<Product> reply = co_await ProductService::instance().searchProducts(code);
    if (!self || self->_closing()) co_return;
    const Outcome<QList<Product>> kept = attemptNow([&] {
        const ProductCatalog catalog(reply);
        QList<Product> found;
        for (int index : SaleSearch(code).apply(catalog)) found.append(catalog.product(index));
        return found;
    });
    // A failed filter leaves found empty, so the scan is resolved as finding nothing.
    if (!kept.ok())
        qWarning().noquote() << "❌ [ADD_PRODUCT] Falha ao filtrar a busca:" << kept.error();
    for (Scan& scan : self->m_scans) {
        if (scan.serial != serial) continue;
        scan.answered = true;
        if (kept.ok()) scan.found = kept.value();
        // Nothing typed since its Enter: the list shows what the code found,
        // and a search of the same text still under way is already answered.
        if (scan.edits == self->m_edits && self->m_busy) {
            self->_showResults(code, scan.found);
            // Bumping the count makes the search still running for this text see itself as stale,
            // so it reports false instead of redrawing.
            ++self->m_edits;
            emit self->searchReplied(true);
        }
        break;
    }
    // This runs even when no queued scan has this serial.
    self->_takeAnsweredScans();
}

void AddProductSheet::_submitSearch() {
    const QString text = m_search->text();
    // With no scan pending, Enter on an empty field, or after the seller has toggled or stepped a
    // listed product, hands the selection over. Example: type "cola", click a row, press Enter,
    // and the cart receives it.
    if (m_scans.isEmpty() && (text.isEmpty() || m_actedOnResults)) {
        _addSelectedProductsToCart();
        return;
    }
    // The same Enter again, or one with nothing typed: its code is queued already.
    if (text.isEmpty() || (!m_scans.isEmpty() && !m_typedSinceScan)) return;
    // Cleared so that pressing Enter again without typing is ignored until the field is edited.
    m_typedSinceScan = false;
    Scan scan{
        .serial = ++m_scanSerial, .code = text, .edits = m_edits, .answered = false, .found = {}};
    // When the results already listed are for exactly this text and no search is pending, the scan
    // is answered without a request.
    const bool known = !m_busy && m_resultsText == text;
    if (known) {
        scan.answered = true;
        scan.found = m_results;
    }
    m_scans.append(scan);
    // The next code typed replaces this one instead of running on from it.
    m_search->selectAll();
    if (!known) {
        m_timer->stop();  // searched now: a reader's Enter comes before the pause
        auto running = _searchScan(scan.serial, text);
        Q_UNUSED(running);
        return;
    }
    // A known scan resolves now, but only after any earlier scans still waiting in the queue.
    _takeAnsweredScans();
}

void AddProductSheet::_takeAnsweredScans() {
    // In scanning order: a later code answered first waits for the earlier ones.
    while (!m_scans.isEmpty() && m_scans.first().answered) _resolveScan(m_scans.takeFirst());
    // The run ends only when the queue is empty, so its messages and its hand-over cover every
    // code read in it.
    if (m_scans.isEmpty()) _endScanRun();
}

void AddProductSheet::_resolveScan(const Scan& scan) {
    // When one product is named, it is added with quantity 1 or incremented up to its stock. The
    // scanned-unit count rises even at the cap: with stock 2 and three reads, the quantity is 2
    // and the count is 3.
    if (const Product* named = _namedProduct(scan.found, scan.code)) {
        const qint64 id = *named->id;
        auto it = m_selection.find(id);
        if (it == m_selection.end()) {
            m_selection.insert(id, Picked{*named, 1});
            m_order.append(id);
        } else if (it->quantity < named->stockQuantity) {
            ++it->quantity;
        }
        ++m_scannedUnits;
        _redraw();
        return;
    }
    // A code read for a product the till cannot charge is said, not
    // silently dropped: the seller would take the next scan for it.
    for (const Product& product : scan.found) {
        // Codes are compared without regard to case, against both the barcode and the SKU.
        const bool code =
            (product.barcode && product.barcode->compare(scan.code, Qt::CaseInsensitive) == 0) ||
            (product.sku && product.sku->compare(scan.code, Qt::CaseInsensitive) == 0);
        // The first exact code match, or the only result, that has no sellable price is reported
        // alone and is kept out of the run's not-found and several lists.
        if ((code || scan.found.size() == 1) && !hasSellablePrice(product)) {
            showErrorMessage(this, unsellablePriceMessage(product.name), 5000);
            return;
        }
    }
    // The last code, still in the field with its results listed.
    const bool shown = m_scans.isEmpty() && !m_typedSinceScan && !m_busy &&
                       m_resultsText == scan.code && m_search->text() == scan.code;
    if (scan.found.size() > 1 && shown) {
        m_run.choosing = true;  // its results are the list: the seller chooses
        return;
    }
    (scan.found.size() > 1 ? m_run.several : m_run.notFound).append(scan.code);
}

void AddProductSheet::_endScanRun() {
    // The run's lists are taken and m_run is reset for the next run in a single step.
    const ScanRun run = std::exchange(m_run, {});
    auto quoted = [](const QStringList& codes) {
        QStringList out;
        // Codes are joined as quoted text. Example: codes 12 and 34 not found give one message:
        // Nenhum produto encontrado para "12", "34".
        for (const QString& code : codes) out.append(QLatin1Char('"') + code + QLatin1Char('"'));
        return out.join(QStringLiteral(", "));
    };
    if (!run.notFound.isEmpty())
        showErrorMessage(
            this, QStringLiteral("Nenhum produto encontrado para ") + quoted(run.notFound), 5000);
    if (!run.several.isEmpty())
        showErrorMessage(this,
                         QStringLiteral("Mais de um produto encontrado para ") +
                             quoted(run.several) + QStringLiteral(": busque e escolha na lista"),
                         5000);
    // A code half typed would be cut in two by the sheet closing under it.
    if (m_typedSinceScan) return;
    // The sheet hands over when an add was requested while scans were pending, or when the run
    // added at least one unit and left nothing to choose from; the pending request is cleared
    // either way.
    if (std::exchange(m_addWhenScanned, false) || (m_scannedUnits > 0 && !run.choosing)) {
        _addSelectedProductsToCart();
        return;
    }
    // Several products or none: the seller chooses; an older selection is not added behind the
    // text's back.
    if (run.choosing && m_body->currentIndex() == 1) {
        _focusRow(0);
    } else {
        m_search->selectAll();
    }
}

const Product* AddProductSheet::_namedProduct(const QList<Product>& found, const QString& text) {
    // Exactly one barcode or SKU match wins, and failing that, a sole result. Example: two
    // products both matching code "123" give no product; one result whose barcode is "789" is
    // named by "78".
    const Product* byCode = nullptr;
    int codeMatches = 0;
    for (const Product& product : found) {
        const bool code =
            (product.barcode && product.barcode->compare(text, Qt::CaseInsensitive) == 0) ||
            (product.sku && product.sku->compare(text, Qt::CaseInsensitive) == 0);
        // Only the first match is kept, but counting continues so that a second match rules out a
        // code match.
        if (code && ++codeMatches == 1) byCode = &product;
    }
    const Product* named = codeMatches == 1 ? byCode : found.size() == 1 ? &found.first() : nullptr;
    // The result must also have an id and be pickable; the returned pointer points into found and
    // is valid only while that list lives.
    if (!named || !named->id || !pickable(*named)) return nullptr;
    return named;
}

void AddProductSheet::_toggleProductSelection(const Product& product) {
    // Products without an id, or that cannot be picked, are ignored.
    if (!product.id || !pickable(product)) return;
    const qint64 id = *product.id;
    // Marking the results as acted on makes the next Enter hand the selection over instead of
    // searching.
    m_actedOnResults = true;
    if (m_selection.contains(id)) {
        // The product is removed from both the map and the order list, which always change
        // together.
        m_selection.remove(id);
        m_order.removeAll(id);
    } else {
        m_selection.insert(id, Picked{product, 1});
        m_order.append(id);
    }
    _redraw();
}

void AddProductSheet::_incrementQuantity(qint64 productId, qint64 stock) {
    auto it = m_selection.find(productId);
    // Only products already selected can be stepped, and the quantity stays at or below the stock
    // the caller passes. Example: with stock 3 and quantity 3 nothing changes.
    if (it == m_selection.end() || it->quantity >= stock) return;
    m_actedOnResults = true;
    ++it->quantity;
    _redraw();
}

void AddProductSheet::_decrementQuantity(qint64 productId) {
    auto it = m_selection.find(productId);
    // The quantity does not go below 1; taking a product out needs a toggle.
    if (it == m_selection.end() || it->quantity <= 1) return;
    m_actedOnResults = true;
    --it->quantity;
    _redraw();
}

void AddProductSheet::_addSelectedProductsToCart() {
    // This guard stops the selection from being handed over a second time.
    if (m_handedOver) return;
    // Codes still being searched go in with the rest, once answered.
    if (!m_scans.isEmpty()) {
        // With scans still pending, only the request is recorded; _endScanRun performs it when the
        // queue empties.
        m_addWhenScanned = true;
        return;
    }
    // An empty selection hands nothing over and leaves the sheet open.
    if (m_order.isEmpty()) return;
    m_handedOver = true;
    Chosen chosen;
    // Products go out in picking order, and each id in m_order has an entry in m_selection because
    // the two change together.
    for (qint64 id : std::as_const(m_order))
        chosen.append({m_selection[id].product, m_selection[id].quantity});
    // The callback and the chosen list are copied into the lambda, so the call reads nothing from
    // the sheet after it has closed.
    std::function<void(Chosen)> hand = m_onChosen;
    closeWithoutValue(this);
    // The cart changes once the sheet has gone, in one pass.
    QTimer::singleShot(0, [hand, chosen] {
        if (hand) hand(chosen);
    });
}

void AddProductSheet::_rebuildRows() {
    // Old rows are deleted through the event loop, not at once.
    for (AddProductRow* row : m_rows) row->deleteLater();
    m_rows.clear();
    for (const Product& product : std::as_const(m_results)) {
        auto* row = new AddProductRow(product, this, m_list->widget());
        // Inserting at the current row count places each row after the earlier ones and before the
        // trailing stretch.
        m_rowColumn->insertWidget(int(m_rows.size()), row);
        m_rows.push_back(row);
    }
}

void AddProductSheet::_redraw() {
    const int found = int(m_results.size());
    const bool typed = !m_search->text().isEmpty();
    // The prompt text shows only when nothing was found and the field is empty.
    m_resultLine->setText(found > 0 || typed ? plural(found, QStringLiteral(" produto encontrado"),
                                                      QStringLiteral(" produtos encontrados"))
                                             : QStringLiteral("Digite para buscar produtos"));
    const int selected = int(m_order.size());
    m_badge->setVisible(selected > 0);
    m_badge->setText(
        plural(selected, QStringLiteral(" selecionado"), QStringLiteral(" selecionados")));

    // The page is chosen in this priority: busy, then a list of results, then the prompt for an
    // empty field, then no results.
    if (m_busy) {
        m_body->setCurrentIndex(0);
    } else if (found > 0) {
        m_body->setCurrentIndex(1);
    } else if (!typed) {
        m_body->setCurrentIndex(2);
    } else {
        // The hint changes with whether the text is letters only.
        const bool letters = SaleSearch::isLettersOnly(m_search->text());
        m_noResultsHint->setText(
            letters
                ? QStringLiteral("Use letras para buscar por nome\nou números para SKU/código")
                : QStringLiteral("Use números para buscar por SKU/código\nou letras para buscar "
                                 "por nome"));
        m_body->setCurrentIndex(3);
    }
    for (AddProductRow* row : m_rows) row->refresh();

    m_footer->setVisible(selected > 0);
    int units = 0;
    // The footer shows distinct products and total units. Example: a selection of A at 2 and B at
    // 1 reads "2 produtos selecionados" and "Total: 3 itens".
    for (const Picked& picked : std::as_const(m_selection)) units += picked.quantity;
    m_footerCount->setText(plural(selected, QStringLiteral(" produto selecionado"),
                                  QStringLiteral(" produtos selecionados")));
    m_footerTotal->setText(QStringLiteral("Total: ") + QString::number(units) +
                           (units == 1 ? QStringLiteral(" item") : QStringLiteral(" itens")));
}

void AddProductSheet::_focusRow(int index, int step) {
    int i = index;
    // The walk moves in the direction of step and skips rows that cannot take focus. Example: with
    // rows [blocked, available], index 0 and step 1 focus row 1.
    while (i >= 0 && i < int(m_rows.size()) && m_rows[size_t(i)]->focusPolicy() == Qt::NoFocus)
        i += step;
    if (i >= 0 && i < int(m_rows.size())) {
        m_rows[size_t(i)]->setFocus(Qt::TabFocusReason);
        m_list->ensureWidgetVisible(m_rows[size_t(i)]);
    } else if (i < 0) {
        m_search->setFocus(Qt::TabFocusReason);
    }
}

void AddProductSheet::_moveFocus(const AddProductRow* from, int step) {
    const auto it = std::find(m_rows.begin(), m_rows.end(), from);
    // A row no longer in the list is ignored.
    if (it == m_rows.end()) return;
    _focusRow(int(it - m_rows.begin()) + step, step);
}

bool AddProductSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Down enters the list only while the result list page is showing.
        if (key->key() == Qt::Key_Down && m_body->currentIndex() == 1) {
            _focusRow(0);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            _submitSearch();
            // Enter and Return are consumed here, so the line edit never handles them itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
