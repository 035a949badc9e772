#include "screens/payments/payment_method_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

#include "utils/money.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

const QColor kBlue = AppTheme::info;
const QColor kOrange = AppTheme::warning;
const QColor kGreen = AppTheme::success;

// An object name's part for a method: style sheets take ASCII names only.
QString nameKey(const QString& id) {
    QString key;
    for (const QChar c : id.normalized(QString::NormalizationForm_D))
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            key.append(c);
    return key;
}

QString reais(double amount) {
    return QStringLiteral("R$ ") + QString::number(amount, 'f', 2);
}
QString decimal(double amount) {
    return QString::number(amount, 'f', 2);
}

// Amounts are typed as the shop writes money ("50,5", "1.234,56"); an edit
// that would not read as one (a third decimal, "1e2", past the ceiling)
// never reaches the field.
void installAmountFilter(QLineEdit* field) {
    InputFormatterHook::install(field, {InputFormatters::money()});
}

QLabel* label(const QString& text, const QString& style, QWidget* parent,
              const QString& name = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QLabel* iconLabel(const QString& icon, const QColor& colour, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(AppIcons::pixmap(icon, colour, size, parent->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

void keepRoomWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

QString tint(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QPushButton* bottomButton(const QString& text, bool filled, QWidget* parent, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(48);
    if (filled) {
        b->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: %1; color: white; border: none; border-radius: 12px; "
                "font-size: 16px; font-weight: 700; padding: 0 16px; }"
                "QPushButton:disabled { background: " QSS_OUTLINE "; color: " QSS_SURFACE_MUTED
                "; }"
                "QPushButton:focus { border: 2px solid " QSS_ON_PRIMARY_CONTAINER "; }")
                .arg(AppTheme::primary.name()));
    } else {
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: " QSS_TEXT_SECONDARY
            "; border: 1px solid " QSS_OUTLINE
            "; "
            "border-radius: 12px; font-size: 16px; font-weight: 600; padding: 0 16px; }"
            "QPushButton:hover { background: " QSS_SURFACE_MUTED
            "; } QPushButton:focus { border: 2px solid " QSS_TEXT_MUTED "; }"));
    }
    return b;
}

}  // namespace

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

