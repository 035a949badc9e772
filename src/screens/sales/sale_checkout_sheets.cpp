/*
 * Supplies the sales screen's side of checkout through ScreenCheckoutUi, a QObject child of the
 * screen that is passed with it to SaleCheckout::appContext. ScreenCheckoutUi opens the CPF/e-mail
 * sheet, the payment choice (PIX already approved first), the provider payment screen, messages,
 * the completed-sale sheets, and the questions about a sale that may already be registered. Most
 * of its methods first check that m_screen still exists and give a neutral answer when it is gone.
 * Messages and dialogs share m_standing, a standing snack bar that each new message or dialog ends
 * first. startFinalizeSale and announceUnclaimedPix find or create the screen's one
 * ScreenCheckoutUi and start an unawaited coroutine that wraps till-journal notices around the
 * sale flow or the unclaimed-PIX check.
 */
#include "screens/sales/sale_checkout_sheets.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "providers/sales_provider.h"
#include "screens/common/page_context.h"
#include "screens/payments/mercado_pago_payment_screen.h"
#include "screens/payments/payment_method_dialog.h"
#include "screens/sales/sales_screen.h"
#include "screens/sales/till_journal_notices.h"
#include "services/till_journal.h"
#include "utils/format_utils.h"
#include "utils/money.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/notice_dialog.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace {

// The one green used for filled buttons, ticked borders, icons and the money cards in these
// sheets.
const QColor kGreen = AppTheme::primary;

// A 40×4 bar drawn by the SheetHandle variant. WA_StyledBackground is needed because a plain
// QWidget does not paint a stylesheet background without it.
QWidget* handle(QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedSize(40, 4);
    bar->setAttribute(Qt::WA_StyledBackground);
    setVariant(bar, Variant::SheetHandle);
    return bar;
}

// The filled button is green with white text; the other is white with an outline. Both are at
// least 48 px high, and both show a 2 px border on focus so keyboard users can see where Enter and
// Space go.
QPushButton* button(const QString& text, bool filled, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    b->setStyleSheet(
        filled
            ? QStringLiteral(
                  "QPushButton { background: %1; color: white; border: none; border-radius: 12px; "
                  "font-size: 16px; font-weight: 700; padding: 0 16px; }"
                  "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }")
                  .arg(kGreen.name())
            : QStringLiteral(
                  "QPushButton { background: white; color: " QSS_TEXT_SECONDARY
                  "; border: 1px solid " QSS_OUTLINE "; "
                  "border-radius: 12px; font-size: 16px; font-weight: 600; padding: 0 16px; }"
                  "QPushButton:focus { border: 2px solid " QSS_TEXT_MUTED "; }"));
    return b;
}

// One ticked choice with its field (CPF or e-mail).
struct OptionBox {
    // The frame holds the tick and the field; the field and its label are shown only while the
    // tick is checked.
    QFrame* frame;
    QCheckBox* tick;
    QLineEdit* field;
};

// name prefixes the object names, so "cpf" gives cpfBox, cpfTick and cpfField. The "#%1Box"
// stylesheet selector in refresh depends on that naming.
OptionBox optionBox(const QString& name, const QString& icon, const QString& title,
                    const QString& question, const QString& tickText, const QString& fieldLabel,
                    const QString& hint, QWidget* parent) {
    OptionBox box;
    box.frame = new QFrame(parent);
    box.frame->setObjectName(name + QStringLiteral("Box"));
    auto* layout = new QVBoxLayout(box.frame);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(icon, kGreen, 24, box.frame));
    head->addWidget(plainLabel(title,
                               QStringLiteral("font-size: 16px; font-weight: 700; color: " QSS_TEXT
                                              "; border: none;"),
                               box.frame),
                    1);
    layout->addLayout(head);
    layout->addWidget(plainLabel(
        question, QStringLiteral("color: " QSS_TEXT_SUBTLE "; border: none;"), box.frame));
    box.tick = new QCheckBox(tickText, box.frame);
    box.tick->setObjectName(name + QStringLiteral("Tick"));
    layout->addWidget(box.tick);
    auto* label =
        plainLabel(fieldLabel,
                   QStringLiteral("color: " QSS_TEXT_SECONDARY "; font-weight: 600; border: none;"),
                   box.frame);
    layout->addWidget(label);
    box.field = new QLineEdit(box.frame);
    box.field->setObjectName(name + QStringLiteral("Field"));
    box.field->setPlaceholderText(hint);
    layout->addWidget(box.field);
    // Unticking hides and clears the field, so ticking again starts from an empty field.
    auto refresh = [frame = box.frame, label, field = box.field, name](bool ticked) {
        label->setVisible(ticked);
        field->setVisible(ticked);
        if (!ticked) field->clear();
        // The box's border turns green and thicker while ticked.
        frame->setStyleSheet(
            QStringLiteral(
                "#%1Box { background: white; border: %2px solid %3; border-radius: 12px; }")
                .arg(name)
                .arg(ticked ? 2 : 1)
                .arg(ticked ? kGreen.name() : QStringLiteral(QSS_BORDER)));
        // Focus moves into the field as soon as the box is ticked, so the seller can type straight
        // away.
        if (ticked) field->setFocus();
    };
    QObject::connect(box.tick, &QCheckBox::toggled, box.frame, refresh);
    // Sets the hidden field and thin grey border up front, because toggled fires only on a change
    // and the tick starts unchecked.
    refresh(false);
    return box;
}

