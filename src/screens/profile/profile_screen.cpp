/*
 * Shows the signed-in user's profile as a page: a title bar with section tabs over a stacked body
 * whose first page is a "user not found" label and whose other page is the content widget, created
 * the first time a user is present. Each change of the auth provider re-runs rebuild, which resets
 * the tabs and then either passes the user to the existing content or falls back to the label.
 * Picking a tab other than this page's own replaces the current route.
 */
#include "screens/profile/profile_screen.h"
#include "widgets/theme/app_theme.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/profile/profile_content_widget.h"
#include "widgets/common/navigator.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/windows_custom_header.h"

ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profileScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new WindowsCustomHeader(this);
    m_header->setTitleText(QStringLiteral("Meu Perfil"));
    connect(m_header, &WindowsCustomHeader::tabSelected, this, &ProfileScreen::onTabSelected);
    layout->addWidget(m_header);

    m_body = new QStackedWidget(this);
    auto* missing = new QLabel(QStringLiteral("Usuário não encontrado"), m_body);
    missing->setObjectName(QStringLiteral("profileMissingUser"));
    missing->setAlignment(Qt::AlignCenter);
    setVariant(missing, Variant::EmptyText);
    m_body->addWidget(missing);
    layout->addWidget(m_body, 1);

    // Rebuilds on every auth change, so the tabs follow permission changes as well as the user.
    connect(provider<AuthProvider>(), &AuthProvider::changed, this, [this] { rebuild(); });
    _loadUserData();
}

ProfileScreen::~ProfileScreen() = default;

void ProfileScreen::_loadUserData() {
    // The panel fills its fields from the user it is first given.
    rebuild();
}

void ProfileScreen::rebuild() {
    rebuildTabs();
    const std::optional<User>& user = provider<AuthProvider>()->user();
    if (!user) {
        // m_content is a QPointer, so once the deferred delete has run it reads null and the next
        // signed-in user gets a fresh content widget.
        if (m_content) m_content->deleteLater();
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_content) {
        // An existing content widget is kept and given the newer user instead of being recreated.
        m_content->setUser(*user);
    } else {
        m_content = new detail::ProfileContentWidget(*user, m_body);
        m_body->addWidget(m_content);
    }
    m_body->setCurrentWidget(m_content);
}

void ProfileScreen::rebuildTabs() {
    AuthProvider* auth = provider<AuthProvider>();
    QList<NavigationTabItem> tabs;
    const std::pair<const char*, const char*> sections[] = {{"vendas", "Vendas"},
                                                            {"produtos", "Estoque"},
                                                            {"clientes", "Clientes"},
                                                            {"financeiro", "Financeiro"}};
    for (const auto& [key, label] : sections)
        if (auth->hasPermission(QString::fromLatin1(key)))
            tabs.append({{}, QString::fromUtf8(label), QString::fromLatin1(key)});
    if (auth->user())
        tabs.append({{}, QStringLiteral("Configurações"), QStringLiteral("configuracoes")});
    // Tabs are replaced only when their ids differ in count or order; a label change alone does
    // not reset them. Example: the same four sections plus Configurações on both sides compare
    // equal, so setTabs is skipped.
    if (tabs.size() != m_header->tabs().size() ||
        !std::equal(
            tabs.begin(), tabs.end(), m_header->tabs().begin(),
            [](const NavigationTabItem& a, const NavigationTabItem& b) { return a.id == b.id; }))
        m_header->setTabs(tabs);
    // The last tab is selected, and it is Configurações whenever a user is signed in; an empty
    // list selects no tab.
    m_header->setSelectedTabIndex(tabs.isEmpty() ? std::nullopt
                                                 : std::optional<int>(int(tabs.size()) - 1));
}

void ProfileScreen::onTabSelected(int index) {
    const QList<NavigationTabItem> tabs = m_header->tabs();
    if (index < 0 || index >= tabs.size()) return;
    const QString id = tabs.at(index).id;
    Navigator* navigator = Navigator::instance();
    // Configurações is this page, so selecting it goes nowhere, and without a navigator nothing
    // happens either.
    if (!navigator || id == u"configuracoes") return;
    // "/home" opens the main window on its first section whatever the
    // argument; the argument is kept for the day it is read.
    if (id == u"vendas")
        navigator->pushReplacementNamed(QStringLiteral("/sales"));
    else
        navigator->pushReplacementNamed(QStringLiteral("/home"));
}
