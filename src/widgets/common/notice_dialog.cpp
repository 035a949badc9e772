/*
 * Turns a NoticeSpec into warning-coloured alert content, ties Escape to one button, and opens it
 * as a dialog whose barrier does not dismiss. Both functions then await the route's result. Each
 * returns true only when the route closes with true.
 */
#include "widgets/common/notice_dialog.h"

#include <QPointer>
#include <QPushButton>

#include "widgets/common/app_dialog.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/theme/app_theme.h"

namespace {

// Both the notice and the check are warnings: the seller must read them.
AlertDialogSpec warningOf(const NoticeSpec& spec) {
    AlertDialogSpec alert;
    alert.title = spec.title;
    alert.message = spec.message;
    alert.icon = spec.icon;
    alert.iconColour = AppTheme::warning;
    return alert;
}

}  // namespace

QCoro::Task<bool> showNoticeDialog(NoticeSpec spec, QWidget* context) {
    // With no widget to open over, answers false without showing anything.
    if (!context) co_return false;
    AlertDialogSpec alert = warningOf(spec);
    alert.actions = {DialogAction{.text = QStringLiteral("Entendi"),
                                  .result = true,
                                  .style = DialogButtonStyle::Filled,
                                  .colour = AppTheme::warning}};
    QWidget* content = createAlertDialogContent(alert);
    // Escape is tied to the first push button found in the content, the single "Entendi" action.
    if (auto* understood = content->findChild<QPushButton*>())
        desktop_manners::escapePresses(content, understood);
    DialogOptions options;
    options.objectName = spec.objectName;
    options.barrierDismissible = false;
    // The result task is taken from the route while it is open, so `shown` runs with the dialog
    // already on screen.
    auto result = openDialog(content, std::move(options), context)->result();
    if (spec.shown) spec.shown();
    const std::optional<bool> read = optionalResult<bool>(co_await std::move(result));
    // Comparing with true turns both no value (window closed) and false into false.
    co_return read == true;
}

QCoro::Task<bool> askCheckMade(NoticeSpec spec, QWidget* context) {
    if (!context) co_return false;
    AlertDialogSpec alert = warningOf(spec);
    alert.actions = {DialogAction{.text = QStringLiteral("Já conferi"),
                                  .result = true,
                                  .style = DialogButtonStyle::Text,
                                  .colour = AppTheme::textSubtle},
                     DialogAction{.text = QStringLiteral("Ainda não"),
                                  .result = false,
                                  .style = DialogButtonStyle::Filled,
                                  .colour = AppTheme::warning}};
    // Whether money may go: no key alone answers it, a reader's Enter least
    // of all. Escape and every other way out are "Ainda não".
    alert.noDefault = true;
    QWidget* content = createAlertDialogContent(alert);
    // The button is found by its label, so Escape presses "Ainda não" and never "Já conferi".
    for (auto* button : content->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Ainda não"))
            desktop_manners::escapePresses(content, button);
    DialogOptions options;
    options.objectName = spec.objectName;
    options.barrierDismissible = false;
    // The keyboard rests on the text, where Enter and a space press nothing.
    options.focus = content;
    auto result = openDialog(content, std::move(options), context)->result();
    if (spec.shown) spec.shown();
    // An invalid result, from a closed window, counts as not checked.
    const std::optional<bool> checked = optionalResult<bool>(co_await std::move(result));
    co_return checked == true;
}