PaymentMethodDialog::PaymentMethodDialog(double totalAmount, QWidget* parent, QString alreadyPaid)
    : QWidget(parent),
      m_requestedTotal(totalAmount),
      m_split(totalAmount),
      m_alreadyPaid(std::move(alreadyPaid)) {
    setObjectName(QStringLiteral("paymentMethodDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#paymentMethodDialog { background: white; border-top-left-radius: 20px; "
                       "border-top-right-radius: 20px; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 16);
    layout->setSpacing(12);

    auto* handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setAttribute(Qt::WA_StyledBackground);
    setVariant(handle, Variant::SheetHandle);
    layout->addWidget(handle, 0, Qt::AlignHCenter);

    // Header.
    auto* header = new QHBoxLayout;
    auto* badge = new QLabel(this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(
        AppIcons::pixmap(QStringLiteral("payment"), AppTheme::primary, 26, devicePixelRatioF()));
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(tint(AppTheme::primary, 0.12)));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(
        label(QStringLiteral("Forma de Pagamento"),
              QStringLiteral("font-size: 20px; font-weight: 700; color: " QSS_TEXT ";"), this,
              QStringLiteral("paymentTitle")));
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
    connect(m_multipleButton, &QPushButton::clicked, this, [this] {
        m_split.startMultiple();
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
    left->addWidget(label(dueTitle, QStringLiteral("color: " QSS_TEXT_SUBTLE ";"), m_splitSummary));
    left->addWidget(label(reais(totalAmount),
                          QStringLiteral("font-size: 20px; font-weight: 700; color: " QSS_TEXT ";"),
                          m_splitSummary, QStringLiteral("paymentSplitTotal")));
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
                .arg(tint(colour, 0.1), colour.name(), tint(colour, 0.4)));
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
    for (int i = 0; i < 2; ++i) grid->setColumnStretch(i, 1);
    int index = 0;
    for (const PaymentMethodOption& option : paymentMethods()) {
        Card card;
        card.frame = new QFrame(list);
        card.frame->setObjectName(QStringLiteral("paymentOption_") + nameKey(option.name));
        card.frame->setCursor(Qt::PointingHandCursor);
        card.frame->setFocusPolicy(Qt::StrongFocus);
        card.frame->setAccessibleName(option.name);
        card.frame->installEventFilter(this);
        // The border's width changes with the choice and the focus; the card's
        // height does not.
        card.frame->setFixedHeight(72);
        card.frame->setMinimumWidth(0);
        auto* row = new QHBoxLayout(card.frame);
        row->setContentsMargins(12, 0, 12, 0);
        row->setSpacing(10);
        auto* icon = new QLabel(card.frame);
        icon->setFixedSize(44, 44);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcons::pixmap(option.icon, option.color, 26, devicePixelRatioF()));
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                                .arg(tint(option.color, 0.12)));
        row->addWidget(icon);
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
        card.amount->setFixedWidth(110);
        card.amount->setStyleSheet(
            QStringLiteral(
                "QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 6px 8px; "
                "background: white; font-size: 15px; }"
                "QLineEdit:focus { border: 2px solid %1; }")
                .arg(option.color.name()));
        installAmountFilter(card.amount);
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
    bar->addWidget(cancel, 1);
    bar->addWidget(m_confirm, 2);
    layout->addLayout(bar);

    _refresh();
}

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

void PaymentMethodDialog::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_confirm->isEnabled()) {
        _confirmPayment();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaymentMethodDialog::_togglePaymentMethod(PaymentMethod id) {
    const bool wasChosen = m_split.isChosen(id);
    m_split.toggle(id);
    if (wasChosen) m_cards[id].amount->clear();
    _writeFields();
    _refresh();
}

void PaymentMethodDialog::_quickDistribute(const QString& mode) {
    m_split.quickDistribute(mode);
    _writeFields();
    _refresh();
}

void PaymentMethodDialog::_updateAmount(PaymentMethod id, const QString& text) {
    m_split.updateAmount(id, text);
    _writeFields(id);
    _refresh();
}

void PaymentMethodDialog::_writeFields(std::optional<PaymentMethod> except) {
    for (const auto& share : m_split.shares()) {
        if (share.first == except) continue;
        if (auto* hook = InputFormatterHook::of(m_cards[share.first].amount))
            hook->setText(decimal(share.second));
        else
            m_cards[share.first].amount->setText(decimal(share.second));
    }
}

void PaymentMethodDialog::_refresh() {
    const bool multiple = m_split.isMultiple();
    const int count = int(m_split.shares().size());
    m_subtitle->setText(multiple ? QStringLiteral("Múltiplas formas de pagamento")
                                 : QStringLiteral("Escolha como deseja receber"));
    m_subtitle->setStyleSheet(
        multiple ? QStringLiteral("color: %1; font-weight: 600;").arg(AppTheme::primary.name())
                 : QStringLiteral("color: " QSS_TEXT_MUTED ";"));
    m_multipleButton->setVisible(!multiple && count == 0);
    m_summaryStack->setCurrentWidget(multiple ? m_splitSummary : m_singleSummary);

    const double paid = m_split.totalPaid();
    const double total = m_split.totalAmount();
    const bool complete = m_split.isComplete();
    m_paid->setText(reais(paid));
    m_paid->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;")
                              .arg((complete ? kGreen : AppTheme::primary).name()));
    m_progress->setValue(total > 0 ? int(std::min(1.0, paid / total) * 1000) : 0);
    const QColor bar = complete ? kGreen : paid > total ? kOrange : AppTheme::primary;
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar { background: " QSS_BORDER
                       "; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %1; border-radius: 4px; }")
            .arg(bar.name()));
    QString statusIcon;
    QColor statusColour;
    if (complete) {
        statusIcon = QStringLiteral("check_circle");
        statusColour = kGreen;
        m_status->setText(QStringLiteral("Valor completo!"));
    } else if (total - paid > 0) {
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
            .arg(tint(AppTheme::primary, 0.06))
            .arg(multiple && complete ? 2 : 1)
            .arg(multiple && complete ? kGreen.name() : tint(AppTheme::primary, 0.3))
            .arg(multiple && complete ? 0 : 1));

    m_quickRow->setVisible(multiple && count >= 2);
    m_chipHalf->setVisible(count == 2);
    m_chipRound->setVisible(count == 2);

    for (const PaymentMethodOption& option : paymentMethods()) {
        Card& card = m_cards[option.id];
        const bool chosen = m_split.isChosen(option.id);
        card.frame->setStyleSheet(
            chosen
                ? QStringLiteral(
                      "#%1 { background: %2; border: 2px solid %3; border-radius: 14px; }"
                      "#%1:focus { border: 3px solid %3; }")
                      .arg(card.frame->objectName(), tint(option.color, 0.08), option.color.name())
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
        card.amountRow->setVisible(chosen && multiple);
    }
    m_confirm->setEnabled(m_split.canConfirm() && !m_confirming);
    m_confirm->setIcon(m_confirm->isEnabled() ? AppIcons::icon(QStringLiteral("check"), Qt::white)
                                              : QIcon());
}

QCoro::Task<> PaymentMethodDialog::_confirmPayment() {
    if (!m_split.canConfirm() || m_confirming) co_return;
    QPointer<PaymentMethodDialog> self(this);
    PaymentChoice choice;
    choice.hasMultiple = m_split.isMultiple();
    choice.totalCents = money::toCents(m_requestedTotal);
    const auto shares = m_split.shares();
    for (const auto& share : shares) {
        ChosenPayment payment{share.first, money::toCents(share.second)};
        if (share.first == PaymentMethod::Cash) {
            m_confirming = true;
            _refresh();
            const double due = choice.hasMultiple ? share.second : m_split.totalAmount();
            const std::optional<CashReceived> cash =
                co_await showCashAmountDialog(due, choice.hasMultiple, this, m_alreadyPaid);
            if (!self) co_return;
            m_confirming = false;
            _refresh();
            if (!cash) co_return;
            payment.amountPaidCents = cash->paidCents;
            payment.changeCents = cash->changeCents;
        }
        choice.payments.append(payment);
    }
    closeWithResult(this, QVariant::fromValue(choice));
}

CashAmountDialog::CashAmountDialog(double amount, bool isPartialPayment, QWidget* parent,
                                   const QString& alreadyPaid)
    : QWidget(parent) {
    m_cash.due = amount;
    setObjectName(QStringLiteral("cashAmountDialog"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);

    auto* badge = new QLabel(this);
    badge->setFixedSize(72, 72);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppIcons::pixmap(QStringLiteral("payments"), kGreen, 38, devicePixelRatioF()));
    badge->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 36px;").arg(tint(kGreen, 0.12)));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title = label(QStringLiteral("Pagamento em Dinheiro"),
                        QStringLiteral("font-size: 20px; font-weight: 700; color: " QSS_TEXT ";"),
                        this, QStringLiteral("cashTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* subtitle =
        label(isPartialPayment ? QStringLiteral("Informe o valor recebido em dinheiro")
                               : QStringLiteral("Informe o valor recebido do cliente"),
              QStringLiteral("color: " QSS_TEXT_MUTED ";"), this, QStringLiteral("cashSubtitle"));
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);

    auto* due = new QFrame(this);
    due->setObjectName(QStringLiteral("cashDuePanel"));
    due->setStyleSheet(QStringLiteral("#cashDuePanel { background: %1; border-radius: 12px; }")
                           .arg(tint(AppTheme::primary, 0.08)));
    auto* dueLayout = new QHBoxLayout(due);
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
    installAmountFilter(m_field);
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
    QSizePolicy keepRoom = m_panel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_panel->setSizePolicy(keepRoom);
    auto* panelLayout = new QVBoxLayout(m_panel);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_panelIcon = new QLabel(m_panel);
    m_panelIcon->setObjectName(QStringLiteral("cashStatusIcon"));
    m_panelIcon->setFixedSize(20, 20);
    m_panelIcon->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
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
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    m_confirmButton =
        bottomButton(QStringLiteral("Confirmar"), true, this, QStringLiteral("cashConfirmButton"));
    m_confirmButton->setIcon(AppIcons::icon(QStringLiteral("check"), Qt::white));
    m_confirmButton->setStyleSheet(
        m_confirmButton->styleSheet().replace(AppTheme::primary.name(), kGreen.name()));
    connect(m_confirmButton, &QPushButton::clicked, this, &CashAmountDialog::_confirm);
    bar->addWidget(cancel, 1);
    bar->addWidget(m_confirmButton, 2);
    layout->addLayout(bar);
    _onChanged(QString());
}

void CashAmountDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _confirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CashAmountDialog::_onChanged(const QString& text) {
    m_cash.setText(text);
    m_confirmButton->setEnabled(m_cash.canConfirm());
    if (!m_cash.paid) {
        m_panel->hide();
        return;
    }
    m_panel->show();
    QColor colour;
    QString icon;
    if (!m_cash.canConfirm()) {
        colour = kOrange;
        icon = QStringLiteral("warning");
        m_panelTitle->setText(QStringLiteral("Valor insuficiente"));
        m_panelValue->setText(QStringLiteral("Faltam ") + reais(m_cash.missing()));
    } else if (m_cash.change() > 0) {
        colour = kGreen;
        icon = QStringLiteral("monetization_on");
        m_panelTitle->setText(QStringLiteral("Troco"));
        m_panelValue->setText(reais(m_cash.change()));
    } else {
        colour = kBlue;
        icon = QStringLiteral("check_circle");
        m_panelTitle->setText(QStringLiteral("Valor exato - sem troco"));
        m_panelValue->clear();
    }
    m_panelIcon->setPixmap(AppIcons::pixmap(icon, colour.darker(120), 20, devicePixelRatioF()));
    m_panelIcon->setProperty("iconName", icon);
    m_panelValue->setVisible(!m_panelValue->text().isEmpty());
    m_panel->setStyleSheet(
        QStringLiteral(
            "#cashStatusPanel { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(tint(colour, 0.1), tint(colour, 0.4)));
    m_panelTitle->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px;")
                                    .arg(colour.darker(120).name()));
    m_panelValue->setStyleSheet(QStringLiteral("color: %1; font-weight: %2; font-size: %3px;")
                                    .arg(colour.darker(120).name())
                                    .arg(m_cash.change() > 0 ? 800 : 500)
                                    .arg(m_cash.change() > 0 ? 26 : 14));
}

void CashAmountDialog::_confirm() {
    if (!m_cash.canConfirm()) return;
    closeWithResult(this, QVariant::fromValue(CashReceived{money::toCents(*m_cash.paid),
                                                           money::toCents(m_cash.change())}));
}

QCoro::Task<std::optional<PaymentChoice>> showPaymentMethodDialog(double totalAmount,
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

QCoro::Task<std::optional<CashReceived>> showCashAmountDialog(double amount, bool isPartialPayment,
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
