/*
 * Builds the app's modal dialogs and opens them on an overlay host. DialogRoute styles its surface
 * from DialogOptions, sizes it to the content layout within the width limits and the inset area,
 * and fades it by progress through a temporary opacity effect. openDialog wraps content in a route
 * and opens it. createAlertDialogContent assembles a title row, an optional message and a row of
 * action buttons from a spec; openAlertDialog opens that content, and showConfirmationDialog
 * awaits it as a cancel-or-confirm choice.
 */
#include "widgets/common/app_dialog.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

DialogRoute::DialogRoute(QWidget* content, DialogOptions options)
    : ModalRoute(content, options), m_dialog(std::move(options)) {
    // Only the name "modalRoute" is replaced, so any other name already on the route stays.
    if (objectName() == QStringLiteral("modalRoute")) setObjectName(QStringLiteral("dialog"));
    surface()->setBackground(m_dialog.background);
    surface()->setCornerRadius(m_dialog.cornerRadius);
    surface()->setElevation(m_dialog.elevation);
}

QRect DialogRoute::surfaceGeometry(qreal) const {
    const QRect area = rect().marginsRemoved(m_dialog.insets);
    QLayout* layout = surface()->layout();
    const int hinted = layout->totalSizeHint().width();
    // Width is the layout's hint raised to minWidth, then capped by maxWidth and the inset area,
    // and never below 0: hint 300, minWidth 360, maxWidth 560 and area 1000 give 360.
    const int w = std::max(
        0, std::min({std::max(hinted, m_dialog.minWidth), m_dialog.maxWidth, area.width()}));
    // Height is asked for at that width when the layout supports it, so wrapped labels get the
    // lines they need, then capped by the area's height.
    int h = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w)
                                        : layout->totalSizeHint().height();
    h = std::min(h, area.height());
    // The box is centred on the whole rect, not on the inset area.
    return {rect().center().x() - w / 2, rect().center().y() - h / 2, w, h};
}

void DialogRoute::applyProgress(qreal progress) {
    // An opacity effect costs a redraw of the whole box on every frame, so
    // it is there only while the dialog fades.
    if (progress < 1.0) {
        // qobject_cast gives null when there is no effect or one of another type, and a new
        // opacity effect then replaces it; an existing one is reused across frames.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(surface()->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(surface());
            surface()->setGraphicsEffect(effect);
        }
        effect->setOpacity(progress);
    } else if (surface()->graphicsEffect()) {
        surface()->setGraphicsEffect(nullptr);
    }
    ModalRoute::applyProgress(progress);
}

DialogRoute* openDialog(QWidget* content, DialogOptions options, QWidget* context) {
    // The host is read before options is moved into the route.
    OverlayHost* host = options.host ? options.host : OverlayHost::of(context);
    auto* route = new DialogRoute(content, std::move(options));
    route->open(host);
    return route;
}

QPushButton* createDialogButton(const QString& text, DialogButtonStyle style, const QColor& colour,
                                QWidget* parent) {
    // An invalid colour falls back to the theme's primary; c is its name form, used in the style
    // sheets.
    const QString c = (colour.isValid() ? colour : AppTheme::primary).name();
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    // A click leaves the focus where it was; a focus ring then always means
    // the keyboard put it there.
    button->setFocusPolicy(Qt::TabFocus);
    // The 2px ring border comes with padding 2px smaller than the 12px 20px of Filled, so a filled
    // button keeps its size when focused.
    const QString ring =
        QStringLiteral("QPushButton:focus { border: 2px solid %1; padding: 10px 18px; }")
            .arg(AppTheme::focusRing.name());
    switch (style) {
        case DialogButtonStyle::Filled:
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                               "border-radius: 12px; padding: 12px 20px; font-size: 15px; "
                               "font-weight: 600; }"
                               "QPushButton:hover { background: %2; }"
                               "QPushButton:disabled { background: " QSS_OUTLINE "; }")
                    .arg(c, QColor(c).darker(110).name()) +
                ring);
            break;
        case DialogButtonStyle::Outlined:
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; color: " QSS_TEXT_SECONDARY
                               "; "
                               "border: 1px solid " QSS_BORDER "; border-radius: 12px; "
                               "padding: 12px 20px; font-size: 15px; font-weight: 600; }"
                               "QPushButton:hover { background: " QSS_SURFACE_MUTED "; }"
                               "QPushButton:disabled { color: " QSS_OUTLINE
                               "; border-color: " QSS_DIVIDER "; }") +
                ring);
            break;
        case DialogButtonStyle::Text:
            // Text buttons have their own ring, with padding 8px 12px against their 10px 14px, for
            // the same reason.
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                               "border-radius: 8px; padding: 10px 14px; font-size: 15px; "
                               "font-weight: 600; }"
                               "QPushButton:hover { background: rgba(0, 0, 0, 13); }"
                               "QPushButton:disabled { color: " QSS_OUTLINE "; }")
                    .arg(c) +
                QStringLiteral("QPushButton:focus { border: 2px solid %1; padding: 8px 12px; }")
                    .arg(AppTheme::focusRing.name()));
            break;
    }
    return button;
}

