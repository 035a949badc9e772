/*
 * Closes whatever holds a widget and hands back a value: the enclosing modal route first, else the
 * navigator page holding it, else the navigator's top page; the shorthands pass true, false or an
 * empty QVariant.
 */
#include "widgets/common/dialog_actions.h"

#include <QWidget>

#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"

void closeWithResult(QWidget* from, const QVariant& result) {
    if (ModalRoute* route = ModalRoute::enclosing(from)) {
        route->close(result);
        return;
    }
    // Walks up until a widget's parent is a Navigator, so that page itself, not just the top one,
    // is popped.
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w->parentWidget())) {
            navigator->popPage(w, result);
            return;
        }
    }
    if (Navigator* navigator = Navigator::instance()) navigator->pop(result);
}

void closeWithTrue(QWidget* from) {
    closeWithResult(from, QVariant(true));
}

void closeWithFalse(QWidget* from) {
    closeWithResult(from, QVariant(false));
}

void closeWithoutValue(QWidget* from) {
    closeWithResult(from, QVariant());
}
