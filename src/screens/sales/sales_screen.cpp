/*
 * Builds the till's sale screen: a sidebar next to a cart area that holds a search field, a stack
 * of cart states and a floating "Adicionar Produto" button, all redrawn from the SalesProvider
 * each time it reports a change. Cart edits (plus, minus, remove, typed quantity) read the cart
 * again by position and check stock against the loaded catalogue or a backend search before
 * calling the provider. Sheets and dialogs run as detached coroutines that hold the screen through
 * a QPointer and stop once it is gone. Focus is steered so that a barcode reader's keys reach the
 * add button, or the start-check banner while the till journal is being checked. The credit-limit
 * sheet keeps a count of open questions, so reports of added products wait for the answers.
 */
#include "screens/sales/sales_screen.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <utility>

#include "models/sale_item.h"
#include "models/sellable_price.h"
#include "platform/ui/window_shell.h"
#include "providers/auth_provider.h"
#include "providers/product_catalog.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "screens/common/page_context.h"
#include "screens/customers/debt_payment_news.h"
#include "screens/sales/add_product_sheet.h"
#include "screens/sales/credit_limit_sheet.h"
#include "screens/sales/quantity_dialog.h"
#include "screens/sales/sale_adjustments.h"
#include "screens/sales/sale_checkout_sheets.h"
#include "screens/sales/sale_item_card.h"
#include "screens/sales/sale_messages.h"
#include "screens/sales/sales_sidebar.h"
#include "services/product_service.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/labels.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/search_field.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

const char* kTag = "[SALES_SCREEN]";

// The floating "Adicionar Produto", the cart area's margin, and the room
// kept under the cart list for the button to rest in.
constexpr int kAddButtonHeight = 52;
constexpr int kCartAreaMargin = 16;
constexpr int kAddButtonRoom = 60;

// What to ask the backend for when a line's product is not loaded: the
// codes find it exactly, the name at least narrows the list.
QString searchHintOf(const SaleItem& line) {
    // Barcode first, then SKU, then the product name: a line with an empty barcode and the SKU
    // "A12" sends "A12" to the search.
    if (line.barcode && !line.barcode->isEmpty()) return *line.barcode;
    if (line.sku && !line.sku->isEmpty()) return *line.sku;
    return line.productName;
}

// Returns a copy of the first line whose product id matches, so callers can compare quantities
// from before and after a change to the cart.
std::optional<SaleItem> lineOf(const QList<SaleItem>& lines, qint64 productId) {
    for (const SaleItem& line : lines)
        if (line.productId == productId) return line;
    return std::nullopt;
}