// The finish action's first sheet: CPF on the receipt and a receipt e-mail.
class CpfEmailSheet : public QWidget {
public:
    CpfEmailSheet() {
        setObjectName(QStringLiteral("cpfEmailSheet"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 10, 24, 20);
        layout->setSpacing(14);
        layout->addWidget(handle(this), 0, Qt::AlignHCenter);
        auto* header = new QHBoxLayout;
        header->addWidget(iconLabel(QStringLiteral("receipt_long"), kGreen, 32, this));
        auto* titles = new QVBoxLayout;
        titles->addWidget(plainLabel(
            QStringLiteral("Finalizar Venda"),
            QStringLiteral("font-size: 22px; font-weight: 700; color: " QSS_TEXT ";"), this));
        titles->addWidget(plainLabel(QStringLiteral("Configure os detalhes da venda"),
                                     QStringLiteral("color: " QSS_TEXT_MUTED ";"), this));
        header->addLayout(titles, 1);
        auto* close = new QPushButton(this);
        close->setObjectName(QStringLiteral("cpfEmailClose"));
        close->setToolTip(QStringLiteral("Fechar"));
        close->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::textSubtle));
        close->setFixedSize(36, 36);
        setVariant(close, Variant::SheetCloseButton);
        connect(close, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        header->addWidget(close, 0, Qt::AlignTop);
        layout->addLayout(header);

        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* body = new QWidget(scroll);
        body->setObjectName(QStringLiteral("cpfEmailBody"));
        setVariant(body, Variant::Surface);
        setVariant(scroll, Variant::Surface);
        auto* bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->setSpacing(14);
        // Each box is a complete OptionBox kept by value; submit reads its tick and field.
        m_cpf = optionBox(QStringLiteral("cpf"), QStringLiteral("badge"),
                          QStringLiteral("CPF na Nota Fiscal"),
                          QStringLiteral("Incluir CPF do cliente na nota fiscal?"),
                          QStringLiteral("Sim, incluir CPF na nota"),
                          QStringLiteral("CPF do cliente"), QStringLiteral("000.000.000-00"), body);
        // This is only a hint to the input method; punctuation can still be typed, and the digit
        // count is checked in submit.
        m_cpf.field->setInputMethodHints(Qt::ImhDigitsOnly);
        m_email =
            optionBox(QStringLiteral("email"), QStringLiteral("email"),
                      QStringLiteral("Comprovante por Email"),
                      QStringLiteral("Enviar comprovante de venda por email?"),
                      QStringLiteral("Sim, enviar por email"), QStringLiteral("Email do cliente"),
                      QStringLiteral("cliente@exemplo.com"), body);
        m_email.field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        bodyLayout->addWidget(m_cpf.frame);
        bodyLayout->addWidget(m_email.frame);
        bodyLayout->addStretch();
        scroll->setWidget(body);
        layout->addWidget(scroll, 1);

        auto* footer = new QHBoxLayout;
        auto* cancel =
            button(QStringLiteral("Cancelar"), false, QStringLiteral("cpfEmailCancel"), this);
        connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
        auto* go =
            button(QStringLiteral("Continuar"), true, QStringLiteral("cpfEmailContinue"), this);
        go->setIcon(AppIcons::icon(QStringLiteral("arrow_forward"), Qt::white));
        // Right-to-left direction puts the arrow icon after the text.
        go->setLayoutDirection(Qt::RightToLeft);
        connect(go, &QPushButton::clicked, this, [this] { submit(); });
        footer->addWidget(cancel, 1);
        footer->addWidget(go, 2);
        layout->addLayout(footer);
        // Enter in either field takes the same path as Continuar.
        for (QLineEdit* field : {m_cpf.field, m_email.field})
            connect(field, &QLineEdit::returnPressed, this, [this] { submit(); });
        // Enter on a tick goes on as "Continuar" does; Tab walks the form
        // before it reaches × (Escape closes anyway).
        desktop_manners::submitOnEnter(this, go);
        setTabOrder(go, close);
    }

    // Gives the CPF tick, not its field, because the fields start hidden until a box is ticked.
    QWidget* firstField() const { return m_cpf.tick; }

private:
    // Validates first; on a problem it shows the error and leaves the sheet open. Otherwise an
    // unticked box leaves its member of details at its default. The CPF keeps digits only
    // ("123.456.789-09" gives "12345678909") and the e-mail is trimmed. A ticked box with an empty
    // field passes the check and gives an empty value.
    void submit() {
        if (const auto problem = ScreenCheckoutUi::checkCustomerDetails(
                m_cpf.tick->isChecked(), m_cpf.field->text(), m_email.tick->isChecked(),
                m_email.field->text())) {
            showErrorMessage(this, *problem);
            return;
        }
        CustomerDetails details;
        if (m_cpf.tick->isChecked()) details.cpf = FormatUtils::getDigitsOnly(m_cpf.field->text());
        if (m_email.tick->isChecked()) details.email = m_email.field->text().trimmed();
        closeWithResult(this, QVariant::fromValue(details));
    }

    OptionBox m_cpf{};
    OptionBox m_email{};
};

// Builds a card with a tinted icon tile, a small label and a bold value named name + "Value".
// showReceipt finds "receiptCardValue" by that rule. parent must not be null, because its pixel
// ratio sizes the icon.
QFrame* infoCard(const QColor& colour, const QString& icon, const QString& label,
                 const QString& value, const QString& name, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    setVariant(card, Variant::Panel, Tone::Neutral);
    auto* layout = new QHBoxLayout(card);
    auto* tile = new QLabel(card);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(AppIcons::pixmap(icon, colour, 22, parent->devicePixelRatioF()));
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px; border: none;").arg(tint(colour, 31)));
    layout->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(
        label, QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 12px; border: none;"), card));
    auto* v = plainLabel(
        value,
        QStringLiteral("color: " QSS_TEXT "; font-size: 16px; font-weight: 700; border: none;"),
        card);
    v->setObjectName(name + QStringLiteral("Value"));
    texts->addWidget(v);
    layout->addLayout(texts, 1);
    return card;
}

// The done sheet's cards that carry money: green-tinted with a green edge.
void highlight(QFrame* card) {
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 2px solid %3; "
                                       "border-radius: 12px; }")
                            .arg(card->objectName(), tint(kGreen, 20), kGreen.name()));
}

