/*
 * Builds the users screen: a header (app bar when standalone, title block when embedded), a search
 * field and a four-page stack showing loading, error, empty or the user cards. UsersProvider owns
 * the list; its changed signal drives redraw, which picks the page and the add control's
 * visibility, and its model's reset drives rebuildCards, which replaces every card. Searches,
 * retries, saves and deactivations all reload through startLoad with the stored search text.
 * Opening the form and deactivating re-check UserRights before acting and guard the screen with a
 * QPointer across waits or callbacks.
 */
#include "screens/users/user_management_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "models/user_record.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/user_list_model.h"
#include "providers/user_rights.h"
#include "providers/users_provider.h"
#include "screens/common/page_context.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_form_sidebar.h"
#include "utils/date_time.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/navigator.h"
#include "widgets/common/page_app_bar.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/search_field.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/letter_avatar.h"
#include "widgets/theme/app_theme.h"

namespace {
// The floating button (56) and its margin (24), and a gap of 16 above it.
constexpr int kFloatingButtonClearance = 56 + 24 + 16;
}  // namespace

namespace {

// Page indices of m_listArea; they hold only because buildListArea adds the pages in this order:
// Loading 0, Error 1, Empty 2, List 3.
enum ListPage { Loading, Error, Empty, List };

// A menu entry drawn as an icon and a text in one colour.
QWidgetAction* menuEntry(const QString& name, const QString& icon, const QString& text,
                         const QColor& colour, QMenu* menu) {
    // The action belongs to the menu; its text is set as well so the action still carries the
    // label even though the row widget is what gets drawn.
    auto* action = new QWidgetAction(menu);
    action->setObjectName(name);
    action->setText(text);
    auto* row = new QWidget(menu);
    row->setObjectName(QStringLiteral("menuEntry"));
    row->setAttribute(Qt::WA_StyledBackground);
    // The menu focuses the entry the arrow keys reach: it lights up like the
    // one under the pointer.
    row->setFocusPolicy(Qt::StrongFocus);
    // The QSS_* macros are joined to the literal at compile time, so they must expand to string
    // literals.
    row->setStyleSheet(QStringLiteral("#menuEntry:hover { background: " QSS_SURFACE_MUTED "; }"
                                      "#menuEntry:focus { background: " QSS_PRIMARY_CONTAINER
                                      "; }"));
    row->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 24, 10);
    layout->setSpacing(12);
    layout->addWidget(iconLabel(icon, colour, 20, row));
    layout->addWidget(
        plainLabel(text, QStringLiteral("color: %1; font-size: 14px;").arg(colour.name()), row));
    action->setDefaultWidget(row);
    return action;
}

}  // namespace

// The first redraw runs before any load has started, so whatever page it picks is replaced once
// the provider reports its state.
UserManagementScreen::UserManagementScreen(bool standalone, QWidget* parent)
    : QWidget(parent), m_standalone(standalone), m_users(new UsersProvider(this)) {
    setObjectName(QStringLiteral("userManagementScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_standalone) {
        layout->addWidget(buildAppBar());
    } else {
        layout->addWidget(buildTitleBlock());
    }
    layout->addWidget(buildSearchBox());
    layout->addWidget(buildListArea(), 1);

    // The floating button is a child outside the layout; placeAddButton positions it by hand on
    // every redraw and resize.
    if (!m_standalone) {
        auto* fab = new QPushButton(this);
        fab->setObjectName(QStringLiteral("addUserButton"));
        fab->setToolTip(QStringLiteral("Adicionar Usuário"));
        fab->setAccessibleName(QStringLiteral("Adicionar Usuário"));
        fab->setCursor(Qt::PointingHandCursor);
        fab->setFixedSize(56, 56);
        fab->setIcon(AppIcons::icon(QStringLiteral("add"), Qt::white, 28));
        fab->setIconSize(QSize(28, 28));
        // Only the keyboard focuses it, and its focus ring is round like it.
        fab->setFocusPolicy(Qt::TabFocus);
        fab->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 28px; "
                           "outline: none; }"
                           "QPushButton:hover { background: %2; }"
                           "QPushButton:focus { border: 3px solid %3; }")
                .arg(AppTheme::primary.name(), AppTheme::primary.darker(110).name(),
                     AppTheme::focusRing.name()));
        connect(fab, &QPushButton::clicked, this, [this] { _showUserForm(); });
        m_addButton = fab;
    }

    // Two paths: changed only switches pages and the add control, while the model reset is what
    // rebuilds the cards.
    connect(m_users, &UsersProvider::changed, this, &UserManagementScreen::redraw);
    connect(m_users->model(), &QAbstractItemModel::modelReset, this,
            &UserManagementScreen::rebuildCards);
    // Rights or the signed-in user may change: the add control, the cards'
    // menus and the "Você" tag follow them.
    connect(provider<AuthProvider>(), &AuthProvider::changed, this, [this] {
        // While loading or after a failure the list page is not shown, so the cards are left alone
        // until then.
        if (!m_users->isLoading() && !m_users->hasFailed()) rebuildCards();
        redraw();
    });
    redraw();
    // The first load starts once the screen is on its way to the screen.
    QTimer::singleShot(0, this, [this] { _loadData(); });
}

