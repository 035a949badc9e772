// The customers section's widgets: the results with their search progress
// and empty state, the wide layout's sidebar and the narrow layout's top.
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "models/tone.h"
#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "screens/customers/customer_card_view.h"
#include "screens/customers/customers_screen.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/edge_shadow.h"
#include "widgets/common/kept_rows_notice.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/top_band_pin.h"
#include "widgets/theme/app_theme.h"

namespace {

// Tag handed to startDetached together with each retried load started from this file.
const char* kTag = "[CUSTOMERS_SCREEN]";

// One filter or sort choice: the sidebar's button and the narrow layout's
// menu entry are made from the same list.
// Its colour is its tone's.
struct Choice {
    // Icon name passed to AppIcons::icon, both for the sidebar button and for the unchosen menu
    // entry.
    const char* icon;
    // Visible text with accented letters, so every use converts it with QString::fromUtf8. It
    // appears on the button, the menu entry, the narrow chip and the tooltip.
    const char* label;
    Tone tone;
    // Key handed to _setFilter or _setSort and compared against _filterStatus or _sortBy. It also
    // ends each button's and action's object name, e.g. "filter_with_debt".
    const char* value;
};

// The order here is the order of the sidebar buttons and of the menu entries. "all" is the one
// value _showChoicesInForce treats as no filter at all.
const Choice kFilterChoices[] = {{"people", "Todos os Clientes", Tone::Info, "all"},
                                 {"warning", "Com Pendências", Tone::Warning, "with_debt"},
                                 {"check_circle", "Sem Pendências", Tone::Success, "no_debt"}};
// Sort keys; none of them repeats a filter key, so choiceOf can search both lists in one pass.
const Choice kSortChoices[] = {{"sort_by_alpha", "Nome", Tone::Info, "name"},
                               {"trending_down", "Maior Débito", Tone::Danger, "debt"},
                               {"credit_card", "Maior Limite", Tone::Success, "credit_limit"}};

// Linear search of the filter list, then the sort list. The pointer it returns points into the
// static arrays and stays valid for the program's life. An unknown or empty value gives nullptr,
// and callers then fall back to the raw string.
const Choice* choiceOf(const QString& value) {
    for (const Choice& c : kFilterChoices)
        if (value == QLatin1String(c.value)) return &c;
    for (const Choice& c : kSortChoices)
        if (value == QLatin1String(c.value)) return &c;
    return nullptr;
}

}  // namespace