// The change a cash sale owes the customer, as the done sheet shows it.
QFrame* changeCard(Money change, QWidget* parent) {
    QFrame* card = infoCard(
        kGreen, QStringLiteral("payments"), QStringLiteral("Entregue ao cliente"),
        QStringLiteral("Troco: ") + change.format(), QStringLiteral("saleChangeCard"), parent);
    highlight(card);
    return card;
}

// What the receipt card says for the request's outcome so far.
void showReceipt(QFrame* card, const QString& email, ReceiptDelivery* receipt) {
    // Either label may be missing; each one is updated only when found.
    auto* title = card->findChild<QLabel*>(QStringLiteral("receiptTitle"));
    auto* value = card->findChild<QLabel*>(QStringLiteral("receiptCardValue"));
    QString heading = QStringLiteral("Enviando comprovante...");
    if (receipt) {
        switch (receipt->state()) {
            case ReceiptDelivery::State::Sending:
                break;
            case ReceiptDelivery::State::Sent:
                heading = QStringLiteral("Comprovante Enviado");
                break;
            case ReceiptDelivery::State::NotConfirmed:
                heading = QStringLiteral("Envio do comprovante não confirmado");
                break;
            case ReceiptDelivery::State::Failed:
                heading = QStringLiteral("Comprovante não enviado");
                break;
        }
    }
    if (title) title->setText(heading);
    if (value) value->setText(QFontMetrics(value->font()).elidedText(email, Qt::ElideRight, 360));
}

// When the completed sale's sheet closes, the next customer's first scan
// must add a product: the focus goes where a scan does, not back to the cart
// search (which only filters the cart) or a button the sale left disabled.
void returnToScanAfter(ModalRoute* route, QWidget* screen) {
    QPointer<QWidget> till(screen);
    QObject::connect(route, &ModalRoute::closing, route, [till] {
        if (auto* sales = qobject_cast<SalesScreen*>(till.data())) sales->focusScanTarget();
    });
}

}  // namespace

// Parented to the screen, so it is deleted with it. startFinalizeSale and announceUnclaimedPix
// look it up as a direct child.
ScreenCheckoutUi::ScreenCheckoutUi(QWidget* screen) : QObject(screen), m_screen(screen) {
    setObjectName(QStringLiteral("screenCheckoutUi"));
}

std::optional<QString> ScreenCheckoutUi::checkCustomerDetails(bool cpfTicked, const QString& cpf,
                                                              bool emailTicked,
                                                              const QString& email) {
    if (cpfTicked && !cpf.isEmpty() && FormatUtils::getDigitsOnly(cpf).size() != 11)
        return QStringLiteral("CPF deve ter 11 dígitos");
    static const QRegularExpression pattern(
        QStringLiteral("^[\\w\\-\\.]+@([\\w-]+\\.)+[\\w-]{2,4}$"));
    if (emailTicked && !email.isEmpty() && !pattern.match(email).hasMatch())
        return QStringLiteral("Email inválido");
    return std::nullopt;
}

// Gives "dd/MM/yyyy às HH:mm", with zero-padded day and month and a 24-hour clock.
QString ScreenCheckoutUi::_formatDateTime(const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" às ") +
           when.toString(QStringLiteral("HH:mm"));
}

// Setting the minimum, initial and maximum fractions all to 0.85 fixes the sheet's height. Focus
// starts on the CPF tick.
QCoro::Task<std::optional<CustomerDetails>> ScreenCheckoutUi::showCpfEmailDialog() {
    if (!m_screen) co_return std::nullopt;
    BottomSheetOptions options;
    options.objectName = QStringLiteral("cpfEmailSheetRoute");
    options.maxHeightFraction = 0.85;
    options.initialHeightFraction = 0.85;
    options.minHeightFraction = 0.85;
    auto* sheet = new CpfEmailSheet;
    options.focus = sheet->firstField();
    co_return co_await showModalBottomSheet<CustomerDetails>(sheet, options, m_screen);
}

// The screen is passed explicitly to the free function of the same name, which does the asking.
QCoro::Task<std::optional<PaymentChoice>> ScreenCheckoutUi::showPaymentMethodDialog(Money total) {
    if (!m_screen) co_return std::nullopt;
    co_return co_await ::showPaymentMethodDialog(total, m_screen);
}

