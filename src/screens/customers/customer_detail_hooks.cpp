#include "screens/customers/customer_detail_hooks.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/common/page_context.h"
#include "widgets/common/form_panel_header.h"
#include "widgets/common/labels.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/side_panel.h"

namespace {

constexpr int kDetailPanelWidth = 450;

const QString kMissing =
    QStringLiteral("A conta de crédito do cliente ainda não está disponível nesta versão.");

QWidget* missingAccountBody(const Customer& customer, QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    QLabel* name = plainLabel(customer.name, QStringLiteral("font-size: 18px; font-weight: 700; color: #212121;"), body);
    name->setObjectName(QStringLiteral("customerDetailName"));
    name->setWordWrap(true);
    column->addWidget(name);
    QLabel* text = plainLabel(kMissing, QStringLiteral("font-size: 14px; color: #757575;"), body);
    text->setObjectName(QStringLiteral("customerDetailMissing"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return body;
}

QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

// PLACEHOLDER until the credit account panel arrives.
ModalRoute* openCustomerDetailSidebar(QWidget* area, const Customer& customer,
                                      std::function<void()> onClose, std::function<void()> onEdit,
                                      std::function<void()> onChanged) {
    Q_UNUSED(onEdit);
    Q_UNUSED(onChanged);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("customerDetailSidebar"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FormPanelHeaderSpec spec;
    spec.headerName = QStringLiteral("customerDetailHeader");
    spec.titleName = QStringLiteral("customerDetailTitle");
    spec.subtitleName = QStringLiteral("customerDetailSubtitle");
    spec.closeName = QStringLiteral("customerDetailClose");
    spec.icon = QStringLiteral("account_balance_wallet");
    spec.title = QStringLiteral("Conta do Cliente");
    spec.subtitle = QStringLiteral("Crédito e compras");
    QPointer<QWidget> guard(panel);
    layout->addWidget(buildFormPanelHeader(panel, spec, [guard] {
        if (!guard) return;
        if (ModalRoute* route = ModalRoute::enclosing(guard)) route->close();
    }));
    layout->addWidget(missingAccountBody(customer, panel), 1);

    SidePanelOptions options;
    options.host = area ? OverlayHost::forTarget(area) : nullptr;
    options.width = SidePanelOptions::fixedWidth(kDetailPanelWidth);
    options.slideDistance = SidePanelOptions::SlideDistance::PanelWidth;
    options.durationMs = 300;
    options.curve = easeInOut();
    options.barrierColor = QColor(0, 0, 0, 128);
    options.barrierClosesAtOnce = true;
    options.resultTiming = ModalResultTiming::AfterExitMotion;
    options.objectName = QStringLiteral("customerDetailSidebarPanel");
    SidePanelRoute* route = openSidePanel(panel, options, area);
    QObject::connect(route, &ModalRoute::closed, route, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    return route;
}

// PLACEHOLDER until the credit account page arrives.
QCoro::Task<> pushCustomerDetailScreen(QWidget* from, Customer customer) {
    Navigator* navigator = navigatorOf(from);
    if (!navigator) co_return;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("customerDetailScreen"));
    page->setWindowTitle(QStringLiteral("Detalhes do Cliente"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(missingAccountBody(customer, page));
    co_await navigator->push(page);
}