UserManagementScreen::~UserManagementScreen() = default;

// Converts each model record back to JSON, in model order; empty when nothing is loaded.
QList<OrderedJson> UserManagementScreen::records() const {
    QList<OrderedJson> records;
    for (const UserRecord& record : m_users->model()->records()) records.append(record.toJson());
    return records;
}

bool UserManagementScreen::isLoading() const {
    return m_users->isLoading();
}

const std::optional<QString>& UserManagementScreen::errorText() const {
    return m_users->error();
}

QWidget* UserManagementScreen::buildAppBar() {
    auto* bar =
        new PageAppBar(QStringLiteral("usersAppBar"), QStringLiteral("usersBackButton"), this);
    // Leaves the page without a result, so a pusher waiting on it gets no value.
    connect(bar->backButton(), &QToolButton::clicked, this, [this] { closeWithoutValue(this); });
    m_backButton = bar->backButton();
    bar->setTitle(QStringLiteral("Gerenciar Usuários"));
    QToolButton* add = bar->addIconAction(QStringLiteral("addUserButton"), QStringLiteral("add"),
                                          QStringLiteral("Adicionar Usuário"));
    connect(add, &QToolButton::clicked, this, [this] { _showUserForm(); });
    m_addButton = add;
    return bar;
}

QWidget* UserManagementScreen::buildTitleBlock() {
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(24, 24, 24, 8);
    layout->setSpacing(4);
    auto* title = plainLabel(
        QStringLiteral("Gerenciar Usuários"),
        QStringLiteral("font-size: 24px; font-weight: 700; color: " QSS_TEXT ";"), block);
    title->setObjectName(QStringLiteral("usersTitle"));
    layout->addWidget(title);
    layout->addWidget(
        plainLabel(QStringLiteral("Adicionar, editar e gerenciar usuários do sistema"),
                   QStringLiteral("font-size: 14px; color: " QSS_TEXT_MUTED ";"), block));
    return block;
}

QWidget* UserManagementScreen::buildSearchBox() {
    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    // Standalone has no title block above, so the field gets 16 px of top room instead of 8.
    layout->setContentsMargins(24, m_standalone ? 16 : 8, 24, 8);
    auto* search = new SearchField(QStringLiteral("userSearchBox"),
                                   QStringLiteral("Buscar por nome ou email..."), holder);
    m_searchBox = search;
    // Typing only keeps the text; Enter searches, and so does emptying it with the ×.
    connect(m_searchBox, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_search = text; });
    connect(m_searchBox, &QLineEdit::returnPressed, this, [this] { startLoad(); });
    connect(search, &SearchField::cleared, this, [this] { startLoad(); });
    layout->addWidget(m_searchBox);
    return holder;
}