// Already-approved PIX payments that fit the total are offered first. Any other answer than "Usar"
// or "Não usar" ends the whole choice with none. Declining resets usedAmount and leaves used
// empty. Then every offered PIX not used here, compared by paymentId, is announced. Only a
// positive rest is asked for, so a PIX covering the total exactly skips the payment sheet and rest
// stays empty.
QCoro::Task<std::optional<PaymentChoice>> ScreenCheckoutUi::choosePayments(
    Money total, QList<ApprovedPix> offered) {
    if (!m_screen) co_return std::nullopt;
    QPointer<QWidget> screen = m_screen;
    const QList<ApprovedPix> fit = SaleCheckout::pixThatFit(total, offered);
    QList<ApprovedPix> used;
    Money usedAmount;
    if (!fit.isEmpty()) {
        QStringList lines;
        for (const ApprovedPix& pix : fit) {
            lines.append(
                QStringLiteral("• %1 (pagamento %2)").arg(pix.amount.format(), pix.paymentId));
            // Summed before the question is answered; if the seller declines, it is set back to
            // zero below.
            usedAmount += pix.amount;
        }
        // The customer already paid this: offered before anything else, so
        // that a PIX approved in a failed attempt is not charged again. A
        // question about money: no key alone answers it; Escape goes back
        // to the sale with nothing charged.
        const std::optional<bool> use = co_await showConfirmationDialog(
            QStringLiteral("PIX já pago"),
            QStringLiteral("O cliente já pagou por PIX numa tentativa anterior e esse pagamento "
                           "ainda não está em "
                           "nenhuma venda:\n%1\n\nUsar nesta venda?")
                .arg(lines.join(QLatin1Char('\n'))),
            QStringLiteral("Não usar"), QStringLiteral("Usar nesta venda"), AppTheme::success,
            screen, QuestionFocus::None);
        // Also stops when the screen was destroyed while the question was open.
        if (!screen || !use) co_return std::nullopt;
        if (*use)
            used = fit;
        else
            usedAmount = Money();
    }
    QList<ApprovedPix> unused;
    for (const ApprovedPix& pix : offered) {
        bool taken = false;
        // Matches by paymentId alone, so the same payment listed in both lists is taken only once.
        for (const ApprovedPix& u : used) taken = taken || u.paymentId == pix.paymentId;
        if (!taken) unused.append(pix);
    }
    // Not in this sale: kept, and said again at the next one.
    if (!unused.isEmpty())
        showWarningMessage(screen, SaleCheckout::unclaimedPixNotice(unused), 6000);
    // Worked example: a total of 20,00 with 11,01 of PIX used leaves 8,99, and the sheet says "R$
    // 11,01 já pago por PIX; falta R$ 8,99".
    const Money restAmount = total - usedAmount;
    std::optional<PaymentChoice> rest;
    if (restAmount.isPositive()) {
        // The sheet asks for the rest: the PIX already paid is named on it,
        // so "R$ 8,99" is not read as the whole sale.
        const QString alreadyPaid = usedAmount.isPositive()
                                        ? QStringLiteral("%1 já pago por PIX; falta %2")
                                              .arg(usedAmount.format(), restAmount.format())
                                        : QString();
        rest = co_await ::showPaymentMethodDialog(restAmount, screen, alreadyPaid);
        if (!screen || !rest) co_return std::nullopt;
    }
    // Combines the used PIX with the optional rest into the one PaymentChoice for the total.
    co_return SaleCheckout::withApprovedPix(used, rest, total);
}

// Opens the provider's payment screen over the sales screen and passes on its result; without a
// screen, there is none.
QCoro::Task<std::optional<ProviderApproval>> ScreenCheckoutUi::processMercadoPagoPayment(
    ProviderRequest request) {
    if (!m_screen) co_return std::nullopt;
    co_return co_await MercadoPagoPaymentScreen::open(std::move(request), m_screen);
}

// Does nothing without a standing message. If the messenger cannot be found, only the pointer is
// cleared.
void ScreenCheckoutUi::_endStandingMessage() {
    if (!m_standing) return;
    if (SnackBarMessenger* messenger = SnackBarMessenger::of(m_screen)) {
        // Still waiting behind another message (the credit-mode greeting):
        // the seller waits for this answer, which comes next.
        if (messenger->isShowing() && !messenger->currentSnackBar()->isAncestorOf(m_standing) &&
            messenger->currentSnackBar() != m_standing)
            messenger->hideCurrentSnackBar();
        messenger->dismissSnackBar(m_standing);
    }
    // Always cleared, so a later call never tries to dismiss the same snack bar again.
    m_standing = nullptr;
}

// Success, Danger and Warning go to the matching helper with their duration. Neutral and Info
// become a standing snack bar kept in m_standing, so the next message or dialog ends it. Without a
// messenger, a Neutral or Info message shows nothing.
void ScreenCheckoutUi::showMessage(const QString& text, Tone tone, int durationMs) {
    if (!m_screen || !isStillShown(m_screen)) return;
    // What was under way ("Confirmando com o servidor...") has its answer
    // now: the answer takes its place instead of queueing behind it.
    _endStandingMessage();
    switch (tone) {
        case Tone::Success:
            showSuccessMessage(m_screen, text, durationMs);
            break;
        case Tone::Danger:
            showErrorMessage(m_screen, text, durationMs);
            break;
        case Tone::Warning:
            showWarningMessage(m_screen, text, durationMs);
            break;
        case Tone::Neutral:
        case Tone::Info:
            if (SnackBarMessenger* messenger = SnackBarMessenger::of(m_screen)) {
                // The seller pressed for this: it shows now, not after a
                // greeting that happens to stand.
                if (messenger->isShowing()) messenger->hideCurrentSnackBar();
                SnackBarOptions options;
                options.durationMs = durationMs;
                m_standing = messenger->showStandingSnackBar(text, options);
            }
            break;
    }
}

