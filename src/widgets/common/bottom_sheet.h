#pragma once

#include <optional>

#include "widgets/common/modal_route.h"

struct BottomSheetOptions : ModalOptions {
    std::optional<int> maxWidth{};  // none: as wide as the window
    // A sheet as tall as its content grows up to this part of the window's
    // height; a draggable sheet can be dragged up to it.
    double maxHeightFraction = 9.0 / 16.0;
    // Set: a draggable sheet that opens at this part of the window's height
    // and can be dragged by its handle between min and max.
    std::optional<double> initialHeightFraction{};
    double minHeightFraction = 0.25;
    bool showDragHandle = false;  // a 40 by 4 grey bar at the top
    qreal topCornerRadius = 20;
    QColor background = Qt::white;  // transparent: the content draws its own surface
    int elevation = 16;
};

// A modal sheet that slides up from the bottom edge of the window.
class BottomSheetRoute : public ModalRoute {
    Q_OBJECT
public:
    BottomSheetRoute(QWidget* content, BottomSheetOptions options);

    const BottomSheetOptions& sheetOptions() const { return m_sheet; }
    // The height as a part of the window's (draggable sheets).
    double heightFraction() const { return m_fraction; }
    void setHeightFraction(double fraction);

protected:
    QRect surfaceGeometry(qreal progress) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BottomSheetOptions m_sheet;
    QWidget* m_handle = nullptr;
    double m_fraction = 0;
    std::optional<qreal> m_dragStartY;
    double m_dragStartFraction = 0;
};

// Opens `content` in a bottom sheet; the sheet takes the content.
BottomSheetRoute* openModalBottomSheet(QWidget* content, BottomSheetOptions options = {},
                                       QWidget* context = nullptr);

// Opens a sheet and waits for it to close: the value its content closed it
// with (see dialog_actions.h), or none when it was dismissed.
template <typename T = bool>
QCoro::Task<std::optional<T>> showModalBottomSheet(QWidget* content,
                                                   BottomSheetOptions options = {},
                                                   QWidget* context = nullptr) {
    auto result = openModalBottomSheet(content, std::move(options), context)->result();
    co_return optionalResult<T>(co_await std::move(result));
}
