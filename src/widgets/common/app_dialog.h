#pragma once

#include <QList>
#include <QMargins>
#include <functional>
#include <optional>

#include "widgets/common/modal_route.h"

class QPushButton;

struct DialogOptions : ModalOptions {
    DialogOptions() {
        durationMs = 150;
        curve = QEasingCurve::OutCubic;
    }
    int minWidth = 280;
    int maxWidth = 560;
    QMargins insets{40, 24, 40, 24};  // the least room kept free around the dialog
    qreal cornerRadius = 16;
    QColor background = Qt::white;
    int elevation = 24;
};

// A modal dialog centred over the window; it fades in and out.
class DialogRoute : public ModalRoute {
    Q_OBJECT
public:
    DialogRoute(QWidget* content, DialogOptions options);

    const DialogOptions& dialogOptions() const { return m_dialog; }

protected:
    QRect surfaceGeometry(qreal progress) const override;
    void applyProgress(qreal progress) override;

private:
    DialogOptions m_dialog;
};

DialogRoute* openDialog(QWidget* content, DialogOptions options = {}, QWidget* context = nullptr);

// Opens a dialog and waits for it to close: the value its content closed it
// with (see dialog_actions.h), or none when it was dismissed.
template <typename T = bool>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* content, DialogOptions options = {},
                                            QWidget* context = nullptr) {
    auto result = openDialog(content, std::move(options), context)->result();
    co_return optionalResult<T>(co_await std::move(result));
}

// A button of a dialog, sheet or panel, drawn in one of the shared styles.
enum class DialogButtonStyle { Text, Outlined, Filled };
QPushButton* createDialogButton(const QString& text, DialogButtonStyle style,
                                const QColor& colour = QColor(), QWidget* parent = nullptr);

struct DialogAction {
    QString text{};
    QVariant result{};  // the dialog closes with it (invalid: no value)
    DialogButtonStyle style = DialogButtonStyle::Text;
    QColor colour{};                    // invalid: brand green
    std::function<void()> onPressed{};  // set: runs instead, and the dialog stays open
};

// The common dialog: an optional icon, a title, a message and a row of
// actions at the bottom right. Texts are shown as plain text.
struct AlertDialogSpec {
    QString title{};
    QString message{};
    QString icon{};  // icon name (AppIcons), shown left of the title
    QColor iconColour{};
    QList<DialogAction> actions{};
    // The action the dialog opens on (its index), so that Enter gives it;
    // none: the main one, the last filled action, else the last. A question
    // that destroys or cancels something opens on its safe answer.
    std::optional<int> opensOn{};
    // A question about money ("Esta compra já foi paga?"): it opens on none
    // of its buttons, so Enter, a space or a barcode reader's Enter answers
    // nothing; the seller clicks a button, or Tabs to one and presses it.
    // `opensOn` is not used then.
    bool noDefault = false;
};
QWidget* createAlertDialogContent(const AlertDialogSpec& spec);

// Opens the common dialog; a question without a default gets the keyboard
// on its text, where keys answer nothing.
DialogRoute* openAlertDialog(const AlertDialogSpec& spec, DialogOptions options = {},
                             QWidget* context = nullptr);

template <typename T = bool>
QCoro::Task<std::optional<T>> showAlertDialog(AlertDialogSpec spec, DialogOptions options = {},
                                              QWidget* context = nullptr) {
    auto result = openAlertDialog(spec, std::move(options), context)->result();
    co_return optionalResult<T>(co_await std::move(result));
}

// Which answer a yes/no question opens on: a stray Enter (or a barcode
// reader's) gives it.
enum class QuestionFocus {
    Cancel,   // the question destroys or cancels something: its safe answer
    Confirm,  // nothing is lost by saying yes: the answer it asks for
    None,     // a question about money: no key alone answers it (noDefault)
};

// A yes/no question: `cancelText` answers false, `confirmText` (filled in
// `confirmColour`, red by default) answers true, any other way out answers
// none. Callers go on only on true. It opens on `cancelText` unless told
// that nothing is lost by confirming.
QCoro::Task<std::optional<bool>> showConfirmationDialog(
    QString title, QString message, QString cancelText, QString confirmText,
    QColor confirmColour = QColor(), QWidget* context = nullptr,
    QuestionFocus opensOn = QuestionFocus::Cancel);
