#include "screens/customers/customers_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <algorithm>
#include <climits>
#include <memory>

#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "screens/common/page_context.h"
#include "screens/customers/customer_card_view.h"
#include "screens/customers/customer_detail_hooks.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_sidebar.h"
#include "services/api_service.h"
#include "services/customer_service.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

const char* kTag = "[CUSTOMERS_SCREEN]";
// A read that answers within this is not worth a message.
constexpr int kBusyAfter = 600;
// Shown for a sum while the pages it covers are still being read.
const QString kReadingFigure = QStringLiteral("…");

bool hasToken() {
    const std::optional<QString> token = ApiService::authToken();
    return token && !token->isEmpty();
}

CustomerFilter customerFilter(const QString& search, const QString& status, const QString& sort) {
    CustomerFilter filter;
    filter.search = search;
    filter.status = customerStatusFromKey(status);
    filter.sort = customerSortFromKey(sort);
    return filter;
}

QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

QLineEdit* searchField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("customerSearchField"));
    field->setClearButtonEnabled(true);
    field->setFixedHeight(44);
    field->addAction(AppIcons::icon(QStringLiteral("search"), AppTheme::textMuted, 20),
                     QLineEdit::LeadingPosition);
    field->setStyleSheet(
        QStringLiteral(
            "QLineEdit { border: 1px solid " QSS_BORDER "; border-radius: 10px; padding: 0 8px;"
            " background: " QSS_SURFACE_ALT "; font-size: 14px; color: " QSS_TEXT "; }"
            "QLineEdit:focus { border: 2px solid " QSS_SUCCESS "; background: white; }"));
    return field;
}

// The confirmation asked before a customer is deleted: true on "Excluir".
QWidget* deleteConfirmation(const QString& name) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("deleteCustomerDialog"));
    box->setMinimumWidth(380);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);

    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    QLabel* icon = iconLabel(QStringLiteral("delete_forever"), AppTheme::danger, 28, box);
    icon->setFixedSize(48, 48);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(
        QStringLiteral("background: " QSS_DANGER_CONTAINER "; border-radius: 24px;"));
    head->addWidget(icon);
    QLabel* title = plainLabel(QStringLiteral("Confirmar Exclusão"), Variant::Heading, box);
    title->setObjectName(QStringLiteral("deleteCustomerTitle"));
    head->addWidget(title, 1);
    column->addLayout(head);

    column->addWidget(
        plainLabel(QStringLiteral("Deseja realmente excluir o cliente"), Variant::Body, box));
    QLabel* who =
        plainLabel(QStringLiteral("\"") + name + QStringLiteral("\"?"),
                   QStringLiteral("font-size: 15px; font-weight: 700; color: " QSS_TEXT ";"), box);
    who->setObjectName(QStringLiteral("deleteCustomerName"));
    who->setWordWrap(true);
    column->addWidget(who);

    auto* warning = new QWidget(box);
    warning->setObjectName(QStringLiteral("deleteCustomerWarning"));
    warning->setAttribute(Qt::WA_StyledBackground);
    warning->setStyleSheet(
        QStringLiteral("#deleteCustomerWarning { background: " QSS_WARNING_CONTAINER
                       "; border: 1px solid " QSS_WARNING_OUTLINE "; border-radius: 8px; }"));
    auto* warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(12, 10, 12, 10);
    warningRow->addWidget(
        iconLabel(QStringLiteral("warning_amber"), AppTheme::warning, 20, warning));
    warningRow->addWidget(
        plainLabel(QStringLiteral("Esta ação não pode ser desfeita"),
                   QStringLiteral("color: " QSS_ON_WARNING_CONTAINER "; font-size: 13px;"),
                   warning),
        1);
    column->addWidget(warning);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    QPushButton* cancel = createDialogButton(QStringLiteral("Cancelar"),
                                             DialogButtonStyle::Outlined, AppTheme::textMuted, box);
    cancel->setObjectName(QStringLiteral("deleteCustomerCancel"));
    QObject::connect(cancel, &QPushButton::clicked, box, [box] { closeWithFalse(box); });
    QPushButton* confirm = createDialogButton(QStringLiteral("Excluir"), DialogButtonStyle::Filled,
                                              AppTheme::danger, box);
    confirm->setObjectName(QStringLiteral("deleteCustomerConfirm"));
    confirm->setIcon(AppIcons::icon(QStringLiteral("delete"), Qt::white, 18));
    QObject::connect(confirm, &QPushButton::clicked, box, [box] { closeWithTrue(box); });
    // Opens on the answer that deletes nothing; Escape gives that answer too.
    box->setFocusProxy(cancel);
    desktop_manners::escapePresses(box, cancel);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return box;
}

}  // namespace

