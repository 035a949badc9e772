/*
 * Shows the customer form as a side panel that slides over an area, for creating a customer or
 * editing one. openCustomerSidebar builds the panel, opens it as a side-panel route with the
 * shared options, and tells the host through the route's closed signal. The panel stacks a header,
 * a scrolling form of CustomerFormFields under titled sections, and a footer with cancel and save.
 * The save button and Enter in a field both lead to _saveCustomer, which disables the footer,
 * shows a spinner and submits through CustomerService. On success it calls onSaved and closes.
 * Cancel and the header's close go through requestLeave before closePanel.
 */
#include "screens/customers/customer_sidebar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/customers/customer_form_fields.h"
#include "services/customer_service.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/form_panel_header.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// The usual ease-in-out: slow at both ends.
QEasingCurve easeInOut() {
    // One cubic segment from (0,0) to (1,1), with control points at (0.42,0) and (0.58,1), flat at
    // both ends.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

// A null area leaves the host null. The other options are fixed: a 300 ms slide over the panel's
// own width, a black barrier at alpha 128 of 255, and the result delivered after the exit motion.
SidePanelOptions customerPanelOptions(QWidget* area, int width, const QString& objectName) {
    SidePanelOptions options;
    options.host = area ? OverlayHost::forTarget(area) : nullptr;
    options.width = SidePanelOptions::fixedWidth(width);
    options.slideDistance = SidePanelOptions::SlideDistance::PanelWidth;
    options.durationMs = 300;
    options.curve = easeInOut();
    options.barrierColor = QColor(0, 0, 0, 128);
    options.barrierClosesAtOnce = true;
    options.resultTiming = ModalResultTiming::AfterExitMotion;
    options.elevation = 16;
    options.objectName = objectName;
    return options;
}

SidePanelRoute* openCustomerSidebar(QWidget* area, std::optional<Customer> customer,
                                    std::function<void()> onClose, std::function<void()> onSaved) {
    // The panel gets no onClose of its own: inside a route, closePanel closes the route, and the
    // host is told through the route's closed signal below.
    auto* panel = new CustomerSidebar(std::move(customer), {}, std::move(onSaved));
    SidePanelRoute* route = openSidePanel(
        panel,
        customerPanelOptions(area, CustomerSidebar::kWidth, QStringLiteral("customerSidebarPanel")),
        area);
    // However the panel goes (its own controls, the scrim, Escape), the host
    // hears of it once it is off the screen.
    QObject::connect(route, &ModalRoute::closed, route, [onClose = std::move(onClose)] {
        // An empty onClose is allowed and simply skipped.
        if (onClose) onClose();
    });
    return route;
}

CustomerSidebar::CustomerSidebar(std::optional<Customer> customer, std::function<void()> onClose,
                                 std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent),
      m_service(std::make_unique<CustomerService>()),
      m_onClose(std::move(onClose)),
      m_onSaved(std::move(onSaved)) {
    setObjectName(QStringLiteral("customerSidebar"));
    // Created before the builders, which call isEditing() and read the field widgets.
    m_fields = new CustomerFormFields(CustomerFormFields::Variant::Panel, customer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Header, then the form with stretch 1 so it takes all spare height, then the footer pinned to
    // the bottom.
    layout->addWidget(buildHeader());
    layout->addWidget(buildForm(), 1);
    layout->addWidget(buildFooter());
    // The panel opens ready for typing the name; Enter in a field saves, as
    // "Salvar" does.
    setFocusProxy(m_fields->name()->editor());
    // Must come after buildFooter, which creates m_save.
    desktop_manners::submitOnEnter(this, m_save);
    // Filled: what is typed from here on is asked about before the panel goes.
    auto* guard = new FormLeaveGuard(this);
    guard->setSavingTest([this] { return m_saving; });
    connect(m_fields->birthDate(), &BirthDateField::dateChanged, guard,
            [guard] { guard->markChanged(); });
}

CustomerSidebar::~CustomerSidebar() = default;

bool CustomerSidebar::isEditing() const {
    return m_fields->isEditing();
}

QWidget* CustomerSidebar::buildHeader() {
    FormPanelHeaderSpec spec;
    spec.headerName = QStringLiteral("customerSidebarHeader");
    spec.iconName = QStringLiteral("customerSidebarIcon");
    spec.titleName = QStringLiteral("customerSidebarTitle");
    spec.subtitleName = QStringLiteral("customerSidebarSubtitle");
    spec.closeName = QStringLiteral("customerSidebarClose");
    spec.icon = isEditing() ? QStringLiteral("edit") : QStringLiteral("person_add");
    spec.title = isEditing() ? QStringLiteral("Editar Cliente") : QStringLiteral("Novo Cliente");
    spec.subtitle = isEditing() ? QStringLiteral("Atualize as informações do cliente")
                                : QStringLiteral("Preencha os dados do novo cliente");
    // The header's close button leaves through leavePanel, just as Cancel does.
    return buildFormPanelHeader(this, spec, [this] { leavePanel(); });
}

// A section title: an icon drawn at 20 pixels for the widget's device pixel ratio, the title
// beside it, and a rule underneath.
QWidget* CustomerSidebar::_buildSectionTitle(const QString& icon, const QString& title,
                                             QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* i = new QLabel(block);
    // Passing devicePixelRatioF() renders the pixmap at the screen's real density, so it stays
    // sharp on high-DPI displays.
    i->setPixmap(AppIcons::pixmap(icon, AppTheme::primary, 20, devicePixelRatioF()));
    auto* t = new QLabel(title, block);
    setVariant(t, Variant::SectionTitle);
    row->addWidget(i);
    row->addWidget(t, 1);
    column->addLayout(row);
    auto* rule = new QFrame(block);
    rule->setFrameShape(QFrame::HLine);
    setVariant(rule, Variant::Rule);
    column->addWidget(rule);
    return block;
}

QWidget* CustomerSidebar::buildForm() {
    auto* scroll = scrollColumn(this, QStringLiteral("customerSidebarScroll"));
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("customerSidebarForm"));
    form->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);

    const auto adopt = [form](QWidget* w) {
        w->setParent(form);
        return w;
    };
    const auto pair = [&adopt](QWidget* left, int leftStretch, QWidget* right, int rightStretch) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(adopt(left), leftStretch, Qt::AlignTop);
        row->addWidget(adopt(right), rightStretch, Qt::AlignTop);
        return row;
    };

    CustomerFormFields* f = m_fields;
    layout->addWidget(
        _buildSectionTitle(QStringLiteral("person"), QStringLiteral("Informações Básicas"), form));
    layout->addWidget(adopt(f->name()));
    // Here the document takes two thirds of the row and the type one third.
    layout->addLayout(pair(f->document(), 2, f->typeBlock(), 1));
    layout->addWidget(adopt(f->birthDateBlock()));

    layout->addWidget(
        _buildSectionTitle(QStringLiteral("contact_phone"), QStringLiteral("Contato"), form));
    layout->addWidget(adopt(f->phone()));
    layout->addWidget(adopt(f->email()));

    layout->addWidget(
        _buildSectionTitle(QStringLiteral("location_on"), QStringLiteral("Endereço"), form));
    layout->addWidget(adopt(f->address()));
    layout->addLayout(pair(f->city(), 2, f->state(), 1));
    layout->addWidget(adopt(f->cep()));

    layout->addWidget(_buildSectionTitle(QStringLiteral("credit_card"),
                                         QStringLiteral("Limite de Crédito"), form));
    layout->addWidget(adopt(f->creditLimit()));
    layout->addStretch(1);

    // Enter in any text field saves, as the primary action.
    for (CustomTextField* field : {f->name(), f->document(), f->phone(), f->email(), f->address(),
                                   f->city(), f->state(), f->cep(), f->creditLimit()})
        connect(field, &CustomTextField::returnPressed, this, [this] {
            // Enter while a save runs is dropped here, before a coroutine is even started.
            if (!m_saving) _saveCustomer();
        });

    scroll->setWidget(form);
    return scroll;
}

