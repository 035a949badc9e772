#include "widgets/common/side_panel.h"

#include <QAbstractButton>
#include <QPointer>
#include <cmath>

#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

namespace {

QList<QPointer<SidePanelRoute>> openPanels(const QWidget* window) {
    QList<QPointer<SidePanelRoute>> panels;
    if (!window) return panels;
    for (OverlayHost* host : window->findChildren<OverlayHost*>())
        for (ModalRoute* route : host->routes())
            if (auto* panel = qobject_cast<SidePanelRoute*>(route); panel && !panel->isClosing())
                panels.append(panel);
    return panels;
}

}  // namespace

SidePanelOptions::WidthRule SidePanelOptions::fixedWidth(int width) {
    return [width](int) { return width; };
}

SidePanelOptions::WidthRule SidePanelOptions::fractionOfWindow(double fraction, int minWidth,
                                                               int maxWidth) {
    return [=](int windowWidth) {
        return std::clamp(int(std::lround(windowWidth * fraction)), minWidth, maxWidth);
    };
}

SidePanelRoute::SidePanelRoute(QWidget* content, SidePanelOptions options)
    : ModalRoute(content, options), m_panel(std::move(options)) {
    if (objectName() == QStringLiteral("modalRoute")) setObjectName(QStringLiteral("sidePanel"));
    surface()->setBackground(m_panel.background);
    surface()->setElevation(m_panel.elevation);
    // The content arrives filled with what it edits.
    m_openingState = formState();
}

QStringList SidePanelRoute::formState() const {
    // Typed texts and switches: what a user changes by hand. Drop-downs are
    // left out, as lists that load after opening would count as changes.
    QStringList state;
    QWidget* form = content();
    if (!form) return state;
    for (const CustomTextField* field : form->findChildren<CustomTextField*>())
        state.append(QStringLiteral("t:") + field->text());
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
        if (button->isCheckable())
            state.append(button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    return state;
}

bool SidePanelRoute::hasUnsavedChanges() const {
    return formState() != m_openingState;
}

int SidePanelRoute::panelWidth() const {
    return m_panel.width ? m_panel.width(width()) : width() / 2;
}

QRect SidePanelRoute::surfaceGeometry(qreal progress) const {
    const int w = panelWidth();
    const int distance =
        m_panel.slideDistance == SidePanelOptions::SlideDistance::WindowWidth ? width() : w;
    const int offset = qRound(distance * (1.0 - progress));
    const int top = chromeTop();
    return {width() - w + offset, top, w, height() - top};
}

SidePanelRoute* openSidePanel(QWidget* content, SidePanelOptions options, QWidget* context) {
    OverlayHost* host = options.host ? options.host : OverlayHost::of(context);
    auto* route = new SidePanelRoute(content, std::move(options));
    route->open(host);
    return route;
}

bool sidePanelsMayHoldUnsavedWork(const QWidget* window) {
    for (const QPointer<SidePanelRoute>& panel : openPanels(window))
        if (panel->dismissGuard() || panel->hasUnsavedChanges()) return true;
    return false;
}

QCoro::Task<bool> confirmLeavingSidePanels(QWidget* window) {
    QList<QPointer<SidePanelRoute>> panels = openPanels(window);
    std::reverse(panels.begin(), panels.end());
    for (const QPointer<SidePanelRoute>& panel : panels) {
        if (!panel || panel->isClosing()) continue;
        bool mayLeave = true;
        // Typed changes get the question here; a form's own question also
        // covers what it tracks beyond the texts (its drop-downs).
        if (panel->hasUnsavedChanges()) {
            mayLeave = co_await askDiscardChanges(panel->content());
        } else if (const auto guard = panel->dismissGuard()) {
            mayLeave = co_await guard();
        }
        if (!mayLeave) co_return false;
    }
    co_return true;
}

QCoro::Task<bool> askDiscardChanges(QWidget* context) {
    const QString title = QStringLiteral("Descartar alterações?");
    const QString text = QStringLiteral("Você tem alterações não salvas. Deseja sair sem salvar?");
    const QString stay = QStringLiteral("Continuar editando");
    const QString leave = QStringLiteral("Descartar");
    const std::optional<bool> answer =
        co_await showConfirmationDialog(title, text, stay, leave, AppTheme::danger, context);
    co_return answer == true;
}