QWidget* UserManagementScreen::buildListArea() {
    m_listArea = new QStackedWidget(this);
    m_listArea->setObjectName(QStringLiteral("userListArea"));

    // Index 0 (Loading); the next three additions must stay in the ListPage order.
    m_listArea->addWidget(new LoadingWidget(m_listArea));

    auto* error = new QWidget(m_listArea);
    error->setObjectName(QStringLiteral("userListError"));
    {
        auto* layout = new QVBoxLayout(error);
        layout->setSpacing(12);
        layout->addStretch(1);
        layout->addWidget(iconLabel(QStringLiteral("error_outline"), AppTheme::danger, 64, error),
                          0, Qt::AlignHCenter);
        // Empty here; redraw fills it with the provider's error each time the Error page is
        // chosen.
        m_errorLabel = plainLabel(QString(), Variant::Body, error);
        m_errorLabel->setObjectName(QStringLiteral("userListErrorText"));
        m_errorLabel->setAlignment(Qt::AlignCenter);
        m_errorLabel->setWordWrap(true);
        layout->addWidget(m_errorLabel);
        auto* retry = createDialogButton(QStringLiteral("Tentar Novamente"),
                                         DialogButtonStyle::Filled, AppTheme::primary, error);
        retry->setObjectName(QStringLiteral("userListRetryButton"));
        connect(retry, &QPushButton::clicked, this, [this] { startLoad(); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }
    m_listArea->addWidget(error);

    auto* empty = new QWidget(m_listArea);
    empty->setObjectName(QStringLiteral("userListEmpty"));
    {
        auto* layout = new QVBoxLayout(empty);
        layout->setSpacing(12);
        layout->addStretch(1);
        layout->addWidget(iconLabel(QStringLiteral("people_outline"), AppTheme::outline, 64, empty),
                          0, Qt::AlignHCenter);
        auto* text =
            plainLabel(QStringLiteral("Nenhum usuário encontrado"), Variant::EmptyText, empty);
        text->setAlignment(Qt::AlignCenter);
        layout->addWidget(text);
        layout->addStretch(1);
    }
    m_listArea->addWidget(empty);

    // Index 3 (List); the scroll area holds the cards column built below.
    m_scroll = scrollColumn(m_listArea, QStringLiteral("userListScroll"));
    setVariant(m_scroll, Variant::Clear);
    // Created without a parent; setWidget hands it to the scroll area, which then owns it.
    m_cards = new QWidget;
    m_cards->setObjectName(QStringLiteral("userCards"));
    setVariant(m_cards, Variant::Clear);
    m_cardsLayout = new QVBoxLayout(m_cards);
    // Room at the bottom so the floating add button never hides the last card's menu.
    // The end of the list stays clear of the floating add button, so the
    // last card's menu can always be reached.
    m_cardsLayout->setContentsMargins(24, 8, 24, m_standalone ? 16 : kFloatingButtonClearance);
    m_cardsLayout->setSpacing(12);
    m_scroll->setWidget(m_cards);
    m_listArea->addWidget(m_scroll);
    return m_listArea;
}

// Starts the load and does not wait for it, so plain signal handlers can call it.
void UserManagementScreen::startLoad() {
    _loadUsers();
}

// The initial load is just the users list with the empty starting search.
QCoro::Task<> UserManagementScreen::_loadData() {
    co_await _loadUsers();
}

QCoro::Task<> UserManagementScreen::_loadUsers() {
    // The provider redraws the screen through its notifications; a screen
    // that goes while the load runs takes the provider with it.
    co_await m_users->load(m_search);
}

// Add control visibility is recomputed on each call, so a rights change reported by AuthProvider
// hides or shows it at once.
void UserManagementScreen::redraw() {
    const bool mayManage = UserRights::canManageUsers(*provider<AuthProvider>());
    if (m_addButton) m_addButton->setVisible(mayManage);
    placeAddButton();

    // Order of checks decides ties: a load in progress wins over an old error, and an error wins
    // over an empty model, so a failed reload never shows "Nenhum usuário encontrado".
    if (m_users->isLoading()) {
        m_listArea->setCurrentIndex(Loading);
    } else if (m_users->error()) {
        m_errorLabel->setText(*m_users->error());
        m_listArea->setCurrentIndex(Error);
    } else if (m_users->model()->rowCount() == 0) {
        m_listArea->setCurrentIndex(Empty);
    } else {
        m_listArea->setCurrentIndex(List);
    }
}

void UserManagementScreen::rebuildCards() {
    // Keeps the reader's place when the list is rebuilt after an edit, a deactivation or a rights
    // change.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeAt(0) until null empties the layout, including the trailing stretch from the previous
    // build, which has no widget and is only deleted as an item.
    while (QLayoutItem* item = m_cardsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once so the old card does not linger on screen until its deferred
            // deletion.
            w->hide();
            w->deleteLater();  // a card's own menu may be what led here
        }
        delete item;
    }
    // After a failure only the stretch is added, leaving the column empty.
    if (!m_users->hasFailed())
        for (const UserRecord& record : m_users->model()->records())
            m_cardsLayout->addWidget(_buildUserCard(record));
    // Pushes the cards to the top when they don't fill the height.
    m_cardsLayout->addStretch(1);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void UserManagementScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeAddButton();
}

void UserManagementScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a page with one below it has somewhere to go back to.
    if (m_backButton) {
        Navigator* navigator = navigatorOf(this);
        // With no navigator, or as the bottom page, the button stays hidden.
        m_backButton->setVisible(navigator && navigator->pages().indexOf(this) > 0);
    }
}

