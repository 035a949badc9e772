/*
 * Builds a two-pane settings page inside a stacked layout whose first page is a loading spinner
 * and whose second holds the panes. The left column has a user header and navigation entries. The
 * right pane shows one section at a time: settings, profile or user management. selectSection and
 * onAuthChanged both go through rebuildNavigation and then showSection, which builds a new panel
 * and passes it to setContent. Auth notices rebuild parts of the page only when the signed-in user
 * differs from m_shownUser. Logout asks for confirmation, signs out and replaces the page with the
 * login route.
 */
#include "screens/settings/settings_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "models/cart_loss.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/user_rights.h"
#include "screens/common/page_context.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/users/user_management_screen.h"
#include "services/reply_worker.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/confirmation_bottom_sheet.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/labels.h"
#include "widgets/common/navigator.h"
#include "widgets/common/style_variant.h"
#include "widgets/letter_avatar.h"
#include "widgets/theme/app_theme.h"

namespace {

// The fixed width of the left column. rebuildUserHeader also uses it to work out the width at
// which the user's name is cut off.
constexpr int kColumnWidth = 280;

}  // namespace

namespace detail {

// One entry of the left column: an icon, a title over a subtitle, and an
// arrow (or, when selected, a dot) at its end.
class SettingsNavEntry : public QAbstractButton {
public:
    // dimmedIcon draws the icon at 70 percent opacity. WA_Hover makes entering and leaving the
    // entry repaint it, which the hover fill in paintEvent depends on.
    SettingsNavEntry(const QString& name, const QString& icon, const QString& title,
                     const QString& subtitle, bool dimmedIcon, std::function<void()> onTap,
                     QWidget* parent)
        : QAbstractButton(parent), m_onTap(std::move(onTap)) {
        setObjectName(name);
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // Copied first: the action may rebuild the column and this entry.
            auto onTap = m_onTap;
            if (onTap) onTap();
        });
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        auto* i = new QLabel(this);
        QColor iconColour = Qt::white;
        if (dimmedIcon) iconColour.setAlphaF(0.7);
        i->setPixmap(AppIcons::pixmap(icon, iconColour, 22, devicePixelRatioF()));
        row->addWidget(i);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_title = plainLabel(title, QString(), this);
        texts->addWidget(m_title);
        texts->addWidget(plainLabel(
            subtitle, QStringLiteral("color: rgba(255,255,255,190); font-size: 12px;"), this));
        row->addLayout(texts, 1);
        m_trail = new QLabel(this);
        row->addWidget(m_trail);
        // Called last because setSelected styles m_title and fills m_trail, so both must already
        // exist.
        setSelected(false);
    }

    // Selection changes the title weight from 500 to 700 and swaps the trailing chevron for a dot.
    // The dot pixmap is sized in device pixels and tagged with the ratio: at ratio 2 it is 16 × 16
    // pixels shown as 8 × 8.
    void setSelected(bool selected) {
        m_selected = selected;
        m_title->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: %1;")
                                   .arg(selected ? 700 : 500));
        if (selected) {
            QPixmap dot(QSize(8, 8) * devicePixelRatioF());
            dot.setDevicePixelRatio(devicePixelRatioF());
            dot.fill(Qt::transparent);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(0, 0, 8, 8));
            m_trail->setPixmap(dot);
        } else {
            QColor arrow = Qt::white;
            arrow.setAlphaF(0.7);
            m_trail->setPixmap(
                AppIcons::pixmap(QStringLiteral("chevron_right"), arrow, 20, devicePixelRatioF()));
        }
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    // The half-pixel inset puts the 1px border on pixel centres so it stays sharp. A selected
    // entry gets a translucent fill (alpha 56) with a border (alpha 120), and a hovered one only a
    // fainter fill (alpha 26). The focus ring is drawn over either whenever
    // desktop_manners::showsFocus allows it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_selected) {
            p.setBrush(QColor(255, 255, 255, 56));
            p.setPen(QPen(QColor(255, 255, 255, 120), 1));
            p.drawRoundedRect(box, 12, 12);
        } else if (underMouse()) {
            p.setBrush(QColor(255, 255, 255, 26));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(box, 12, 12);
        }
        if (desktop_manners::showsFocus(this))
            desktop_manners::paintFocusRing(p, box, 12, Qt::white);
    }

