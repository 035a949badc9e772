/*
 * Works out where a side panel sits. Its width comes from a rule applied to the route's current
 * width, and its surface lies against the right edge below the window chrome. While the panel
 * animates, that position is pushed right by a distance scaled by how much of the animation
 * remains. openSidePanel uses the host given in the options if there is one, otherwise the
 * context's host.
 */
#include "widgets/common/side_panel.h"

#include <cmath>

#include "widgets/common/app_window.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/window_chrome.h"
#include "widgets/theme/app_theme.h"

SidePanelOptions::WidthRule SidePanelOptions::fixedWidth(int width) {
    return [width](int) { return width; };
}

// Example: a fraction of 0.5 on a 1400-px window gives 700, which already lies inside 600..800; a
// 1000-px window gives 500, which is raised to 600.
SidePanelOptions::WidthRule SidePanelOptions::fractionOfWindow(double fraction, int minWidth,
                                                               int maxWidth) {
    return [=](int windowWidth) {
        return std::clamp(int(std::lround(windowWidth * fraction)), minWidth, maxWidth);
    };
}

SidePanelRoute::SidePanelRoute(QWidget* content, SidePanelOptions options)
    : ModalRoute(content, options), m_panel(std::move(options)) {
    // The route is renamed only while its name still reads "modalRoute", so a name the caller set
    // is kept.
    if (objectName() == QStringLiteral("modalRoute")) setObjectName(QStringLiteral("sidePanel"));
    surface()->setBackground(m_panel.background);
    surface()->setElevation(m_panel.elevation);
}

int SidePanelRoute::panelWidth() const {
    // With no width rule set, the panel takes half of the route's width.
    return m_panel.width ? m_panel.width(width()) : width() / 2;
}

// Example: route width 1400, panel width 700, slide distance WindowWidth. At progress 0 x is
// 700+1400 = 2100, at 0.5 it is 1400, right at the edge, and at 1 it is 700.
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
