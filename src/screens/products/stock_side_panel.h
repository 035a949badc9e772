#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
struct SidePanelOptions;

// The one kind of side panel the stock section opens its six create and edit
// forms in: half the window's width within 600..800 px, sliding in from one
// window width away in 300 ms along an ease-out cubic curve over a dimmed
// backdrop. The opener's result (true: saved; false: closed with the header's
// "Fechar"; none: dismissed or the form left without a result) arrives as
// soon as the panel starts to close. Every way out of a form with typed work
// in it (the header's "Fechar" too) asks first (leave_guard.h).

// The header a product panel draws above its form; category and grid forms
// carry their own title bar and get none.
struct StockPanelHeader {
    QString icon;  // AppIcons name
    QString title;
    QString subtitle;  // one line, cut with an ellipsis when too long
};

// Builds the hosted form. `onSuccess` closes the panel with true; the form
// calls it once after a successful save.
using StockFormBuilder = std::function<QWidget*(std::function<void()> onSuccess)>;

// The options every stock panel shares.
SidePanelOptions stockSidePanelOptions();

// Opens the form that `build` makes in a stock panel and completes with the
// panel's result. `objectName` names the panel (tests find it by name).
QCoro::Task<std::optional<bool>> showStockSidePanel(QWidget* context, StockFormBuilder build,
                                                    std::optional<StockPanelHeader> header,
                                                    QString objectName);