void UserManagementScreen::placeAddButton() {
    // Standalone puts the add action in the app bar, which its layout places.
    if (m_standalone || !m_addButton) return;
    // Anchors the 56 px button 24 px from the bottom-right corner: on an 800 × 600 screen it lands
    // at (720, 520).
    m_addButton->move(width() - m_addButton->width() - 24, height() - m_addButton->height() - 24);
    m_addButton->raise();
}

// Linear search of a seven-entry table; the match is exact and case-sensitive, so "Admin" or an
// empty type falls back to "Usuário" in muted text.
UserManagementScreen::LevelInfo UserManagementScreen::_getLevelInfo(const QString& userType) {
    static const QList<std::pair<QString, LevelInfo>> table{
        {QStringLiteral("owner"), {QStringLiteral("Proprietário"), AppTheme::accentPurpleDark}},
        {QStringLiteral("admin"), {QStringLiteral("Administrador"), AppTheme::dangerStrong}},
        {QStringLiteral("manager"), {QStringLiteral("Gerente"), AppTheme::warningStrong}},
        {QStringLiteral("supervisor"), {QStringLiteral("Supervisor"), AppTheme::infoStrong}},
        {QStringLiteral("seller"), {QStringLiteral("Vendedor"), AppTheme::successStrong}},
        {QStringLiteral("cashier"), {QStringLiteral("Caixa"), AppTheme::accentTealStrong}},
        {QStringLiteral("viewer"), {QStringLiteral("Visualizador"), AppTheme::textMuted}},
    };
    for (const auto& [type, info] : table)
        if (type == userType) return info;
    return {QStringLiteral("Usuário"), AppTheme::textMuted};
}

QColor UserManagementScreen::_getLevelColor(qint64 level) {
    static const QColor colours[] = {AppTheme::accentPurpleDark, AppTheme::dangerStrong,
                                     AppTheme::warningStrong,    AppTheme::infoStrong,
                                     AppTheme::successStrong,    AppTheme::accentTealStrong,
                                     AppTheme::textMuted};
    // Levels 1 to 7 map to the same colours, in the same order, as the type table; level 3 gives
    // warningStrong, while 0, 8 or a negative level give textMuted.
    if (level >= 1 && level <= 7) return colours[level - 1];
    return AppTheme::textMuted;
}

QString UserManagementScreen::_formatDate(const QString& text) {
    const std::optional<DateTime> parsed = DateTime::tryParse(text);
    // A text DateTime cannot parse is shown exactly as it came.
    return parsed ? parsed->formatDate() : text;
}

QWidget* UserManagementScreen::_buildLevelBadge(const QString& userType) {
    const LevelInfo info = _getLevelInfo(userType);
    auto* badge =
        plainLabel(info.label,
                   QStringLiteral("background: %1; color: white; font-weight: 700; font-size: 12px;"
                                  " border-radius: 10px; padding: 3px 10px;")
                       .arg(info.colour.name()),
                   nullptr);
    badge->setObjectName(QStringLiteral("userCardBadge"));
    return badge;
}

