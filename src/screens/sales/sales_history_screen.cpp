/*
 * Shows the sales history: a header with section tabs and Filtros and Atualizar actions, a search
 * bar, a bar of removable filter chips, and a stacked body with loading, error, empty and table
 * pages. The query and rows live in SalesHistoryProvider and its model. Their changed and
 * modelReset signals both call _redraw, which picks the body page and rebuilds the chips. Row
 * actions from the table run as detached coroutines for cancel, delete and resume. After every
 * await, each one checks through a QPointer and isStillShown that the screen still exists before
 * touching it. Cancelling records each step in the session journal, so that after an interrupted
 * run the next start can report how it ended.
 */
#include "screens/sales/sales_history_screen.h"

#include "providers/sales_changes.h"

#include <qcoro/qcorotimer.h>
#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/sale_history_item.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sale_resume.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "providers/sales_history_text.h"
#include "providers/sales_provider.h"
#include "providers/session_journal.h"
#include "screens/common/page_context.h"
#include "screens/sales/sale_invoice_screen.h"
#include "screens/sales/sales_history_filter_sheet.h"
#include "screens/sales/sales_section_tabs.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "services/till_journal.h"
#include "utils/app_exception.h"
#include "utils/crash_point.h"
#include "utils/failure_detail.h"
#include "utils/money.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/date_range_picker.h"
#include "widgets/common/labels.h"
#include "widgets/common/list_state_page.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/navigator.h"
#include "widgets/common/search_field.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"

namespace {

// Passed with every startDetached call here, to label the detached tasks.
const char* kTag = "[SALES_HISTORY]";

const QString kStateTextStyle = QStringLiteral("font-size: 16px; color: " QSS_TEXT_SUBTLE ";");

// A removable chip of the active filters bar.
QToolButton* filterChip(const QString& objectName, const QString& text, QWidget* parent) {
    auto* chip = new QToolButton(parent);
    chip->setObjectName(objectName);
    chip->setText(text);
    chip->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::successText, 16));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setLayoutDirection(Qt::RightToLeft);  // the × after the text
    chip->setToolTip(QStringLiteral("Remover filtro"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QToolButton { background: " QSS_PRIMARY_CONTAINER
                                       "; color: " QSS_SUCCESS_TEXT
                                       "; border: 1px solid " QSS_PRIMARY_OUTLINE_STRONG ";"
                                       " border-radius: 14px; padding: 4px 10px; font-size: 13px; }"
                                       "QToolButton:focus { border: 2px solid " QSS_PRIMARY "; }"));
    return chip;
}

const QString kDayMonth = QStringLiteral("dd/MM");

}  // namespace