// Clamps to the int range rather than wrapping: a stock of 5,000,000,000 is passed as 2147483647.
int stockArgument(qint64 stock) {
    return int(std::clamp<qint64>(stock, std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// Builds one centred page for the cart stack. A hint label is made only when the hint is non-null,
// and only then is it written to *hintLabel.
QWidget* centredState(const QString& name, const QString& icon, int iconSize, const QString& title,
                      const QString& hint, QLabel** hintLabel) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(iconLabel(icon, AppTheme::outline, iconSize, page), 0, Qt::AlignHCenter);
    QLabel* titleLabel = plainLabel(
        title, QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 18px; font-weight: 700;"),
        page);
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel);
    // QString("") is not null, so a caller that needs the label to exist but starts it with no
    // text gets one; QString() gets none.
    if (!hint.isNull()) {
        QLabel* hintText =
            plainLabel(hint, QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 14px;"), page);
        hintText->setObjectName(name + QStringLiteral("Hint"));
        hintText->setAlignment(Qt::AlignCenter);
        column->addWidget(hintText);
        if (hintLabel) *hintLabel = hintText;
    }
    column->addStretch(1);
    return page;
}

// Stands over the cart while the start looks at the till journal, and holds
// the keyboard meanwhile: a code read now is named as not added, rather than
// going in before what the journal found has been told.
class StartCheckBanner : public QFrame {
public:
    explicit StartCheckBanner(QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("tillStartCheck"));
        setFocusPolicy(Qt::NoFocus);  // given the focus while it waits, never by Tab
        setVariant(this, Variant::Surface);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(12);
        row->addWidget(new CircularProgressIndicator(20, 3, AppTheme::primary, this));
        QLabel* text = plainLabel(QStringLiteral("Conferindo pendências do caixa…"),
                                  Variant::SectionTitle, this);
        text->setObjectName(QStringLiteral("tillStartCheckText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        hide();
    }

protected:
    // Every key is accepted, so none of them reaches a parent widget while the check runs.
    // Printable text is gathered as the code a reader is typing.
    void keyPressEvent(QKeyEvent* event) override {
        const QString text = event->text();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter with nothing gathered shows no message. std::exchange hands over the code and
            // clears it in one step, so the next scan starts empty.
            if (!m_code.isEmpty())
                showWarningMessage(this,
                                   QStringLiteral("Aguarde a conferência do caixa: código \"%1\" "
                                                  "não foi adicionado.")
                                       .arg(std::exchange(m_code, {})),
                                   6000);
        } else if (!text.isEmpty() && text.at(0).isPrint()) {
            m_code += text;
        }
        event->accept();
    }
    // A code cut short by losing the focus is dropped, so it is not joined to the next scan's
    // characters.
    void focusOutEvent(QFocusEvent* event) override {
        m_code.clear();
        QFrame::focusOutEvent(event);
    }

private:
    QString m_code;
};

}  // namespace

SalesScreen::SalesScreen(QWidget* parent)
    : QWidget(parent),
      m_sales(provider<SalesProvider>()),
      m_products(provider<ProductsProvider>()),
      m_searchTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("salesScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SalesSidebar(m_sales, this);
    row->addWidget(m_sidebar);
    row->addWidget(_buildMainContent(), 1);

    m_searchTimer->setObjectName(QStringLiteral("cartSearchTimer"));
    // A single-shot timer restarted on each edit: only the text left for the whole interval (500
    // ms unless setSearchDelay changes it) is searched.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(500);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { _performSearch(m_pendingSearch); });

    connect(m_sales, &ChangeNotifier::changed, this, &SalesScreen::_redraw);
    connect(m_sidebar, &SalesSidebar::historyPressed, this, &SalesScreen::_openSalesHistory);
    connect(m_sidebar, &SalesSidebar::discountPressed, this, &SalesScreen::_showDiscountDialog);
    connect(m_sidebar, &SalesSidebar::fiadoTogglePressed, this, &SalesScreen::_toggleFiadoMode);
    connect(m_sidebar, &SalesSidebar::clearCartPressed, this, &SalesScreen::_startNewSale);
    connect(m_sidebar, &SalesSidebar::newSalePressed, this, &SalesScreen::_startNewSale);
    connect(m_sidebar, &SalesSidebar::finishPressed, this, [this] {
        // Checked again here because the button can be pressed while a finalisation is already
        // under way.
        if (m_sales->canFinalizeSale() && !m_sales->isFinalizingSale()) _finalizeSale();
    });
    _redraw();

    // A zero timer, not a posted call: one posted now would run in this
    // same pass, ahead of the frame that shows the page.
    window_shell::nextTurn(this, [this] { _afterFirstFrame(); });
}

SalesScreen::~SalesScreen() {
    // Stopped first so a pending search cannot fire into a screen that is being destroyed.
    m_searchTimer->stop();
    // The cart outlives this screen: it must not ask a sheet of a screen
    // that is gone (a newer screen's registration stays).
    m_sales->releaseCreditLimitCallback(this);
}

void SalesScreen::setSearchDelay(int ms) {
    m_searchTimer->setInterval(ms);
}

QWidget* SalesScreen::_buildMainContent() {
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("salesCartArea"));
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(20, kCartAreaMargin, 20, kCartAreaMargin);
    column->setSpacing(12);

    m_startCheck = new StartCheckBanner(main);
    column->addWidget(m_startCheck);

    auto* search =
        new SearchField(QStringLiteral("cartSearchField"),
                        QStringLiteral("Buscar: Letras (nome) ou Números (SKU/EAN)..."), main);
    // The clear button emits textEdited with an empty text too.
    connect(search, &QLineEdit::textEdited, this, &SalesScreen::_onSearchEdited);
    column->addWidget(search);
    m_searchEdit = search;

    m_cartStates = new QStackedWidget(main);
    m_cartStates->setObjectName(QStringLiteral("cartStates"));
    // The stack's page order matters: list 0, no results 1, full empty notice 2, small empty
    // notice 3. _redrawCart selects page 1 by its index.
    m_cartScroll = scrollColumn(m_cartStates, QStringLiteral("cartList"));
    auto* listBody = new QWidget;
    listBody->setObjectName(QStringLiteral("cartListBody"));
    setVariant(listBody, Variant::Clear);
    setVariant(m_cartScroll->viewport(), Variant::Clear);
    m_cardColumn = new QVBoxLayout(listBody);
    m_cardColumn->setContentsMargins(0, 0, 0, 8);
    m_cardColumn->setSpacing(8);
    m_cardColumn->addStretch(1);
    m_cartScroll->setWidget(listBody);
    m_cartStates->addWidget(m_cartScroll);

    // The non-null empty hint makes centredState create the label and store it in m_noResultsHint,
    // which _redrawCart later fills with a search tip.
    m_cartStates->addWidget(
        centredState(QStringLiteral("cartNoResults"), QStringLiteral("search_off"), 64,
                     QStringLiteral("Nenhum item encontrado"), QString(""), &m_noResultsHint));
    m_emptyFull = centredState(QStringLiteral("cartEmpty"), QStringLiteral("shopping_cart"), 80,
                               QStringLiteral("Nenhum item adicionado"),
                               QStringLiteral("Busque ou escaneie itens para adicionar"), nullptr);
    m_cartStates->addWidget(m_emptyFull);
    m_emptySmall = centredState(QStringLiteral("cartEmptySmall"), QStringLiteral("shopping_cart"),
                                32, QStringLiteral("Carrinho vazio"), QString(), nullptr);
    m_cartStates->addWidget(m_emptySmall);
    column->addWidget(m_cartStates, 1);
    // The list ends above the floating "Adicionar Produto": at rest it lies
    // in room of its own, over no cart line and none of its "+" or total.
    m_addButtonRoom = new QWidget(main);
    // The fixed height here is the resting value. placeAddButton makes it taller while the button
    // is lifted over a message.
    m_addButtonRoom->setFixedHeight(kAddButtonRoom);
    column->addWidget(m_addButtonRoom);

    m_addButton =
        new QPushButton(AppIcons::icon(QStringLiteral("add_shopping_cart"), Qt::white, 22),
                        QStringLiteral("Adicionar Produto"), main);
    m_addButton->setObjectName(QStringLiteral("addProductButton"));
    m_addButton->setToolTip(QStringLiteral("Adicionar produto ao carrinho"));
    m_addButton->setCursor(Qt::PointingHandCursor);
    m_addButton->setFixedHeight(kAddButtonHeight);
    setVariant(m_addButton, Variant::FloatingButton);
    // Sized now so placeAddButton has the real width and height when it first runs.
    m_addButton->adjustSize();
    connect(m_addButton, &QPushButton::clicked, this, [this] { _showAddProductDialog(); });
    // A barcode reader types into whatever has the focus: on this button its
    // code goes to the add-product sheet, where its Enter adds the product.
    m_addButton->installEventFilter(this);
    // The filter on the cart area serves its Resize events, which place the button again and pick
    // the empty notice that fits.
    main->installEventFilter(this);
    m_cartArea = main;
    return main;
}

void SalesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The till became the page shown (sign-in, its tab, back from another
    // page): a reader's first code must add a product, wherever the focus
    // was before. A window brought back from the task bar keeps its focus.
    if (!event->spontaneous()) focusScanTarget();
    // Only after _afterFirstFrame has run, because the first check happens there once the credit
    // callback is in place.
    if (m_firstFrameDone) _askIfAboveTheCredit();
    // Back on the till: a debt payment that landed meanwhile (given up as
    // not recorded, say) is told now, before the next customer is served.
    if (m_firstFrameDone && !event->spontaneous())
        startDetached(watchDebtPaymentsAtPress(this), kTag);
    // The overlays are known only once the screen is in a window.
    if (OverlayHost* host = OverlayHost::of(this); host && host != m_watchedHost) {
        // disconnect(this) drops every connection from the old host to this screen, so an old
        // window's route changes stop reaching it.
        if (m_watchedHost) m_watchedHost->disconnect(this);
        m_watchedHost = host;
        connect(host, &OverlayHost::routesChanged, this, &SalesScreen::_watchRoutes);
        _watchRoutes();
    }
    SnackBarMessenger* messenger = SnackBarMessenger::of(this);
    if (messenger && messenger != m_watchedMessenger) {
        if (m_watchedMessenger) m_watchedMessenger->disconnect(this);
        m_watchedMessenger = messenger;
        connect(messenger, &SnackBarMessenger::bottomCoverChanged, this,
                [this] { placeAddButton(); });
        // "Finalizar Venda" and "Nova Venda" stay in sight under a message.
        messenger->keepOff(m_sidebar);
    }
    placeAddButton();
}

void SalesScreen::placeAddButton() {
    if (!m_addButton || !m_cartArea) return;
    constexpr int kMargin = 24;
    // The resting room has to hold the button and its margin beyond the area's own margin: 52 + 24
    // − 16 = 60, exactly kAddButtonRoom.
    static_assert(kAddButtonRoom >= kAddButtonHeight + kMargin - kCartAreaMargin);
    constexpr int kAboveMessage = 12;
    m_addButton->adjustSize();
    // Bottom-right corner, 24 px inside the cart area. For an 800×600 area and a 200×52 button,
    // rest starts at (576, 524) and its bottom is 575.
    QRect rest(m_cartArea->width() - m_addButton->width() - kMargin,
               m_cartArea->height() - m_addButton->height() - kMargin, m_addButton->width(),
               m_addButton->height());
    const int restBottom = rest.bottom();
    auto* messenger = qobject_cast<SnackBarMessenger*>(m_watchedMessenger.data());
    const QWidget* area = messenger ? messenger->coverArea() : nullptr;
    // Only a message shown over this cart area, or over a widget that contains it, can cover the
    // button. Messages elsewhere are ignored.
    if (area && !messenger->bottomCover().isEmpty() &&
        (area == m_cartArea || area->isAncestorOf(m_cartArea))) {
        const QRect cover = messenger->bottomCover();
        const QRect own(m_cartArea->mapFrom(area, cover.topLeft()), cover.size());
        // Lifted only when the cover overlaps horizontally and reaches within the margin below the
        // button. With a cover top of 540: 540 < 575 + 24, so the bottom moves to 528.
        if (own.left() < rest.right() && own.right() > rest.left() &&
            own.top() < rest.bottom() + kMargin)
            rest.moveBottom(std::max(0, own.top() - kAboveMessage));
    }
    // Lifted over a message, the button would lie on the last cart lines:
    // the list ends above it for as long (it scrolls to show them all).
    if (m_addButtonRoom)
        m_addButtonRoom->setFixedHeight(kAddButtonRoom + std::max(0, restBottom - rest.bottom()));
    m_addButton->move(rest.topLeft());
    m_addButton->raise();
}

bool SalesScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_addButton && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Typed means a printable, non-space character with no Ctrl, Alt or Meta. Enter, Tab,
        // Space and shortcuts keep their usual effect on the button.
        const bool typed =
            !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed && m_addButton->isEnabled()) {
            // The sheet takes the focus as it opens: the rest of the code,
            // and its Enter, go straight to its search field.
            AddProductSheet* sheet = _showAddProductDialog();
            // A copy of the first key is sent to the new sheet's field. Without it the scan's
            // first character would be lost. Returning true keeps the button from acting on it.
            QKeyEvent first(QEvent::KeyPress, key->key(), key->modifiers(), text);
            QCoreApplication::sendEvent(sheet->searchField(), &first);
            return true;
        }
    }
    // Resize is not consumed. It falls through to the base filter after the button and the cart
    // state have been updated.
    if (watched == m_cartArea && event->type() == QEvent::Resize) {
        placeAddButton();
        _redrawCart();
    }
    return QWidget::eventFilter(watched, event);
}

