/*
 * Builds the bottom sheet where the seller enters the amount, method and notes for paying a
 * customer's open credit sales, and the snack-bar messages that report payment answers and
 * findings. showDebtPaymentSheet wraps a DebtPaymentSheet in a full-height modal sheet; receive
 * validates the typed amount and either closes with a DebtPaymentChoice or, when it exceeds the
 * total debt, first asks through askOverpay. showDebtPaymentFindings dismisses the standing
 * message it is handed, shows each settled finding, and returns a new standing message for one
 * still unconfirmed, which the desk keeps in m_notice and hands back at the next telling.
 */
#include "screens/customers/debt_payment_sheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/debt_payment_settlement.h"
#include "services/credit_account_rules.h"
#include "utils/money.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/icon_arrow_combo_box.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/labels.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// currentChoice maps the combo box index back through this array, so the order of items added in
// the constructor and the order here must stay the same.
constexpr PaymentMethod kMethods[] = {PaymentMethod::Cash, PaymentMethod::Pix,
                                      PaymentMethod::DebitCard, PaymentMethod::CreditCard,
                                      PaymentMethod::Transfer};

// The icon pixmap is drawn at the row's device pixel ratio so the 28px icon stays sharp on
// high-density screens.
QWidget* heading(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* box = new QLabel(row);
    box->setFixedSize(48, 48);
    box->setAlignment(Qt::AlignCenter);
    setVariant(box, Variant::IconTile, Tone::Info);
    box->setPixmap(
        AppIcons::pixmap(QStringLiteral("payment"), AppTheme::info, 28, row->devicePixelRatioF()));
    layout->addWidget(box);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("Pagar Vendas"), Variant::Heading, row));
    texts->addWidget(plainLabel(QStringLiteral("Total ou Parcial"),
                                QStringLiteral("font-size: 16px; color: " QSS_TEXT_SUBTLE ";"),
                                row));
    layout->addLayout(texts, 1);
    return row;
}

// One row per pending sale with its remaining amount, then the total passed in, which the sheet
// computes once from the same sales; the object names let the summary and total be found by name.
QWidget* summary(const QList<PendingSale>& sales, Money total, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("debtPaymentSummary"));
    setVariant(box, Variant::Panel, Tone::Info);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    column->addWidget(plainLabel(QStringLiteral("Resumo das Vendas:"),
                                 QStringLiteral("font-weight: 700; color: " QSS_TEXT ";"), box));
    for (const PendingSale& sale : sales) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(QStringLiteral("Venda #") + QString::number(sale.id),
                                  QStringLiteral("color: " QSS_TEXT_SECONDARY ";"), box));
        row->addStretch(1);
        row->addWidget(plainLabel(sale.formattedRemainingAmount(),
                                  QStringLiteral("color: " QSS_TEXT_SECONDARY ";"), box));
        column->addLayout(row);
    }
    column->addWidget(divider(box, AppTheme::infoOutlineStrong));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(plainLabel(QStringLiteral("Total:"),
                                   QStringLiteral("font-size: 16px; font-weight: 700;"), box));
    totalRow->addStretch(1);
    QLabel* totalText = plainLabel(credit_account::reaisText(total),
                                   QStringLiteral("font-size: 16px; font-weight: 700;"), box);
    totalText->setObjectName(QStringLiteral("debtPaymentTotal"));
    totalRow->addWidget(totalText);
    column->addLayout(totalRow);
    return box;
}

}  // namespace