CustomersScreen::CustomersScreen(QWidget* parent)
    : QWidget(parent),
      _customerService(std::make_unique<CustomerService>()),
      m_customers(new CustomersProvider(this)),
      m_model(m_customers->model()) {
    setObjectName(QStringLiteral("customersScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_layouts = new QStackedWidget(this);
    layout->addWidget(m_layouts);

    _searchController = searchField(this);
    connect(_searchController, &QLineEdit::textChanged, this, &CustomersScreen::_onSearchChanged);
    connect(m_customers, &CustomersProvider::changed, this, &CustomersScreen::_redraw);
    connect(m_customers, &CustomersProvider::loadFailed, this,
            &CustomersScreen::_announceLoadFailure);
    m_results = _buildResults();

    // Wide: sidebar and results.
    m_wide = new QWidget;
    m_wide->setObjectName(QStringLiteral("customersWide"));
    auto* wideRow = new QHBoxLayout(m_wide);
    wideRow->setContentsMargins(0, 0, 0, 0);
    wideRow->setSpacing(0);
    wideRow->addWidget(_buildLeftSidebar());
    m_wideResultsSlot = new QVBoxLayout;
    m_wideResultsSlot->setContentsMargins(0, 0, 0, 0);
    wideRow->addLayout(m_wideResultsSlot, 1);
    m_layouts->addWidget(m_wide);

    // Narrow: top bar, search block, list.
    m_narrowPage = new QWidget;
    m_narrowPage->setObjectName(QStringLiteral("customersNarrow"));
    auto* narrowColumn = new QVBoxLayout(m_narrowPage);
    narrowColumn->setContentsMargins(0, 0, 0, 0);
    narrowColumn->setSpacing(0);
    narrowColumn->addWidget(_buildNarrowTop());
    m_narrowResultsSlot = new QVBoxLayout;
    m_narrowResultsSlot->setContentsMargins(0, 0, 0, 0);
    narrowColumn->addLayout(m_narrowResultsSlot, 1);
    m_layouts->addWidget(m_narrowPage);

    m_fab = new QPushButton(QStringLiteral("Novo Cliente"), this);
    m_fab->setObjectName(QStringLiteral("newCustomerFab"));
    m_fab->setIcon(AppIcons::icon(QStringLiteral("add"), Qt::white, 22));
    m_fab->setIconSize(QSize(22, 22));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setFixedHeight(52);
    m_fab->setStyleSheet(
        QStringLiteral("QPushButton { background: " QSS_SUCCESS
                       "; color: white; border: none; border-radius: 16px;"
                       " padding: 0 22px; font-size: 15px; font-weight: 600; }"
                       "QPushButton:hover { background: " QSS_SUCCESS_STRONG "; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"));
    m_fab->adjustSize();
    connect(m_fab, &QPushButton::clicked, this, &CustomersScreen::newCustomer);

    // The desktop's refresh: F5 reloads from page 1, as pulling the list down would.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this,
            [this] { startDetached(_loadCustomers(true), kTag); });

    _applyLayout();
    _redraw();
    // The first page is asked for right after the first frame, which shows
    // the busy item meanwhile.
    QPointer<CustomersScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->m_firstLoadPending = false;
        startDetached(self->_loadCustomers(false), kTag);
    });
}

CustomersScreen::~CustomersScreen() = default;

// ---- building ------------------------------------------------------------

QWidget* CustomersScreen::_buildResults() {
    auto* results = new QWidget(this);
    results->setObjectName(QStringLiteral("customerResults"));
    auto* column = new QVBoxLayout(results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // How far a search has got through the company's customers.
    m_searchProgress = new QWidget(results);
    m_searchProgress->setObjectName(QStringLiteral("customerSearchProgress"));
    m_searchProgress->setAttribute(Qt::WA_StyledBackground);
    setVariant(m_searchProgress, Variant::ProgressBand);
    auto* progressColumn = new QVBoxLayout(m_searchProgress);
    progressColumn->setContentsMargins(24, 10, 24, 10);
    progressColumn->setSpacing(6);
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    m_searchProgressText =
        plainLabel(QString(), QStringLiteral("font-size: 13px; color: " QSS_SUCCESS_TEXT ";"),
                   m_searchProgress);
    m_searchProgressText->setObjectName(QStringLiteral("customerSearchProgressText"));
    progressRow->addWidget(m_searchProgressText, 1);
    // After a failed page the search is incomplete: "Nenhum cliente
    // encontrado" alone would invite a duplicate customer.
    m_searchResume = new QPushButton(QStringLiteral("Continuar busca"), m_searchProgress);
    m_searchResume->setObjectName(QStringLiteral("customerSearchResume"));
    m_searchResume->setCursor(Qt::PointingHandCursor);
    m_searchResume->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: " QSS_SUCCESS_TEXT
                       "; border: 1px solid " QSS_SUCCESS "; border-radius: 6px;"
                       " padding: 4px 12px; font-size: 13px; font-weight: 600; }"
                       "QPushButton:hover { background: " QSS_BACKGROUND "; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"));
    connect(m_searchResume, &QPushButton::clicked, this, [this] { m_customers->resumeSearch(); });
    m_searchResume->hide();
    progressRow->addWidget(m_searchResume);
    progressColumn->addLayout(progressRow);
    m_searchProgressBar = new QProgressBar(m_searchProgress);
    m_searchProgressBar->setObjectName(QStringLiteral("customerSearchProgressBar"));
    m_searchProgressBar->setTextVisible(false);
    m_searchProgressBar->setFixedHeight(4);
    m_searchProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: " QSS_PRIMARY_OUTLINE
                       "; border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: " QSS_SUCCESS "; border-radius: 2px; }"));
    progressColumn->addWidget(m_searchProgressBar);
    m_searchProgress->hide();
    column->addWidget(m_searchProgress);

    m_resultStates = new QStackedWidget(results);
    column->addWidget(m_resultStates);

    m_view = new CustomerCardView(m_resultStates);
    m_view->setModel(m_model);
    connect(m_view, &CustomerCardView::customerActivated, this, [this](int row) {
        if (row >= 0 && row < m_model->rowCount()) openCustomer(m_model->customerAt(row));
    });
    connect(m_view, &CustomerCardView::menuRequested, this, &CustomersScreen::_showMenu);
    connect(m_view, &CustomerCardView::scrollPositionChanged, this, &CustomersScreen::_onScroll);
    m_resultStates->addWidget(m_view);

    // The empty state sits 100 pixels below the top of a scrollable area.
    auto* scroll = new QScrollArea(m_resultStates);
    scroll->setObjectName(QStringLiteral("customersEmpty"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setVariant(scroll, Variant::Clear);
    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("customersEmptyContent"));
    setVariant(m_emptyState, Variant::Clear);
    auto* emptyColumn = new QVBoxLayout(m_emptyState);
    emptyColumn->setContentsMargins(24, 100, 24, 24);
    emptyColumn->setSpacing(12);
    m_emptyIcon = new QLabel(m_emptyState);
    m_emptyIcon->setObjectName(QStringLiteral("customersEmptyIcon"));
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyIcon);
    m_emptyTitle = plainLabel(
        QString(), QStringLiteral("font-size: 18px; font-weight: 600; color: " QSS_TEXT_MUTED ";"),
        m_emptyState);
    m_emptyTitle->setObjectName(QStringLiteral("customersEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyHint = plainLabel(
        QString(), QStringLiteral("font-size: 14px; color: " QSS_TEXT_HINT ";"), m_emptyState);
    m_emptyHint->setObjectName(QStringLiteral("customersEmptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    emptyColumn->addWidget(m_emptyHint);
    m_emptyRetry = new QPushButton(QStringLiteral("Tentar Novamente"), m_emptyState);
    m_emptyRetry->setObjectName(QStringLiteral("customersRetryButton"));
    m_emptyRetry->setIcon(AppIcons::icon(QStringLiteral("refresh"), Qt::white, 20));
    m_emptyRetry->setCursor(Qt::PointingHandCursor);
    m_emptyRetry->setMinimumHeight(44);
    m_emptyRetry->setStyleSheet(
        QStringLiteral("QPushButton { background: " QSS_SUCCESS
                       "; color: white; border: none; border-radius: 8px;"
                       " font-size: 14px; font-weight: 600; padding: 0 20px; }"
                       "QPushButton:hover { background: " QSS_SUCCESS_STRONG "; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"));
    connect(m_emptyRetry, &QPushButton::clicked, this,
            [this] { startDetached(_loadCustomers(true), kTag); });
    m_emptyRetry->hide();
    emptyColumn->addWidget(m_emptyRetry, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    scroll->setWidget(m_emptyState);
    m_resultStates->addWidget(scroll);
    return results;
}

QWidget* CustomersScreen::_buildSidebarSection(const QString& icon, const QString& title,
                                               QWidget* parent) {
    auto* head = new QWidget(parent);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 12, 0, 4);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, AppTheme::textSubtle, 18, head));
    row->addWidget(
        plainLabel(
            title,
            QStringLiteral("font-size: 14px; font-weight: 700; color: " QSS_TEXT_SECONDARY ";"),
            head),
        1);
    return head;
}