SalesHistoryScreen::SalesHistoryScreen(QWidget* parent)
    : QWidget(parent), m_history(new SalesHistoryProvider(this)), m_model(m_history->model()) {
    setObjectName(QStringLiteral("salesHistoryScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _buildAppBar();
    layout->addWidget(m_header);
    layout->addWidget(_buildSearchBar());
    m_filtersBar = _buildFiltersBar();
    layout->addWidget(m_filtersBar);
    layout->addWidget(_buildBody(), 1);

    // Provider changes and model resets both lead to the same full redraw.
    connect(m_history, &SalesHistoryProvider::changed, this, &SalesHistoryScreen::_redraw);
    connect(m_model, &QAbstractItemModel::modelReset, this, &SalesHistoryScreen::_redraw);
    // The first redraw chooses a body page before any load has started.
    _redraw();
    QPointer<SalesHistoryScreen> self(this);
    // The first load is deferred to the event loop so it starts after construction has returned;
    // the QPointer skips it if the screen is already gone.
    QTimer::singleShot(0, this, [self] {
        if (self) startDetached(self->_loadSales(), kTag);
    });
}

SalesHistoryScreen::~SalesHistoryScreen() = default;

void SalesHistoryScreen::_buildAppBar() {
    m_header = new WindowsCustomHeader(this);
    m_header->setTitleText(QStringLiteral("Histórico de Vendas"));
    sales_pages::installSectionTabs(m_header);
    auto* filters =
        new HeaderActionButton(QStringLiteral("filter_list"), QStringLiteral("Filtros"));
    filters->setObjectName(QStringLiteral("salesFiltersAction"));
    // The sheet runs as its own coroutine; the click handler returns at once.
    connect(filters, &QAbstractButton::clicked, this,
            [this] { startDetached(_showFiltersDialog(), kTag); });
    auto* refresh = new HeaderActionButton(QStringLiteral("refresh"), QStringLiteral("Atualizar"));
    refresh->setObjectName(QStringLiteral("salesRefreshAction"));
    connect(refresh, &QAbstractButton::clicked, this,
            [this] { startDetached(_loadSales(), kTag); });
    m_header->setActions({filters, refresh});
}

QWidget* SalesHistoryScreen::_buildSearchBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("salesSearchBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setVariant(bar, Variant::Surface);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    auto* search = new SearchField(QStringLiteral("salesSearchField"),
                                   QStringLiteral("Buscar por cliente, ID da venda..."), bar);
    _searchController = search;
    connect(search, &QLineEdit::returnPressed, this, &SalesHistoryScreen::_submitSearch);
    // The × at the field's end empties the search and loads again.
    m_clearSearch = search->clearAction();
    m_clearSearch->setObjectName(QStringLiteral("salesSearchClear"));
    // A cleared search resets the provider's search text and reloads, without waiting for Enter.
    connect(search, &SearchField::cleared, this, [this] {
        m_history->setSearch(QString());
        startDetached(_loadSales(), kTag);
    });
    row->addWidget(_searchController, 1);
    return bar;
}

QWidget* SalesHistoryScreen::_buildFiltersBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("salesActiveFilters"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setVariant(bar, Variant::Tinted);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    row->addWidget(plainLabel(
        QStringLiteral("Filtros ativos: "),
        QStringLiteral("font-size: 13px; font-weight: 600; color: " QSS_TEXT_SECONDARY ";"), bar));
    auto* scroller = new QScrollArea(bar);
    scroller->setObjectName(QStringLiteral("salesFilterChipsScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setFixedHeight(40);
    setVariant(scroller, Variant::Clear);
    // The chips live in a horizontally scrolling row that ends with a stretch. _redrawFilterChips
    // keeps that stretch as the last item and inserts chips in front of it.
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("salesFilterChips"));
    setVariant(m_chips, Variant::Clear);
    auto* chipsRow = new QHBoxLayout(m_chips);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(8);
    chipsRow->addStretch(1);
    scroller->setWidget(m_chips);
    row->addWidget(scroller, 1);
    auto* clearAll = new QPushButton(QStringLiteral("Limpar todos"), bar);
    clearAll->setObjectName(QStringLiteral("salesClearAllFilters"));
    clearAll->setCursor(Qt::PointingHandCursor);
    clearAll->setFlat(true);
    setVariant(clearAll, Variant::TextLink, Tone::Danger);
    connect(clearAll, &QPushButton::clicked, this, &SalesHistoryScreen::_clearFilters);
    row->addWidget(clearAll);
    return bar;
}

// The stack holds four pages, in order: loading, error, empty and the table box. _redraw selects
// among them by widget, not by index.
QWidget* SalesHistoryScreen::_buildBody() {
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("salesHistoryBody"));
    m_loading = new LoadingWidget;
    m_loading->setObjectName(QStringLiteral("salesHistoryLoading"));
    m_body->addWidget(m_loading);

    const ListStatePage error =
        listStatePage(QStringLiteral("salesHistoryError"), QStringLiteral("error_outline"),
                      AppTheme::dangerStrong, QStringLiteral("Tentar novamente"), kStateTextStyle);
    m_error = error.page;
    m_errorText = error.text;
    QPushButton* retry = error.button;
    m_errorText->setObjectName(QStringLiteral("salesHistoryErrorText"));
    retry->setObjectName(QStringLiteral("salesHistoryRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { startDetached(_loadSales(), kTag); });
    m_body->addWidget(m_error);

    const ListStatePage empty =
        listStatePage(QStringLiteral("salesHistoryEmpty"), QStringLiteral("receipt_long"),
                      AppTheme::outline, QString(), kStateTextStyle);
    m_empty = empty.page;
    empty.text->setText(QStringLiteral("Nenhuma venda encontrada"));
    m_body->addWidget(m_empty);

    auto* tableBox = new QWidget;
    tableBox->setObjectName(QStringLiteral("salesTableBox"));
    auto* boxLayout = new QVBoxLayout(tableBox);
    boxLayout->setContentsMargins(16, 16, 16, 16);
    m_table = new SalesHistoryTable(tableBox);
    m_table->setModel(m_model);
    m_table->setStyleSheet(
        QStringLiteral("#salesTable { border: 1px solid " QSS_BORDER "; border-radius: 8px; }"));
    connect(m_table, &SalesHistoryTable::actionTriggered, this, &SalesHistoryScreen::_onAction);
    // Reaching the table's end asks the provider for the next page without scrolling back up.
    connect(m_table, &SalesHistoryTable::endReached, this, &SalesHistoryScreen::_loadMoreSales);
    boxLayout->addWidget(m_table);
    m_body->addWidget(tableBox);
    return m_body;
}

// Loading shows only while there are no rows yet, so a refresh or load-more with 20 rows already
// listed keeps the table visible. A failure outranks rows. Rows outrank the empty page.
void SalesHistoryScreen::_redraw() {
    QWidget* shown = nullptr;
    if (m_history->isLoading() && m_model->saleCount() == 0)
        shown = m_loading;
    else if (m_history->hasFailed())
        shown = m_error;
    else if (m_model->saleCount() > 0)
        shown = m_table->parentWidget();
    else
        shown = m_empty;
    // The error text is refreshed on every redraw, even when the error page is not the one shown.
    m_errorText->setText(m_history->errorText());
    if (m_body->currentWidget() != shown) m_body->setCurrentWidget(shown);
    // The field's × is visible only while the field has text.
    m_clearSearch->setVisible(!_searchController->text().isEmpty());
    _redrawFilterChips();
}

void SalesHistoryScreen::_redrawFilterChips() {
    const SalesHistoryQuery& query = m_history->query();
    // The whole bar is hidden when the query has no status, period or search.
    m_filtersBar->setVisible(query.hasFilters());
    auto* row = static_cast<QHBoxLayout*>(m_chips->layout());
    // Everything except the last item, the trailing stretch, is removed. deleteLater is used so
    // that a chip whose click led to this redraw is not destroyed while its handler is still
    // running.
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        if (QWidget* chip = item->widget()) chip->deleteLater();
        delete item;
    }
    // Inserting at a rising index keeps the order status, period, search, with the stretch last.
    int at = 0;
    if (!query.status.isEmpty()) {
        QToolButton* chip =
            filterChip(QStringLiteral("salesStatusChip"), sale_status::text(query.status), m_chips);
        connect(chip, &QToolButton::clicked, this, [this] {
            m_history->setStatus(QString());
            startDetached(_loadSales(), kTag);
        });
        row->insertWidget(at++, chip);
    }
    // As in the filter sheet, a period chip appears only when both ends are set.
    if (query.periodStart && query.periodEnd) {
        QToolButton* chip =
            filterChip(QStringLiteral("salesPeriodChip"),
                       query.periodStart->toString(kDayMonth) + QStringLiteral(" - ") +
                           query.periodEnd->toString(kDayMonth),
                       m_chips);
        connect(chip, &QToolButton::clicked, this, [this] {
            m_history->setPeriod(std::nullopt, std::nullopt);
            startDetached(_loadSales(), kTag);
        });
        row->insertWidget(at++, chip);
    }
    if (!query.search.isEmpty()) {
        QToolButton* chip = filterChip(QStringLiteral("salesSearchChip"),
                                       QLatin1Char('"') + query.search + QLatin1Char('"'), m_chips);
        connect(chip, &QToolButton::clicked, this, [this] {
            // Removing the search chip also empties the field, so the field and the query agree.
            _searchController->clear();
            m_history->setSearch(QString());
            startDetached(_loadSales(), kTag);
        });
        row->insertWidget(at++, chip);
    }
}

void SalesHistoryScreen::_submitSearch() {
    // The text goes out as typed, blanks included.
    m_history->setSearch(_searchController->text());
    startDetached(_loadSales(), kTag);
}

QCoro::Task<> SalesHistoryScreen::_loadSales(bool loadMore) {
    // A fresh load (not a load-more) scrolls to the top first, so the new first page is in view.
    if (!loadMore) m_table->scrollToTop();
    co_await m_history->loadSales(loadMore);
}

void SalesHistoryScreen::_loadMoreSales() {
    m_history->loadMoreSales();
}

QCoro::Task<> SalesHistoryScreen::_showFiltersDialog() {
    QPointer<SalesHistoryScreen> self(this);
    const auto choice = co_await SalesHistoryFilterSheet::show(m_history, this);
    // The screen may have been closed while the sheet was open. A dismissed sheet does nothing
    // more.
    if (!self || !isStillShown(self) || !choice) co_return;
    switch (*choice) {
        // Apply only reloads: the status was already written to the provider when it was picked in
        // the sheet.
        case SalesHistoryFilterSheet::Choice::Apply:
            self->_applyFilters();
            break;
        case SalesHistoryFilterSheet::Choice::Clear:
            self->_clearFilters();
            break;
        case SalesHistoryFilterSheet::Choice::PickPeriod:
            co_await self->_selectDateRange();
            break;
    }
}

void SalesHistoryScreen::_applyFilters() {
    startDetached(_loadSales(), kTag);
}

// Resets the provider's filters and the field's text, then reloads with no filters.
void SalesHistoryScreen::_clearFilters() {
    m_history->clearFilters();
    _searchController->clear();
    startDetached(_loadSales(), kTag);
}

QCoro::Task<> SalesHistoryScreen::_selectDateRange() {
    QPointer<SalesHistoryScreen> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    // 31,536,000 seconds is 365 × 86,400, so the picker's earliest day is 365 days before now and
    // its latest is today.
    const QDate first = now.addSecs(-31'536'000).date();
    const QDate last = now.date();
    std::optional<DateRange> initial;
    const SalesHistoryQuery& query = m_history->query();
    // The picker opens on the current period only when both ends are set.
    if (query.periodStart && query.periodEnd)
        initial = DateRange{*query.periodStart, *query.periodEnd};
    const std::optional<DateRange> range = co_await showDateRangePicker(this, initial, first, last);
    if (!self || !isStillShown(self) || !range) co_return;
    // The chosen range replaces the period, and the reload is awaited inside this task.
    self->m_history->setPeriod(range->first, range->second);
    co_await self->_loadSales();
}

void SalesHistoryScreen::_onAction(int row, SalesHistoryTable::Action action) {
    // Rows outside the model are ignored.
    if (row < 0 || row >= m_model->saleCount()) return;
    std::shared_ptr<const SaleHistoryItem> sale = m_model->saleAt(row);
    // A sale with an id of zero or less can only show its details; cancel, resume and delete all
    // need a backend id.
    if (sale->id <= 0 && action != SalesHistoryTable::Action::Details) return;
    switch (action) {
        case SalesHistoryTable::Action::Details:
            _showSaleDetails(sale);
            break;
        case SalesHistoryTable::Action::Cancel:
            startDetached(_cancelSale(sale), kTag);
            break;
        case SalesHistoryTable::Action::Resume:
            startDetached(_resumeSale(sale), kTag);
            break;
        case SalesHistoryTable::Action::Delete:
            startDetached(_deleteSale(sale), kTag);
            break;
    }
}

// A small spinner dialog that the barrier cannot dismiss. Callers keep it through a QPointer and
// close it themselves after their request returns.
DialogRoute* SalesHistoryScreen::_showProgress() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("salesProgress"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->addWidget(new CircularProgressIndicator(40, 4, QColor(), content), 0, Qt::AlignCenter);
    DialogOptions options;
    options.objectName = QStringLiteral("salesProgressDialog");
    options.barrierDismissible = false;
    options.minWidth = 120;
    options.maxWidth = 160;
    return openDialog(content, options, this);
}

void SalesHistoryScreen::_showSaleDetails(std::shared_ptr<const SaleHistoryItem> sale) {
    Navigator* navigator = navigatorOf(this);
    if (!navigator) return;
    // The invoice screen receives the shared sale item directly, without a further fetch.
    auto pushed = navigator->push(new SaleInvoiceScreen(std::move(sale)));
    Q_UNUSED(pushed);  // nothing waits for the receipt
}

// Asks for confirmation, then records the cancel in the journal before sending. If the answer is
// lost with an unknown outcome, it reads the sale back once instead of sending again. It then
// reports the result, marks the journal entry shown when the seller has been told a definite
// result, and on success reloads products and the history.
QCoro::Task<> SalesHistoryScreen::_cancelSale(std::shared_ptr<const SaleHistoryItem> sale) {
    QPointer<SalesHistoryScreen> self(this);
    const QString title = QStringLiteral("Cancelar Venda");
    const QString question = sales_history_text::cancelQuestion(*sale);
    const std::optional<bool> confirmed =
        co_await showConfirmationDialog(title, question, QStringLiteral("Não"),
                                        QStringLiteral("Sim, Cancelar"), AppTheme::danger, this);
    if (!self || !isStillShown(self) || confirmed != true) co_return;

    // Each flag is set on exactly one path. cancelled: the backend cancelled. outcomeUnknown: the
    // request failed without a definite answer. readNotCancelled: the read-back found a status
    // other than cancelled.
    QPointer<DialogRoute> progress = self->_showProgress();
    bool cancelled = false;
    bool outcomeUnknown = false;
    bool readNotCancelled = false;  // read back after an unknown outcome
    QString failure;
    // Named steps a crash test ends the program at: the cancel sent and its
    // answer kept, unanswered and read back.
    // Kept until the seller has read how it ended: a program stopped on the
    // way tells at its next start whether the sale was cancelled, and which
    // PIX to hand back.
    sessionJournal().cancelSending(
        {sale->id, sales_history_text::providerPix(*sale), sale->loweredStock(), false});
    crash_point::reach("history.cancel.sending");
    try {
        // A false answer without an exception leaves cancelled false and failure empty, so the
        // message becomes the "Erro ao cancelar venda: " prefix alone.
        cancelled = co_await ApiService::cancelSale(sale->id);
        if (cancelled) sessionJournal().cancelAnswered(sale->id);
        crash_point::reach("history.cancel.answered");
    } catch (const ApiException& e) {
        failure = failureDetail(e.describe());
        outcomeUnknown = e.outcomeUnknown();
    } catch (...) {
        failure = exceptionDetail(std::current_exception());
    }
    // The read-back runs only while the screen is still shown. Otherwise the unknown outcome stays
    // unconfirmed in the journal.
    if (outcomeUnknown && self && isStillShown(self)) {
        // The backend may have cancelled it: what it holds now decides,
        // and the cancel is not sent again.
        SnackBarOptions notice;
        notice.backgroundColour = AppTheme::warning;
        notice.durationMs = 24 * 60 * 60 * 1000;  // until the read below ends
        QPointer<QWidget> confirming;
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(self))
            confirming = messenger->showStandingSnackBar(
                sales_history_text::confirmingCancelMessage(*sale), notice);
        // The read's own failure is caught by attempt and ends in the unconfirmed branch below.
        const Outcome<std::optional<OrderedJson>> read =
            co_await attempt(ApiService::getSale(sale->id));
        crash_point::reach("history.cancel.readback");
        if (self) {
            if (SnackBarMessenger* messenger = SnackBarMessenger::of(self))
                messenger->dismissSnackBar(confirming);
        }
        // A status is taken only from a successful read that returned an object.
        const OrderedJson* status = read.ok() && read.value() && read.value()->isObject()
                                        ? read.value()->find(u"status")
                                        : nullptr;
        // Compared in lower case, so "Cancelled" and "CANCELLED" also count as cancelled.
        if (status && status->isString() && status->toString().toLower() == u"cancelled") {
            cancelled = true;
            sessionJournal().cancelAnswered(sale->id);
        } else if (status) {
            readNotCancelled = true;
            failure = sales_history_text::notCancelledMessage(*sale);
        } else {
            failure = sales_history_text::unconfirmedCancelMessage(*sale);
        }
    } else if (!cancelled) {
        // Only the plain failure path gets this prefix; the unknown-outcome paths keep their own
        // messages.
        failure = QStringLiteral("Erro ao cancelar venda: ") + failure;
    }
    // Whether or not the history is still shown, a cancel changes what the
    // customers section and the dashboard show.
    if (cancelled) sales_changes::raise();
    // The progress dialog is closed even when the screen is gone; the QPointer covers a dialog
    // that was already closed.
    if (progress) progress->close();
    if (!self || !isStillShown(self)) co_return;
    if (!cancelled) {
        // Unknown outcomes stay on screen for 8 seconds instead of 4.
        showErrorMessage(self, failure, outcomeUnknown ? 8000 : 4000);
        // Known not cancelled, the seller was told so; unconfirmed, the next
        // start looks again.
        if (!outcomeUnknown || readNotCancelled) sessionJournal().cancelShown(sale->id);
        co_return;
    }
    // The backend put back into stock whatever the sale had taken out.
    const Outcome<void> reloaded =
        co_await attempt(provider<ProductsProvider>()->loadProducts(true));
    if (!self || !isStillShown(self)) co_return;
    // The sale is cancelled at this point; only the stock reload failed. The journal entry is not
    // marked shown on this path.
    if (!reloaded.ok()) {
        showErrorMessage(
            self, QStringLiteral("Erro ao cancelar venda: ") + failureDetail(reloaded.reason()));
        co_return;
    }
    showSuccessMessage(self, sales_history_text::cancelledMessage(*sale));
    sessionJournal().cancelShown(sale->id);
    co_await self->_loadSales();
}

// Confirms through a dialog that opens on "Cancelar", adds a bold warning line, deletes, then
// reloads. A failure offers a retry that restarts this whole flow, confirmation included.
QCoro::Task<> SalesHistoryScreen::_deleteSale(std::shared_ptr<const SaleHistoryItem> sale) {
    QPointer<SalesHistoryScreen> self(this);
    const QString id = QString::number(sale->id);
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Excluir Venda");
    spec.message = QStringLiteral("Deseja realmente excluir a venda #") + id + QLatin1Char('?');
    spec.actions = {{QStringLiteral("Cancelar"),
                     QVariant(false),
                     DialogButtonStyle::Text,
                     AppTheme::textSubtle,
                     {}},
                    {QStringLiteral("Sim, Excluir"),
                     QVariant(true),
                     DialogButtonStyle::Filled,
                     AppTheme::danger,
                     {}}};
    spec.opensOn = 0;  // the deletion cannot be undone: Enter alone never confirms it
    QWidget* content = createAlertDialogContent(spec);
    QLabel* warning = plainLabel(
        QStringLiteral(
            "⚠️ ATENÇÃO: Esta ação irá remover permanentemente a venda do sistema e "
            "não pode ser desfeita!"),
        QStringLiteral("font-size: 14px; font-weight: 700; color: " QSS_ERROR ";"), content);
    warning->setObjectName(QStringLiteral("deleteSaleWarning"));
    warning->setWordWrap(true);
    // The warning is inserted at position 2 of the dialog's column, only when that layout is a
    // QVBoxLayout.
    if (auto* layout = qobject_cast<QVBoxLayout*>(content->layout()))
        layout->insertWidget(2, warning);
    const std::optional<bool> confirmed =
        co_await showAppDialog<bool>(content, DialogOptions(), this);
    if (!self || !isStillShown(self) || confirmed != true) co_return;

    QPointer<DialogRoute> progress = self->_showProgress();
    // attempt turns a thrown failure into an Outcome, so the progress dialog is always closed
    // below.
    const Outcome<bool> deleted = co_await attempt(ApiService::deleteSale(sale->id));
    if (progress) progress->close();
    if (!self || !isStillShown(self)) co_return;
    if (!deleted.ok()) {
        SnackBarOptions options;
        options.backgroundColour = AppTheme::danger;
        // The retry captures the sale and a QPointer to the screen, and does nothing if the screen
        // has gone.
        options.action = SnackBarAction{QStringLiteral("Tentar Novamente"), [self, sale] {
                                            if (self) startDetached(self->_deleteSale(sale), kTag);
                                        }};
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(self))
            messenger->showSnackBar(sales_history_text::deleteFailureMessage(deleted.error()),
                                    options);
        co_return;
    }
    showSuccessMessage(
        self, QStringLiteral("Venda #") + id + QStringLiteral(" excluída permanentemente!"));
    co_await self->_loadSales();
}