// Danger gives the red error icon; any other tone gives the warning icon. The dialog has a single
// OK action.
void ScreenCheckoutUi::showLastingMessage(const QString& text, Tone tone) {
    if (!m_screen || !isStillShown(m_screen)) return;
    _endStandingMessage();
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Venda não finalizada");
    spec.message = text;
    spec.icon = tone == Tone::Danger ? QStringLiteral("error_outline") : QStringLiteral("warning");
    spec.iconColour = tone == Tone::Danger ? AppTheme::error : AppTheme::warning;
    spec.actions = {DialogAction{
        .text = QStringLiteral("OK"), .result = true, .style = DialogButtonStyle::Filled}};
    QWidget* content = createAlertDialogContent(spec);
    DialogOptions options;
    options.objectName = QStringLiteral("checkoutFailureDialog");
    // Read before it goes: a click beside it does not close it.
    options.barrierDismissible = false;
    if (auto* ok = content->findChild<QPushButton*>()) options.focus = ok;
    openDialog(content, options, m_screen);
}

// Without data, it shows a short line and the change card when there is change. With data, it
// shows the sale id card, a highlighted total, the change, the current time and, for a non-empty
// e-mail, a receipt card that follows the delivery state.
void ScreenCheckoutUi::showSaleCompletedDialog(std::optional<OrderedJson> data,
                                               std::optional<QString> email, Money finalAmount,
                                               ReceiptDelivery* receipt,
                                               std::optional<Money> change) {
    if (!m_screen || !isStillShown(m_screen)) return;
    _endStandingMessage();
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("saleCompletedSheet"));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 20);
    auto* header = new QFrame(sheet);
    header->setObjectName(QStringLiteral("saleCompletedHeader"));
    header->setStyleSheet(
        QStringLiteral("#saleCompletedHeader { background: %1; border-top-left-radius: 20px; "
                       "border-top-right-radius: 20px; }")
            .arg(kGreen.name()));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(24, 10, 24, 20);
    headerLayout->addWidget(handle(header), 0, Qt::AlignHCenter);
    headerLayout->addWidget(iconLabel(QStringLiteral("check_circle"), Qt::white, 56, header), 0,
                            Qt::AlignHCenter);
    headerLayout->addWidget(
        plainLabel(QStringLiteral("Venda Finalizada!"),
                   QStringLiteral("color: white; font-size: 24px; font-weight: 800;"), header),
        0, Qt::AlignHCenter);
    headerLayout->addWidget(plainLabel(QStringLiteral("Transação concluída com sucesso"),
                                       QStringLiteral("color: white;"), header),
                            0, Qt::AlignHCenter);
    layout->addWidget(header);
    // The cards scroll where the window is short; "OK" stays in sight.
    QScrollArea* scroll = scrollColumn(sheet, QStringLiteral("saleCompletedBody"));
    setVariant(scroll, Variant::Clear);
    auto* cards = new QWidget;
    setVariant(cards, Variant::Clear);
    auto* body = new QVBoxLayout(cards);
    body->setContentsMargins(24, 16, 24, 8);
    body->setSpacing(12);
    if (!data) {
        auto* done =
            plainLabel(QStringLiteral("Venda processada com sucesso!"),
                       QStringLiteral("font-size: 16px; color: " QSS_TEXT_SECONDARY ";"), sheet);
        done->setObjectName(QStringLiteral("saleProcessedText"));
        body->addWidget(done, 0, Qt::AlignHCenter);
        if (change) body->addWidget(changeCard(*change, sheet));
    } else {
        const OrderedJson sale = data->value(u"sale");
        const OrderedJson id = sale.value(u"id");
        // Whatever the backend put there, as it wrote it; "N/A" only without one.
        const QString idText = id.isNull()     ? QStringLiteral("N/A")
                               : id.isString() ? id.toString()
                                               : QString::fromUtf8(id.toJson());
        // A numeric id 42 is shown as "#42"; a string id is shown without JSON quotes.
        body->addWidget(infoCard(kGreen, QStringLiteral("receipt"), QStringLiteral("ID da Venda"),
                                 QStringLiteral("#") + idText, QStringLiteral("saleIdCard"),
                                 sheet));
        auto* total =
            infoCard(kGreen, QStringLiteral("attach_money"), QStringLiteral("Valor Total"),
                     finalAmount.format(), QStringLiteral("saleTotalCard"), sheet);
        highlight(total);
        body->addWidget(total);
        // The cashier reads what to hand back before the customer goes.
        if (change) body->addWidget(changeCard(*change, sheet));
        // The time shown is when the sheet opens, not a time read from data.
        body->addWidget(infoCard(
            AppTheme::info, QStringLiteral("schedule"), QStringLiteral("Data e Hora"),
            _formatDateTime(QDateTime::currentDateTime()), QStringLiteral("saleTimeCard"), sheet));
        if (email && !email->isEmpty()) {
            // Passing an empty label leaves the card's small label blank until showReceipt writes
            // the delivery heading into it.
            QFrame* card = infoCard(AppTheme::accentPurple, QStringLiteral("email"), QString(),
                                    *email, QStringLiteral("receiptCard"), sheet);
            // The card's small label tells how the request went, as it goes.
            if (auto* small = card->findChildren<QLabel*>().value(1))
                small->setObjectName(QStringLiteral("receiptTitle"));
            body->addWidget(card);
            showReceipt(card, *email, receipt);
            // The card is the connection's context, so updates stop once the sheet and its card
            // are destroyed.
            if (receipt)
                QObject::connect(receipt, &ReceiptDelivery::changed, card,
                                 [card, e = *email, receipt] { showReceipt(card, e, receipt); });
        }
    }
    body->addStretch();
    scroll->setWidget(cards);
    layout->addWidget(scroll, 1);
    auto* ok = button(QStringLiteral("OK"), true, QStringLiteral("saleCompletedOk"), sheet);
    // OK is the only way out, since Escape is routed to it and the barrier does not dismiss.
    QObject::connect(ok, &QPushButton::clicked, sheet, [sheet] { closeWithTrue(sheet); });
    auto* foot = new QVBoxLayout;
    foot->setContentsMargins(24, 8, 24, 0);
    foot->addWidget(ok);
    layout->addLayout(foot);
    desktop_manners::submitOnEnter(sheet, ok);
    // Only its button closes it (no click outside); Escape presses it too.
    desktop_manners::escapePresses(sheet, ok);
    BottomSheetOptions options;
    options.focus = ok;
    options.objectName = QStringLiteral("saleCompletedSheetRoute");
    options.barrierDismissible = false;
    options.maxHeightFraction = 0.85;
    options.initialHeightFraction = 0.85;
    options.minHeightFraction = 0.85;
    BottomSheetRoute* route = openModalBottomSheet(sheet, options, m_screen);
    // Attached after opening, so the focus moves to the scan target when this route closes.
    returnToScanAfter(route, m_screen);
}