QWidget* CustomersScreen::_buildSidebarStatItem(const QString& label, const QColor& colour,
                                                QLabel** value, QWidget* parent) {
    auto* item = new QWidget(parent);
    item->setAttribute(Qt::WA_StyledBackground);
    QColor fill = colour;
    fill.setAlpha(22);
    item->setObjectName(QStringLiteral("customerStatItem"));
    item->setStyleSheet(
        QStringLiteral("#customerStatItem { background: rgba(%1,%2,%3,%4); border-radius: 8px; }")
            .arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue())
            .arg(fill.alpha()));
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(
        plainLabel(label, QStringLiteral("font-size: 13px; color: " QSS_TEXT_SECONDARY ";"), item),
        1);
    *value = plainLabel(
        QString(),
        QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(colour.name()), item);
    row->addWidget(*value);
    return item;
}

QPushButton* CustomersScreen::_buildFilterButton(const QString& icon, const QString& label,
                                                 const QColor& colour, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setProperty("choiceColour", colour.isValid() ? colour : AppTheme::info);
    button->setProperty("choiceIcon", icon);
    button->setCheckable(true);
    return button;
}

void CustomersScreen::_styleChoice(QPushButton* button, bool selected) {
    const QColor colour = button->property("choiceColour").value<QColor>();
    const QString icon = button->property("choiceIcon").toString();
    button->setChecked(selected);
    button->setIcon(AppIcons::icon(icon, selected ? colour : AppTheme::textMuted, 18));
    if (selected) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 0 12px; border: 2px solid %1;"
                           " border-radius: 8px; background: rgba(%2,%3,%4,25); color: %1;"
                           " font-weight: 700; font-size: 13px; }"
                           "QPushButton:focus { border: 2px solid " QSS_TEXT "; }")
                .arg(colour.name())
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue()));
    } else {
        button->setStyleSheet(
            QStringLiteral(
                "QPushButton { text-align: left; padding: 0 12px; border: 1px solid " QSS_BORDER ";"
                " border-radius: 8px; background: white; color: " QSS_TEXT_SUBTLE
                "; font-size: 13px; }"
                "QPushButton:hover { background: " QSS_SURFACE_ALT "; }"
                "QPushButton:focus { border: 2px solid " QSS_SUCCESS "; }"));
    }
    // The check mark at the right of the selected choice.
    auto* check = button->findChild<QLabel*>(QStringLiteral("choiceCheck"));
    if (!check) {
        check = iconLabel(QStringLiteral("check_circle"), colour, 18, button);
        check->setObjectName(QStringLiteral("choiceCheck"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    check->move(button->width() - 30, (button->height() - check->height()) / 2);
    check->setVisible(selected);
}

QWidget* CustomersScreen::_buildLeftSidebar() {
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("customersSidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    sidebar->setAttribute(Qt::WA_StyledBackground);
    setVariant(sidebar, Variant::SideColumn);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(sidebar);
    header->setObjectName(QStringLiteral("customersSidebarHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral(
        "#customersSidebarHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
        " stop:0 " QSS_SUCCESS ", stop:1 " QSS_SUCCESS_DARK "); }"));
    auto* headColumn = new QVBoxLayout(header);
    headColumn->setContentsMargins(20, 20, 20, 18);
    headColumn->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(iconLabel(QStringLiteral("people"), Qt::white, 26, header));
    titleRow->addWidget(
        plainLabel(QStringLiteral("Clientes"),
                   QStringLiteral("color: white; font-size: 22px; font-weight: 700;"), header),
        1);
    headColumn->addLayout(titleRow);
    m_sidebarCount = plainLabel(
        QString(), QStringLiteral("color: rgba(255,255,255,0.9); font-size: 14px;"), header);
    m_sidebarCount->setObjectName(QStringLiteral("customerCountText"));
    headColumn->addWidget(m_sidebarCount);
    column->addWidget(header);

    auto* scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("customersSidebarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("customersSidebarBody"));
    setVariant(body, Variant::Surface);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(16, 16, 16, 16);
    b->setSpacing(8);
    m_wideSearchSlot = new QVBoxLayout;
    m_wideSearchSlot->setContentsMargins(0, 0, 0, 0);
    b->addLayout(m_wideSearchSlot);

    b->addWidget(
        _buildSidebarSection(QStringLiteral("bar_chart"), QStringLiteral("Estatísticas"), body));
    b->addWidget(_buildSidebarStatItem(QStringLiteral("Total de Clientes"), AppTheme::info,
                                       &m_statTotal, body));
    b->addWidget(_buildSidebarStatItem(QStringLiteral("Com Pendências"), AppTheme::warning,
                                       &m_statPending, body));
    b->addWidget(_buildSidebarStatItem(QStringLiteral("Total em Débito"), AppTheme::danger,
                                       &m_statDebt, body));
    b->addWidget(_buildSidebarStatItem(QStringLiteral("Crédito Total"), AppTheme::success,
                                       &m_statCredit, body));
    m_statTotal->setObjectName(QStringLiteral("statTotalValue"));
    m_statPending->setObjectName(QStringLiteral("statPendingValue"));
    m_statDebt->setObjectName(QStringLiteral("statDebtValue"));
    m_statCredit->setObjectName(QStringLiteral("statCreditValue"));

    b->addWidget(_buildSidebarSection(QStringLiteral("filter_list"),
                                      QStringLiteral("Filtrar por Status"), body));
    const struct {
        const char* icon;
        const char* label;
        QColor colour;
        const char* value;
    } filters[] = {{"people", "Todos os Clientes", AppTheme::info, "all"},
                   {"warning", "Com Pendências", AppTheme::warning, "with_debt"},
                   {"check_circle", "Sem Pendências", AppTheme::success, "no_debt"}};
    for (const auto& f : filters) {
        QPushButton* button = _buildFilterButton(QString::fromLatin1(f.icon),
                                                 QString::fromUtf8(f.label), f.colour, body);
        const QString value = QString::fromLatin1(f.value);
        button->setObjectName(QStringLiteral("filter_") + value);
        connect(button, &QPushButton::clicked, this, [this, value] { _setFilter(value); });
        m_filterButtons.append({button, value});
        b->addWidget(button);
    }

    b->addWidget(_buildSidebarSection(QStringLiteral("sort"), QStringLiteral("Ordenar por"), body));
    const struct {
        const char* icon;
        const char* label;
        QColor colour;
        const char* value;
    } sorts[] = {{"sort_by_alpha", "Nome", AppTheme::info, "name"},
                 {"trending_down", "Maior Débito", AppTheme::danger, "debt"},
                 {"credit_card", "Maior Limite", AppTheme::success, "credit_limit"}};
    for (const auto& s : sorts) {
        QPushButton* button = _buildFilterButton(QString::fromLatin1(s.icon),
                                                 QString::fromUtf8(s.label), s.colour, body);
        const QString value = QString::fromLatin1(s.value);
        button->setObjectName(QStringLiteral("sort_") + value);
        connect(button, &QPushButton::clicked, this, [this, value] { _setSort(value); });
        m_sortButtons.append({button, value});
        b->addWidget(button);
    }

    b->addSpacing(12);
    auto* add = new QPushButton(QStringLiteral("Novo Cliente"), body);
    add->setObjectName(QStringLiteral("sidebarNewCustomer"));
    add->setIcon(AppIcons::icon(QStringLiteral("person_add"), Qt::white, 20));
    add->setCursor(Qt::PointingHandCursor);
    add->setMinimumHeight(46);
    add->setStyleSheet(
        QStringLiteral("QPushButton { background: " QSS_SUCCESS
                       "; color: white; border: none; border-radius: 10px;"
                       " font-size: 15px; font-weight: 600; }"
                       "QPushButton:hover { background: " QSS_SUCCESS_STRONG "; }"
                       "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }"));
    connect(add, &QPushButton::clicked, this, [this] { _openSidebar(std::nullopt); });
    b->addWidget(add);
    b->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return sidebar;
}

QWidget* CustomersScreen::_buildStatCard(const QString& label, const QColor& colour, QLabel** value,
                                         QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("customerStatCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#customerStatCard { background: white; border: 1px solid rgba(%1,%2,%3,80);"
                       " border-radius: 10px; }")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(plainLabel(label, Variant::Note, card));
    *value = plainLabel(
        QString(),
        QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(colour.name()), card);
    column->addWidget(*value);
    return card;
}

QWidget* CustomersScreen::_buildNarrowTop() {
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("customersNarrowTop"));
    top->setAttribute(Qt::WA_StyledBackground);
    setVariant(top, Variant::Surface);
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(top);
    bar->setObjectName(QStringLiteral("customersTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setVariant(bar, Variant::TopBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    barRow->addWidget(plainLabel(QStringLiteral("Clientes"), Variant::Heading, bar), 1);
    m_narrowCount =
        plainLabel(QString(),
                   QStringLiteral("background: " QSS_SUCCESS "; color: white; border-radius: 12px;"
                                  " padding: 4px 12px; font-weight: 600;"),
                   bar);
    m_narrowCount->setObjectName(QStringLiteral("customerCountBadge"));
    barRow->addWidget(m_narrowCount);
    column->addWidget(bar);

    auto* block = new QWidget(top);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(16, 12, 16, 12);
    blockColumn->setSpacing(12);
    m_narrowSearchSlot = new QVBoxLayout;
    m_narrowSearchSlot->setContentsMargins(0, 0, 0, 0);
    blockColumn->addLayout(m_narrowSearchSlot);
    m_cardsRow = new QWidget(block);
    m_cardsRow->setObjectName(QStringLiteral("customerStatCards"));
    auto* cards = new QHBoxLayout(m_cardsRow);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    m_cardTotal =
        _buildStatCard(QStringLiteral("Total"), AppTheme::info, &m_cardTotalValue, m_cardsRow);
    m_cardPending = _buildStatCard(QStringLiteral("Com Pendências"), AppTheme::warning,
                                   &m_cardPendingValue, m_cardsRow);
    m_cardDebt = _buildStatCard(QStringLiteral("Total em Débito"), AppTheme::danger,
                                &m_cardDebtValue, m_cardsRow);
    m_cardCredit = _buildStatCard(QStringLiteral("Crédito Total"), AppTheme::success,
                                  &m_cardCreditValue, m_cardsRow);
    m_cardTotal->setProperty("stat", QStringLiteral("total"));
    m_cardPending->setProperty("stat", QStringLiteral("pending"));
    m_cardDebt->setProperty("stat", QStringLiteral("debt"));
    m_cardCredit->setProperty("stat", QStringLiteral("credit"));
    for (QWidget* card : {m_cardTotal, m_cardPending, m_cardDebt, m_cardCredit})
        cards->addWidget(card);
    cards->addStretch(1);
    blockColumn->addWidget(m_cardsRow);
    column->addWidget(block);
    return top;
}

// ---- layout --------------------------------------------------------------

void CustomersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A sale or a debt payment elsewhere moved debts this list still shows.
    if (!m_firstLoadPending && m_customers->salesChangedSinceLoad())
        startDetached(_loadCustomers(true), kTag);
}

void CustomersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _applyLayout();
    _placeFloatingButton();
}

void CustomersScreen::_placeFloatingButton() {
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    // The list ends with room for the button, so scrolled to its end no
    // card's figures ("Pendente") lie under it.
    m_view->setEndSpace(m_fab->height() + 16 + 16);
}

void CustomersScreen::_applyLayout() {
    // The window's width decides, as for the rest of the main window.
    const int windowWidth = window() ? window()->width() : width();
    const bool narrow = windowWidth <= kNarrowWidth;
    m_view->setColumns(windowWidth > kThreeColumnsAbove ? 3 : 2);
    if (m_layoutBuilt && narrow == m_narrow) return;
    const bool searchHadFocus = _searchController->hasFocus();
    m_layoutBuilt = true;
    m_narrow = narrow;
    // The search field and the results move between the two layouts.
    if (narrow) {
        m_narrowSearchSlot->addWidget(_searchController);
        m_narrowResultsSlot->addWidget(m_results);
        _searchController->setPlaceholderText(
            QStringLiteral("Buscar por nome, telefone, documento..."));
        m_view->setMode(CustomerCardView::Mode::List);
        m_layouts->setCurrentWidget(m_narrowPage);
    } else {
        m_wideSearchSlot->addWidget(_searchController);
        m_wideResultsSlot->addWidget(m_results);
        _searchController->setPlaceholderText(QStringLiteral("Buscar cliente..."));
        m_view->setMode(CustomerCardView::Mode::Grid);
        m_layouts->setCurrentWidget(m_wide);
    }
    _searchController->show();
    m_results->show();
    if (searchHadFocus) _searchController->setFocus();
    // Open panels are drawn only on the wide layout; they stay open meanwhile.
    for (ModalRoute* route : {m_formRoute.data(), m_detailRoute.data()})
        if (route) route->setVisible(!narrow);
    _redraw();
}

// ---- drawing -------------------------------------------------------------

void CustomersScreen::_redraw() {
    // The figures are the company's: over every customer once every page has
    // arrived. Until then the count is the backend's own total, when it gives
    // one, and the sums wait for the last page rather than show one page's.
    const CustomerStats stats = m_model->stats();
    const qint64 backendTotal = m_customers->totalCustomers();
    const bool reading = !m_customers->hasEveryCustomer() && !m_customers->isSweepHalted() &&
                         (m_customers->hasMore() || m_customers->isLoading());
    const int customers = reading && backendTotal > stats.total
                              ? int(std::min<qint64>(backendTotal, INT_MAX))
                              : stats.total;
    const QString count = CustomerStats::countText(customers);
    m_sidebarCount->setText(count);
    m_narrowCount->setText(count);

    const QString pending = reading ? kReadingFigure : QString::number(stats.withPending);
    const QString debt = reading ? kReadingFigure : CustomerStats::amountText(stats.totalDebt);
    const QString credit = reading ? kReadingFigure : CustomerStats::amountText(stats.totalCredit);
    const QString readingTip =
        reading ? QStringLiteral("Calculando sobre todos os clientes...") : QString();
    m_statTotal->setText(QString::number(customers));
    m_statPending->setText(pending);
    m_statDebt->setText(debt);
    m_statCredit->setText(credit);
    m_cardTotalValue->setText(QString::number(customers));
    m_cardPendingValue->setText(pending);
    m_cardDebtValue->setText(debt);
    m_cardCreditValue->setText(credit);
    for (QLabel* figure : {m_statPending, m_statDebt, m_statCredit, m_cardPendingValue,
                           m_cardDebtValue, m_cardCreditValue})
        figure->setToolTip(readingTip);
    m_cardsRow->setVisible(customers > 0);
    m_cardPending->setVisible(reading || stats.withPending > 0);
    m_cardDebt->setVisible(reading || stats.totalDebt.isPositive());

    for (const auto& [button, value] : std::as_const(m_filterButtons))
        _styleChoice(button, value == _filterStatus);
    for (const auto& [button, value] : std::as_const(m_sortButtons))
        _styleChoice(button, value == _sortBy);

    const bool searching = !_searchController->text().isEmpty();
    const bool sweeping = isSearchingAllPages();
    const bool hasMore = m_customers->hasMore();
    const qint64 total = m_customers->totalCustomers();
    m_view->setBusyItemVisible(hasMore && !searching);
    const bool interrupted = searching && hasMore && m_customers->isSweepHalted();
    m_searchProgress->setVisible(sweeping || interrupted);
    m_searchResume->setVisible(interrupted);
    m_searchProgressBar->setVisible(sweeping);
    if (interrupted) {
        const int loaded = m_model->loadedCount();
        m_searchProgressText->setText(
            total > 0
                ? QStringLiteral("Busca interrompida em %1 de %2 clientes").arg(loaded).arg(total)
                : QStringLiteral("Busca interrompida em %1 clientes").arg(loaded));
    } else if (sweeping) {
        const int loaded = m_model->loadedCount();
        if (total > 0) {
            m_searchProgressText->setText(
                QStringLiteral("Buscando em %1 de %2 clientes...").arg(loaded).arg(total));
            m_searchProgressBar->setRange(0, int(std::min<qint64>(total, INT_MAX)));
            m_searchProgressBar->setValue(std::min(loaded, m_searchProgressBar->maximum()));
        } else {
            m_searchProgressText->setText(QStringLiteral("Buscando em %1 clientes...").arg(loaded));
            m_searchProgressBar->setRange(0, 0);
        }
    }
    if (m_model->rowCount() > 0 || m_customers->isLoading() || m_firstLoadPending || sweeping) {
        m_resultStates->setCurrentWidget(m_view);
        return;
    }
    // A failed load that left nothing to show keeps saying so: an empty
    // company and an unreadable reply must not look alike.
    const QString loadError = m_customers->loadError();
    const bool failed = !loadError.isEmpty() && m_model->loadedCount() == 0;
    if (failed) {
        m_emptyIcon->setPixmap(AppIcons::pixmap(QStringLiteral("error_outline"), AppTheme::danger,
                                                80, devicePixelRatioF()));
        m_emptyTitle->setText(QStringLiteral("Erro ao carregar clientes"));
        m_emptyHint->setText(loadError);
    } else {
        m_emptyIcon->setPixmap(AppIcons::pixmap(
            searching ? QStringLiteral("search_off") : QStringLiteral("people_outline"),
            AppTheme::outline, 80, devicePixelRatioF()));
        m_emptyTitle->setText(searching ? QStringLiteral("Nenhum cliente encontrado")
                                        : QStringLiteral("Nenhum cliente cadastrado"));
        m_emptyHint->setText(searching ? QStringLiteral("Tente ajustar sua busca")
                                       : QStringLiteral("Adicione seu primeiro cliente"));
    }
    m_emptyRetry->setVisible(failed);
    m_resultStates->setCurrentIndex(1);
}

bool CustomersScreen::isLoading() const {
    return m_customers->isLoading();
}
bool CustomersScreen::hasMore() const {
    return m_customers->hasMore();
}
int CustomersScreen::currentPage() const {
    return m_customers->currentPage();
}
bool CustomersScreen::isSearchingAllPages() const {
    return m_customers->isSearchingAllPages();
}

// ---- loading -------------------------------------------------------------

QCoro::Task<> CustomersScreen::_loadCustomers(bool refresh) {
    return m_customers->loadCustomers(refresh);
}

QCoro::Task<> CustomersScreen::_loadMoreCustomers() {
    return m_customers->loadMoreCustomers();
}

void CustomersScreen::_announceLoadFailure(const QString& error) {
    if (isStillShown(this))
        showErrorMessage(this, QStringLiteral("Erro ao carregar clientes: ") + error);
}

void CustomersScreen::_onScroll(int position, int maximum) {
    if (position >= maximum - kLoadMoreDistance && !m_customers->isLoading() &&
        m_customers->hasMore())
        startDetached(_loadMoreCustomers(), kTag);
}

void CustomersScreen::_onSearchChanged(const QString& text) {
    _searchQuery = text.toLower();
    m_customers->search(customerFilter(_searchQuery, _filterStatus, _sortBy));
}

void CustomersScreen::_filterCustomers() {
    m_customers->setFilter(customerFilter(_searchQuery, _filterStatus, _sortBy));
}

void CustomersScreen::_setFilter(const QString& status) {
    _filterStatus = status;
    _filterCustomers();
}

void CustomersScreen::_setSort(const QString& sort) {
    _sortBy = sort;
    _filterCustomers();
}

// ---- panels --------------------------------------------------------------

void CustomersScreen::_openSidebar(std::optional<Customer> customer) {
    if (m_detailRoute) {
        ModalRoute* route = m_detailRoute;
        m_detailRoute = nullptr;
        route->close();
    }
    if (m_formRoute) {
        ModalRoute* route = m_formRoute;
        m_formRoute = nullptr;
        route->close();
    }
    _editingCustomer = customer;
    _showSidebar = true;
    _showDetailSidebar = false;
    _detailCustomer.reset();
    QPointer<CustomersScreen> self(this);
    ModalRoute* route = openCustomerSidebar(this, std::move(customer), {}, [self] {
        if (self) self->_onSidebarSaved();
    });
    m_formRoute = route;
    // However the panel goes (its close control, the scrim, Escape), the
    // section hears of it once it is gone; a panel already replaced is ignored.
    connect(route, &ModalRoute::closed, this, [this, route] {
        if (m_formRoute != route) return;
        m_formRoute = nullptr;
        _closeSidebar();
    });
    route->setVisible(!m_narrow);
}

void CustomersScreen::_closeSidebar() {
    _showSidebar = false;
    _editingCustomer.reset();
    if (m_formRoute) {
        ModalRoute* route = m_formRoute;
        m_formRoute = nullptr;
        route->close();
    }
}

void CustomersScreen::_onSidebarSaved() {
    startDetached(_loadCustomers(true), kTag);
}

void CustomersScreen::_openDetailSidebar(const Customer& customer) {
    if (m_formRoute) {
        ModalRoute* route = m_formRoute;
        m_formRoute = nullptr;
        route->close();
    }
    if (m_detailRoute) {
        ModalRoute* route = m_detailRoute;
        m_detailRoute = nullptr;
        route->close();
    }
    _detailCustomer = customer;
    _showDetailSidebar = true;
    _showSidebar = false;
    _editingCustomer.reset();
    QPointer<CustomersScreen> self(this);
    ModalRoute* route = openCustomerDetailSidebar(
        this, customer, {},
        [self] {
            if (self) self->_onEditFromDetail();
        },
        [self] {
            if (self) startDetached(self->_loadCustomers(true), kTag);
        });
    m_detailRoute = route;
    connect(route, &ModalRoute::closed, this, [this, route] {
        if (m_detailRoute != route) return;
        m_detailRoute = nullptr;
        _closeDetailSidebar();
    });
    route->setVisible(!m_narrow);
}

void CustomersScreen::_closeDetailSidebar() {
    _showDetailSidebar = false;
    _detailCustomer.reset();
    if (m_detailRoute) {
        ModalRoute* route = m_detailRoute;
        m_detailRoute = nullptr;
        route->close();
    }
}

void CustomersScreen::_onEditFromDetail() {
    if (!_detailCustomer) return;
    _openSidebar(*_detailCustomer);
}

// ---- actions -------------------------------------------------------------

void CustomersScreen::newCustomer() {
    if (m_narrow)
        startDetached(_pushForm(std::nullopt), kTag);
    else
        _openSidebar(std::nullopt);
}

void CustomersScreen::openCustomer(const Customer& customer) {
    if (m_narrow)
        startDetached(pushCustomerDetailScreen(this, customer), kTag);
    else
        _openDetailSidebar(customer);
}

void CustomersScreen::editCustomer(const Customer& customer) {
    if (m_narrow)
        startDetached(_pushForm(customer), kTag);
    else
        _openSidebar(customer);
}

QCoro::Task<> CustomersScreen::_pushForm(std::optional<Customer> customer) {
    Navigator* navigator = navigatorOf(this);
    if (!navigator) co_return;
    QPointer<CustomersScreen> self(this);
    const QVariant result = co_await navigator->push(new CustomerFormScreen(std::move(customer)));
    if (!self || !isStillShown(self)) co_return;
    if (result.isValid() && result.toBool()) co_await self->_loadCustomers(true);
}

void CustomersScreen::chooseMenuEntry(const Customer& customer, const QString& value) {
    if (value == QLatin1String("view"))
        openCustomer(customer);
    else if (value == QLatin1String("fiado"))
        startDetached(_startFiadoSale(customer), kTag);
    else if (value == QLatin1String("edit"))
        editCustomer(customer);
    else if (value == QLatin1String("delete"))
        startDetached(_deleteCustomer(customer), kTag);
}

void CustomersScreen::_showMenu(int row, const QPoint& at) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const Customer customer = m_model->customerAt(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("customerCardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; border: 1px solid " QSS_BORDER
                       "; border-radius: 8px; padding: 4px; }"
                       "QMenu::item { padding: 8px 20px 8px 12px; font-size: 14px; color: " QSS_TEXT
                       "; border-radius: 6px; }"
                       "QMenu::item:selected { background: " QSS_SURFACE_MUTED "; }"));
    const struct {
        const char* value;
        const char* label;
        const char* icon;
        QColor colour;
    } entries[] = {{"view", "Ver Detalhes", "visibility", AppTheme::textSubtle},
                   {"fiado", "Venda Fiada", "payment", AppTheme::info},
                   {"edit", "Editar", "edit", AppTheme::textSubtle},
                   {"delete", "Excluir", "delete", AppTheme::danger}};
    for (const auto& e : entries) {
        QAction* action = menu->addAction(AppIcons::icon(QString::fromLatin1(e.icon), e.colour, 20),
                                          QString::fromUtf8(e.label));
        action->setData(QString::fromLatin1(e.value));
        action->setObjectName(QStringLiteral("menu_") + QString::fromLatin1(e.value));
    }
    connect(menu, &QMenu::triggered, this, [this, customer](QAction* action) {
        chooseMenuEntry(customer, action->data().toString());
    });
    menu->popup(at);
}

QCoro::Task<> CustomersScreen::_deleteCustomer(Customer customer) {
    if (!hasToken()) co_return;
    QPointer<CustomersScreen> self(this);
    DialogOptions options;
    options.barrierDismissible = false;
    options.objectName = QStringLiteral("deleteCustomerRoute");
    const std::optional<bool> answer =
        co_await showAppDialog<bool>(deleteConfirmation(customer.name), options, this);
    if (!self || answer != true) co_return;
    const Outcome<void> deleted = co_await attempt(_customerService->deleteCustomer(customer.id));
    if (!self || !isStillShown(self)) co_return;
    if (!deleted.ok()) {
        showErrorMessage(
            this, QStringLiteral("Erro ao excluir cliente: ") + failureDetail(deleted.reason()));
        co_return;
    }
    showSnackBar(this, QStringLiteral("Cliente excluído com sucesso"), AppTheme::success);
    co_await _loadCustomers(true);
}

// ---- the credit-sale hand-off ---------------------------------------------

QCoro::Task<> CustomersScreen::_startFiadoSale(Customer customer) {
    if (!hasToken()) {
        showErrorMessage(this, QStringLiteral("Token de autenticação não encontrado"));
        co_return;
    }
    if (!customer.creditLimit.isPositive()) {
        showWarningMessage(
            this, QStringLiteral("Cliente não possui limite de crédito para vendas fiadas"));
        co_return;
    }
    QPointer<CustomersScreen> self(this);
    // A slow credit read is shown as under way, not as a click that did
    // nothing: past a moment, a message stands until the answer comes.
    struct Busy {
        bool done = false;
        QPointer<QWidget> shown;
    };
    auto busy = std::make_shared<Busy>();
    QTimer::singleShot(kBusyAfter, this, [this, busy, name = customer.name] {
        if (busy->done || !isStillShown(this)) return;
        SnackBarOptions options;
        options.durationMs = 24 * 60 * 60 * 1000;  // until the read ends
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(this))
            busy->shown = messenger->showStandingSnackBar(
                QStringLiteral("Consultando o crédito de %1...").arg(name), options);
    });
    const Outcome<CustomerCredit> checked =
        co_await attempt(_customerService->checkCredit(customer.id));
    busy->done = true;
    if (self && busy->shown)
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(self))
            messenger->dismissSnackBar(busy->shown);
    if (!self || !isStillShown(self)) co_return;
    if (!checked.ok()) {
        showErrorMessage(this, QStringLiteral("Erro ao iniciar venda fiada: ") +
                                   failureDetail(checked.reason()));
        co_return;
    }
    const CustomerCredit& credit = checked.value();
    if (credit.availableCredit.isPositive()) {
        startDetached(_navigateToSalesScreen(customer, credit), kTag);
        co_return;
    }
    showWarningMessage(this, QStringLiteral("Cliente não possui crédito disponível.\nLimite: ") +
                                 credit.formattedCreditLimit() + QStringLiteral("\nUsado: ") +
                                 credit.formattedUsedCredit());
}

