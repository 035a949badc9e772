// The payment sheet's choices: cards chosen by click or Space, shares
// spread or typed, the summary redrawn, and the choice confirmed.
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>

#include "screens/payments/payment_method_dialog.h"
#include "screens/payments/payment_method_dialog_p.h"
#include "utils/money.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

using namespace payment_method_dialog_detail;

// Only events on a card frame are handled here; everything else goes to QWidget. A left-button
// release outside the visible amount row toggles that card, and so does Space. Either event is
// then consumed, so the frame does not also process it.
bool PaymentMethodDialog::eventFilter(QObject* watched, QEvent* event) {
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        if (watched != it->frame) continue;
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A click on the amount row belongs to the field, not the card.
            if (mouse->button() == Qt::LeftButton &&
                !(it->amountRow->isVisible() &&
                  it->amountRow->geometry().contains(mouse->position().toPoint()))) {
                _togglePaymentMethod(it.key());
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space) {
                _togglePaymentMethod(it.key());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter confirms only while the confirm button is enabled, which also keeps it inert while the
// cash dialog is open. Otherwise the key passes on.
void PaymentMethodDialog::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_confirm->isEnabled()) {
        // The returned task is not awaited. The call runs up to its first co_await, and the rest
        // resumes when the cash dialog closes.
        _confirmPayment();
        return;
    }
    QWidget::keyPressEvent(event);
}

// wasChosen is read before the toggle so that a card being deselected gets its field cleared and
// shows no stale amount if chosen again. All shares are then written back, whatever the toggle did
// to the others.
void PaymentMethodDialog::_togglePaymentMethod(PaymentMethod id) {
    const bool wasChosen = m_split.isChosen(id);
    m_split.toggle(id);
    if (wasChosen) m_cards[id].amount->clear();
    _writeFields();
    _refresh();
}

// The chip's mode string goes straight to the split, and every field is rewritten from the new
// shares.
void PaymentMethodDialog::_quickDistribute(const QString& mode) {
    m_split.quickDistribute(mode);
    _writeFields();
    _refresh();
}

// The field being typed in is excluded from the write-back. Otherwise partial input such as "50,"
// would be replaced at once by the formatted share, moving the text under the cursor.
void PaymentMethodDialog::_updateAmount(PaymentMethod id, const QString& text) {
    m_split.updateAmount(id, text);
    _writeFields(id);
    _refresh();
}

// Each share is written to its card's field, through the field's InputFormatterHook when it has
// one and through plain setText otherwise.
void PaymentMethodDialog::_writeFields(std::optional<PaymentMethod> except) {
    for (const auto& share : m_split.shares()) {
        // A nullopt except never equals a method, so calls without it write every share.
        if (share.first == except) continue;
        if (auto* hook = InputFormatterHook::of(m_cards[share.first].amount))
            hook->setText(share.second.formatDecimal());
        else
            m_cards[share.first].amount->setText(share.second.formatDecimal());
    }
}

