/*
 * Shows the user form in a fixed-width side panel, with a header, a scrolling form and a
 * Cancel/Save footer arranged around the UserFormFields widgets. Its level box uses the level
 * table's short descriptions rather than the page's longer ones. Saving works as on the page, with
 * one extra check that the panel was not closed meanwhile. On success it closes the panel without
 * a value and then calls onSaved.
 */
#include "screens/users/user_form_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/user_rights.h"
#include "screens/users/user_form_fields.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/form_panel_header.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/loading_widget.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {
constexpr int kPanelWidth = 480;
}

void showUserFormSidebar(QWidget* context, std::optional<OrderedJson> user,
                         std::function<void()> onSaved) {
    SidePanelOptions options;
    // The panel is 480 pixels wide and slides its full width over 300 ms on an in-out cubic curve.
    options.width = SidePanelOptions::fixedWidth(kPanelWidth);
    options.slideDistance = SidePanelOptions::SlideDistance::PanelWidth;
    options.curve = QEasingCurve::InOutCubic;
    options.durationMs = 300;
    options.elevation = 16;
    options.objectName = QStringLiteral("userFormPanel");
    // The content is created with no parent, and openSidePanel receives it together with the
    // options.
    openSidePanel(new detail::UserFormSidebarContent(std::move(user), std::move(onSaved)), options,
                  context);
}

detail::UserFormSidebarContent::UserFormSidebarContent(std::optional<OrderedJson> user,
                                                       std::function<void()> onSaved,
                                                       QWidget* parent)
    : QWidget(parent), m_onSaved(std::move(onSaved)) {
    setObjectName(QStringLiteral("userFormSidebar"));
    AuthProvider* auth = provider<AuthProvider>();
    m_fields = new UserFormFields(
        user, UserRights::assignableTypes(*auth),
        [auth](const QString& type) { return UserRights::canAssignType(*auth, type); },
        [levels = user_form::loadUserLevels()](const QString& type) {
            return user_form::panelDescriptionOf(levels, type);
        },
        this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    m_body = new QStackedWidget(this);
    m_body->addWidget(buildForm());
    // Index 1 is the loading view. setSaving switches to it while a save runs and back to the form
    // at index 0 afterwards.
    m_body->addWidget(new LoadingWidget(m_body));
    layout->addWidget(m_body, 1);
    layout->addWidget(buildFooter());
    // The panel opens ready for typing the name, not on the header's close
    // button that comes first in the Tab order.
    setFocusProxy(m_fields->nameField()->editor());
    // Filled: what is typed from here on is asked about before the panel goes.
    auto* guard = new FormLeaveGuard(this);
    guard->setSavingTest([this] { return m_saving; });
}

detail::UserFormSidebarContent::~UserFormSidebarContent() = default;

bool detail::UserFormSidebarContent::isEditing() const {
    return m_fields->isEditing();
}

QWidget* detail::UserFormSidebarContent::buildHeader() {
    FormPanelHeaderSpec spec;
    spec.headerName = QStringLiteral("userFormHeader");
    spec.iconName = QString();
    spec.titleName = QStringLiteral("userFormTitle");
    spec.subtitleName = QStringLiteral("userFormSubtitle");
    spec.closeName = QStringLiteral("userFormCloseButton");
    spec.icon = isEditing() ? QStringLiteral("edit") : QStringLiteral("person_add");
    spec.title = isEditing() ? QStringLiteral("Editar Usuário") : QStringLiteral("Novo Usuário");
    spec.subtitle = isEditing() ? QStringLiteral("Atualize as informações do usuário")
                                : QStringLiteral("Preencha os dados do novo usuário");
    // The header's close button asks to leave in the same way Cancel does.
    return buildFormPanelHeader(this, spec, [this] { requestLeave(this); });
}

QWidget* detail::UserFormSidebarContent::_buildSectionTitle(const QString& icon,
                                                            const QString& title) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    auto* i = new QLabel(row);
    // The icon is drawn at the widget's device pixel ratio, so it stays sharp on high-density
    // screens.
    i->setPixmap(AppIcons::pixmap(icon, AppTheme::primary, 20, devicePixelRatioF()));
    auto* t = new QLabel(title, row);
    setVariant(t, Variant::SectionTitle);
    layout->addWidget(i);
    layout->addWidget(t, 1);
    return row;
}

