#pragma once

#include <QStringList>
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
    // The panel's form holds what the user typed or switched since it opened.
    bool hasUnsavedChanges() const;

protected:
    QRect surfaceGeometry(qreal progress) const override;

private:
    QStringList formState() const;

    SidePanelOptions m_panel;
    QStringList m_openingState;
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

// Before the window closes: every open side panel in `window`, top first, whose
// form changed asks "Descartar alterações?" as its Cancelar does (a panel with
// a leave question of its own asks that one). True when all may be left.
QCoro::Task<bool> confirmLeavingSidePanels(QWidget* window);
// Whether closing `window` has anything to ask first.
bool sidePanelsMayHoldUnsavedWork(const QWidget* window);

// The one question before a changed form is dropped: "Descartar alterações?",
// true on "Descartar"; "Continuar editando" or any other way out is false.
QCoro::Task<bool> askDiscardChanges(QWidget* context);