private:
    // The action run on click. The clicked handler runs a copy of it, not this member.
    std::function<void()> m_onTap;
    QLabel* m_title = nullptr;
    QLabel* m_trail = nullptr;
    bool m_selected = false;
};

}  // namespace detail

// The loading page is added first, so it is the current page of the stack until code switches to
// the panes. The auth connection and m_shownUser are set up before the header, navigation and
// content are first built.
SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsScreen"));
    m_tokenText = QStringLiteral("❌ Ausente");
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto* loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("settingsLoading"));
    loading->setAttribute(Qt::WA_StyledBackground);
    loading->setStyleSheet(
        QStringLiteral("#settingsLoading { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 " QSS_PRIMARY_CONTAINER ", "
                       "stop:1 white); }"));
    auto* centred = new QVBoxLayout(loading);
    centred->addWidget(new CircularProgressIndicator(36, 4, AppTheme::primary, loading), 0,
                       Qt::AlignCenter);
    m_stack->addWidget(loading);

    auto* panes = new QWidget(this);
    panes->setObjectName(QStringLiteral("settingsPanes"));
    auto* row = new QHBoxLayout(panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_stack->addWidget(panes);

    auto* column = new QWidget(panes);
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setFixedWidth(kColumnWidth);
    column->setAttribute(Qt::WA_StyledBackground);
    column->setStyleSheet(QStringLiteral(
        "#settingsColumn { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 " QSS_PRIMARY
        ", "
        "stop:1 " QSS_PRIMARY_DEEP "); }"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 24, 16, 16);
    columnLayout->setSpacing(8);
    m_userHeader = new QWidget(column);
    m_userHeader->setObjectName(QStringLiteral("settingsUserHeader"));
    // The layout installs itself on m_userHeader, and rebuildUserHeader reaches it later through
    // layout().
    new QVBoxLayout(m_userHeader);
    m_userHeader->layout()->setContentsMargins(8, 0, 8, 16);
    columnLayout->addWidget(m_userHeader);
    m_navLayout = new QVBoxLayout;
    m_navLayout->setSpacing(6);
    columnLayout->addLayout(m_navLayout);
    columnLayout->addStretch(1);
    row->addWidget(column);

    m_contentHost = new QWidget(panes);
    m_contentHost->setObjectName(QStringLiteral("settingsContent"));
    m_contentHost->setAttribute(Qt::WA_StyledBackground);
    setVariant(m_contentHost, Variant::Muted);
    m_contentLayout = new QVBoxLayout(m_contentHost);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_contentHost, 1);

    connect(provider<AuthProvider>(), &AuthProvider::changed, this, [this] { onAuthChanged(); });
    m_shownUser = provider<AuthProvider>()->user();
    rebuildUserHeader();
    rebuildNavigation();
    showSection();
    _loadSettings();
    readVersion();
}

SettingsScreen::~SettingsScreen() = default;

// The users section is refused without the right to manage users. Otherwise the navigation is
// rebuilt to move the selection, and the panel is built again.
void SettingsScreen::selectSection(SettingsSection section) {
    if (section == SettingsSection::users && !UserRights::canManageUsers(*provider<AuthProvider>()))
        return;
    // Choosing the section on show keeps its panel as it is.
    if (section == m_section && m_content) return;
    m_section = section;
    rebuildNavigation();
    showSection();
}