// m_totalDebt is derived from the sales before they are used for the summary; it is both the
// figure shown in the helper text and the bound receive compares the typed amount against.
DebtPaymentSheet::DebtPaymentSheet(QList<PendingSale> sales, QWidget* parent)
    : QWidget(parent), m_totalDebt(credit_account::totalDebt(sales)) {
    setObjectName(QStringLiteral("debtPaymentSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The form goes into a scroll column while the footer is added to the outer layout afterwards,
    // outside the scroll area.
    auto* scroll = scrollColumn(this);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("debtPaymentBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    setVariant(body, Variant::Surface);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 4);
    column->setSpacing(16);

    column->addWidget(heading(body));
    column->addWidget(summary(sales, m_totalDebt, body));

    CustomTextField::Options amount;
    amount.label = QStringLiteral("Valor a Receber");
    amount.prefixText = QStringLiteral("R$ ");
    amount.keyboardType = CustomTextField::KeyboardType::Decimal;
    // A minus still reaches the field, so "-5" keeps the sheet open rather than receiving 5.
    amount.inputFormatters = {InputFormatters::moneyWithSign()};
    m_amount = new CustomTextField(amount, body);
    m_amount->setObjectName(QStringLiteral("debtPaymentAmount"));
    column->addWidget(m_amount);
    QLabel* helper =
        plainLabel(QStringLiteral("Pagamento parcial permitido. Total da dívida: ") +
                       credit_account::reaisText(m_totalDebt),
                   QStringLiteral("font-size: 12px; color: " QSS_TEXT_SUBTLE ";"), body);
    helper->setObjectName(QStringLiteral("debtPaymentHelper"));
    helper->setWordWrap(true);
    column->addWidget(helper);

    column->addWidget(plainLabel(QStringLiteral("Método de Pagamento"),
                                 QStringLiteral("font-size: 13px; color: " QSS_TEXT_SUBTLE ";"),
                                 body));
    // The application's style hides the style's arrow: this one draws its own.
    m_method = new IconArrowComboBox(36, body);
    m_method->setObjectName(QStringLiteral("debtPaymentMethod"));
    m_method->setFocusPolicy(Qt::StrongFocus);
    m_method->setMinimumHeight(44);
    // Each item also carries the method's code as data, but currentChoice reads only the index.
    for (const PaymentMethod method : kMethods)
        m_method->addItem(payment_method::label(method), payment_method::code(method));
    column->addWidget(m_method);

    CustomTextField::Options notes;
    notes.label = QStringLiteral("Observações (opcional)");
    notes.maxLines = 3;
    m_notes = new CustomTextField(notes, body);
    m_notes->setObjectName(QStringLiteral("debtPaymentNotes"));
    column->addWidget(m_notes);

    // The answers stay below the scrolling part: on a short window the form
    // scrolls, never the buttons out of sight.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("debtPaymentFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    setVariant(footer, Variant::Surface);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(20, 12, 20, 20);
    buttons->setSpacing(12);
    QPushButton* cancel = createDialogButton(QStringLiteral("Cancelar"),
                                             DialogButtonStyle::Outlined, QColor(), footer);
    cancel->setObjectName(QStringLiteral("debtPaymentCancel"));
    // Cancelar closes through closeWithoutValue directly, without the amount checks that Receber
    // goes through in receive.
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    QPushButton* receive = createDialogButton(QStringLiteral("Receber"), DialogButtonStyle::Filled,
                                              AppTheme::success, footer);
    receive->setObjectName(QStringLiteral("debtPaymentReceive"));
    connect(receive, &QPushButton::clicked, this, [this] { this->receive(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(receive, 1);
    // The stretch keeps the fields at the top when the body is taller than its contents.
    column->addStretch(1);
    outer->addWidget(footer);
    // Enter presses Receber, so a submitted form passes through the same checks in receive.
    desktop_manners::submitOnEnter(this, receive);
    // Focusing the sheet puts the cursor in the amount field.
    setFocusProxy(m_amount);
}

// Text that does not parse, or a zero or negative amount such as "-5", yields no choice, so
// receive leaves the sheet open; notes are trimmed before being carried along.
std::optional<DebtPaymentChoice> DebtPaymentSheet::currentChoice() const {
    const std::optional<qint64> cents = money::typedCents(m_amount->text());
    if (!cents || *cents <= 0) return std::nullopt;
    // std::max turns a current index of -1 (nothing selected) into 0, the first method in
    // kMethods.
    return DebtPaymentChoice{Money::fromCents(*cents),
                             kMethods[std::max(0, m_method->currentIndex())],
                             m_notes->text().trimmed()};
}

// m_asking ignores further presses while the overpay question is open; only an amount above the
// debt asks, so with a debt of 100.00 typing exactly 100.00 closes at once, while 120.00 asks
// about 20.00.
void DebtPaymentSheet::receive() {
    if (m_asking) return;
    const std::optional<DebtPaymentChoice> choice = currentChoice();
    if (!choice) return;
    if (choice->amount <= m_totalDebt) {
        closeWithResult(this, QVariant::fromValue(*choice));
        return;
    }
    m_asking = true;
    // The question runs detached so receive returns at once; the sheet stays open until askOverpay
    // closes it or puts focus back.
    startDetached(askOverpay(*choice), QStringLiteral("[DEBT_PAYMENT]"));
}

// More than is owed is change the seller must hand back: said before
// anything is sent, on the answer that corrects the amount.
QCoro::Task<> DebtPaymentSheet::askOverpay(DebtPaymentChoice choice) {
    // The sheet may be destroyed while the dialog is open, so self is checked after the await
    // before any member is touched, including the reset of m_asking.
    QPointer<DebtPaymentSheet> self(this);
    // Bound first: temporaries in a call inside co_await are not safe here.
    const QString title = QStringLiteral("Valor acima da dívida");
    const QString question = credit_account::overpayQuestion(choice.amount - m_totalDebt);
    const QString correct = QStringLiteral("Corrigir valor");
    const QString proceed = QStringLiteral("Receber assim");
    // The correcting answer is the dialog's cancel side and receives the first focus, so a hurried
    // Enter does not accept the overpayment.
    const std::optional<bool> go = co_await showConfirmationDialog(
        title, question, correct, proceed, AppTheme::success, this, QuestionFocus::Cancel);
    if (!self) co_return;
    m_asking = false;
    // A dismissed dialog gives no value and counts like choosing to correct it.
    if (go.value_or(false)) {
        closeWithResult(this, QVariant::fromValue(choice));
        co_return;
    }
    // Back in the amount with its text selected, the seller can type the corrected value straight
    // over it.
    m_amount->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* line = m_amount->lineEdit()) line->selectAll();
}

// The sheet is created without a parent and handed to showModalBottomSheet; max, min and initial
// height are all 1.0 so it always fills the height, and a press outside does not close it, so only
// the buttons end it.
QCoro::Task<std::optional<DebtPaymentChoice>> showDebtPaymentSheet(QList<PendingSale> sales,
                                                                   QWidget* context) {
    auto* sheet = new DebtPaymentSheet(std::move(sales));
    BottomSheetOptions options;
    options.maxHeightFraction = 1.0;
    options.minHeightFraction = 1.0;
    options.initialHeightFraction = 1.0;
    options.barrierDismissible = false;
    options.objectName = QStringLiteral("debtPaymentSheetRoute");
    co_return co_await showModalBottomSheet<DebtPaymentChoice>(sheet, std::move(options), context);
}

void showPaymentProcessedMessage(QWidget* context, const credit_account::PaymentReport& report) {
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    if (!messenger) return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("paymentProcessedMessage"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // An answer that contradicts what was sent is no success to read at a
    // glance: it wears the warning's mark and says what to check.
    const bool warns = report.contradicts;
    // The same warning-or-check choice picks the icon, the title, the background colour and how
    // long the message stays.
    auto* mark = iconLabel(warns ? QStringLiteral("warning") : QStringLiteral("check_circle"),
                           Qt::white, 32, content);
    mark->setObjectName(QStringLiteral("paymentProcessedIcon"));
    // The icon's name is stored as a property so which mark is shown can be read back from the
    // widget.
    mark->setProperty("iconName",
                      warns ? QStringLiteral("warning") : QStringLiteral("check_circle"));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    const QString title =
        warns ? QStringLiteral("Confira o pagamento") : QStringLiteral("Pagamento processado!");
    auto* heading = plainLabel(
        title, QStringLiteral("color: white; font-size: 16px; font-weight: 700;"), content);
    heading->setObjectName(QStringLiteral("paymentProcessedTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    // Whole at every width: the lines wrap, the message grows, and an amount
    // stays on one line.
    for (const QString& line : report.lines) {
        auto* label = plainLabel(line, QStringLiteral("color: white;"), content);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    if (!report.chips.isEmpty()) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        for (const QString& chip : report.chips)
            chips->addWidget(plainLabel(chip,
                                        QStringLiteral("color: white; font-weight: 600; "
                                                       "background: rgba(255,255,255,50); "
                                                       "border-radius: 10px; padding: 2px 8px;"),
                                        content));
        chips->addStretch(1);
        column->addLayout(chips);
    }
    row->addLayout(column, 1);
    // What the message says, in one text for screen readers (and checks).
    content->setAccessibleName((QStringList{title} + report.lines + report.chips).join(u'\n'));
    SnackBarOptions options;
    // An answer that does not match what was sent is read at leisure.
    options.backgroundColour = report.contradicts ? AppTheme::warning : AppTheme::success;
    // A contradicting answer stays 15 seconds, a plain success 5.
    options.durationMs = report.contradicts ? 15000 : 5000;
    options.floating = true;
    messenger->showSnackBar(content, options);
}

// Returns the standing message, or null without a messenger; the caller keeps the pointer so a
// later telling can dismiss it once the account read ends.
QPointer<QWidget> showConfirmingPaymentMessage(QWidget* context) {
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    if (!messenger) return nullptr;
    SnackBarOptions options;
    options.backgroundColour = AppTheme::warning;
    // Until the read that tells the payment's fate ends, however long it takes.
    options.durationMs = 24 * 60 * 60 * 1000;
    return messenger->showStandingSnackBar(credit_account::kConfirmingPaymentText, options);
}

// copiesText gives an empty text when there are no copies, so callers pass its result without
// checking and nothing is shown then.
void showPaymentTwiceNotice(QWidget* context, const QString& text) {
    if (text.isEmpty()) return;
    showSnackBar(context, text, AppTheme::warning, 15000);
}

namespace {
// Given up and still looked for, the seller has nothing new to hear of it
// until it turns up (an unread account is said by the load itself).
bool quiet(const debt_payment::Finding& f) {
    using debt_payment::Verdict;
    // For example, an Unread payment not given up is not quiet and is told, while a Watching one
    // never is.
    return f.verdict == Verdict::Watching || f.verdict == Verdict::WatchEnded ||
           (f.verdict == Verdict::Unread && f.payment.givenUp);
}
}  // namespace

// True when at least one finding is not quiet; an empty list gives false, because all_of over
// nothing is true.
bool tellsSomething(const QList<debt_payment::Finding>& findings) {
    return !std::all_of(findings.cbegin(), findings.cend(), quiet);
}

QPointer<QWidget> showDebtPaymentFindings(QWidget* context,
                                          const QList<debt_payment::Finding>& findings,
                                          const QWidget* standing, std::function<void()> verify) {
    using debt_payment::Verdict;
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    if (!messenger) return nullptr;
    // The earlier standing message, possibly null, goes first so a stale "confirming" or
    // unconfirmed notice does not remain beside the new ones.
    messenger->dismissSnackBar(standing);
    // What is settled first; one still unconfirmed stands last, with "Verificar".
    std::optional<debt_payment::Finding> open;
    for (const debt_payment::Finding& f : findings) {
        switch (f.verdict) {
            case Verdict::Recorded:
                showPaymentProcessedMessage(context, f.report);
                showPaymentTwiceNotice(
                    context, debt_payment::copiesText(f.payment.amount, f.records.copies));
                break;
            case Verdict::NotRecorded:
                showErrorMessage(context, debt_payment::findingText(f), 6000);
                break;
            case Verdict::ArrivedLate:
                showSnackBar(context, debt_payment::findingText(f), AppTheme::warning, 15000);
                showPaymentTwiceNotice(
                    context, debt_payment::copiesText(f.payment.amount, f.records.copies));
                break;
            case Verdict::NotYetSeen:
            case Verdict::Unread:
                // Only one unconfirmed finding stands: the first NotYetSeen is kept unless an
                // Unread follows, and the last Unread wins; with NotYetSeen A, Unread B,
                // NotYetSeen C the standing one is B, with only A and C it is A.
                if (!open || f.verdict == Verdict::Unread) open = f;
                break;
            case Verdict::Watching:
            case Verdict::WatchEnded:
                break;
        }
    }
    if (!open) return nullptr;
    SnackBarOptions options;
    // A payment not yet seen is a warning; an account that could not be read is shown as danger.
    options.backgroundColour =
        open->verdict == Verdict::NotYetSeen ? AppTheme::warning : AppTheme::danger;
    options.durationMs = 8000;
    // Verificar is offered only when a verify callback was given; without it the message stands
    // with no action.
    if (verify)
        options.action =
            SnackBarAction{credit_account::kVerifyPaymentLabel, std::move(verify), Qt::white};
    // The returned message is the one a later call passes back as `standing` to be dismissed.
    return messenger->showStandingSnackBar(debt_payment::findingText(*open), options);
}
