#include "screens/common/page_context.h"

#include <QWidget>

#include "widgets/common/navigator.h"

bool isStillShown(const QWidget* widget) {
    if (!widget) return false;
    const QWidget* node = widget;
    while (QWidget* parent = node->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(parent)) return navigator->holds(node);
        node = parent;
    }
    // A window of its own (a page shown on its own in a test) counts while it
    // is shown; a page its host let go of is hidden and parentless.
    return node->isVisible();
}

Navigator* navigatorOf(const QWidget* widget) {
    for (const QWidget* node = widget; node; node = node->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(node->parentWidget())) return navigator;
    return Navigator::instance();
}