void SalesScreen::_afterFirstFrame() {
    // This runs a turn later, so the screen may already be hidden or gone. The callback and
    // start-up checks wait for a screen that is shown.
    if (!isStillShown(this)) return;
    QPointer<SalesScreen> self(this);
    m_sales->setCreditLimitCallback(
        this, [self](Money finalAmount, Money available, std::function<void()> go,
                     std::function<void()> stop) {
            // The cart can still ask after the screen is destroyed. The question is then answered
            // with stop, so the cart is not left waiting.
            if (!self) {
                stop();
                return;
            }
            self->_showCreditLimitExceededDialog(finalAmount, available, std::move(go),
                                                 std::move(stop));
        });
    // The notice is shown only when both credit mode and a customer are present. Credit that has
    // not been loaded reads as 0.0 available.
    if (m_sales->isFiadoMode() && m_sales->fiadoCustomer()) {
        const QString name = m_sales->fiadoCustomer()->value(QStringLiteral("name")).toString();
        const double available =
            m_sales->customerCredit()
                ? m_sales->customerCredit()->value(QStringLiteral("available")).toDouble()
                : 0.0;
        sale_messages::showFiadoNotice(this, name, available);
    } else {
        qDebug().noquote() << "ℹ️" << kTag << "Venda normal: modo fiado inativo";
    }
    // Set before _askIfAboveTheCredit, which the show and redraw paths call only after this flag
    // is set.
    m_firstFrameDone = true;
    _askIfAboveTheCredit();
    _beginStartCheck();
    // The banner stays up until the announcement reports back. The QPointer keeps a late callback
    // from reaching a deleted screen.
    announceUnclaimedPix(this, [self] {
        if (self) self->_endStartCheck();
    });
    // Debt payments a stopped program sent without learning their fate.
    startDetached(settleDebtPaymentsAtStart(this), kTag);
}

void SalesScreen::_askIfAboveTheCredit() {
    // Once per customer: a cart that another customer's answer let pass
    // (or that was filled before credit mode) is asked about for this one.
    if (!isVisible()) return;  // asked when the till is shown
    // The id of the current credit customer, or nullopt outside credit mode. Two nullopts compare
    // equal, so leaving credit mode twice asks nothing.
    std::optional<QString> customer;
    if (m_sales->isFiadoMode() && m_sales->fiadoCustomer())
        customer = m_sales->fiadoCustomer()->value(QStringLiteral("id")).toString();
    // The customer is recorded before the other checks, so each customer is weighed once per
    // change of customer, even when no question is asked.
    if (customer == m_creditAskedFor) return;
    m_creditAskedFor = customer;
    // No question when there is no customer, when credit is unknown, or when an excess was already
    // authorised for this cart.
    if (!customer || !m_sales->customerCredit() || m_sales->isCreditExcessAuthorised()) return;
    const Money available =
        Money::fromDouble(m_sales->customerCredit()->value(QStringLiteral("available")).toDouble());
    const Money finalAmount = m_sales->finalMoney();
    // Only a total strictly above the credit asks. A total equal to the available credit passes.
    if (finalAmount <= available) return;
    QPointer<SalesProvider> cart = m_sales;
    _showCreditLimitExceededDialog(
        finalAmount, available,
        [cart] {
            if (cart) cart->authoriseCreditExcess();
        },
        [] {});
}

void SalesScreen::_redraw() {
    // A side-bar button that the cart's change disables (the finish button
    // while a sale is sent or checked, "Nova Venda" once the cart is empty)
    // would hand the focus on to the next one, where a reader's Enter would
    // act: it goes where a scan lands instead.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Read before refresh, because refresh can disable the focused button. The QPointer turns a
    // widget deleted by refresh into null.
    const bool inSidebar = focused && m_sidebar->isAncestorOf(focused);
    m_sidebar->refresh();
    if (inSidebar && focused && !focused->isEnabled()) focusScanTarget();
    _redrawCart();
    if (m_firstFrameDone) _askIfAboveTheCredit();
}

void SalesScreen::_redrawCart() {
    const QList<SaleItem> lines = m_sales->saleItems();
    if (lines.isEmpty()) {
        // Little height left (a small window): only the small notice fits.
        m_cartStates->setCurrentWidget(m_cartStates->height() < 200 && m_cartStates->height() > 0
                                           ? m_emptySmall
                                           : m_emptyFull);
        for (SaleItemCard* card : m_cards) card->deleteLater();
        m_cards.clear();
        return;
    }
    // The cart positions of the lines shown, in cart order. Each card acts on its line through
    // this position, not through its index in the list.
    std::vector<int> shown;
    if (m_searchText.isEmpty()) {
        for (int i = 0; i < int(lines.size()); ++i) shown.push_back(i);
    } else {
        const SaleSearch search(m_searchText);
        for (int i = 0; i < int(lines.size()); ++i)
            if (search.matches(lines[i].productName, lines[i].sku, lines[i].barcode))
                shown.push_back(i);
    }
    // The tip depends on what was typed: letters only point to the name, anything else points to
    // SKU or EAN.
    if (shown.empty()) {
        m_noResultsHint->setText(SaleSearch::isLettersOnly(m_searchText)
                                     ? QStringLiteral("Use letras para buscar por nome")
                                     : QStringLiteral("Use números para buscar por SKU ou EAN"));
        m_cartStates->setCurrentWidget(m_cartStates->widget(1));
        return;
    }
    // Cards are reused in order and only the surplus is deleted from the end. deleteLater lets a
    // card that is still handling its own click finish first.
    while (m_cards.size() > shown.size()) {
        m_cards.back()->deleteLater();
        m_cards.pop_back();
    }
    for (size_t k = 0; k < shown.size(); ++k) {
        const int position = shown[k];
        const SaleItem& line = lines[position];
        const SaleItemCard::Line view{.productName = line.productName,
                                      .photoPath = line.photoPath,
                                      .unitPrice = line.unitPrice,
                                      .quantity = int(line.quantity),
                                      .totalPrice = line.quantity * line.unitPrice,
                                      .sku = line.sku};
        // Each action captures the line's cart position, which _increaseQuantity and the others
        // check again against the cart when they run.
        auto increase = [this, position] { startDetached(_increaseQuantity(position), kTag); };
        auto decrease = [this, position] { _decreaseQuantity(position); };
        auto remove = [this, position] { _removeItem(position); };
        auto edit = [this, position] { _editQuantity(position); };
        // A new card is needed only once every existing card is in use. It goes in at index k,
        // ahead of the column's closing stretch.
        if (k == m_cards.size()) {
            auto* card = new SaleItemCard(view, increase, decrease, remove, edit);
            m_cardColumn->insertWidget(int(k), card);
            m_cards.push_back(card);
        } else {
            m_cards[k]->setLine(view);
            m_cards[k]->setActions(increase, decrease, remove, edit);
        }
        // The position is kept as a property of the card. The highlight marks the first match
        // found by _performSearch.
        m_cards[k]->setProperty("cartPosition", position);
        m_cards[k]->setHighlighted(m_highlighted == position);
    }
    m_cartStates->setCurrentWidget(m_cartScroll);
}

