// The cash-received dialog: the cash due, the amount handed over, and the
// change or what is missing.
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/payments/payment_method_dialog.h"
#include "screens/payments/payment_method_dialog_p.h"
#include "utils/money.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

using namespace payment_method_dialog_detail;

CashAmountDialog::CashAmountDialog(Money amount, bool isPartialPayment, QWidget* parent,
                                   const QString& alreadyPaid)
    : QWidget(parent) {
    // The amount due is stored before any widget exists because the closing call to _onChanged
    // evaluates m_cash, which by then already holds it.
    m_cash.due = amount;
    setObjectName(QStringLiteral("cashAmountDialog"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);

    layout->addWidget(
        new IconTile(QStringLiteral("payments"), kGreen, 38, tintColour(kGreen, 31), 72, 36, this),
        0, Qt::AlignHCenter);
    auto* title = label(QStringLiteral("Pagamento em Dinheiro"), Variant::Heading, this,
                        QStringLiteral("cashTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // The wording depends on isPartialPayment: inside a split only the cash share is asked for,
    // otherwise the whole amount the customer owes.
    auto* subtitle =
        label(isPartialPayment ? QStringLiteral("Informe o valor recebido em dinheiro")
                               : QStringLiteral("Informe o valor recebido do cliente"),
              QStringLiteral("color: " QSS_TEXT_MUTED ";"), this, QStringLiteral("cashSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);

    auto* due = new QFrame(this);
    due->setObjectName(QStringLiteral("cashDuePanel"));
    due->setStyleSheet(QStringLiteral("#cashDuePanel { background: %1; border-radius: 12px; }")
                           .arg(tint(AppTheme::primary, 20)));
    auto* dueLayout = new QHBoxLayout(due);
    // The label is picked in order. A partial payment reads "Valor em Dinheiro". A full payment
    // with no earlier payment reads "Total da Venda". A full payment after an earlier one reads
    // "Restante a Pagar", because the amount is then only the rest.
    dueLayout->addWidget(label(isPartialPayment        ? QStringLiteral("Valor em Dinheiro:")
                               : alreadyPaid.isEmpty() ? QStringLiteral("Total da Venda:")
                                                       : QStringLiteral("Restante a Pagar:"),
                               QStringLiteral("font-size: 15px; color: " QSS_TEXT_SECONDARY ";"),
                               due, QStringLiteral("cashDueLabel")));
    dueLayout->addStretch();
    dueLayout->addWidget(label(reais(amount),
                               QStringLiteral("font-size: 20px; font-weight: 800; color: %1;")
                                   .arg(AppTheme::primary.name()),
                               due, QStringLiteral("cashDueValue")));
    layout->addWidget(due);
    // The earlier-payment note appears only when the caller passed one. It wraps because it is a
    // whole sentence naming both the paid and the remaining amounts.
    if (!alreadyPaid.isEmpty()) {
        QLabel* paidBefore =
            label(alreadyPaid,
                  QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_SUCCESS_TEXT ";"),
                  this, QStringLiteral("cashAlreadyPaid"));
        paidBefore->setAlignment(Qt::AlignCenter);
        paidBefore->setWordWrap(true);
        layout->addWidget(paidBefore);
    }

    auto* fieldLabel = new QHBoxLayout;
    fieldLabel->addWidget(
        iconLabel(QStringLiteral("account_balance_wallet"), AppTheme::textSubtle, 20, this));
    fieldLabel->addWidget(label(QStringLiteral("Valor Recebido"),
                                QStringLiteral("font-weight: 600; color: " QSS_TEXT_SECONDARY ";"),
                                this));
    fieldLabel->addStretch();
    layout->addLayout(fieldLabel);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("cashAmountField"));
    m_field->setPlaceholderText(QStringLiteral("0,00"));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid " QSS_OUTLINE
                       "; border-radius: 10px; "
                       "padding: 10px 12px; font-size: 24px; font-weight: 700; }"
                       "QLineEdit:focus { border: 2px solid %1; }")
            .arg(kGreen.name()));
    // The filter rejects edits that would not read as an amount, so _onChanged only ever sees text
    // the shop's money format accepts.
    installAmountFilter(m_field);
    // Every keystroke re-evaluates the amount, the confirm button and the status panel.
    connect(m_field, &QLineEdit::textChanged, this, &CashAmountDialog::_onChanged);
    auto* fieldRow = new QHBoxLayout;
    fieldRow->addWidget(label(
        QStringLiteral("R$ "),
        QStringLiteral("font-size: 24px; font-weight: 700; color: " QSS_TEXT_SECONDARY ";"), this));
    fieldRow->addWidget(m_field, 1);
    layout->addLayout(fieldRow);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("cashStatusPanel"));
    // The dialog is sized when it opens: the panel's room is kept while it is hidden.
    m_panel->setMinimumHeight(84);
    // With the retained size, hiding the panel on empty input leaves its slot in the layout, so
    // the buttons below do not jump when the first digit is typed.
    QSizePolicy keepRoom = m_panel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_panel->setSizePolicy(keepRoom);
    auto* panelLayout = new QVBoxLayout(m_panel);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_panelIcon = new QLabel(m_panel);
    m_panelIcon->setObjectName(QStringLiteral("cashStatusIcon"));
    m_panelIcon->setFixedSize(20, 20);
    titleRow->addWidget(m_panelIcon);
    m_panelTitle = label(QString(), QString(), m_panel, QStringLiteral("cashStatusTitle"));
    titleRow->addWidget(m_panelTitle, 1);
    m_panelValue = label(QString(), QString(), m_panel, QStringLiteral("cashStatusValue"));
    panelLayout->addLayout(titleRow);
    panelLayout->addWidget(m_panelValue);
    layout->addWidget(m_panel);

    auto* bar = new QHBoxLayout;
    auto* cancel =
        bottomButton(QStringLiteral("Cancelar"), false, this, QStringLiteral("cashCancelButton"));
    // Cancelling closes the dialog with no value, and the awaiting caller receives an empty
    // optional.
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    m_confirmButton =
        bottomButton(QStringLiteral("Confirmar"), true, this, QStringLiteral("cashConfirmButton"));
    m_confirmButton->setIcon(AppIcons::icon(QStringLiteral("check"), Qt::white));
    setVariant(m_confirmButton, Variant::ActionButton, Tone::Success);
    connect(m_confirmButton, &QPushButton::clicked, this, &CashAmountDialog::_confirm);
    bar->addWidget(cancel, 1);
    bar->addWidget(m_confirmButton, 2);
    layout->addLayout(bar);
    // This runs the empty-input path once. The panel starts hidden and the confirm button starts
    // in whatever state canConfirm gives for no amount.
    _onChanged(QString());
}