QWidget* UserManagementScreen::_buildUserCard(const UserRecord& user) {
    AuthProvider* auth = provider<AuthProvider>();
    const std::optional<qint64>& id = user.id;
    const std::optional<QString>& name = user.name;
    const std::optional<QString>& email = user.email;
    const QString type = user.type();
    const qint64 level = user.level();
    // True only when both ids are present and equal, so a record without id is never "Você".
    const bool isMe = id && auth->user() && auth->user()->id == id;

    // Parentless until rebuildCards adds it to the cards column.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("userCard"));
    // An invalid QVariant marks a card whose record had no id.
    card->setProperty("userId", id ? QVariant(*id) : QVariant());
    setVariant(card, Variant::Card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 8, 14);
    layout->setSpacing(10);

    // First row: avatar, name and e-mail, actions.
    auto* first = new QHBoxLayout;
    first->setSpacing(14);
    auto* avatar = new LetterAvatar(LetterAvatar::initialOf(name.value_or(QString())),
                                    _getLevelColor(level), 44, card);
    avatar->setObjectName(QStringLiteral("userCardAvatar"));
    first->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = plainLabel(name.value_or(QStringLiteral("Nome não informado")),
                             Variant::SectionTitle, card);
    title->setObjectName(QStringLiteral("userCardName"));
    titleRow->addWidget(title);
    if (isMe) {
        auto* you = plainLabel(
            QStringLiteral("Você"),
            QStringLiteral("background: %1; color: white; font-size: 11px; font-weight: 600;"
                           " border-radius: 8px; padding: 2px 8px;")
                .arg(AppTheme::infoDark.name()),
            card);
        you->setObjectName(QStringLiteral("youTag"));
        titleRow->addWidget(you);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* subtitle =
        plainLabel(email.value_or(QStringLiteral("Email não informado")),
                   QStringLiteral("font-size: 14px; color: " QSS_TEXT_SUBTLE ";"), card);
    subtitle->setObjectName(QStringLiteral("userCardEmail"));
    texts->addWidget(subtitle);
    first->addLayout(texts, 1);

    // Own card never gets actions; other cards get them only when the signed-in user may manage
    // that id and type.
    if (!isMe && UserRights::canManageUser(*auth, id, type)) {
        auto* menuButton = new QToolButton(card);
        menuButton->setObjectName(QStringLiteral("userCardMenuButton"));
        menuButton->setToolTip(QStringLiteral("Ações"));
        menuButton->setAccessibleName(QStringLiteral("Ações"));
        menuButton->setAutoRaise(true);
        menuButton->setCursor(Qt::PointingHandCursor);
        menuButton->setIcon(AppIcons::icon(QStringLiteral("more_vert"), AppTheme::textSubtle, 22));
        menuButton->setIconSize(QSize(22, 22));
        menuButton->setFixedSize(40, 40);
        menuButton->setFocusPolicy(Qt::TabFocus);
        menuButton->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 20px; }"
                           "QToolButton:hover { background: " QSS_SURFACE_HOVER "; }"
                           "QToolButton:focus { border: 2px solid %1; }")
                .arg(AppTheme::focusRing.name()));
        // Parented to the button, so the menu is destroyed with its card on the next rebuild.
        auto* menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("userCardMenu"));
        menu->setStyleSheet(
            QStringLiteral("QMenu { background: white; border: 1px solid " QSS_BORDER "; "
                           "border-radius: 8px; padding: 4px 0; }"));
        QWidgetAction* edit = menuEntry(QStringLiteral("edit"), QStringLiteral("edit"),
                                        QStringLiteral("Editar"), AppTheme::textSecondary, menu);
        QWidgetAction* remove = menuEntry(QStringLiteral("delete"), QStringLiteral("delete"),
                                          QStringLiteral("Desativar"), AppTheme::danger, menu);
        // The data values tell the two entries apart for code that reads the chosen action.
        edit->setData(QStringLiteral("edit"));
        remove->setData(QStringLiteral("delete"));
        menu->addAction(edit);
        menu->addAction(remove);
        // Aligns the menu's right edge with the button's and opens it just below: for a 40 px
        // button and a 160 px menu the x offset is -120.
        connect(menuButton, &QToolButton::clicked, menu, [menu, menuButton] {
            menu->popup(menuButton->mapToGlobal(
                QPoint(menuButton->width() - menu->sizeHint().width(), menuButton->height())));
        });
        connect(edit, &QAction::triggered, this,
                [this, record = user.toJson()] { _showUserForm(record); });
        const QString shownName = name.value_or(QStringLiteral("Nome não informado"));
        connect(remove, &QAction::triggered, this,
                [this, userId = *id, shownName] { _deleteUser(userId, shownName); });
        first->addWidget(menuButton, 0, Qt::AlignTop);
    }
    layout->addLayout(first);

    // Second row: role badge and the count of permissions.
    auto* second = new QHBoxLayout;
    // 58 = 44 px avatar + 14 px spacing, so the badge row lines up under the name.
    second->setContentsMargins(58, 0, 0, 0);
    second->setSpacing(12);
    second->addWidget(_buildLevelBadge(type));
    // A record without a count shows "0 permissões".
    const qint64 permissions = user.totalPermissions.value_or(0);
    auto* count = plainLabel(QStringLiteral("%1 permissões").arg(permissions), Variant::Hint, card);
    count->setObjectName(QStringLiteral("userCardPermissions"));
    second->addWidget(count);
    second->addStretch(1);
    layout->addLayout(second);

    // Third row: the dates that are known.
    const std::optional<QString>& created = user.createdAt;
    const std::optional<QString>& lastLogin = user.lastLogin;
    // The third row exists only if at least one of the two dates is known.
    if (created || lastLogin) {
        auto* third = new QHBoxLayout;
        third->setContentsMargins(58, 0, 0, 0);
        third->setSpacing(6);
        const QString style = QStringLiteral("font-size: 12px; color: " QSS_TEXT_MUTED ";");
        if (created) {
            third->addWidget(
                iconLabel(QStringLiteral("calendar_today"), AppTheme::textMuted, 14, card));
            auto* c = plainLabel(QStringLiteral("Criado: ") + _formatDate(*created), style, card);
            c->setObjectName(QStringLiteral("userCardCreated"));
            third->addWidget(c);
        }
        // The 16 px gap is added only when both dates are shown.
        if (created && lastLogin) third->addSpacing(16);
        if (lastLogin) {
            third->addWidget(iconLabel(QStringLiteral("login"), AppTheme::textMuted, 14, card));
            auto* l =
                plainLabel(QStringLiteral("Último login: ") + _formatDate(*lastLogin), style, card);
            l->setObjectName(QStringLiteral("userCardLastLogin"));
            third->addWidget(l);
        }
        third->addStretch(1);
        layout->addLayout(third);
    }
    return card;
}