void SalesScreen::_onSearchEdited(const QString& text) {
    m_searchTimer->stop();
    // Two or more characters wait for the debounce. Fewer clear the filter and the highlight at
    // once, so deleting the search shows the whole cart without delay.
    if (text.size() >= 2) {
        m_pendingSearch = text;
        m_searchTimer->start();
        return;
    }
    m_searchText.clear();
    m_highlighted.reset();
    _redrawCart();
}

void SalesScreen::_performSearch(const QString& text) {
    if (!isStillShown(this)) return;
    const Outcome<void> done = attemptNow([&] {
        // Lower-cased before it is stored, so the filter in _redrawCart and the match here read
        // the same text.
        m_searchText = text.toLower();
        if (m_searchText.isEmpty()) {
            m_highlighted.reset();
        } else {
            const SaleSearch search(m_searchText);
            const QList<SaleItem> lines = m_sales->saleItems();
            m_highlighted.reset();
            for (int i = 0; i < int(lines.size()); ++i) {
                if (search.matches(lines[i].productName, lines[i].sku, lines[i].barcode)) {
                    m_highlighted = i;
                    break;
                }
            }
        }
        _redrawCart();
    });
    if (!done.ok())
        showErrorMessage(
            this, QStringLiteral("Erro ao buscar produtos: ") + failureDetail(done.reason()));
}

// Searches the loaded catalogue by id first and asks the backend only when that fails. The hint
// only narrows the backend's list: a hit must still have the exact id.
QCoro::Task<std::optional<Product>> SalesScreen::_findProduct(qint64 productId, QString hint) {
    for (const Product& product : m_products->products())
        if (product.id == productId) co_return product;
    // Only part of the catalogue may be loaded (a page of 50 after a sale):
    // the backend decides before the seller is told anything.
    qDebug().noquote() << "🔍" << kTag << "Produto" << productId
                       << "fora da lista carregada; buscando no servidor";
    // The screen may be destroyed while this waits. Callers check their QPointer after co_await
    // before they touch members.
    const QList<Product> found = co_await ProductService::instance().searchProducts(hint);
    for (const Product& product : found)
        if (product.id == productId) co_return product;
    co_return std::nullopt;
}

QCoro::Task<> SalesScreen::_increaseQuantity(int position) {
    const QList<SaleItem> lines = m_sales->saleItems();
    // A position from a card that has since gone stale is ignored, so no line is changed.
    if (position < 0 || position >= lines.size()) co_return;
    const SaleItem line = lines[position];
    QPointer<SalesScreen> self(this);
    const QString hint = searchHintOf(line);
    const std::optional<Product> product = co_await _findProduct(line.productId, hint);
    if (!self) co_return;
    if (!product) {
        qWarning().noquote() << "❌" << kTag << "Produto não encontrado:" << line.productId;
        sale_messages::showFloating(this, QStringLiteral("error_outline"),
                                    QStringLiteral("Produto não encontrado"), AppTheme::error,
                                    4000);
        co_return;
    }
    // The cart may have changed while the backend was asked.
    const std::optional<SaleItem> current = lineOf(m_sales->saleItems(), line.productId);
    if (!current) co_return;
    // The new quantity is checked against stock before any change: with a stock of 3 and 3 already
    // in the cart, 4 > 3 shows the shortage and nothing is added.
    const double quantity = current->quantity + 1;
    if (quantity > double(product->stockQuantity)) {
        sale_messages::showInsufficientStock(this, product->name, product->stockQuantity,
                                             qint64(quantity));
        co_return;
    }
    // The stock is passed along clamped, so the provider receives the limit that was checked here.
    m_sales->updateItemQuantity(line.productId, quantity, stockArgument(product->stockQuantity));
}

void SalesScreen::_decreaseQuantity(int position) {
    const QList<SaleItem> lines = m_sales->saleItems();
    if (position < 0 || position >= lines.size()) return;
    const SaleItem& line = lines[position];
    // The minus button never takes a line below 1. Removing a line goes through _removeItem.
    if (line.quantity > 1) m_sales->updateItemQuantity(line.productId, line.quantity - 1);
}

void SalesScreen::_removeItem(int position) {
    const QList<SaleItem> lines = m_sales->saleItems();
    if (position < 0 || position >= lines.size()) return;
    // The card that held the focus now shows another line (or goes): the
    // focus moves to "Adicionar Produto", never to the next line's "Remover",
    // where a second Enter (or a reader's) would remove that line too.
    bool focusInCart = false;
    if (QWidget* focused = QApplication::focusWidget())
        for (SaleItemCard* card : m_cards)
            focusInCart = focusInCart || card == focused || card->isAncestorOf(focused);
    // The focus is recorded before the removal, because the redraw it triggers can give the
    // focused card another line or delete it.
    m_sales->removeItem(lines[position].productId);
    if (focusInCart) focusScanTarget();
}