// The customer name falls back to "N/A" when it is not a string. The remaining credit is read from
// customer_credit at the top of data, not from sale.
void ScreenCheckoutUi::showFiadoSaleCompletedDialog(OrderedJson data) {
    if (!m_screen || !isStillShown(m_screen)) return;
    _endStandingMessage();
    const OrderedJson sale = data.value(u"sale");
    auto number = [](const OrderedJson& v) {
        if (v.isNumber()) return Money::fromDouble(v.toDouble());
        bool ok = false;
        const double x = v.toString().trimmed().toDouble(&ok);
        return ok ? Money::fromDouble(x) : Money();
    };
    const OrderedJson name = sale.value(u"customer_name");
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("fiadoCompletedDialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto* title = new QHBoxLayout;
    title->addWidget(iconLabel(QStringLiteral("payment"), AppTheme::success, 28, content));
    title->addWidget(plainLabel(QStringLiteral("Venda Fiada Salva"),
                                QStringLiteral("font-size: 20px; font-weight: 700;"), content),
                     1);
    layout->addLayout(title);
    layout->addWidget(plainLabel(QStringLiteral("A venda fiada foi registrada com sucesso!"),
                                 QString(), content));
    auto* box = new QFrame(content);
    box->setObjectName(QStringLiteral("fiadoDetails"));
    setVariant(box, Variant::PlainBox, ::Tone::Info);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(plainLabel(QStringLiteral("Detalhes da Venda Fiada:"),
                                    QStringLiteral("font-weight: 700;"), box));
    const QStringList lines{
        QStringLiteral("Cliente: ") + (name.isString() ? name.toString() : QStringLiteral("N/A")),
        QStringLiteral("Valor: R$ ") + number(sale.value(u"final_amount")).formatDecimal(),
        QStringLiteral("Crédito Restante: R$ ") +
            number(data.value(u"customer_credit").value(u"available_credit")).formatDecimal()};
    for (int i = 0; i < lines.size(); ++i) {
        auto* l = plainLabel(lines[i], QString(), box);
        // Named fiadoLine0 to fiadoLine2, in the order Cliente, Valor, Crédito Restante.
        l->setObjectName(QStringLiteral("fiadoLine%1").arg(i));
        boxLayout->addWidget(l);
    }
    layout->addWidget(box);
    layout->addWidget(
        plainLabel(QStringLiteral("O estoque será baixado quando a venda for quitada."),
                   QStringLiteral("color: " QSS_TEXT_HINT "; font-size: 12px;"), content));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = createDialogButton(QStringLiteral("OK"), DialogButtonStyle::Text, QColor(), content);
    ok->setObjectName(QStringLiteral("fiadoCompletedOk"));
    QObject::connect(ok, &QPushButton::clicked, content, [content] { closeWithTrue(content); });
    row->addWidget(ok);
    layout->addLayout(row);
    desktop_manners::submitOnEnter(content, ok);
    desktop_manners::escapePresses(content, ok);
    DialogOptions options;
    options.focus = ok;
    options.objectName = QStringLiteral("fiadoCompletedRoute");
    // Like the card sheet, only OK, Enter or Escape closes it.
    options.barrierDismissible = false;
    DialogRoute* route = openDialog(content, options, m_screen);
    returnToScanAfter(route, m_screen);
}

namespace {

// The sale's flow with what the journal has to say around it.
QCoro::Task<> finalizeWithJournalNews(SaleCheckoutContext context) {
    // What the journal has to say comes first: the sale would rely on it.
    TillJournal* journal = context.journal;
    // The journal and the screen are read here because context is moved into finalizeSale below.
    const QPointer<QWidget> screen = qobject_cast<QWidget*>(context.owner.data());
    co_await tellTillJournalNews(screen, journal, true);
    // The screen may be gone after the notices were shown; then the sale is not started.
    if (context.owner.isNull()) co_return;
    co_await SaleCheckout::finalizeSale(std::move(context));
    // Said during the sale (a write that failed, a till taken over).
    if (screen && journal && journal->hasNotices())
        co_await tellTillJournalNews(screen, journal, false);
}

// Steps run in order: journal notices, settleWatch for earlier requests, told, and then, only when
// the journal holds PIX entries, a provider refresh. Any approved and unclaimed PIX found is shown
// in an 8-second warning. Calling told before refreshPix releases the caller before the slow
// provider query.
QCoro::Task<> tellUnclaimedPix(SaleCheckoutContext c, std::function<void()> told) {
    // Told at once: a journal set aside or that cannot be written.
    co_await tellTillJournalNews(qobject_cast<QWidget*>(c.owner.data()), c.journal, false);
    if (c.owner.isNull()) co_return;
    // What requests of an earlier run left unknown is looked for now. It
    // does not hold the finish button: a press settles what it needs itself.
    const auto watched = co_await attempt(SaleCheckout::settleWatch(c, true));
    // A failed settleWatch is only logged; told and the PIX check still run.
    if (!watched.ok())
        qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao conferir pedidos sem resposta:"
                             << watched.error();
    if (told) told();
    // c.journal is known to be non-null here because announceUnclaimedPix returns early without
    // one.
    if (c.owner.isNull() || c.journal->pix().isEmpty()) co_return;
    const QList<ApprovedPix> approved = co_await SaleCheckout::refreshPix(c);
    auto* screen = qobject_cast<QWidget*>(c.owner.data());
    if (screen && !approved.isEmpty())
        showWarningMessage(screen, SaleCheckout::unclaimedPixNotice(approved), 8000);
}

}  // namespace

// Reuses the screen's existing ScreenCheckoutUi as a direct child, or creates it once. The lambda
// coroutine is invoked immediately with the context. A failure anywhere in the flow ends in the
// log instead of escaping.
void startFinalizeSale(QWidget* screen) {
    auto* ui = screen->findChild<ScreenCheckoutUi*>(QString(), Qt::FindDirectChildrenOnly);
    if (!ui) ui = new ScreenCheckoutUi(screen);
    // Not awaited: the flow runs to its end by itself and reports its own failures.
    [](SaleCheckoutContext context) -> QCoro::Task<> {
        const Outcome<void> ran = co_await attempt(finalizeWithJournalNews(std::move(context)));
        if (!ran.ok())
            qWarning().noquote() << "❌ [SALES_SCREEN] Falha ao finalizar venda:" << ran.error();
    }(SaleCheckout::appContext(screen, ui));
}

// Without a journal, told is called at once and nothing else happens. Otherwise told can run twice
// on a normal run, after settleWatch and again in the wrapper, so it must bear repeated calls.
void announceUnclaimedPix(QWidget* screen, std::function<void()> told) {
    auto* ui = screen->findChild<ScreenCheckoutUi*>(QString(), Qt::FindDirectChildrenOnly);
    if (!ui) ui = new ScreenCheckoutUi(screen);
    SaleCheckoutContext context = SaleCheckout::appContext(screen, ui);
    if (!context.journal) {
        if (told) told();
        return;
    }
    // Not awaited: a slow provider never holds the till.
    [](SaleCheckoutContext c, std::function<void()> told) -> QCoro::Task<> {
        const Outcome<void> ran = co_await attempt(tellUnclaimedPix(std::move(c), told));
        // Whatever failed on the way, the till is not left waiting.
        if (told) told();
        if (!ran.ok())
            qWarning().noquote() << "⚠️ [SALES_SCREEN] Falha ao consultar PIX pendentes:"
                                 << ran.error();
    }(std::move(context), std::move(told));
}

// Lists the finished sale's lines and the cart's lines, then adds a note by fit. For More, it
// names the added lines and amount, plus the "Cobrar a diferença" hint for non-credit sales only,
// matching the button askSamePurchase adds. For Less, it names what is missing and advises
// cancelling the sale. Same and Other add no note.
QString ScreenCheckoutUi::samePurchaseText(const FinishedSaleSummary& sale) {
    QString text =
        (sale.credit ? QStringLiteral("A venda fiada #%1 (%2) já foi registrada na conta do "
                                      "cliente, com os itens:\n")
                     : QStringLiteral("A venda #%1 (%2) já foi finalizada e paga, com os itens:\n"))
            .arg(sale.saleId)
            .arg(sale.finalAmount.format());
    for (const QString& line : sale.lines) text += QStringLiteral("• ") + line + '\n';
    text += QStringLiteral("\nO carrinho atual tem:\n");
    for (const QString& line : sale.cartLines) text += QStringLiteral("• ") + line + '\n';
    switch (sale.fit) {
        case FinishedSaleSummary::Fit::More:
            text += QStringLiteral("\nO carrinho tem tudo o que já foi %1 e mais: %2 (%3).")
                        .arg(sale.credit ? QStringLiteral("registrado") : QStringLiteral("pago"),
                             sale.addedLines.join(QStringLiteral(", ")), sale.addedAmount.format());
            if (!sale.credit)
                text += QStringLiteral(
                    " Com \"Cobrar a diferença\", só o que foi acrescentado será cobrado.");
            break;
        case FinishedSaleSummary::Fit::Less:
            text += QStringLiteral(
                        "\nO carrinho tem menos do que a venda #%1 (falta: %2). Se o cliente "
                        "levou menos, cancele a venda #%1 no histórico de vendas e registre o "
                        "carrinho como uma nova venda.")
                        .arg(sale.saleId)
                        .arg(sale.missingLines.join(QStringLiteral(", ")));
            break;
        case FinishedSaleSummary::Fit::Same:
        case FinishedSaleSummary::Fit::Other:
            break;
    }
    text += QStringLiteral(
        "\n\nSe for a mesma compra, o carrinho será limpo e nada será cobrado de novo.");
    return text;
}

// Gives false without asking when the screen is gone or no longer shown.
QCoro::Task<bool> ScreenCheckoutUi::acknowledgeFindings(QStringList findings) {
    if (!m_screen || !isStillShown(m_screen)) co_return false;
    _endStandingMessage();
    co_return co_await tellTillFindings(m_screen, std::move(findings));
}

// True for Same and for ChargeDifference; only "Não, é outra compra" gives false.
QCoro::Task<bool> ScreenCheckoutUi::confirmSamePurchase(FinishedSaleSummary sale) {
    co_return co_await askSamePurchase(std::move(sale)) != SamePurchase::Other;
}

// The buttons are Other, then ChargeDifference (only for a More fit that is not credit), then
// Same. Each answer is carried as an int in a QVariant and cast back. A dialog closed without an
// answer also gives Same.
QCoro::Task<SamePurchase> ScreenCheckoutUi::askSamePurchase(FinishedSaleSummary sale) {
    // Without a screen to ask on, the safe answer: nothing is charged.
    if (!m_screen) co_return SamePurchase::Same;
    AlertDialogSpec spec;
    spec.title = sale.credit ? QStringLiteral("Esta venda fiada já foi salva?")
                             : QStringLiteral("Esta compra já foi paga?");
    spec.message = samePurchaseText(sale);
    spec.icon = QStringLiteral("warning");
    spec.iconColour = AppTheme::warning;
    spec.actions.append({QStringLiteral("Não, é outra compra"),
                         QVariant(int(SamePurchase::Other)),
                         DialogButtonStyle::Text,
                         AppTheme::textSubtle,
                         {}});
    if (sale.fit == FinishedSaleSummary::Fit::More && !sale.credit)
        spec.actions.append({QStringLiteral("Cobrar a diferença"),
                             QVariant(int(SamePurchase::ChargeDifference)),
                             DialogButtonStyle::Text,
                             AppTheme::primary,
                             {}});
    spec.actions.append({QStringLiteral("Sim, é a mesma compra"),
                         QVariant(int(SamePurchase::Same)),
                         DialogButtonStyle::Filled,
                         QColor(),
                         {}});
    // Either answer moves money (charged twice, or goods out unpaid): no key
    // alone gives one, nor Escape or a click beside it. The seller reads,
    // then clicks or Tabs to the answer.
    spec.noDefault = true;
    DialogOptions options;
    options.objectName = QStringLiteral("samePurchaseDialog");
    options.barrierDismissible = false;
    // Three answers side by side need more than the usual width.
    if (spec.actions.size() > 2) options.minWidth = options.maxWidth = 700;
    const std::optional<int> answer = co_await showAlertDialog<int>(spec, options, m_screen);
    co_return answer ? SamePurchase(*answer) : SamePurchase::Same;
}

QCoro::Task<bool> ScreenCheckoutUi::confirmAccountChecked(QString text) {
    if (!m_screen) co_return false;
    NoticeSpec spec;
    spec.title = QStringLiteral("Conta do cliente conferida?");
    spec.message = std::move(text);
    spec.objectName = QStringLiteral("accountCheckDialog");
    co_return co_await askCheckMade(std::move(spec), m_screen);
}

// Each candidate becomes a line such as "• #101 — R$ 5,00", with " — " and its time appended only
// when when is not empty. The count comes from candidates.size().
QString ScreenCheckoutUi::readBackText(const AmbiguousReadBack& question) {
    const bool credit = question.kind == AmbiguousReadBack::Kind::CreditSale;
    QString text =
        (credit ? QStringLiteral("Uma venda fiada deste caixa ficou sem resposta do servidor e há "
                                 "%1 vendas fiadas iguais na conta do cliente")
                : QStringLiteral("Uma venda deste caixa ficou sem resposta do servidor e há %1 "
                                 "rascunhos de venda iguais a ela"))
            .arg(question.candidates.size()) +
        QStringLiteral(", que podem ser de outro caixa com o mesmo login:\n");
    for (const ReadBackCandidate& sale : question.candidates)
        text += QStringLiteral("• #%1 — %2").arg(sale.saleId).arg(sale.amount.format()) +
                (sale.when.isEmpty() ? QString() : QStringLiteral(" — ") + sale.when) + '\n';
    text += credit ? QStringLiteral(
                         "\nSe não souber qual é deste caixa, nenhuma será alterada e a "
                         "conferência fica para depois.")
                   : QStringLiteral(
                         "\nSe não souber qual é deste caixa, nenhum será alterado e a "
                         "conferência fica para depois.");
    return text;
}

// One "É a #id" button is added per candidate only when there are at most kReadBackPicks; with
// more, only "Conferir depois" is offered. That button returns 0, which like no answer or any id
// of 0 or below gives none.
QCoro::Task<std::optional<qint64>> ScreenCheckoutUi::chooseReadBack(AmbiguousReadBack question) {
    // Without a screen to ask on, the safe answer: nothing is taken or cancelled.
    if (!m_screen) co_return std::nullopt;
    AlertDialogSpec spec;
    spec.title = QStringLiteral("Qual destas vendas é deste caixa?");
    spec.message = readBackText(question);
    spec.icon = QStringLiteral("warning");
    spec.iconColour = AppTheme::warning;
    if (question.candidates.size() <= kReadBackPicks)
        for (const ReadBackCandidate& sale : std::as_const(question.candidates))
            spec.actions.append({QStringLiteral("É a #%1").arg(sale.saleId),
                                 QVariant(sale.saleId),
                                 DialogButtonStyle::Text,
                                 AppTheme::textSubtle,
                                 {}});
    spec.actions.append({QStringLiteral("Conferir depois"),
                         QVariant(qint64(0)),
                         DialogButtonStyle::Filled,
                         QColor(),
                         {}});
    // Which sale is cancelled or kept is money: no key alone answers it.
    // Escape (or a click beside it) leaves it for later, the safe answer.
    spec.noDefault = true;
    const std::optional<qint64> answer = co_await showAlertDialog<qint64>(spec, {}, m_screen);
    if (!answer || *answer <= 0) co_return std::nullopt;
    co_return answer;
}