QCoro::Task<> UserManagementScreen::_showUserForm(std::optional<OrderedJson> user) {
    AuthProvider* auth = provider<AuthProvider>();
    // Rights are checked again at open time, since they may have changed after the card or add
    // control was made.
    if (user) {
        const UserRecord record = UserRecord::fromJson(*user);
        if (!UserRights::canManageUser(*auth, record.id, record.type())) co_return;
    } else if (!UserRights::canManageUsers(*auth)) {
        co_return;
    }
    // Guards against the screen being destroyed while a form is open.
    QPointer<UserManagementScreen> self(this);
    if (!m_standalone) {
        // Embedded: the panel runs the callback after a successful save, and the guard skips the
        // reload if the screen is gone by then.
        showUserFormSidebar(this, std::move(user), [self] {
            if (self) self->startLoad();
        });
        co_return;
    }
    Navigator* navigator = navigatorOf(this);
    if (!navigator) co_return;
    QWidget* form = new UserFormScreen(std::move(user));
    // Waits until the form page is popped; its value says whether a save happened.
    const QVariant result = co_await navigator->push(form);
    // Reloads only for a valid true result; a page closed without a value or with false leaves the
    // list as it is.
    if (self && result.isValid() && result.toBool()) startLoad();
}

QCoro::Task<> UserManagementScreen::_deleteUser(qint64 id, QString name) {
    // The menu is offered only for users within reach; a stale one is not.
    const UserRecord* record = m_users->model()->find(id);
    if (!record || !UserRights::canManageUser(*provider<AuthProvider>(), id, record->type()))
        co_return;

    QPointer<UserManagementScreen> self(this);
    const QString title = QStringLiteral("Desativar usuário?");
    const QString question =
        QStringLiteral("Deseja realmente desativar o usuário \"") + name + QStringLiteral("\"?");
    const QString cancel = QStringLiteral("Cancelar");
    const QString confirm = QStringLiteral("Desativar");
    const QColor red = AppTheme::danger;
    const std::optional<bool> confirmed =
        co_await showConfirmationDialog(title, question, cancel, confirm, red, this);
    // A dismissed dialog (no value) and an explicit cancel (false) both stop here, as does a
    // screen closed meanwhile.
    if (!self || confirmed != true) co_return;

    // Called on the provider class, not on m_users, and the screen must be checked again after the
    // wait.
    const UsersProvider::Deactivation deactivated = co_await UsersProvider::deactivate(id);
    if (!self) co_return;
    if (deactivated.done) {
        showSnackBar(
            this, QStringLiteral("Usuário \"") + name + QStringLiteral("\" desativado com sucesso"),
            AppTheme::success);
        // Reloads with the current search text so the deactivated user's card updates.
        startLoad();
    } else {
        // The provider's error text is shown as is, in the danger colour.
        showSnackBar(this, deactivated.error, AppTheme::danger);
    }
}