// Compares the whole optional user with the one last shown, so signing out (a value becoming
// empty) also counts as a change.
void SettingsScreen::onAuthChanged() {
    // Built again only for another user (or none): a notice of the
    // session's progress alone (a sign-out starting, then ending) would
    // rebuild every card while the next page waits.
    const std::optional<User>& now = provider<AuthProvider>()->user();
    if (now == m_shownUser) return;
    m_shownUser = now;
    rebuildUserHeader();
    // A user who lost the right to manage users falls back to the settings section rather than
    // keeping the user management panel.
    if (m_section == SettingsSection::users &&
        !UserRights::canManageUsers(*provider<AuthProvider>())) {
        m_section = SettingsSection::settings;
        rebuildNavigation();
        showSection();
        return;
    }
    // The navigation is rebuilt in every remaining case, because the users entry appears or
    // disappears with the rights.
    rebuildNavigation();
    if (m_section == SettingsSection::settings) {
        // Its cards and rows follow the user's rights.
        showSection();
        return;
    }
    if (m_section != SettingsSection::profile) return;
    // The profile follows the signed-in user and keeps what is being typed.
    const std::optional<User>& user = provider<AuthProvider>()->user();
    // Without a signed-in user, or when the profile pane shows the missing-user text (m_profile
    // null), the pane is built from scratch.
    if (user && m_profile)
        m_profile->setUser(*user);
    else
        showSection();
}

// Empties the header's layout, deleting the widget of each widget item, then adds the avatar,
// name, e-mail and type chip. With no user the header is simply hidden and left empty.
void SettingsScreen::rebuildUserHeader() {
    QLayout* layout = m_userHeader->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<User>& user = provider<AuthProvider>()->user();
    m_userHeader->setVisible(user.has_value());
    if (!user) return;
    auto* avatar = new LetterAvatar(LetterAvatar::initialOf(user->name, QString()),
                                    QColor(255, 255, 255, 60), 64, m_userHeader);
    avatar->setObjectName(QStringLiteral("settingsUserAvatar"));
    layout->addWidget(avatar);
    // 280 minus the column's 16px margins on both sides and the header's 8px on both sides: 280 −
    // 32 − 16 = 232px for the name.
    const int textWidth = kColumnWidth - 2 * 16 - 2 * 8;
    auto* name =
        plainLabel(QString(), QStringLiteral("color: white; font-size: 18px; font-weight: 700;"),
                   m_userHeader);
    name->setObjectName(QStringLiteral("settingsUserName"));
    QFont nameFont = name->font();
    nameFont.setPixelSize(18);
    nameFont.setBold(true);
    // The width is measured with a font built to match the label's 18px bold style. A name longer
    // than 232px ends in an ellipsis and is shown in full in the tooltip.
    name->setText(QFontMetrics(nameFont).elidedText(user->name, Qt::ElideRight, textWidth));
    name->setToolTip(user->name);
    layout->addWidget(name);
    auto* email =
        plainLabel(user->email.isEmpty() ? QStringLiteral("Email não informado") : user->email,
                   QStringLiteral("color: rgba(255,255,255,210); font-size: 13px;"), m_userHeader);
    email->setObjectName(QStringLiteral("settingsUserEmail"));
    layout->addWidget(email);
    auto* chip = plainLabel(
        user->userType,
        QStringLiteral("color: white; font-size: 12px; font-weight: 600; "
                       "background: rgba(255,255,255,50); border-radius: 10px; padding: 3px 10px;"),
        m_userHeader);
    chip->setObjectName(QStringLiteral("settingsUserType"));
    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 4, 0, 0);
    chipRow->addWidget(chip);
    chipRow->addStretch(1);
    static_cast<QVBoxLayout*>(layout)->addLayout(chipRow);
}