QCoro::Task<> CustomersScreen::_navigateToSalesScreen(Customer customer, CustomerCredit credit) {
    QPointer<CustomersScreen> self(this);
    const Outcome<void> handed = attemptNow([&] {
        QVariantMap customerMap;
        customerMap.insert(QStringLiteral("id"), customer.id);
        customerMap.insert(QStringLiteral("name"), customer.name);
        customerMap.insert(QStringLiteral("document"), optionalText(customer.document));
        customerMap.insert(QStringLiteral("phone"), optionalText(customer.phone));
        customerMap.insert(QStringLiteral("email"), optionalText(customer.email));
        QVariantMap creditMap;
        creditMap.insert(QStringLiteral("credit_limit"), credit.creditLimit.toDouble());
        creditMap.insert(QStringLiteral("used_credit"), credit.usedCredit.toDouble());
        creditMap.insert(QStringLiteral("available"), credit.availableCredit.toDouble());
        provider<SalesProvider>()->setFiadoMode(customerMap, creditMap);

        Navigator* navigator = navigatorOf(this);
        if (!navigator) throw AppException(QStringLiteral("Navegação indisponível"));
        // The new main window is the only page: nothing leads back here.
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
    });
    if (!handed.ok()) {
        qWarning().noquote() << "❌" << kTag << "Venda fiada:" << handed.error();
        if (self && isStillShown(self))
            showErrorMessage(self, QStringLiteral("Erro ao iniciar venda fiada: ") +
                                       failureDetail(handed.reason()));
    }
    co_return;
}