// Fetches the sale, checks that it has a non-null id, waits m_resumeDelay, parses every line into
// a ResumedSale, and only then replaces the cart and opens the main window.
QCoro::Task<> SalesHistoryScreen::_resumeSale(std::shared_ptr<const SaleHistoryItem> sale) {
    QPointer<SalesHistoryScreen> self(this);
    QPointer<DialogRoute> progress = _showProgress();
    // The delay is copied before the first await, so the value in effect when the resume started
    // is used.
    const std::chrono::milliseconds delay = m_resumeDelay;
    const Outcome<std::optional<OrderedJson>> fetched =
        co_await attempt(ApiService::getSale(sale->id));
    if (progress) progress->close();
    if (!self || !isStillShown(self)) co_return;

    QString failure;
    if (!fetched.ok()) {
        failure = fetched.error();
    } else {
        const std::optional<OrderedJson>& data = fetched.value();
        // A missing, non-object or null-id answer is treated as a failure, with its text built
        // from an AppException.
        const OrderedJson* id = data && data->isObject() ? data->find(u"id") : nullptr;
        if (!id || id->isNull())
            failure = AppException(QStringLiteral("Dados da venda não encontrados ou inválidos"))
                          .toString();
    }
    if (!failure.isEmpty()) {
        SnackBarOptions options;
        options.backgroundColour = AppTheme::danger;
        options.action = SnackBarAction{QStringLiteral("Tentar Novamente"), [self, sale] {
                                            if (self) startDetached(self->_resumeSale(sale), kTag);
                                        }};
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(self))
            messenger->showSnackBar(sales_history_text::resumeFailureMessage(failure), options);
        co_return;
    }

    // The pause comes after the fetch and before the cart changes; the screen check is repeated
    // after it.
    co_await QCoro::sleepFor(delay);
    if (!self || !isStillShown(self)) co_return;
    // Every line is read and checked before the cart is touched: a sale that
    // does not read leaves the cart as it was.
    const Outcome<ResumedSale> resumed =
        attemptNow([&] { return ResumedSale::fromJson(*fetched.value()); });
    if (!resumed.ok()) {
        showErrorMessage(
            self, QStringLiteral("Erro ao carregar venda: ") + failureDetail(resumed.reason()));
        co_return;
    }
    SalesProvider* cart = provider<SalesProvider>();
    replaceCart(*cart, resumed.value());
    // The amount shown is the cart's final amount after replaceCart, not a total read from the
    // fetched sale.
    showSuccessMessage(self,
                       QStringLiteral("Venda #") + resumed.value().idText +
                           QStringLiteral(" carregada - R$ ") +
                           money::formatDecimal(cart->finalAmount()),
                       3000);
    sales_pages::openMainWindow(self, 0);
}

// Does nothing without a navigator; otherwise it pushes a new history screen, whose own
// constructor starts the first load.
void openSalesHistory(QWidget* context) {
    Navigator* navigator = navigatorOf(context);
    if (!navigator) return;
    auto pushed = navigator->push(new SalesHistoryScreen());
    Q_UNUSED(pushed);  // nothing waits for the history or acts when it closes
}