QWidget* CustomerSidebar::buildFooter() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("customerSidebarFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    setVariant(footer, Variant::Footer);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 16, 24, 16);
    row->setSpacing(12);

    m_cancel = createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Outlined, QColor(),
                                  footer);
    m_cancel->setObjectName(QStringLiteral("customerSidebarCancel"));
    m_cancel->setMinimumHeight(48);
    connect(m_cancel, &QPushButton::clicked, this, [this] { leavePanel(); });

    m_save = createDialogButton(QStringLiteral("Salvar Cliente"), DialogButtonStyle::Filled,
                                AppTheme::primary, footer);
    m_save->setObjectName(QStringLiteral("customerSidebarSave"));
    m_save->setMinimumHeight(48);
    m_save->setIcon(AppIcons::icon(QStringLiteral("check"), Qt::white, 20));
    connect(m_save, &QPushButton::clicked, this, [this] { _saveCustomer(); });

    // The small spinner that stands before "Salvando..." while a save runs.
    m_spinner = new CircularProgressIndicator(16, 2, Qt::white, m_save);
    m_spinner->setObjectName(QStringLiteral("customerSidebarSpinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();

    row->addWidget(m_cancel, 1);
    // Cancel gets one third of the footer's width and save two thirds.
    row->addWidget(m_save, 2);
    return footer;
}

void CustomerSidebar::setSaving(bool saving) {
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Salvando...") : QStringLiteral("Salvar Cliente"));
    // The check icon is removed while saving, so the spinner placed below is the only thing beside
    // the text.
    m_save->setIcon(saving ? QIcon() : AppIcons::icon(QStringLiteral("check"), Qt::white, 20));
    if (saving) {
        const int textWidth = m_save->fontMetrics().horizontalAdvance(m_save->text());
        // Example: a 200-pixel button with 80-pixel text gives (200-80)/2 - 16 - 8 = 36, so the
        // 16-pixel spinner ends 8 pixels left of where centred text would start. The result is
        // never less than 8.
        const int x = std::max(8, (m_save->width() - textWidth) / 2 - 16 - 8);
        // Vertically centred: a 48-pixel button gives (48-16)/2 = 16.
        m_spinner->move(x, (m_save->height() - 16) / 2);
    }
    m_spinner->setVisible(saving);
}

void CustomerSidebar::leavePanel() {
    requestLeave(this, [this] { closePanel(); });
}

void CustomerSidebar::closePanel() {
    // Inside a route, the route runs the exit slide and reports the closing itself.
    if (ModalRoute* route = ModalRoute::enclosing(this)) {
        route->close();
        return;
    }
    // Shown without a route: nothing to slide; the host removes it.
    if (m_closeReported) return;
    // m_closeReported keeps m_onClose to a single call, however many times closePanel is reached.
    m_closeReported = true;
    if (m_onClose) m_onClose();
}

QCoro::Task<> CustomerSidebar::_saveCustomer() {
    if (m_saving) co_return;
    if (!m_fields->validate()) co_return;
    setSaving(true);
    const bool editing = isEditing();
    const Customer record = customer_form::buildRecord(m_fields->customer(), m_fields->input());
    QPointer<CustomerSidebar> self(this);
    // The route is captured before the await; the QPointer goes null if the route is destroyed
    // meanwhile.
    QPointer<ModalRoute> route(ModalRoute::enclosing(this));
    const Outcome<void> submitted =
        co_await attempt(customer_form::submit(*m_service, editing, record));
    // A panel closed while the request ran shows nothing.
    if (!self || (route && route->isClosing())) co_return;
    if (!submitted.ok()) {
        setSaving(false);
        customer_form::showFailure(this, submitted.reason());
        co_return;
    }
    customer_form::showSaved(this, editing);
    // Copied to a local so the callback stays alive even if running it destroys the panel and its
    // members.
    const std::function<void()> onSaved = m_onSaved;
    if (onSaved) onSaved();
    // self is checked again because onSaved may have destroyed the panel.
    if (self) closePanel();
}
