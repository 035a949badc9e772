/*
 * Builds rounded boxes as QFrames whose style sheet selects the frame by its own object name, so
 * the rules reach only that frame and never its children. card and filledBox differ only in the
 * colours and radius they write into the sheet.
 */
#include "widgets/common/card.h"

#include <QColor>
#include <QFrame>
#include <QString>

namespace {

// A frame whose look, built from the caller's colours, is tied to its name.
QFrame* namedFrame(QWidget* parent, const QString& name, const QString& sheet) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(sheet);
    return frame;
}

}  // namespace

QFrame* card(QWidget* parent, const QString& name, int radius, const QColor& border) {
    // An invalid colour leaves this clause empty, so the box gets no border at all.
    const QString edge =
        border.isValid() ? QStringLiteral(" border: 1px solid %1;").arg(border.name()) : QString();
    return namedFrame(parent, name,
                      QStringLiteral("#%1 { background: white;%2 border-radius: %3px; }")
                          .arg(name, edge)
                          .arg(radius));
}

QFrame* filledBox(const QString& name, const QString& fill, const QString& border,
                  QWidget* parent) {
    return namedFrame(
        parent, name,
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(name, fill, border));
}