// Builds the results area. Its stacked widget holds the card view at page 0 and the empty state at
// page 1, in the order they are added. The progress band and the kept-rows notice are children of
// the area but are never added to its column layout, so they are not laid out in it.
QWidget* CustomersScreen::_buildResults() {
    auto* results = new QWidget(this);
    results->setObjectName(QStringLiteral("customerResults"));
    auto* column = new QVBoxLayout(results);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // How far a search has got through the company's customers.
    m_searchProgress = new QWidget(results);
    m_searchProgress->setObjectName(QStringLiteral("customerSearchProgress"));
    // A plain QWidget paints no style-sheet background without this attribute, so the band's
    // variant would have no visible fill.
    m_searchProgress->setAttribute(Qt::WA_StyledBackground);
    setVariant(m_searchProgress, Variant::ProgressBand);
    auto* progressColumn = new QVBoxLayout(m_searchProgress);
    progressColumn->setContentsMargins(24, 10, 24, 10);
    progressColumn->setSpacing(6);
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    // Starts empty; the progress text is set elsewhere as the search advances.
    m_searchProgressText =
        plainLabel(QString(), QStringLiteral("font-size: 13px; color: " QSS_SUCCESS_TEXT ";"),
                   m_searchProgress);
    m_searchProgressText->setObjectName(QStringLiteral("customerSearchProgressText"));
    // Stretch 1 gives the text all spare width and pushes the resume button to the row's right
    // end.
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
    // Resumes the provider's search from where it stopped, rather than reloading the whole list as
    // the retry buttons below do.
    connect(m_searchResume, &QPushButton::clicked, this, [this] { m_customers->resumeSearch(); });
    // Hidden from the start; it is shown elsewhere when a page fails.
    m_searchResume->hide();
    progressRow->addWidget(m_searchResume);
    progressColumn->addLayout(progressRow);
    m_searchProgressBar = new QProgressBar(m_searchProgress);
    m_searchProgressBar->setObjectName(QStringLiteral("customerSearchProgressBar"));
    // A 4-pixel strip with no percentage text; only the chunk's length shows progress.
    m_searchProgressBar->setTextVisible(false);
    m_searchProgressBar->setFixedHeight(4);
    m_searchProgressBar->setStyleSheet(
        QStringLiteral("QProgressBar { background: " QSS_PRIMARY_OUTLINE
                       "; border: none; border-radius: 2px; }"
                       "QProgressBar::chunk { background: " QSS_SUCCESS "; border-radius: 2px; }"));
    progressColumn->addWidget(m_searchProgressBar);
    // The whole band starts hidden and is shown elsewhere while a search runs.
    m_searchProgress->hide();

    // This is the only child the column lays out. It takes the full area, so the overlays sit on
    // top of it.
    m_resultStates = new QStackedWidget(results);
    column->addWidget(m_resultStates);
    // The band lies over the top of the results rather than above them: the
    // cards stay where they are when it shows or hides, so a click never
    // lands on the card that slid under the pointer.
    new TopBandPin(m_searchProgress);
    new EdgeShadow(m_searchProgress, 4, 40);
    // The notice of customers a failed load left in place lies over them in
    // the same way.
    m_kept = new KeptRowsNotice(QStringLiteral("customersKept"), results);
    // A reload with true, started the same way as the empty state's retry button.
    connect(m_kept, &KeptRowsNotice::retryRequested, this,
            [this] { startDetached(_loadCustomers(true), kTag); });

    m_view = new CustomerCardView(m_resultStates);
    // The view shares the screen's model, so the row numbers it emits index m_model directly.
    m_view->setModel(m_model);
    connect(m_view, &CustomerCardView::customerActivated, this, [this](int row) {
        // Rows outside 0..rowCount()-1, such as -1 or a row gone since the signal was queued, are
        // dropped instead of passed to customerAt.
        if (row >= 0 && row < m_model->rowCount()) openCustomer(m_model->customerAt(row));
    });
    connect(m_view, &CustomerCardView::menuRequested, this, &CustomersScreen::_showMenu);
    connect(m_view, &CustomerCardView::scrollPositionChanged, this, &CustomersScreen::_onScroll);
    // Added first, so it is page 0 of m_resultStates.
    m_resultStates->addWidget(m_view);

    // The empty state sits 100 pixels below the top of a scrollable area.
    auto* scroll = new QScrollArea(m_resultStates);
    scroll->setObjectName(QStringLiteral("customersEmpty"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setVariant(scroll, Variant::Clear);
    // Created without a parent; QScrollArea::setWidget below takes it over.
    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("customersEmptyContent"));
    setVariant(m_emptyState, Variant::Clear);
    auto* emptyColumn = new QVBoxLayout(m_emptyState);
    // The top margin of 100 is what places the empty state 100 pixels down. The stretch added at
    // the end keeps the content at the top instead of centring it.
    emptyColumn->setContentsMargins(24, 100, 24, 24);
    emptyColumn->setSpacing(12);
    // Icon, title and hint all start empty and are filled in elsewhere for each kind of empty
    // result.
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
    // Long hints wrap inside the scroll area's width instead of widening it, which would bring in
    // a horizontal scroll bar.
    m_emptyHint->setWordWrap(true);
    emptyColumn->addWidget(m_emptyHint);
    m_emptyRetry = new QPushButton(QStringLiteral("Tentar Novamente"), m_emptyState);
    m_emptyRetry->setObjectName(QStringLiteral("customersRetryButton"));
    m_emptyRetry->setIcon(AppIcons::icon(QStringLiteral("refresh"), Qt::white, 20));
    m_emptyRetry->setCursor(Qt::PointingHandCursor);
    m_emptyRetry->setMinimumHeight(44);
    setVariant(m_emptyRetry, Variant::PrimaryButton);
    connect(m_emptyRetry, &QPushButton::clicked, this,
            [this] { startDetached(_loadCustomers(true), kTag); });
    // Hidden until a failed load shows it; an empty search or filter has nothing to retry.
    m_emptyRetry->hide();
    // The alignment keeps the button at its natural width; without it the column would stretch it
    // across the whole area.
    emptyColumn->addWidget(m_emptyRetry, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    scroll->setWidget(m_emptyState);
    // Page 1 of m_resultStates.
    m_resultStates->addWidget(scroll);
    return results;
}

// One heading row: an 18-pixel icon and a bold title that takes the rest of the width. The
// 12-pixel top margin sets each section apart from the one before it.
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

// Returns the item and writes its empty value label through the value out-parameter, so the caller
// can fill in the figure later. The value pointer must not be null. The fill is the colour at
// alpha 22 of 255. For example, rgb(0,128,255) gives the background rgba(0,128,255,22), a faint
// tint, while the value keeps the full colour.
QWidget* CustomersScreen::_buildSidebarStatItem(const QString& label, const QColor& colour,
                                                QLabel** value, QWidget* parent) {
    auto* item = new QWidget(parent);
    item->setAttribute(Qt::WA_StyledBackground);
    QColor fill = colour;
    fill.setAlpha(22);
    // The ID selector in the style sheet below matches only this item. A bare background rule
    // would cascade to the child labels and tint them too.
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
    // The colour and icon are stored as dynamic properties because _styleChoice reads them back
    // when it restyles the button. An invalid colour falls back to AppTheme::info.
    button->setProperty("choiceColour", colour.isValid() ? colour : AppTheme::info);
    button->setProperty("choiceIcon", icon);
    // Checkable so that _styleChoice can mark the chosen one with setChecked. The button gets no
    // style sheet here, so it keeps the default look until _styleChoice first runs.
    button->setCheckable(true);
    // The check mark of the chosen one stands at the right, kept there by a
    // layout whatever width the sidebar gives the button; the label's right
    // padding leaves it that room.
    auto* row = new QHBoxLayout(button);
    // The stretch plus the 12-pixel right margin pin the check mark to the right edge.
    // _styleChoice's 38-pixel right padding keeps the label text clear of it.
    row->setContentsMargins(0, 0, 12, 0);
    row->addStretch(1);
    QLabel* check = iconLabel(QStringLiteral("check_circle"),
                              colour.isValid() ? colour : AppTheme::info, 18, button);
    check->setObjectName(QStringLiteral("choiceCheck"));
    // Clicks on the check mark pass through to the button beneath it.
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    check->hide();
    row->addWidget(check, 0, Qt::AlignVCenter);
    return button;
}

// Applies the chosen or unchosen look only to buttons built by _buildFilterButton, since it reads
// their choiceColour and choiceIcon properties. The cached state in choiceStyledSelected is
// trusted only while the checked state agrees with it. For example, clicking the already chosen
// button toggles it to unchecked. A call with selected=true then finds isChecked false, so it runs
// again and re-checks the button.
void CustomersScreen::_styleChoice(QPushButton* button, bool selected) {
    // Every change of the list redraws the screen: a choice whose look is
    // already the right one keeps it, since a style sheet set anew is parsed
    // and the button polished again (a visible wait on the window's thread
    // for a screen built while the main window first shows).
    const QVariant styled = button->property("choiceStyledSelected");
    if (styled.isValid() && styled.toBool() == selected && button->isChecked() == selected) return;
    button->setProperty("choiceStyledSelected", selected);
    const QColor colour = button->property("choiceColour").value<QColor>();
    const QString icon = button->property("choiceIcon").toString();
    button->setChecked(selected);
    // Unchosen buttons get a muted icon; only the chosen one shows its own colour.
    button->setIcon(AppIcons::icon(icon, selected ? colour : AppTheme::textMuted, 18));
    if (selected) {
        // The chosen button gets a 2-pixel border and text in its colour, with a background of the
        // same colour at alpha 25. %1 is used twice and filled by the first arg.
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 0 38px 0 12px;"
                           " border: 2px solid %1;"
                           " border-radius: 8px; background: rgba(%2,%3,%4,25); color: %1;"
                           " font-weight: 700; font-size: 13px; }"
                           "QPushButton:focus { border: 2px solid " QSS_TEXT "; }")
                .arg(colour.name())
                .arg(colour.red())
                .arg(colour.green())
                .arg(colour.blue()));
    } else {
        button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 0 38px 0 12px;"
                           " border: 1px solid " QSS_BORDER ";"
                           " border-radius: 8px; background: white; color: " QSS_TEXT_SUBTLE
                           "; font-size: 13px; }"
                           "QPushButton:hover { background: " QSS_SURFACE_ALT "; }"
                           "QPushButton:focus { border: 2px solid " QSS_SUCCESS "; }"));
    }
    // Looks up the check label by the object name _buildFilterButton gave it. A button without
    // that label still gets restyled, just without a check mark.
    if (auto* check = button->findChild<QLabel*>(QStringLiteral("choiceCheck")))
        check->setVisible(selected);
}

