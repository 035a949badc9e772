/*
 * Builds the placeholder a list shows when it has no rows: a centred column with an icon, a
 * wrapping text and an optional button. The widgets are returned in the struct so the caller can
 * set the text later and connect the button.
 */
#include "widgets/common/list_state_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"

ListStatePage listStatePage(const QString& objectName, const QString& icon,
                            const QColor& iconColour, const QString& buttonText,
                            const QString& textStyle) {
    ListStatePage state;
    state.page = new QWidget;
    state.page->setObjectName(objectName);
    auto* column = new QVBoxLayout(state.page);
    // This stretch and the one at the end have equal factors, so the group stays vertically
    // centred however tall the page becomes.
    column->addStretch(1);
    column->addWidget(iconLabel(icon, iconColour, 64, state.page), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    state.text = plainLabel(QString(), textStyle, state.page);
    state.text->setAlignment(Qt::AlignCenter);
    state.text->setWordWrap(true);
    column->addWidget(state.text);
    // An empty buttonText leaves button null, so callers must check it before connecting to it.
    if (!buttonText.isEmpty()) {
        column->addSpacing(16);
        state.button = new QPushButton(buttonText, state.page);
        state.button->setCursor(Qt::PointingHandCursor);
        state.button->setMinimumHeight(40);
        setVariant(state.button, Variant::PrimaryButton);
        column->addWidget(state.button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return state;
}
