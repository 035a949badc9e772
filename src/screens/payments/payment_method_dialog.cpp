/*
 * Builds the payment sheet on which the seller pays a sale, or what is left of it after an earlier
 * payment, with one method or with several, each given its own amount. The constructor lays out
 * the header, the toggle for multiple methods, a summary whose single and split views share one
 * stacked place, the quick-distribution chips, a two-column grid with one card per method, and the
 * bottom bar. The split state lives in m_split. The toggle, the chips, the amount fields and
 * Confirmar each call into the dialog's private methods, and _refresh runs after the toggle and at
 * the end of construction. Close and Cancelar both leave through closeWithoutValue.
 */
#include "screens/payments/payment_method_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "screens/payments/payment_method_dialog_p.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_tile.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tint.h"
#include "widgets/theme/app_theme.h"

namespace payment_method_dialog_detail {

// Short names for the theme colours: kBlue fills the multiple-methods button and the "Metade cada"
// chip, and kOrange tints the "Valores Redondos" chip.
const QColor kBlue = AppTheme::info;
const QColor kOrange = AppTheme::warning;
const QColor kGreen = AppTheme::success;

// Money text for display: the currency prefix followed by whatever Money::formatDecimal gives for
// the amount.
QString reais(Money amount) {
    return QStringLiteral("R$ ") + amount.formatDecimal();
}
// Each card's amount field gets the money formatter, so typed text is reshaped as a money value
// before _updateAmount sees it.
void installAmountFilter(QLineEdit* field) {
    InputFormatterHook::install(field, {InputFormatters::money()});
}

// A label with inline style text; the object name is set only when one is given, so unnamed labels
// keep Qt's empty default.
QLabel* label(const QString& text, const QString& style, QWidget* parent, const QString& name) {
    QLabel* l = plainLabel(text, style, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// Same as the styled overload, but with an empty style sheet, so the look comes entirely from the
// variant property.
QLabel* label(const QString& text, Variant variant, QWidget* parent, const QString& name) {
    QLabel* l = label(text, QString(), parent, name);
    setVariant(l, variant);
    return l;
}

// Bottom-bar button with a 48 px minimum height; filled picks the action variant, used for
// Confirmar, and otherwise the outlined one, used for Cancelar.
QPushButton* bottomButton(const QString& text, bool filled, QWidget* parent, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    setVariant(b, filled ? Variant::ActionButton : Variant::OutlinedButton);
    return b;
}

}  // namespace payment_method_dialog_detail

using namespace payment_method_dialog_detail;

namespace {

// An object name's part for a method: style sheets take ASCII names only.
QString nameKey(const QString& id) {
    // NFD decomposition splits an accented letter into its base letter plus a combining mark, and
    // the loop keeps only ASCII letters. For example, "Cartão de Crédito" becomes
    // "CartaodeCredito". Spaces, digits and marks are dropped, and a name with no ASCII letters
    // yields an empty key.
    QString key;
    for (const QChar c : id.normalized(QString::NormalizationForm_D))
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            key.append(c);
    return key;
}

// With retainSizeWhenHidden the layout keeps the widget's space while it is hidden instead of
// closing the gap.
void keepRoomWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

// Built once on the first call and shared afterwards. The order sets each card's place in the
// grid, and the first entry's card becomes the sheet's focus proxy. Each entry holds the method
// id, its label, an icon name, a description and a colour.
const QList<PaymentMethodOption>& PaymentMethodDialog::paymentMethods() {
    static const QList<PaymentMethodOption> options{
        {PaymentMethod::Cash, payment_method::label(PaymentMethod::Cash),
         QStringLiteral("payments"), QStringLiteral("Pagamento em espécie"), AppTheme::success},
        {PaymentMethod::Card, payment_method::label(PaymentMethod::Card),
         QStringLiteral("credit_card"), QStringLiteral("Débito ou Crédito"), AppTheme::info},
        {PaymentMethod::Pix, payment_method::label(PaymentMethod::Pix), QStringLiteral("pix"),
         QStringLiteral("Transferência instantânea"), AppTheme::accentTeal},
        {PaymentMethod::MercadoPago, payment_method::label(PaymentMethod::MercadoPago),
         QStringLiteral("payment"), QStringLiteral("PIX, Cartão e mais"), AppTheme::accentSky},
    };
    return options;
}

// totalAmount seeds m_split and the shown totals. A non-empty alreadyPaid switches the title to
// "Restante a Pagar" and adds a line above the summary naming that payment.
PaymentMethodDialog::PaymentMethodDialog(Money totalAmount, QWidget* parent, QString alreadyPaid)
    : QWidget(parent), m_split(totalAmount), m_alreadyPaid(std::move(alreadyPaid)) {
    setObjectName(QStringLiteral("paymentMethodDialog"));
    // A plain QWidget paints its style-sheet background, here white with rounded top corners, only
    // when this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#paymentMethodDialog { background: white; border-top-left-radius: 20px; "
                       "border-top-right-radius: 20px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 16);
    layout->setSpacing(12);

    // A 40x4 bar centred at the top, drawn by the SheetHandle variant.
    auto* handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setAttribute(Qt::WA_StyledBackground);
    setVariant(handle, Variant::SheetHandle);
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    // Header.
    auto* header = new QHBoxLayout;
    header->addWidget(new IconTile(QStringLiteral("payment"), AppTheme::primary, 26,
                                   tintColour(AppTheme::primary, 31), 44, 10, this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Forma de Pagamento"), Variant::Heading, this,
                            QStringLiteral("paymentTitle")));
    // Created empty here; its text is not set in the constructor.
    m_subtitle = label(QString(), QString(), this, QStringLiteral("paymentSubtitle"));
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("paymentCloseButton"));
    close->setToolTip(QStringLiteral("Fechar"));
    close->setIcon(AppIcons::icon(QStringLiteral("close"), AppTheme::textSubtle));
    close->setFixedSize(36, 36);
    close->setCursor(Qt::PointingHandCursor);
    setVariant(close, Variant::SheetCloseButton);
    // Closing from the header gives the same result as Cancelar: the sheet ends with no value.
    connect(close, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_multipleButton = new QPushButton(QStringLiteral("Pagar com múltiplas formas"), this);
    m_multipleButton->setObjectName(QStringLiteral("paymentMultipleButton"));
    m_multipleButton->setIcon(AppIcons::icon(QStringLiteral("add"), Qt::white));
    m_multipleButton->setCursor(Qt::PointingHandCursor);
    m_multipleButton->setMinimumHeight(44);
    m_multipleButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
            "font-size: 15px; "
            "font-weight: 600; } QPushButton:focus { border: 2px solid " QSS_ON_INFO_CONTAINER
            "; }")
            .arg(kBlue.name()));
    // When the split is waiting for a second method, the click leaves multiple mode. If a method
    // had already been given a share, _writeFields runs first so the fields match the
    // single-method state. Otherwise the click enters multiple mode. Either way, _refresh then
    // redraws.
    connect(m_multipleButton, &QPushButton::clicked, this, [this] {
        if (m_split.awaitsSecondMethod()) {
            const bool hadMethod = !m_split.shares().isEmpty();
            m_split.leaveMultiple();
            if (hadMethod) _writeFields();
        } else {
            m_split.startMultiple();
        }
        _refresh();
    });
    // What shows and hides above the options keeps its room, so that no card
    // moves under the pointer between two clicks.
    keepRoomWhenHidden(m_multipleButton);
    layout->addWidget(m_multipleButton);

    // Summary.
    m_summary = new QFrame(this);
    m_summary->setObjectName(QStringLiteral("paymentSummary"));
    auto* summaryFrame = new QVBoxLayout(m_summary);
    summaryFrame->setContentsMargins(16, 10, 16, 10);
    // Both summaries share one place, as tall as the taller.
    auto* summaryLayout = m_summaryStack = new QStackedLayout;
    summaryFrame->addLayout(summaryLayout);
    m_singleSummary = new QWidget(m_summary);
    auto* single = new QHBoxLayout(m_singleSummary);
    single->setContentsMargins(0, 0, 0, 0);
    single->addWidget(
        iconLabel(QStringLiteral("attach_money"), AppTheme::primary, 28, m_singleSummary));
    // After a PIX already paid the sheet asks for the rest, not the sale's total.
    const QString dueTitle = m_alreadyPaid.isEmpty() ? QStringLiteral("Total da Venda")
                                                     : QStringLiteral("Restante a Pagar");
    single->addWidget(label(
        dueTitle, QStringLiteral("font-size: 15px; color: " QSS_TEXT_SUBTLE ";"), m_singleSummary));
    single->addStretch();
    // The single view shows totalAmount in the large primary-coloured figure.
    m_singleTotal = label(reais(totalAmount),
                          QStringLiteral("font-size: 28px; font-weight: 800; color: %1;")
                              .arg(AppTheme::primary.name()),
                          m_singleSummary, QStringLiteral("paymentTotalValue"));
    single->addWidget(m_singleTotal);
    summaryLayout->addWidget(m_singleSummary);

    m_splitSummary = new QWidget(m_summary);
    auto* split = new QVBoxLayout(m_splitSummary);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(6);
    auto* figures = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    // The split view repeats the due title and the total. The "Já Pago" value, the progress bar
    // and the status line start empty here.
    left->addWidget(label(dueTitle, QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), m_splitSummary));
    left->addWidget(label(reais(totalAmount), Variant::Heading, m_splitSummary,
                          QStringLiteral("paymentSplitTotal")));
    figures->addLayout(left);
    figures->addStretch();
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(label(QStringLiteral("Já Pago"), QStringLiteral("color: " QSS_TEXT_SUBTLE ";"),
                           m_splitSummary),
                     0, Qt::AlignRight);
    m_paid = label(QString(), QString(), m_splitSummary, QStringLiteral("paymentPaidValue"));
    right->addWidget(m_paid, 0, Qt::AlignRight);
    figures->addLayout(right);
    split->addLayout(figures);
    m_progress = new QProgressBar(m_splitSummary);
    m_progress->setObjectName(QStringLiteral("paymentProgress"));
    m_progress->setFixedHeight(8);
    m_progress->setTextVisible(false);
    // A range of 1000 steps instead of 100 lets the bar move in finer steps than whole percents.
    m_progress->setRange(0, 1000);
    split->addWidget(m_progress);
    // The icon sits beside the line, so that the line reads exactly its words.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    statusRow->addStretch();
    m_statusIcon = new QLabel(m_splitSummary);
    m_statusIcon->setObjectName(QStringLiteral("paymentStatusIcon"));
    m_statusIcon->setFixedSize(18, 18);
    statusRow->addWidget(m_statusIcon);
    m_status = label(QString(), QString(), m_splitSummary, QStringLiteral("paymentStatus"));
    statusRow->addWidget(m_status);
    statusRow->addStretch();
    split->addLayout(statusRow);
    summaryLayout->addWidget(m_splitSummary);
    // Inserted at index 0 of the summary frame, above the stacked layout, so the earlier payment
    // stays visible whichever summary view is shown.
    if (!m_alreadyPaid.isEmpty()) {
        // The PIX the customer already paid is named where the amount is read.
        QLabel* paidBefore =
            label(m_alreadyPaid,
                  QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_SUCCESS_TEXT ";"),
                  m_summary, QStringLiteral("paymentAlreadyPaid"));
        paidBefore->setWordWrap(true);
        summaryFrame->insertWidget(0, paidBefore);
    }
    layout->addWidget(m_summary);

    // Quick distributions.
    m_quickRow = new QWidget(this);
    m_quickRow->setObjectName(QStringLiteral("paymentQuickRow"));
    auto* quick = new FlowLayout(m_quickRow, 8, 6);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->addWidget(label(QStringLiteral("Distribuição automática:"),
                           QStringLiteral("color: " QSS_TEXT_SUBTLE "; font-weight: 600;"),
                           m_quickRow));
    // Makes one pill chip named "quickChip_" plus the mode, with a tinted background (tint 26), a
    // border (tint 102) and text in the colour. A click passes the mode string, "equal",
    // "half_half" or "round_values", to _quickDistribute.
    auto chip = [this, quick](const QString& text, const QString& icon, const QString& mode,
                              const QColor& colour) {
        auto* b = new QPushButton(text, m_quickRow);
        b->setObjectName(QStringLiteral("quickChip_") + mode);
        b->setIcon(AppIcons::icon(icon, colour, 16));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 14px; padding: 4px 12px; }"
                           "QPushButton:focus { border: 2px solid %2; }")
                .arg(tint(colour, 26), colour.name(), tint(colour, 102)));
        connect(b, &QPushButton::clicked, this, [this, mode] { _quickDistribute(mode); });
        quick->addWidget(b);
        return b;
    };
    m_chipEqual = chip(QStringLiteral("Dividir Igualmente"), QStringLiteral("balance"),
                       QStringLiteral("equal"), AppTheme::primary);
    m_chipHalf = chip(QStringLiteral("Metade cada"), QStringLiteral("call_split"),
                      QStringLiteral("half_half"), kBlue);
    m_chipRound = chip(QStringLiteral("Valores Redondos"), QStringLiteral("auto_fix_high"),
                       QStringLiteral("round_values"), kOrange);
    // Like the toggle, the chip row keeps its height while hidden, so the cards below never jump.
    keepRoomWhenHidden(m_quickRow);
    layout->addWidget(m_quickRow);

    // The options.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("paymentScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("paymentOptions"));
    setVariant(list, Variant::Surface);
    setVariant(scroll, Variant::Surface);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    listLayout->addWidget(label(
        QStringLiteral("Selecione o método de pagamento:"),
        QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT_SECONDARY ";"), list));
    // Two cards a row, each on one line with its amount field, so that the four
    // methods and their amounts are seen together at 1366x768.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Both columns stretch equally, so the two cards in a row share the width evenly.
    for (int i = 0; i < 2; ++i) grid->setColumnStretch(i, 1);
    int index = 0;
    // index / 2 gives the row and index % 2 the column. For example, the fourth option, index 3,
    // lands at row 1, column 1.
    for (const PaymentMethodOption& option : paymentMethods()) {
        Card card;
        card.frame = new QFrame(list);
        card.frame->setObjectName(QStringLiteral("paymentOption_") + nameKey(option.name));
        card.frame->setCursor(Qt::PointingHandCursor);
        card.frame->setFocusPolicy(Qt::StrongFocus);
        card.frame->setAccessibleName(option.name);
        // The sheet itself filters each card's events, so clicks and keys on a card are handled by
        // the dialog's eventFilter.
        card.frame->installEventFilter(this);
        // The border's width changes with the choice and the focus; the card's
        // height does not.
        card.frame->setFixedHeight(72);
        // A zero minimum width lets the card shrink with the grid column, and the ElidedLabel
        // description shortens its text instead of widening the card.
        card.frame->setMinimumWidth(0);
        auto* row = new QHBoxLayout(card.frame);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(10);
        row->addWidget(new IconTile(option.icon, option.color, 26, tintColour(option.color, 31), 44,
                                    10, card.frame));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addStretch();
        card.name = label(option.name, QString(), card.frame);
        texts->addWidget(card.name);
        auto* description = new ElidedLabel(option.description, card.frame);
        description->setStyleSheet(QStringLiteral("color: " QSS_TEXT_MUTED "; border: none;"));
        description->setMinimumWidth(0);
        texts->addWidget(description);
        texts->addStretch();
        row->addLayout(texts, 1);

        card.amountRow = new QWidget(card.frame);
        card.amountRow->setObjectName(QStringLiteral("paymentAmountRow_") + nameKey(option.name));
        auto* amountLayout = new QHBoxLayout(card.amountRow);
        amountLayout->setContentsMargins(0, 0, 0, 0);
        amountLayout->setSpacing(4);
        amountLayout->addWidget(
            iconLabel(QStringLiteral("attach_money"), option.color, 20, card.amountRow));
        amountLayout->addWidget(label(QStringLiteral("R$ "),
                                      QStringLiteral("font-weight: 600; border: none;"),
                                      card.amountRow));
        card.amount = new QLineEdit(card.amountRow);
        card.amount->setObjectName(QStringLiteral("paymentAmount_") + nameKey(option.name));
        card.amount->setPlaceholderText(QStringLiteral("0,00"));
        card.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // A fixed width keeps every amount field the same size, whatever the card's name or
        // description.
        card.amount->setFixedWidth(110);
        card.amount->setStyleSheet(
            QStringLiteral(
                "QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px 8px; "
                "background: white; font-size: 15px; }"
                "QLineEdit:focus { border: 2px solid %1; }")
                .arg(option.color.name()));
        installAmountFilter(card.amount);
        // The id is copied so the lambda captures the method by value rather than a reference to
        // the loop variable.
        const PaymentMethod id = option.id;
        connect(card.amount, &QLineEdit::textEdited, this,
                [this, id](const QString& text) { _updateAmount(id, text); });
        amountLayout->addWidget(card.amount);
        row->addWidget(card.amountRow);

        card.check = new QLabel(card.frame);
        card.check->setObjectName(QStringLiteral("paymentCheck_") + nameKey(option.name));
        card.check->setFixedSize(26, 26);
        row->addWidget(card.check);
        grid->addWidget(card.frame, index / 2, index % 2);
        ++index;
        // Cards are keyed by method id, so later lookups for a method go through m_cards; a
        // repeated id would replace the earlier card.
        m_cards.insert(option.id, card);
    }
    listLayout->addLayout(grid);
    // The sheet opens on its first method: Space chooses, Tab moves on, Enter confirms.
    setFocusProxy(m_cards.value(paymentMethods().first().id).frame);
    listLayout->addStretch();
    scroll->setWidget(list);
    // The methods are what the sheet is for: never squeezed below their two
    // rows, however short the window.
    scroll->setMinimumHeight(2 * 72 + 8 + 8 + 24);
    layout->addWidget(scroll, 1);

    // Bottom bar.
    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);
    auto* cancel = bottomButton(QStringLiteral("Cancelar"), false, this,
                                QStringLiteral("paymentCancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    m_confirm = bottomButton(QStringLiteral("Confirmar"), true, this,
                             QStringLiteral("paymentConfirmButton"));
    connect(m_confirm, &QPushButton::clicked, this, [this] { _confirmPayment(); });
    // Stretch factors 1 and 2 give Confirmar two thirds of the bar's width and Cancelar one third.
    bar->addWidget(cancel, 1);
    bar->addWidget(m_confirm, 2);
    layout->addLayout(bar);

    // Called last, so the first display matches m_split only after every widget it may touch
    // exists.
    _refresh();
}