void SalesScreen::focusScanTarget() {
    // While the start check runs, the banner takes the keys so that a scan is reported as not
    // added instead of opening the sheet.
    if (m_checkingAtStart) {
        m_startCheck->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_addButton->setFocus(Qt::OtherFocusReason);
}

void SalesScreen::_beginStartCheck() {
    m_checkingAtStart = true;
    m_startCheck->show();
    // Seen waiting: the button that opens the sheet is off until then.
    m_addButton->setEnabled(false);
    // The window's own choice counts before it is active too.
    QWidget* focused = window()->focusWidget();
    // The focus is moved only when nothing has it yet, when the add button has it, or when it is
    // inside this screen. Focus elsewhere in the window stays.
    if (!focused || focused == m_addButton || isAncestorOf(focused)) focusScanTarget();
}

void SalesScreen::_endStartCheck() {
    // std::exchange makes a second call do nothing, so a late or repeated callback cannot move the
    // focus again.
    if (!std::exchange(m_checkingAtStart, false)) return;
    // The keyboard goes back where a scan adds a product before the banner
    // goes, or Qt would hand it to whatever follows.
    m_addButton->setEnabled(true);
    if (window()->focusWidget() == m_startCheck) focusScanTarget();
    m_startCheck->hide();
}

void SalesScreen::_watchRoutes() {
    if (!m_watchedHost) return;
    // Runs again on every change to the routes. Qt::UniqueConnection keeps a route that is already
    // watched from getting a second connection.
    for (ModalRoute* route : m_watchedHost->routes())
        connect(route, &ModalRoute::closing, this, &SalesScreen::_afterRouteClosing,
                Qt::UniqueConnection);
}

void SalesScreen::_afterRouteClosing() {
    // The route has given the focus back to where it was when it opened (a
    // side-bar button, a card, the cart search); on the till it belongs
    // where a scan lands, once no other sheet or dialog stays open.
    if (!isVisible() || !m_watchedHost || m_watchedHost->topRoute()) return;
    QWidget* focused = QApplication::focusWidget();
    // Focus in another top-level window, or in a widget outside the till such as the title bar, is
    // left alone.
    if (focused && focused->window() != window()) return;  // another window's
    if (focused && focused != this && !isAncestorOf(focused) && !focused->isAncestorOf(this))
        return;  // the title bar's, not the till's
    focusScanTarget();
}

void SalesScreen::_editQuantity(int position) {
    const QList<SaleItem> lines = m_sales->saleItems();
    if (position < 0 || position >= lines.size()) return;
    QPointer<SalesScreen> self(this);
    auto* dialog =
        new QuantityDialog(lines[position], [self, position](QString text) -> QCoro::Task<bool> {
            if (!self) co_return true;
            co_return co_await self->_updateQuantityFromDialog(position, std::move(text));
        });
    DialogOptions options;
    options.objectName = QStringLiteral("quantityDialogRoute");
    options.focus = dialog->field();
    openDialog(dialog, options, this);
}

QCoro::Task<bool> SalesScreen::_updateQuantityFromDialog(int position, QString text) {
    const QList<SaleItem> lines = m_sales->saleItems();
    // A line that has disappeared while the dialog was open closes the dialog and changes nothing.
    if (position < 0 || position >= lines.size()) co_return true;
    const SaleItem line = lines[position];
    // Text that does not read as a quantity keeps nothing from the dialog and changes no line.
    const std::optional<qint64> quantity = QuantityDialog::readQuantity(text);
    if (!quantity) {
        sale_messages::showFloating(this, QStringLiteral("error"),
                                    QStringLiteral("Digite uma quantidade válida (maior que 0)"),
                                    AppTheme::error, 4000);
        co_return true;
    }
    QPointer<SalesScreen> self(this);
    const QString hint = searchHintOf(line);
    const std::optional<Product> product = co_await _findProduct(line.productId, hint);
    if (!self) co_return true;
    if (!product) {
        // The dialog stays open: the seller may cancel or try again.
        qWarning().noquote() << "❌" << kTag << "Produto não encontrado:" << line.productId;
        sale_messages::showFloating(this, QStringLiteral("error_outline"),
                                    QStringLiteral("Produto não encontrado"), AppTheme::error,
                                    4000);
        co_return false;
    }
    // The typed quantity replaces the current one, so it is compared with the whole stock: 10
    // against a stock of 8 is refused.
    if (*quantity > product->stockQuantity) {
        sale_messages::showInsufficientStock(this, product->name, product->stockQuantity,
                                             *quantity);
        co_return true;
    }
    m_sales->updateItemQuantity(line.productId, double(*quantity),
                                stockArgument(product->stockQuantity));
    sale_messages::showFloating(
        this, QStringLiteral("check_circle"),
        QStringLiteral("Quantidade atualizada para ") + QString::number(*quantity),
        AppTheme::primaryBright, 2000);
    co_return true;
}

// Returns the sheet so eventFilter can hand it the reader's first key.
AddProductSheet* SalesScreen::_showAddProductDialog() {
    QPointer<SalesScreen> self(this);
    auto* sheet = new AddProductSheet(
        [self](QList<QPair<Product, int>> chosen) {
            if (self) self->addChosenProducts(chosen);
        },
        m_sheetSearchDelay);
    BottomSheetOptions options;
    options.initialHeightFraction = 0.9;
    options.minHeightFraction = 0.5;
    options.maxHeightFraction = 0.95;
    options.showDragHandle = true;
    options.topCornerRadius = 24;
    options.objectName = QStringLiteral("addProductSheetRoute");
    options.focus = sheet->searchField();
    options.takesCodes = true;
    openModalBottomSheet(sheet, options, this);
    return sheet;
}

void SalesScreen::addChosenProducts(const QList<QPair<Product, int>>& chosen) {
    // A snapshot of quantities before any addition. _reportAdded counts only what the cart gained
    // beyond it.
    QMap<qint64, double> before;
    for (const SaleItem& line : m_sales->saleItems()) before.insert(line.productId, line.quantity);
    QStringList unpriced;
    for (const auto& [product, quantity] : chosen) {
        // A product without a sellable price is skipped and listed by name, so the report can name
        // every product left out.
        if (!hasSellablePrice(product)) {
            unpriced.append(product.name);
            continue;
        }
        // Units are added one at a time, so the stock check and a credit question can stop the
        // adding partway through.
        for (int i = 0; i < quantity; ++i) _addProductToSaleQuietly(product);
    }
    // Counted is what the cart holds afterwards: a unit held back by the
    // credit limit is in only if the seller answers "Continuar Venda".
    if (m_openCreditQuestions > 0) {
        m_afterCreditQuestions.append(
            [this, chosen, before, unpriced] { _reportAdded(chosen, before, unpriced); });
        return;
    }
    _reportAdded(chosen, before, unpriced);
}

void SalesScreen::_reportAdded(const QList<QPair<Product, int>>& chosen,
                               const QMap<qint64, double>& before, const QStringList& unpriced) {
    int units = 0;
    int kinds = 0;
    const QList<SaleItem> lines = m_sales->saleItems();
    for (const auto& [product, quantity] : chosen) {
        // Products without an id cannot be looked up in the cart and count for nothing.
        if (!product.id) continue;
        const std::optional<SaleItem> line = lineOf(lines, *product.id);
        // Gain is the quantity after minus the quantity before: 2 before and 5 after add 3 units
        // and 1 kind. A product that gained nothing is left out of the count.
        const double gained = (line ? line->quantity : 0.0) - before.value(*product.id, 0.0);
        if (gained <= 0) continue;
        units += int(gained);
        ++kinds;
    }
    if (!isStillShown(this)) return;
    // The refusal wins the messages: the seller must not read "adicionado"
    // and miss that a product stayed out.
    if (!unpriced.isEmpty())
        showErrorMessage(this, unsellablePriceMessage(unpriced.join(QStringLiteral("\", \""))),
                         5000);
    else if (units > 0)
        sale_messages::showProductsAdded(this, units, kinds);
}

bool SalesScreen::_addProductToSaleQuietly(const Product& product) {
    // Refused without touching the cart when there is no stock, no id or no sellable price.
    if (product.stockQuantity <= 0 || !product.id || !hasSellablePrice(product)) return false;
    const std::optional<SaleItem> line = lineOf(m_sales->saleItems(), *product.id);
    // One more unit must still fit the stock: with a stock of 4 and 4 in the cart, the addition is
    // refused.
    if (line && line->quantity + 1 > double(product.stockQuantity)) return false;
    m_sales->addItem(saleItemOf(product));
    const std::optional<SaleItem> after = lineOf(m_sales->saleItems(), *product.id);
    // True only when the quantity really rose. The provider may keep the unit back, for example
    // while it waits on a credit question.
    return after && after->quantity > (line ? line->quantity : 0.0);
}

void SalesScreen::_showCreditLimitExceededDialog(Money finalAmount, Money available,
                                                 std::function<void()> onContinue,
                                                 std::function<void()> onCancel) {
    QString name;
    if (m_sales->fiadoCustomer())
        name = m_sales->fiadoCustomer()->value(QStringLiteral("name")).toString();
    if (name.isEmpty()) name = QStringLiteral("Cliente");
    // Static coroutine with its own arguments: the sheet's result is awaited after the screen may
    // be gone, so only the QPointer reaches it.
    auto run = [](QPointer<SalesScreen> self, QWidget* sheet, Money excess,
                  std::function<void()> go, std::function<void()> stop) -> QCoro::Task<> {
        BottomSheetOptions options;
        // The sheet fills the height and cannot be dismissed by a tap outside, so every question
        // ends in one of its two answers.
        options.barrierDismissible = false;
        options.initialHeightFraction = 1.0;
        options.minHeightFraction = 1.0;
        options.maxHeightFraction = 1.0;
        options.topCornerRadius = 24;
        options.objectName = QStringLiteral("creditLimitSheetRoute");
        const std::optional<QString> choice =
            co_await showModalBottomSheet<QString>(sheet, options, self);
        // Only the continue choice authorises. Any other result, including an empty one, runs
        // stop.
        if (choice == CreditLimitSheet::kContinue) {
            go();
            if (self) sale_messages::showCreditExceeded(self, excess);
        } else {
            stop();
        }
        // Each answer decrements the count. Reports wait until the last open question is answered,
        // and they are dropped when the screen is gone.
        if (!self || --self->m_openCreditQuestions > 0) co_return;
        // Every question has its answer: what waited for them reads the cart now.
        const QList<std::function<void()>> waiting =
            std::exchange(self->m_afterCreditQuestions, {});
        for (const std::function<void()>& report : waiting) report();
    };
    // Counted before the sheet opens, so addChosenProducts sees the question as still open while
    // its units are being added.
    ++m_openCreditQuestions;
    auto* sheet = new CreditLimitSheet(name, finalAmount, available);
    startDetached(
        run(this, sheet, finalAmount - available, std::move(onContinue), std::move(onCancel)),
        kTag);
}

void SalesScreen::_toggleFiadoMode() {
    // Runs as a detached coroutine, so the dialogs do not block the click that opened them.
    auto run = [](QPointer<SalesScreen> self) -> QCoro::Task<> {
        if (self->m_sales->isFiadoMode()) {
            AlertDialogSpec spec;
            spec.title = QStringLiteral("Desativar Modo Fiado?");
            spec.message = QStringLiteral(
                "Tem certeza que deseja desativar o modo fiado?\n\n"
                "Os itens no carrinho serão mantidos, mas a venda não será mais "
                "associada ao cliente.");
            spec.icon = QStringLiteral("warning");
            spec.iconColour = AppTheme::warning;
            spec.actions = {DialogAction{.text = QStringLiteral("Cancelar"), .result = false},
                            DialogAction{.text = QStringLiteral("Desativar"),
                                         .result = true,
                                         .style = DialogButtonStyle::Filled,
                                         .colour = AppTheme::warning}};
            spec.opensOn = 0;  // the cart leaves the customer only on purpose
            DialogOptions options;
            options.objectName = QStringLiteral("fiadoOffDialog");
            // Only an explicit true turns credit mode off. A dismissed dialog leaves the customer
            // attached.
            const std::optional<bool> off = co_await showAlertDialog<bool>(spec, options, self);
            if (off != true || !self) co_return;
            self->m_sales->clearFiadoMode();
            showSnackBar(self, QStringLiteral("Modo fiado desativado"), AppTheme::warning, 4000);
            co_return;
        }
        AlertDialogSpec spec;
        spec.title = QStringLiteral("Modo Fiado");
        // Credit mode starts only from a customer's card in "Clientes": a
        // role without that section hears what it can do instead.
        spec.message = provider<AuthProvider>()->hasPermission(QStringLiteral("clientes"))
                           ? QStringLiteral(
                                 "Para ativar o modo fiado, acesse a tela de Clientes e "
                                 "selecione um cliente com crédito disponível.\n\n"
                                 "No cartão do cliente, abra o menu de ações e escolha "
                                 "\"Venda Fiada\".")
                           : QStringLiteral(
                                 "Vendas fiadas começam na tela de Clientes, que o seu perfil "
                                 "não acessa.\n\n"
                                 "Você pode finalizar esta venda em dinheiro, cartão ou PIX, ou "
                                 "pedir a quem acessa Clientes (vendedor, supervisor, gerente, "
                                 "administrador ou proprietário) que inicie a venda fiada.");
        spec.icon = QStringLiteral("info");
        spec.iconColour = AppTheme::infoDark;
        spec.actions = {DialogAction{.text = QStringLiteral("Entendi"), .result = true}};
        DialogOptions options;
        options.objectName = QStringLiteral("fiadoInfoDialog");
        co_await showAlertDialog<bool>(spec, options, self);
    };
    startDetached(run(this), kTag);
}

void SalesScreen::_showDiscountDialog() {
    // With an empty cart the sidebar's discount press does nothing.
    if (m_sales->saleItems().isEmpty()) return;
    QPointer<SalesScreen> self(this);
    auto* dialog = new DiscountDialog(
        m_sales->totalMoney(), m_sales->discountMoney(), m_sales->additionalMoney(),
        [self](const QString& discount, const QString& surcharge) {
            if (!self) return;
            // Both fields are read and set on every confirm, so clearing a field removes an
            // earlier discount or surcharge.
            self->m_sales->setDiscount(readSaleAmount(discount));
            self->m_sales->setAdditionalAmount(readSaleAmount(surcharge));
        });
    DialogOptions options;
    options.objectName = QStringLiteral("discountDialogRoute");
    options.focus = dialog->discountField();
    openDialog(dialog, options, this);
}

void SalesScreen::_startNewSale() {
    // An empty cart opens no sheet: clearing or starting over has nothing to confirm.
    if (m_sales->saleItems().isEmpty()) return;
    const bool wasFiado = m_sales->isFiadoMode();
    QString name;
    // The mode and the name are read before the sheet opens, so the closing message still names
    // the customer whatever clearCart does to the credit state.
    if (m_sales->fiadoCustomer())
        name = m_sales->fiadoCustomer()->value(QStringLiteral("name")).toString();
    auto run = [](QPointer<SalesScreen> self, bool wasFiado, QString name) -> QCoro::Task<> {
        BottomSheetOptions options;
        options.showDragHandle = true;
        options.objectName = QStringLiteral("newSaleSheetRoute");
        options.maxWidth = 560;
        auto* sheet = new NewSaleSheet(wasFiado ? name : QString());
        const std::optional<bool> clear = co_await showModalBottomSheet<bool>(sheet, options, self);
        // The cart is cleared only on an explicit true from the sheet and only while the screen
        // still exists.
        if (clear != true || !self) co_return;
        self->m_sales->clearCart();
        if (!wasFiado) {
            sale_messages::showTwoLines(
                self, QStringLiteral("newSaleMessage"), QStringLiteral("shopping_cart"),
                QStringLiteral("Nova venda iniciada!"), QString(), AppTheme::primary, 4000);
        } else {
            sale_messages::showTwoLines(
                self, QStringLiteral("newSaleMessage"), QStringLiteral("shopping_cart"),
                QStringLiteral("Nova venda normal iniciada!"),
                name.isEmpty() ? QStringLiteral("Saiu do modo fiado")
                               : QStringLiteral("Saiu do modo fiado (") + name + QLatin1Char(')'),
                AppTheme::primary, 3000);
        }
    };
    startDetached(run(this, wasFiado, name), kTag);
}