// The whole sheet is redrawn from m_split: subtitle, multiple button, summary, progress, status,
// quick chips, cards and the confirm button. It is called after every change.
void PaymentMethodDialog::_refresh() {
    const bool multiple = m_split.isMultiple();
    const int count = int(m_split.shares().size());
    m_subtitle->setText(multiple ? QStringLiteral("Múltiplas formas de pagamento")
                                 : QStringLiteral("Escolha como deseja receber"));
    m_subtitle->setStyleSheet(
        multiple ? QStringLiteral("color: %1; font-weight: 600;").arg(AppTheme::primary.name())
                 : QStringLiteral("color: " QSS_TEXT_MUTED ";"));
    // Before the split is made the seller can go back to one method.
    const bool awaiting = m_split.awaitsSecondMethod();
    m_multipleButton->setText(awaiting ? QStringLiteral("Pagar com uma forma só")
                                       : QStringLiteral("Pagar com múltiplas formas"));
    m_multipleButton->setIcon(
        AppIcons::icon(awaiting ? QStringLiteral("arrow_back") : QStringLiteral("add"), Qt::white));
    // The button shows when nothing is chosen in single mode, or while a split still waits for its
    // second method so the seller can go back.
    m_multipleButton->setVisible((!multiple && count == 0) || awaiting);
    m_summaryStack->setCurrentWidget(multiple ? m_splitSummary : m_singleSummary);

    const Money paid = m_split.totalPaid();
    const Money total = m_split.totalAmount();
    // Complete only when it can be confirmed: a split of one method, or with
    // a share of R$ 0.00, says what it still needs instead.
    const QList<PaymentMethod> empty = m_split.emptyShares();
    const bool oneOfTwo = awaiting && count == 1;
    // For example, Cash R$ 10.00 plus PIX R$ 0.00 on a R$ 10.00 sale can be complete by the
    // split's measure. But because a share is empty, the status names PIX instead of saying "Valor
    // completo!".
    const bool zeroShare = !oneOfTwo && m_split.isComplete() && !empty.isEmpty();
    const bool complete = m_split.isComplete() && !oneOfTwo && !zeroShare;
    m_paid->setText(reais(paid));
    m_paid->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;")
                              .arg((complete ? kGreen : AppTheme::primary).name()));
    // Progress is paid over total in thousandths, capped at 1000. Paying R$ 5.00 of R$ 10.00 gives
    // 500, and overpaying stays at 1000. A zero total gives 0 rather than dividing by zero.
    m_progress->setValue(
        total.isPositive() ? int(std::min(1.0, double(paid.cents()) / double(total.cents())) * 1000)
                           : 0);
    // The tone follows the same priority as the status text below: complete, one of two, then
    // overpaid or empty share, then neutral.
    if (complete)
        setVariant(m_progress, Variant::ThinProgress, Tone::Success);
    else if (oneOfTwo)
        setVariant(m_progress, Variant::ThinProgress, Tone::Info);
    else if (paid > total || zeroShare)
        setVariant(m_progress, Variant::ThinProgress, Tone::Warning);
    else
        setVariant(m_progress, Variant::ThinProgress);
    QString statusIcon;
    QColor statusColour;
    if (complete) {
        statusIcon = QStringLiteral("check_circle");
        statusColour = kGreen;
        m_status->setText(QStringLiteral("Valor completo!"));
    } else if (oneOfTwo) {
        statusIcon = QStringLiteral("info");
        statusColour = kBlue;
        m_status->setText(QStringLiteral("Escolha mais uma forma de pagamento"));
    } else if (zeroShare) {
        QStringList names;
        for (const PaymentMethod method : empty) names.append(payment_method::label(method));
        statusIcon = QStringLiteral("warning");
        statusColour = kOrange;
        // The verb agrees with the count of empty shares. One name takes "está", while several
        // names, joined with " e ", take "estão".
        m_status->setText(
            (names.size() == 1
                 ? QStringLiteral("%1 está com R$ 0.00: informe um valor ou desmarque")
                 : QStringLiteral("%1 estão com R$ 0.00: informe um valor ou desmarque"))
                .arg(names.join(QStringLiteral(" e "))));
    } else if ((total - paid).isPositive()) {
        statusIcon = QStringLiteral("info");
        statusColour = kBlue;
        m_status->setText(QStringLiteral("Faltam ") + reais(total - paid));
    } else {
        statusIcon = QStringLiteral("warning");
        statusColour = kOrange;
        m_status->setText(QStringLiteral("Valor excedente: ") + reais(paid - total));
    }
    m_status->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(statusColour.name()));
    m_statusIcon->setPixmap(AppIcons::pixmap(statusIcon, statusColour, 18, devicePixelRatioF()));
    m_statusIcon->setProperty("iconName", statusIcon);
    // The thicker border takes the padding's pixel: the panel keeps its size.
    m_summary->setStyleSheet(
        QStringLiteral("#paymentSummary { background: %1; border: %2px solid %3; padding: %4px; "
                       "border-radius: 14px; }")
            .arg(tint(AppTheme::primary, 15))
            .arg(multiple && complete ? 2 : 1)
            .arg(multiple && complete ? kGreen.name() : tint(AppTheme::primary, 77))
            .arg(multiple && complete ? 0 : 1));

    // The equal-split chip shows for any split of two or more methods. The half and round chips
    // show only for exactly two.
    m_quickRow->setVisible(multiple && count >= 2);
    m_chipHalf->setVisible(count == 2);
    m_chipRound->setVisible(count == 2);

    for (const PaymentMethodOption& option : paymentMethods()) {
        Card& card = m_cards[option.id];
        const bool chosen = m_split.isChosen(option.id);
        card.frame->setStyleSheet(
            chosen ? QStringLiteral(
                         "#%1 { background: %2; border: 2px solid %3; border-radius: 14px; }"
                         "#%1:focus { border: 3px solid %3; }")
                         .arg(card.frame->objectName(), tint(option.color, 20), option.color.name())
                   : QStringLiteral("#%1 { background: white; border: 1px solid " QSS_BORDER
                                    "; border-radius: 14px; }"
                                    "#%1:focus { border: 2px solid " QSS_TEXT_MUTED "; }")
                         .arg(card.frame->objectName()));
        card.name->setStyleSheet(
            QStringLiteral("font-size: 16px; font-weight: 700; border: none; color: %1;")
                .arg(chosen ? option.color.name() : QStringLiteral(QSS_TEXT)));
        card.check->setPixmap(AppIcons::pixmap(
            chosen ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
            chosen ? option.color : AppTheme::outline, 26, devicePixelRatioF()));
        card.check->setProperty("checked", chosen);
        // The amount row appears only on chosen cards in a split; a single method pays the whole
        // total with no field.
        card.amountRow->setVisible(chosen && multiple);
    }
    // m_confirming keeps the button disabled while the cash dialog is open, even when the split
    // itself could be confirmed.
    m_confirm->setEnabled(m_split.canConfirm() && !m_confirming);
    m_confirm->setIcon(m_confirm->isEnabled() ? AppIcons::icon(QStringLiteral("check"), Qt::white)
                                              : QIcon());
}

