#pragma once

#include <functional>

#include "widgets/common/modal_route.h"

struct SidePanelOptions : ModalOptions {
    // The panel's width for a given window width; recomputed on every resize.
    using WidthRule = std::function<int(int windowWidth)>;
    static WidthRule fixedWidth(int width);
    // `fraction` of the window's width, clamped into min..max.
    static WidthRule fractionOfWindow(double fraction, int minWidth, int maxWidth);

    // How far the panel starts to the right of its place.
    enum class SlideDistance { WindowWidth, PanelWidth };

    WidthRule width = fractionOfWindow(0.5, 600, 800);
    SlideDistance slideDistance = SlideDistance::WindowWidth;
    QColor background = Qt::white;
    int elevation = 16;
};

// A modal panel against the right edge of the window, as tall as the window,
// that slides in from the right over the dimmed page.
class SidePanelRoute : public ModalRoute {
    Q_OBJECT
public:
    SidePanelRoute(QWidget* content, SidePanelOptions options);

    const SidePanelOptions& panelOptions() const { return m_panel; }
    int panelWidth() const;

protected:
    QRect surfaceGeometry(qreal progress) const override;

private:
    SidePanelOptions m_panel;
};

// Opens `content` in a side panel; the panel takes the content.
SidePanelRoute* openSidePanel(QWidget* content, SidePanelOptions options = {},
                              QWidget* context = nullptr);

// Opens a side panel and waits for its result: the value its content closed
// it with (true after a save, by convention), or none when dismissed.
template <typename T = bool>
QCoro::Task<std::optional<T>> showSidePanel(QWidget* content, SidePanelOptions options = {},
                                            QWidget* context = nullptr) {
    auto result = openSidePanel(content, std::move(options), context)->result();
    co_return optionalResult<T>(co_await std::move(result));
}