// Return and Enter go to _confirm even when the button is disabled, so _confirm repeats the
// canConfirm check. Escape counts only without modifiers, and every other key goes to QWidget.
void CashAmountDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _confirm();
        return;
    }
    // A click beside the dialog must not lose the amount typed, but Escape
    // is asked for: it does what "Cancelar" does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeWithoutValue(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The typed text is handed to m_cash, and the panel shows one of four states. With no amount read,
// the panel is hidden. If the amount cannot be confirmed, it shows a warning with what is missing.
// With a positive change, it shows success with the change. Otherwise it reports an exact amount.
// For example, with R$ 19.90 due and "20" typed, canConfirm holds and change() is positive, so the
// panel reads "Troco".
void CashAmountDialog::_onChanged(const QString& text) {
    m_cash.setText(text);
    m_confirmButton->setEnabled(m_cash.canConfirm());
    // An empty paid value means nothing usable was typed. The panel hides, but its room stays
    // reserved.
    if (!m_cash.paid) {
        m_panel->hide();
        return;
    }
    m_panel->show();
    Tone tone = Tone::Info;
    QString icon;
    if (!m_cash.canConfirm()) {
        tone = Tone::Warning;
        icon = QStringLiteral("warning");
        m_panelTitle->setText(QStringLiteral("Valor insuficiente"));
        m_panelValue->setText(QStringLiteral("Faltam ") + reais(m_cash.missing()));
    } else if (m_cash.change().isPositive()) {
        tone = Tone::Success;
        icon = QStringLiteral("monetization_on");
        m_panelTitle->setText(QStringLiteral("Troco"));
        m_panelValue->setText(reais(m_cash.change()));
    } else {
        icon = QStringLiteral("check_circle");
        m_panelTitle->setText(QStringLiteral("Valor exato - sem troco"));
        // An exact amount has no figure to show, so the value label is cleared and then hidden by
        // the visibility line below.
        m_panelValue->clear();
    }
    m_panelIcon->setPixmap(
        AppIcons::pixmap(icon, AppTheme::toneInk(tone), 20, devicePixelRatioF()));
    m_panelIcon->setProperty("iconName", icon);
    // The value label is visible only when it has text, which keeps the exact-amount panel to a
    // single title line.
    m_panelValue->setVisible(!m_panelValue->text().isEmpty());
    // The change is the figure the cashier reads out; what is missing is a line.
    setVariant(m_panel, Variant::Panel, tone);
    setVariant(m_panelTitle, Variant::StatusTitle, tone);
    setVariant(m_panelValue,
               m_cash.change().isPositive() ? Variant::StatusFigure : Variant::NoteText, tone);
}

// The result carries both the paid amount and the change, so the caller need not recompute the
// change from the due amount.
void CashAmountDialog::_confirm() {
    if (!m_cash.canConfirm()) return;
    closeWithResult(this, QVariant::fromValue(CashReceived{*m_cash.paid, m_cash.change()}));
}

// The dialog is built without a parent and handed to showAppDialog. Its options block closing by a
// click outside, cap the width at 500, and put focus in the amount field so the cashier can type
// at once.
QCoro::Task<std::optional<CashReceived>> showCashAmountDialog(Money amount, bool isPartialPayment,
                                                              QWidget* context,
                                                              QString alreadyPaid) {
    auto* content = new CashAmountDialog(amount, isPartialPayment, nullptr, alreadyPaid);
    DialogOptions options;
    options.objectName = QStringLiteral("cashAmountDialogRoute");
    options.barrierDismissible = false;
    options.maxWidth = 500;
    options.focus = content->amountField();
    co_return co_await showAppDialog<CashReceived>(content, options, context);
}
