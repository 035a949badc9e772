/*
 * Opens the stock section's create and edit forms in one shared side panel. stockSidePanelOptions
 * fixes the panel's size, motion and backdrop. showStockSidePanel first has the builder make the
 * form, handing it a success callback that reaches the panel through a shared pointer filled in
 * only after openSidePanel returns. It can wrap the form under a header with an icon tile, a
 * title, a one-line subtitle and a close button. It then waits for the panel's result and returns
 * it as an optional bool.
 */
#include "screens/products/stock_side_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "widgets/common/app_icons.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/side_panel.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

// Bounds for half the window's width: a 1400 px window gives 700 px, a 1000 px window is raised to
// 600 and a 2000 px window is capped at 800.
constexpr int kMinWidth = 600;
constexpr int kMaxWidth = 800;

// The header passes `onClose` to the close button's click, using the header as the context object,
// so the connection goes away when the header is destroyed.
QWidget* buildHeader(QWidget* parent, const StockPanelHeader& spec, std::function<void()> onClose) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("stockPanelHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    setVariant(header, Variant::Surface);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 16);
    row->setSpacing(14);

    const QColor accent = AppTheme::primary;
    auto* tile = new IconTile(spec.icon, accent, 24, tintColour(accent, 28), 44, 10, header);
    tile->setObjectName(QStringLiteral("stockPanelIcon"));
    row->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(spec.title, header);
    title->setObjectName(QStringLiteral("stockPanelTitle"));
    // Plain text so that markup characters in a product name are shown literally.
    title->setTextFormat(Qt::PlainText);
    setVariant(title, Variant::Heading);
    auto* subtitle = new ElidedLabel(spec.subtitle, header);
    subtitle->setObjectName(QStringLiteral("stockPanelSubtitle"));
    setVariant(subtitle, Variant::Hint);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("stockPanelCloseButton"));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setAccessibleName(QStringLiteral("Fechar"));
    close->setCursor(Qt::PointingHandCursor);
    close->setAutoRaise(true);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::textSubtle, 24));
    close->setIconSize(QSize(24, 24));
    close->setFixedSize(40, 40);
    setVariant(close, Variant::RoundIconButton);
    QObject::connect(close, &QToolButton::clicked, header, std::move(onClose));
    row->addWidget(close, 0, Qt::AlignVCenter);
    return header;
}

// The panel's content: the header (product panels), a thin line, the form.
QWidget* wrapWithHeader(QWidget* form, const StockPanelHeader& spec) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("stockPanelBody"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The close button leaves with false; typed work is asked about first,
    // as every other way out of the form does.
    layout->addWidget(buildHeader(box, spec, [box] { requestLeave(box, QVariant(false)); }));
    auto* line = new QFrame(box);
    line->setObjectName(QStringLiteral("stockPanelDivider"));
    line->setFixedHeight(1);
    setVariant(line, Variant::BorderLine);
    layout->addWidget(line);
    // The form is moved under the body box, so the panel that owns the box owns the form too.
    form->setParent(box);
    layout->addWidget(form, 1);
    // The panel opens on the form's first field, not on the header's close
    // button that comes first in the Tab order.
    if (form->focusProxy()) box->setFocusProxy(form);
    return box;
}

}  // namespace

SidePanelOptions stockSidePanelOptions() {
    SidePanelOptions options;
    options.width = SidePanelOptions::fractionOfWindow(0.5, kMinWidth, kMaxWidth);
    options.slideDistance = SidePanelOptions::SlideDistance::WindowWidth;
    options.durationMs = 300;
    options.curve = QEasingCurve::OutCubic;
    options.resultTiming = ModalResultTiming::WhenClosingStarts;
    // A black backdrop at 138/255 alpha, so roughly 54% dim.
    options.barrierColor = QColor(0, 0, 0, 138);
    options.barrierDismissible = true;
    options.barrierLabel = QStringLiteral("Fechar");
    options.background = Qt::white;
    options.elevation = 16;
    return options;
}

QCoro::Task<std::optional<bool>> showStockSidePanel(QWidget* context, StockFormBuilder build,
                                                    std::optional<StockPanelHeader> header,
                                                    QString objectName) {
    // The form needs its success callback before the panel that it closes exists.
    auto route = std::make_shared<QPointer<ModalRoute>>();
    QWidget* form = build([route] {
        if (*route) (*route)->close(QVariant(true));
    });
    // Category and grid forms pass no header and are hosted as they are.
    QWidget* content = header ? wrapWithHeader(form, *header) : form;

    SidePanelOptions options = stockSidePanelOptions();
    options.objectName = std::move(objectName);
    SidePanelRoute* panel = openSidePanel(content, std::move(options), context);
    *route = panel;
    auto result = panel->result();
    // The result is taken from the panel before the suspension. optionalResult turns the route's
    // QVariant into true, false or none.
    co_return optionalResult<bool>(co_await std::move(result));
}
