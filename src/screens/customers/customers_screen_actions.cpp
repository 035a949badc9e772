// The customers section's actions: the form and credit-account panels or
// pages, the card menu, deleting a customer and the credit-sale hand-off.
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>
#include <memory>

#include "providers/customer_list_model.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "screens/common/page_context.h"
#include "screens/customers/customer_detail_hooks.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/customers/customers_screen.h"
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
#include "widgets/common/tone_disc.h"
#include "widgets/theme/app_theme.h"

namespace {

// Passed to startDetached and written in the warning logged when the credit-sale hand-off fails.
const char* kTag = "[CUSTOMERS_SCREEN]";
// A read that answers within this is not worth a message.
constexpr int kBusyAfter = 600;

// An absent token and an empty token both count as signed out. Deleting then returns silently,
// while a credit sale shows an error.
bool hasToken() {
    const std::optional<QString> token = ApiService::authToken();
    return token && !token->isEmpty();
}

// An absent value becomes an invalid QVariant, so the map holds a null entry rather than an empty
// string.
QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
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
    QLabel* icon = iconDisc(QStringLiteral("delete_forever"), Tone::Danger, 28, 48, box);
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
    setVariant(warning, Variant::Box, Tone::Warning);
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
    // Each button ends the dialog with its own answer. Only closeWithTrue lets the delete go
    // ahead.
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

// ---- panels --------------------------------------------------------------

void CustomersScreen::_openSidebar(std::optional<Customer> customer) {
    // Open panels are closed first. Each pointer is cleared before close(), so the closed handler
    // of the old route finds it no longer current and does not call _closeSidebar, which would
    // wipe the _editingCustomer set just below.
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
    // No onClose callback is given, because the closed signal handles every way out. onSaved goes
    // through a QPointer because the screen may be gone by then.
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
    // On the narrow layout the route exists but stays hidden; _applyLayout shows it again when the
    // window widens.
    route->setVisible(!m_narrow);
}

// Reached both from the closed handler, which has already cleared m_formRoute, and directly; in
// the direct case the route is closed here.
void CustomersScreen::_closeSidebar() {
    _showSidebar = false;
    _editingCustomer.reset();
    if (m_formRoute) {
        ModalRoute* route = m_formRoute;
        m_formRoute = nullptr;
        route->close();
    }
}

// Reloads from page 1, so the saved customer and the figures come back current.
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
    // After the customer and the empty close callback come the edit callback, which opens the
    // form, and the last callback, which reloads from page 1.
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

// The parameter of _openSidebar is a copy made before its body runs, so the copy survives when
// _openSidebar resets _detailCustomer.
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

// Without a navigator nothing opens. After the await the screen may have been destroyed or hidden,
// so it is checked again; only a result of true reloads the list.
QCoro::Task<> CustomersScreen::_pushForm(std::optional<Customer> customer) {
    Navigator* navigator = navigatorOf(this);
    if (!navigator) co_return;
    QPointer<CustomersScreen> self(this);
    const QVariant result = co_await navigator->push(new CustomerFormScreen(std::move(customer)));
    if (!self || !isStillShown(self)) co_return;
    if (result.isValid() && result.toBool()) co_await self->_loadCustomers(true);
}

// Unknown values are ignored.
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
    // Out-of-range rows get no menu. The customer is copied, so the chosen entry acts on it even
    // if the model changes while the menu is open.
    if (row < 0 || row >= m_model->rowCount()) return;
    const Customer customer = m_model->customerAt(row);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("customerCardMenu"));
    // The menu deletes itself once closed; popup() does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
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

// Without a token nothing happens. The dialog cannot be dismissed from its barrier, so only the
// buttons or Escape answer it; no answer or a false answer deletes nothing.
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
    // After each await the screen may be gone or hidden, so it is checked again before any message
    // is shown.
    if (!self || !isStillShown(self)) co_return;
    if (!deleted.ok()) {
        showErrorMessage(
            this, QStringLiteral("Erro ao excluir cliente: ") + failureDetail(deleted.reason()));
        co_return;
    }
    showSnackBar(this, QStringLiteral("Cliente excluído com sucesso"), AppTheme::success);
    // Reloads from page 1 so the deleted customer leaves the list and the figures.
    co_await _loadCustomers(true);
}

// ---- the credit-sale hand-off ---------------------------------------------

QCoro::Task<> CustomersScreen::_startFiadoSale(Customer customer) {
    // Both checks run before any request; a credit limit of zero or less ends with a warning.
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
        // A duration of 24 hours, which keeps the message standing until it is dismissed below.
        options.durationMs = 24 * 60 * 60 * 1000;  // until the read ends
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(this))
            busy->shown = messenger->showStandingSnackBar(
                QStringLiteral("Consultando o crédito de %1...").arg(name), options);
    });
    const Outcome<CustomerCredit> checked =
        co_await attempt(_customerService->checkCredit(customer.id));
    // Set as soon as the read returns, before the dismissal, so the timer cannot add a message
    // afterwards.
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
    // Only a positive available credit leads to the sales screen; otherwise the warning shows the
    // limit and the used amount.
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
    // attemptNow turns the exception thrown inside, such as a missing navigator, into a failed
    // Outcome that is handled below.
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
        // The sales provider is switched to credit-sale mode with the customer and credit maps
        // before navigation.
        provider<SalesProvider>()->setFiadoMode(customerMap, creditMap);

        Navigator* navigator = navigatorOf(this);
        if (!navigator) throw AppException(QStringLiteral("Navegação indisponível"));
        // The new main window is the only page: nothing leads back here.
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
    });
    if (!handed.ok()) {
        // The failure is always logged; the message appears only while the screen is still alive
        // and shown.
        qWarning().noquote() << "❌" << kTag << "Venda fiada:" << handed.error();
        if (self && isStillShown(self))
            showErrorMessage(self, QStringLiteral("Erro ao iniciar venda fiada: ") +
                                       failureDetail(handed.reason()));
    }
    co_return;
}