QWidget* detail::UserFormSidebarContent::buildForm() {
    auto* scroll = scrollColumn(this, QStringLiteral("userFormScroll"));
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("userForm"));
    form->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);

    // The shared widgets were created under this panel; adopt moves each one into the form so it
    // scrolls with it.
    const auto adopt = [form](QWidget* w) {
        w->setParent(form);
        return w;
    };
    layout->addWidget(
        _buildSectionTitle(QStringLiteral("person"), QStringLiteral("Informações Básicas")));
    layout->addWidget(adopt(m_fields->nameField()));
    layout->addWidget(adopt(m_fields->emailField()));

    layout->addSpacing(8);
    layout->addWidget(_buildSectionTitle(QStringLiteral("admin_panel_settings"),
                                         QStringLiteral("Nível de Acesso")));
    layout->addWidget(adopt(m_fields->typeSelectorBlock()));
    layout->addWidget(adopt(m_fields->levelBox()));

    layout->addSpacing(8);
    layout->addWidget(_buildSectionTitle(QStringLiteral("lock"),
                                         isEditing() ? QStringLiteral("Alterar Senha (opcional)")
                                                     : QStringLiteral("Senha de Acesso")));
    // Only edits show the hint, because an empty password then keeps the current one.
    if (isEditing()) {
        auto* hint = new QLabel(QStringLiteral("Deixe em branco para manter a senha atual"), form);
        hint->setObjectName(QStringLiteral("userPasswordHint"));
        setVariant(hint, Variant::Hint);
        layout->addWidget(hint);
    }
    layout->addWidget(adopt(m_fields->passwordField()));
    if (CustomTextField* confirmation = m_fields->confirmationField())
        layout->addWidget(adopt(confirmation));
    layout->addStretch(1);
    scroll->setWidget(form);
    return scroll;
}

QWidget* detail::UserFormSidebarContent::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("userFormFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    setVariant(footer, Variant::Footer);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);
    m_cancel = createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Outlined, QColor(),
                                  footer);
    m_cancel->setObjectName(QStringLiteral("userFormCancelButton"));
    m_cancel->setMinimumHeight(48);
    connect(m_cancel, &QPushButton::clicked, this, [this] { requestLeave(this); });
    m_submit = new LoadingButton(
        isEditing() ? QStringLiteral("Atualizar") : QStringLiteral("Criar"), footer);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { _saveUser(); });
    // Enter anywhere in the panel, not only in the form, presses the save button.
    desktop_manners::submitOnEnter(this, m_submit);
    m_submit->setObjectName(QStringLiteral("userFormSaveButton"));
    row->addWidget(m_cancel, 1);
    row->addWidget(m_submit, 1);
    return footer;
}

// Cancel is disabled and the save button shows its loading state, so a second save cannot start in
// the middle of a request.
void detail::UserFormSidebarContent::setSaving(bool saving) {
    m_saving = saving;
    m_body->setCurrentIndex(saving ? 1 : 0);
    m_cancel->setEnabled(!saving);
    m_submit->setLoading(saving);
}

QCoro::Task<> detail::UserFormSidebarContent::_saveUser() {
    // Ignores a save request while one is already running.
    if (m_saving) co_return;
    std::optional<QCoro::Task<user_form::SaveOutcome>> saving = m_fields->submit(this);
    if (!saving) co_return;
    setSaving(true);
    QPointer<detail::UserFormSidebarContent> self(this);
    // The enclosing route is looked up before the await. The QPointer becomes null if the route is
    // destroyed while waiting.
    QPointer<ModalRoute> route(ModalRoute::enclosing(this));
    const user_form::SaveOutcome outcome = co_await std::move(*saving);
    // A panel closed while the request ran shows nothing and saves nothing more.
    if (!self || (route && route->isClosing())) co_return;
    if (outcome.saved) {
        showSnackBar(this, outcome.message, AppTheme::success, 4000);
        setSaving(false);
        // The callback is copied to a local before closing, so calling it does not read a member
        // of a panel that the close may end.
        const std::function<void()> onSaved = m_onSaved;
        closeWithoutValue(this);
        if (onSaved) onSaved();
        co_return;
    }
    // A failed save keeps the panel open, with its values and the error message.
    showSnackBar(this, outcome.message, AppTheme::danger, 4000);
    setSaving(false);
}