// A PaymentChoice is built from the split's shares in order. Only the cash share opens the
// cash-received dialog, and other shares are copied as they are. Cancelling that dialog leaves the
// sheet open with no result.
QCoro::Task<> PaymentMethodDialog::_confirmPayment() {
    if (!m_split.canConfirm() || m_confirming) co_return;
    // The sheet can be destroyed while the cash dialog is awaited. The guard is checked right
    // after the await, before any member is touched.
    QPointer<PaymentMethodDialog> self(this);
    PaymentChoice choice;
    choice.hasMultiple = m_split.isMultiple();
    choice.total = m_split.totalAmount();
    // The shares are copied before the loop because the loop spans an await and must not depend on
    // the split afterwards.
    const QList<QPair<PaymentMethod, Money>> shares = m_split.shares();
    for (const auto& share : shares) {
        ChosenPayment payment{share.first, share.second};
        if (share.first == PaymentMethod::Cash) {
            // Setting the flag and redrawing disables the confirm button, and with it Enter, for
            // as long as the cash dialog is open.
            m_confirming = true;
            _refresh();
            // In a split, the cash dialog asks only for the cash share; for example, Cash R$ 10.00
            // plus PIX R$ 20.00 asks for R$ 10.00 as a partial payment. A single cash payment asks
            // for the full total.
            const Money due = choice.hasMultiple ? share.second : m_split.totalAmount();
            const std::optional<CashReceived> cash =
                co_await showCashAmountDialog(due, choice.hasMultiple, this, m_alreadyPaid);
            if (!self) co_return;
            m_confirming = false;
            _refresh();
            if (!cash) co_return;
            payment.amountPaid = cash->paid;
            payment.change = cash->change;
        }
        choice.payments.append(payment);
    }
    closeWithResult(this, QVariant::fromValue(choice));
}

// The sheet is a bottom sheet whose minimum, initial and maximum heights are all 0.75, so its
// height stays fixed.
QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(Money totalAmount,
                                                                  QWidget* context,
                                                                  QString alreadyPaid) {
    auto* content = new PaymentMethodDialog(totalAmount, nullptr, std::move(alreadyPaid));
    BottomSheetOptions options;
    options.objectName = QStringLiteral("paymentMethodSheet");
    options.maxHeightFraction = 0.75;
    options.initialHeightFraction = 0.75;
    options.minHeightFraction = 0.75;
    options.background = Qt::transparent;
    co_return co_await showModalBottomSheet<PaymentChoice>(content, options, context);
}