// Builds the wide layout's fixed-width sidebar. It has a success-toned header with the count, and
// a scrolling body with the search slot, four statistics, the filter and sort buttons, and a
// new-customer button. The buttons are recorded in m_filterButtons and m_sortButtons so other code
// can style the one in force.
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
    setVariant(header, Variant::Banner, Tone::Success);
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
    // Starts empty; the count text is written elsewhere.
    m_sidebarCount = plainLabel(
        QString(), QStringLiteral("color: rgba(255,255,255,0.9); font-size: 14px;"), header);
    m_sidebarCount->setObjectName(QStringLiteral("customerCountText"));
    headColumn->addWidget(m_sidebarCount);
    column->addWidget(header);

    auto* scroll = new QScrollArea(sidebar);
    scroll->setObjectName(QStringLiteral("customersSidebarScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The width is fixed by kSidebarWidth, so only vertical scrolling is allowed; content never
    // scrolls sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("customersSidebarBody"));
    setVariant(body, Variant::Surface);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(16, 16, 16, 16);
    b->setSpacing(8);
    // An empty layout kept as a member so that other code can place a widget in it. The narrow top
    // has its counterpart, m_narrowSearchSlot.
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
    // Object names are set only here because the four label pointers exist only after the
    // _buildSidebarStatItem calls above have filled them.
    m_statTotal->setObjectName(QStringLiteral("statTotalValue"));
    m_statPending->setObjectName(QStringLiteral("statPendingValue"));
    m_statDebt->setObjectName(QStringLiteral("statDebtValue"));
    m_statCredit->setObjectName(QStringLiteral("statCreditValue"));

    b->addWidget(_buildSidebarSection(QStringLiteral("filter_list"),
                                      QStringLiteral("Filtrar por Status"), body));
    // One button per filter choice. Each lambda captures its own copy of value, so every button
    // calls _setFilter with its own key.
    for (const Choice& f : kFilterChoices) {
        QPushButton* button =
            _buildFilterButton(QString::fromLatin1(f.icon), QString::fromUtf8(f.label),
                               AppTheme::toneColour(f.tone), body);
        const QString value = QString::fromLatin1(f.value);
        button->setObjectName(QStringLiteral("filter_") + value);
        // The click only calls _setFilter; this code does not restyle the buttons, and the
        // button's own checkable toggle can leave its checked state out of step until _styleChoice
        // runs.
        connect(button, &QPushButton::clicked, this, [this, value] { _setFilter(value); });
        m_filterButtons.append({button, value});
        b->addWidget(button);
    }

    b->addWidget(_buildSidebarSection(QStringLiteral("sort"), QStringLiteral("Ordenar por"), body));
    for (const Choice& c : kSortChoices) {
        QPushButton* button =
            _buildFilterButton(QString::fromLatin1(c.icon), QString::fromUtf8(c.label),
                               AppTheme::toneColour(c.tone), body);
        const QString value = QString::fromLatin1(c.value);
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
    setVariant(add, Variant::PrimaryButton);
    // Opens the sidebar with no customer given, as opposed to openCustomer for an existing card.
    connect(add, &QPushButton::clicked, this, [this] { _openSidebar(std::nullopt); });
    b->addWidget(add);
    // The final stretch keeps all sections packed at the top when the body is taller than its
    // content.
    b->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return sidebar;
}

// Card for the narrow layout. It has a white background, a border in the colour at alpha 80, a
// Note-styled label and the value in the full colour. Like the sidebar items, it hands back its
// empty value label through the value out-parameter.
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

// Builds the narrow layout's top. It has a bar with the heading, the filter chip, the choices
// button and the count badge, and below it the search slot and a row of four statistic cards in
// place of the sidebar.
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
    // Stretch 1 on the heading pushes the chip, the button and the badge to the bar's right end.
    barRow->addWidget(plainLabel(QStringLiteral("Clientes"), Variant::Heading, bar), 1);
    // The narrow layout has no sidebar: the filter in force shows here, and
    // one button offers the sidebar's filter and sort choices.
    m_narrowFilter = plainLabel(QString(), Variant::Chip, bar);
    m_narrowFilter->setObjectName(QStringLiteral("customersActiveFilter"));
    // _showChoicesInForce shows it only when a filter other than "all" is in force.
    m_narrowFilter->hide();
    barRow->addWidget(m_narrowFilter, 0, Qt::AlignVCenter);
    m_narrowChoices = new QPushButton(QStringLiteral("Filtrar e ordenar"), bar);
    m_narrowChoices->setObjectName(QStringLiteral("customersChoicesButton"));
    m_narrowChoices->setIcon(
        AppIcons::icon(QStringLiteral("filter_list"), AppTheme::textSubtle, 20));
    m_narrowChoices->setCursor(Qt::PointingHandCursor);
    m_narrowChoices->setFixedHeight(36);
    setVariant(m_narrowChoices, Variant::OutlinedButton);
    connect(m_narrowChoices, &QPushButton::clicked, this, &CustomersScreen::_showChoicesMenu);
    barRow->addWidget(m_narrowChoices);
    // Starts empty; the count is written elsewhere.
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
    // A dynamic property tags each card with the statistic it shows.
    m_cardTotal->setProperty("stat", QStringLiteral("total"));
    m_cardPending->setProperty("stat", QStringLiteral("pending"));
    m_cardDebt->setProperty("stat", QStringLiteral("debt"));
    m_cardCredit->setProperty("stat", QStringLiteral("credit"));
    for (QWidget* card : {m_cardTotal, m_cardPending, m_cardDebt, m_cardCredit})
        cards->addWidget(card);
    // The trailing stretch keeps the cards at their natural widths, grouped at the left.
    cards->addStretch(1);
    blockColumn->addWidget(m_cardsRow);
    column->addWidget(block);
    return top;
}

// Builds a fresh menu on each click and pops it up under the button. Because of WA_DeleteOnClose,
// each menu deletes itself once closed, and its action groups and actions go with it.
void CustomersScreen::_showChoicesMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("customersChoicesMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QFont bold = menu->font();
    bold.setBold(true);
    // Section titles are disabled, bold actions, so they can't be triggered.
    auto section = [menu, bold](const QString& icon, const QString& title) {
        QAction* head = menu->addAction(AppIcons::icon(icon, AppTheme::textSubtle, 18), title);
        head->setFont(bold);
        head->setEnabled(false);
    };
    // The one in force reads as in the sidebar: a check mark in its colour, in bold.
    auto entries = [this, menu, bold](const auto& choices, const QString& current,
                                      const QString& prefix,
                                      void (CustomersScreen::*choose)(const QString&)) {
        // A QActionGroup is exclusive by default, so at most one entry of each list shows as
        // checked. If the current value matches no choice, none does.
        auto* group = new QActionGroup(menu);
        for (const Choice& c : choices) {
            const QString value = QString::fromLatin1(c.value);
            const bool chosen = value == current;
            // The chosen entry swaps its own icon for a check mark in its tone's colour at 20
            // pixels. The others show their icon in the muted colour.
            QAction* action = menu->addAction(
                chosen ? AppIcons::icon(QStringLiteral("check_circle"),
                                        AppTheme::toneColour(c.tone), 20)
                       : AppIcons::icon(QString::fromLatin1(c.icon), AppTheme::textMuted, 20),
                QString::fromUtf8(c.label));
            // Object names such as "choice_sort_debt", from the given prefix plus the key.
            action->setObjectName(prefix + value);
            action->setCheckable(true);
            action->setChecked(chosen);
            if (chosen) action->setFont(bold);
            group->addAction(action);
            // Calls _setFilter or _setSort through the member pointer with the captured key.
            // Choosing the entry already in force still makes the call.
            connect(action, &QAction::triggered, this,
                    [this, choose, value] { (this->*choose)(value); });
        }
    };
    section(QStringLiteral("filter_list"), QStringLiteral("Filtrar por Status"));
    entries(kFilterChoices, _filterStatus, QStringLiteral("choice_filter_"),
            &CustomersScreen::_setFilter);
    menu->addSeparator();
    section(QStringLiteral("sort"), QStringLiteral("Ordenar por"));
    entries(kSortChoices, _sortBy, QStringLiteral("choice_sort_"), &CustomersScreen::_setSort);
    // Opens at the button's bottom-left corner. popup returns at once, so this method ends with
    // the menu still open.
    menu->popup(m_narrowChoices->mapToGlobal(QPoint(0, m_narrowChoices->height())));
}

// Shows the filter in force as a tone-coloured chip and puts both choices in the button's tooltip.
// For example, "with_debt" and "debt" give the chip "Com Pendências" in the Warning tone and the
// tooltip "Filtrar por Status: Com Pendências\nOrdenar por: Maior Débito". An unknown filter such
// as "foo" hides the chip, and the tooltip shows "foo" as it stands.
void CustomersScreen::_showChoicesInForce() {
    const Choice* filter = choiceOf(_filterStatus);
    const Choice* sort = choiceOf(_sortBy);
    const bool filtered = filter && _filterStatus != QLatin1String("all");
    if (filtered) {
        m_narrowFilter->setText(QString::fromUtf8(filter->label));
        // The variant is set again on each call, since the tone changes with the filter.
        setVariant(m_narrowFilter, Variant::Chip, filter->tone);
    }
    m_narrowFilter->setVisible(filtered);
    m_narrowChoices->setToolTip(QStringLiteral("Filtrar por Status: %1\nOrdenar por: %2")
                                    .arg(filter ? QString::fromUtf8(filter->label) : _filterStatus,
                                         sort ? QString::fromUtf8(sort->label) : _sortBy));
}