QWidget* createAlertDialogContent(const AlertDialogSpec& spec) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("alertDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    if (!spec.icon.isEmpty()) {
        auto* icon = new QLabel(content);
        icon->setObjectName(QStringLiteral("alertDialogIcon"));
        // The icon is drawn at 28 at the content's device pixel ratio so it stays sharp on
        // high-density screens; an invalid icon colour falls back to primary.
        icon->setPixmap(AppIcons::pixmap(
            spec.icon, spec.iconColour.isValid() ? spec.iconColour : AppTheme::primary, 28,
            content->devicePixelRatioF()));
        titleRow->addWidget(icon, 0, Qt::AlignVCenter);
    }
    QLabel* title = textLabel(spec.title, content);
    title->setObjectName(QStringLiteral("alertDialogTitle"));
    // Plain text, so a title holding < or & shows as typed rather than as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    setVariant(title, Variant::Heading);
    // Stretch 1 gives the title the rest of the row, while the icon keeps stretch 0.
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    // Without a message, no label is added and no gap appears under the title.
    if (!spec.message.isEmpty()) {
        QLabel* message = textLabel(spec.message, content);
        message->setObjectName(QStringLiteral("alertDialogMessage"));
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        setVariant(message, Variant::Body);
        layout->addWidget(message);
    }

    if (!spec.actions.isEmpty()) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        // The leading stretch pushes the buttons to the right.
        actions->addStretch(1);
        int index = 0;
        // The dialog opens on its main button: the last filled one, else the last.
        QPushButton* main = nullptr;
        QPushButton* opening = nullptr;
        bool mainFilled = false;
        for (const DialogAction& action : spec.actions) {
            QPushButton* button =
                createDialogButton(action.text, action.style, action.colour, content);
            const bool filled = action.style == DialogButtonStyle::Filled;
            // For Text, Filled, Text: the first button is taken with mainFilled false, the second
            // replaces it and sets mainFilled, and the third is skipped, so the second button is
            // main.
            if (filled || !mainFilled) {
                main = button;
                mainFilled = filled;
            }
            // An index from spec.opensOn overrides main; an index past the last action leaves
            // opening null.
            if (spec.opensOn == index) opening = button;
            button->setObjectName(QStringLiteral("alertDialogAction%1").arg(index++));
            // The action is copied into the slot, and the button is the connection's context, so
            // the connection goes with the button. An onPressed handler replaces closeWithResult
            // entirely.
            QObject::connect(button, &QPushButton::clicked, button, [button, action] {
                if (action.onPressed) {
                    action.onPressed();
                    return;
                }
                closeWithResult(button, action.result);
            });
            actions->addWidget(button);
        }
        layout->addLayout(actions);
        // The focus proxy passes focus given to the content on to the chosen button; with
        // noDefault, no button becomes the proxy.
        if (!spec.noDefault) content->setFocusProxy(opening ? opening : main);
    }
    return content;
}

DialogRoute* openAlertDialog(const AlertDialogSpec& spec, DialogOptions options, QWidget* context) {
    QWidget* content = createAlertDialogContent(spec);
    // The keyboard rests on the dialog's text, which takes no key: Enter and
    // a space fall through to the dialog, which presses nothing with them.
    if (spec.noDefault) options.focus = content;
    return openDialog(content, std::move(options), context);
}

QCoro::Task<std::optional<bool>> showConfirmationDialog(QString title, QString message,
                                                        QString cancelText, QString confirmText,
                                                        QColor confirmColour, QWidget* context,
                                                        QuestionFocus opensOn) {
    AlertDialogSpec spec;
    // Cancel is action 0 and confirm is action 1, so these indices must match the order of
    // spec.actions below. For None the 1 goes unused, because noDefault skips the focus proxy.
    spec.opensOn = opensOn == QuestionFocus::Cancel ? 0 : 1;
    spec.noDefault = opensOn == QuestionFocus::None;
    spec.title = title;
    spec.message = message;
    // Cancel carries false and confirm carries true as results; confirm defaults to the danger
    // colour.
    spec.actions = {
        {cancelText, QVariant(false), DialogButtonStyle::Text, AppTheme::textSubtle, {}},
        {confirmText,
         QVariant(true),
         DialogButtonStyle::Filled,
         confirmColour.isValid() ? confirmColour : AppTheme::danger,
         {}},
    };
    co_return co_await showAlertDialog<bool>(spec, DialogOptions(), context);
}