// Replaces every entry. The users entry is added only when the user may manage users, and the
// logout entry comes after 16px of space with a dimmed icon and is never selected.
void SettingsScreen::rebuildNavigation() {
    for (detail::SettingsNavEntry* entry : m_entries) {
        // Later: the tap that led here may still be running in it.
        entry->hide();
        entry->deleteLater();
    }
    m_entries.clear();
    while (QLayoutItem* item = m_navLayout->takeAt(0)) delete item;

    const auto add = [this](const char* name, const char* icon, const char* title,
                            const char* subtitle, bool dimmed, std::function<void()> onTap,
                            bool selected) {
        auto* entry = new detail::SettingsNavEntry(
            QString::fromLatin1(name), QString::fromLatin1(icon), QString::fromUtf8(title),
            QString::fromUtf8(subtitle), dimmed, std::move(onTap), m_navLayout->parentWidget());
        entry->setSelected(selected);
        m_navLayout->addWidget(entry);
        m_entries.append(entry);
    };
    add(
        "settingsNavSettings", "settings", "Configurações", "Preferências do sistema", false,
        [this] { selectSection(SettingsSection::settings); },
        m_section == SettingsSection::settings);
    add(
        "settingsNavProfile", "person", "Meu Perfil", "Informações pessoais", false,
        [this] { selectSection(SettingsSection::profile); }, m_section == SettingsSection::profile);
    if (UserRights::canManageUsers(*provider<AuthProvider>()))
        add(
            "settingsNavUsers", "people", "Usuários", "Gerenciar usuários", false,
            [this] { selectSection(SettingsSection::users); }, m_section == SettingsSection::users);
    m_navLayout->addSpacing(16);
    add(
        "settingsNavLogout", "logout", "Sair", "Desconectar da conta", true,
        [this] { _handleLogout(); }, false);
}

// The label is created without a parent; setContent's addWidget reparents it into the content
// host.
QWidget* SettingsScreen::centredText(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    setVariant(label, Variant::EmptyText);
    return label;
}

// m_profile is set only when a panel is built, so onAuthChanged can hand a new user to it in
// place. Without a user, m_profile stays null.
QWidget* SettingsScreen::buildProfileContent() {
    const std::optional<User>& user = provider<AuthProvider>()->user();
    if (!user) return centredText(QStringLiteral("Usuário não encontrado"), "settingsMissingUser");
    auto* panel = new detail::ProfileContentWidget(*user);
    m_profile = panel;
    return panel;
}

// The old panel is removed from the layout and hidden at once, and only deleted later by the event
// loop. The first call finds m_content null and just adds the panel.
void SettingsScreen::setContent(QWidget* content) {
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_contentLayout->addWidget(content);
}

void SettingsScreen::showSection() {
    // Cleared before building, so neither pointer refers to a panel that setContent is about to
    // delete. The builder sets the matching pointer again.
    m_profile = nullptr;
    m_users = nullptr;
    switch (m_section) {
        case SettingsSection::settings:
            setContent(buildSettingsContent());
            break;
        case SettingsSection::profile:
            setContent(buildProfileContent());
            break;
        case SettingsSection::users: {
            auto* users = new UserManagementScreen(false);
            m_users = users;
            setContent(users);
            break;
        }
    }
}

// The screen may be gone after each co_await, so self is checked, together with isStillShown,
// before any further use.
QCoro::Task<> SettingsScreen::_handleLogout() {
    QPointer<SettingsScreen> self(this);
    // The cart is the signed-in user's: signing out discards it, so the
    // question says so while one is open.
    QString loss;
    // The cart size is read only once the registry reports the sales provider as created.
    // Otherwise loss stays empty.
    if (ProviderRegistry::instance().isCreated<SalesProvider>())
        loss = cart_loss::text(provider<SalesProvider>()->saleItems().size());
    const std::optional<bool> confirmed = co_await showConfirmationBottomSheet(this, loss);
    // An empty result (the sheet dismissed) and false both stop here, since only true goes on.
    if (confirmed != true || !self || !isStillShown(self)) co_return;
    // The session's catalogue is freed once this screen and the main window
    // with it are gone, not while the login page is being built.
    ReplyWorker::holdReleasesUntilGone(this);
    co_await provider<AuthProvider>()->logout();
    if (!self || !isStillShown(self)) co_return;
    // Replaces this page with the login route, found through the navigator of the screen that is
    // still alive.
    if (Navigator* navigator = navigatorOf(self))
        navigator->pushReplacementNamed(QStringLiteral("/login"));
}
