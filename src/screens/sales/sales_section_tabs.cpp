/*
 * Builds the main window's section tabs for pages pushed over it and reopens the main window when
 * one is picked. kSections fixes both the tab order and each key's section index. sectionTabs
 * filters it by the signed-in role, and installSectionTabs fills a header with the result. A
 * chosen tab's key goes through sectionIndex to openMainWindow, which builds the page with the
 * builder set by setMainWindowBuilder, or with buildMainWindowPage while that builder is empty.
 */
#include "screens/sales/sales_section_tabs.h"

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "screens/common/page_context.h"
#include "screens/route_pages.h"
#include "widgets/common/navigator.h"
#include "widgets/common/windows_custom_header.h"

namespace sales_pages {

namespace {

struct Section {
    const char* key;
    const char16_t* label;
};

// In the main window's fixed order: a key's position is its section index.
constexpr Section kSections[] = {{"vendas", u"Vendas"},
                                 {"produtos", u"Estoque"},
                                 {"clientes", u"Clientes"},
                                 {"financeiro", u"Financeiro"},
                                 {"configuracoes", u"Configurações"}};

// A function-local static, so one builder serves every caller; it stays empty until
// setMainWindowBuilder fills it, and an empty one sends openMainWindow to buildMainWindowPage.
MainWindowBuilder& builder() {
    static MainWindowBuilder instance;
    return instance;
}

}  // namespace

QList<NavigationTabItem> sectionTabs() {
    AuthProvider* auth = provider<AuthProvider>();
    QList<NavigationTabItem> tabs;
    // Every tab, the settings one included, follows the role table: a tab
    // the role does not grant would open a section the window then refuses.
    for (const Section& section : kSections) {
        const QString key = QString::fromLatin1(section.key);
        if (auth->hasPermission(key)) tabs.append({{}, QString::fromUtf16(section.label), key});
    }
    return tabs;
}

void installSectionTabs(WindowsCustomHeader* header) {
    const QList<NavigationTabItem> tabs = sectionTabs();
    header->setTabs(tabs);
    // "Vendas" is marked only when it is the first tab shown, which, with it first in kSections,
    // means the role grants it; otherwise no tab is selected.
    const bool salesShown = !tabs.isEmpty() && tabs.first().id == u"vendas";
    header->setSelectedTabIndex(salesShown ? std::optional<int>(0) : std::nullopt);
    QObject::connect(header, &WindowsCustomHeader::tabSelected, header, [header](int index) {
        const QList<NavigationTabItem> shown = header->tabs();
        // The index counts the header's current tabs, not kSections: with "produtos" not granted,
        // index 1 is "clientes", which sectionIndex maps back to 2.
        if (index < 0 || index >= shown.size()) return;
        openMainWindow(header, sectionIndex(shown.at(index).id));
    });
}

int sectionIndex(const QString& key) {
    for (int i = 0; i < int(std::size(kSections)); ++i)
        if (key == QLatin1StringView(kSections[i].key)) return i;
    // A key not in kSections falls back to section 0, "vendas".
    return 0;
}

void openMainWindow(const QWidget* from, int section) {
    Navigator* navigator = navigatorOf(from);
    // Without a navigator above `from`, nothing opens and the current pages stay.
    if (!navigator) return;
    QWidget* page = builder() ? builder()(section) : buildMainWindowPage(section);
    navigator->pushAndRemoveUntil(page);
}

void setMainWindowBuilder(MainWindowBuilder next) {
    builder() = std::move(next);
}

}  // namespace sales_pages
