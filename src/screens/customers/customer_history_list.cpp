/*
 * Builds a read-only, scrollable list of a customer's sales as cards that open and close.
 * CustomerHistoryList keeps the sales and a stacked layout that shows either an empty-state
 * message or the scroll area. Each setSales call builds a fresh column of SaleHistoryCard widgets
 * and swaps it in. A card builds only its head at first: a round badge with the sale number, the
 * amount, a status chip and date and seller lines, all coloured by the sale's status tone. A click
 * on the head, or Return, Enter or Space on it, toggles the card. The body, with amounts, notes,
 * items and payments, is built on the first opening and is afterwards only shown or hidden.
 */
#include "screens/customers/customer_history_list.h"
#include "widgets/theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

#include "services/credit_account_rules.h"
#include "utils/attempt_reference.h"
#include "utils/money.h"
#include "widgets/common/labels.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"

namespace {

// QColor::name() gives the "#RRGGBB" form that the style sheets below take, so any alpha is
// dropped.
QString colourText(const QColor& colour) {
    return colour.name();
}

// A fixed 44 by 44 size with a radius of 22, half the side, draws the label as a circle with its
// text centred.
QLabel* badge(const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* label = plainLabel(text,
                               QStringLiteral("background: %1; color: white; font-size: 12px; "
                                              "font-weight: 700; border-radius: 22px;")
                                   .arg(colourText(colour)),
                               parent);
    label->setFixedSize(44, 44);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Builds a label and value row. An invalid colour (callers pass {}) keeps the value in the plain
// text colour; a valid one makes it bold in that colour. The value label takes the stretch and
// wraps, so long values such as notes break onto more lines at the right.
QWidget* detailRow(const QString& label, const QString& value, const QColor& colour,
                   const QString& name, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(
        plainLabel(label, QStringLiteral("font-weight: 500; color: " QSS_TEXT_SECONDARY ";"), row));
    layout->addStretch(1);
    const QString style = colour.isValid()
                              ? QStringLiteral("font-weight: 700; color: %1;").arg(colour.name())
                              : QStringLiteral("color: " QSS_TEXT ";");
    QLabel* text = plainLabel(value, style, row);
    text->setObjectName(name);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

// Empty state; the stretches above and below centre the icon and texts vertically.
QWidget* emptyHistory(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("historyEmpty"));
    auto* column = new QVBoxLayout(box);
    column->addStretch(1);
    QLabel* icon = iconLabel(QStringLiteral("history"), AppTheme::outline, 64, box);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title = plainLabel(QStringLiteral("Nenhum histórico encontrado"),
                               QStringLiteral("font-size: 18px; color: " QSS_TEXT_HINT ";"), box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = plainLabel(QStringLiteral("As vendas aparecerão aqui quando houver dados"),
                              QStringLiteral("font-size: 14px; color: " QSS_TEXT_HINT ";"), box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    return box;
}

}  // namespace

CustomerHistoryList::CustomerHistoryList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customerHistoryList"));
    // m_empty is added first, so it is index 0 and is what shows until setSales picks a page;
    // m_scroll is index 1.
    m_stack = new QStackedLayout(this);
    m_empty = emptyHistory(this);
    m_stack->addWidget(m_empty);
    m_scroll = scrollColumn(this, QStringLiteral("historyScroll"));
    m_stack->addWidget(m_scroll);
}

void CustomerHistoryList::setSales(QList<Sale> sales) {
    m_sales = std::move(sales);
    // Built without a parent; setWidget below gives it to the scroll area.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("historyCards"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    // Cards are added in the order of the list as received.
    for (const Sale& sale : m_sales) layout->addWidget(new SaleHistoryCard(sale, column));
    layout->addStretch(1);
    m_scroll->setWidget(column);  // the old cards go with the old column
    // The cast gives both branches of the conditional the common type QWidget*. An empty list
    // shows the empty-state text; any sale shows the cards.
    m_stack->setCurrentWidget(m_sales.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
}

SaleHistoryCard::SaleHistoryCard(Sale sale, QWidget* parent)
    : QWidget(parent), m_sale(std::move(sale)) {
    // The object name carries the sale id, for example "saleHistoryCard_42".
    setObjectName(QStringLiteral("saleHistoryCard_%1").arg(m_sale.id));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Card);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    // Only the head is built here; the body waits for the first setExpanded(true).
    m_head = buildHead();
    m_layout->addWidget(m_head);
}

QWidget* SaleHistoryCard::buildHead() {
    // One tone colour is shared by the number badge and the status chip.
    const QColor colour = AppTheme::toneColour(credit_account::saleStatusTone(m_sale));
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("saleHistoryHead"));
    // The pointing cursor and StrongFocus let the head be clicked and reached with Tab, so the
    // event filter gets its key presses.
    head->setCursor(Qt::PointingHandCursor);
    head->setFocusPolicy(Qt::StrongFocus);
    head->setAccessibleName(QStringLiteral("Venda #") + QString::number(m_sale.id));
    // The card watches its own head's events and toggles itself from them.
    head->installEventFilter(this);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QLabel* number = badge(QStringLiteral("#") + QString::number(m_sale.id), colour, head);
    number->setObjectName(QStringLiteral("saleHistoryBadge"));
    row->addWidget(number, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* title = new QHBoxLayout;
    QLabel* amount = plainLabel(m_sale.formattedFinalAmount(), Variant::SectionTitle, head);
    amount->setObjectName(QStringLiteral("saleHistoryAmount"));
    title->addWidget(amount);
    title->addStretch(1);
    QLabel* chip =
        plainLabel(m_sale.statusDisplay(),
                   QStringLiteral("background: %1; color: white; font-size: 12px; "
                                  "font-weight: 700; border-radius: 10px; padding: 2px 10px;")
                       .arg(colour.name()),
                   head);
    chip->setObjectName(QStringLiteral("saleHistoryChip"));
    title->addWidget(chip);
    column->addLayout(title);

    const QString small = QStringLiteral("font-size: 13px; color: " QSS_TEXT_SUBTLE ";");
    column->addWidget(
        plainLabel(QStringLiteral("Data: ") + m_sale.formattedSaleDateTime(), small, head));
    // "N/A" stands in only for a sale without a seller; a name is shown as sent.
    const QString seller = m_sale.userName.value_or(QStringLiteral("N/A"));
    QLabel* sellerLine = plainLabel(QStringLiteral("Vendedor: ") + seller, small, head);
    sellerLine->setObjectName(QStringLiteral("saleHistorySeller"));
    column->addWidget(sellerLine);
    // The pending amount shows only for a sale that is neither completed nor cancelled. A
    // cancelled sale gets its own label below instead, and a completed one shows neither.
    if (!m_sale.isCompleted() && !m_sale.isCancelled()) {
        QLabel* pending =
            plainLabel(QStringLiteral("Pendente: ") + m_sale.formattedRemainingAmount(),
                       QStringLiteral("font-size: 13px; font-weight: 600; color: %1;")
                           .arg(AppTheme::danger.name()),
                       head);
        pending->setObjectName(QStringLiteral("saleHistoryPending"));
        column->addWidget(pending);
    }
    if (m_sale.isCancelled()) {
        QLabel* cancelled =
            plainLabel(QStringLiteral("VENDA CANCELADA"),
                       QStringLiteral("font-size: 12px; font-weight: 700; color: %1;")
                           .arg(AppTheme::textHint.name()),
                       head);
        cancelled->setObjectName(QStringLiteral("saleHistoryCancelled"));
        column->addWidget(cancelled);
    }
    row->addLayout(column, 1);
    return head;
}

QWidget* SaleHistoryCard::buildBody() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("saleHistoryBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);

    auto* box = new QWidget(body);
    box->setObjectName(QStringLiteral("saleHistoryDetails"));
    setVariant(box, Variant::PlainBox, Tone::Neutral);
    auto* details = new QVBoxLayout(box);
    details->setContentsMargins(12, 8, 12, 8);
    details->setSpacing(2);
    // Original and paid values pass an invalid colour and stay plain; only the remaining balance
    // is coloured by its tone.
    details->addWidget(detailRow(QStringLiteral("Valor Original:"), m_sale.formattedFinalAmount(),
                                 {}, QStringLiteral("saleHistoryOriginal"), box));
    details->addWidget(detailRow(QStringLiteral("Total Pago:"), m_sale.formattedTotalPaid(), {},
                                 QStringLiteral("saleHistoryPaid"), box));
    details->addWidget(detailRow(QStringLiteral("Saldo Restante:"),
                                 credit_account::remainingBalanceText(m_sale),
                                 AppTheme::toneColour(credit_account::remainingBalanceTone(m_sale)),
                                 QStringLiteral("saleHistoryRemaining"), box));
    // Shown as written: the till's reference of the attempt is not the seller's.
    const QString saleNotes = attempt_reference::withoutReference(m_sale.notes.value_or(QString()));
    // Notes that are empty or only whitespace once the reference is removed leave out the row
    // entirely.
    if (!saleNotes.trimmed().isEmpty())
        details->addWidget(detailRow(QStringLiteral("Observações:"), saleNotes, {},
                                     QStringLiteral("saleHistoryNotes"), box));
    column->addWidget(box);

    const QString heading =
        QStringLiteral("font-size: 16px; font-weight: 700; color: " QSS_TEXT ";");
    // With no items the whole section is left out; otherwise the title carries their count, for
    // example "Itens (3):".
    if (!m_sale.items.isEmpty()) {
        QLabel* title =
            plainLabel(QStringLiteral("Itens (%1):").arg(m_sale.items.size()), heading, body);
        title->setObjectName(QStringLiteral("saleHistoryItemsTitle"));
        column->addWidget(title);
        for (const SaleItemComplete& item : m_sale.items) {
            auto* line = new QWidget(body);
            line->setObjectName(QStringLiteral("saleHistoryItem"));
            line->setAttribute(Qt::WA_StyledBackground);
            setVariant(line, Variant::PlainBox, Tone::Info);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(10, 6, 10, 6);
            // The quantity is truncated toward zero: 2.7 shows "2x", -1.5 shows "-1x", and NaN or
            // an infinity shows "0x".
            const double whole = std::isfinite(item.quantity) ? std::trunc(item.quantity) : 0.0;
            QLabel* quantity = plainLabel(QString::number(qint64(whole)) + QStringLiteral("x"),
                                          QStringLiteral("font-weight: 700;"), line);
            quantity->setObjectName(QStringLiteral("saleHistoryItemQuantity"));
            row->addWidget(quantity);
            QLabel* info = plainLabel(item.displayInfo(), QString(), line);
            info->setWordWrap(true);
            row->addWidget(info, 1);
            row->addWidget(
                plainLabel(item.formattedTotalPrice(), QStringLiteral("font-weight: 700;"), line));
            column->addWidget(line);
        }
    }
    // The title counts every payment, while the loop skips those that showsPaymentRow rejects, so
    // the count can exceed the rows shown.
    if (!m_sale.payments.isEmpty()) {
        QLabel* title = plainLabel(QStringLiteral("Pagamentos (%1):").arg(m_sale.payments.size()),
                                   heading, body);
        title->setObjectName(QStringLiteral("saleHistoryPaymentsTitle"));
        column->addWidget(title);
        for (const Payment& payment : m_sale.payments) {
            if (!credit_account::showsPaymentRow(payment)) continue;
            auto* line = new QWidget(body);
            line->setObjectName(QStringLiteral("saleHistoryPayment"));
            // The icon name is also kept on the row as a property, beside the icon drawn in it.
            line->setProperty("paymentIcon", credit_account::paymentIcon(payment.paymentMethod));
            setVariant(line, Variant::PlainBox, Tone::Success);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(10, 6, 10, 6);
            row->setSpacing(10);
            row->addWidget(iconLabel(credit_account::paymentIcon(payment.paymentMethod),
                                     AppTheme::success, 22, line),
                           0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(plainLabel(payment.formattedPaymentMethod(),
                                        QStringLiteral("font-weight: 700;"), line));
            texts->addWidget(plainLabel(payment.formattedPaymentDateTime(), Variant::Note, line));
            // A line appears only for more than one instalment: 3 shows "3x parcelas", while 0 or
            // 1 show nothing.
            if (payment.installments > 1) {
                QLabel* parts = plainLabel(
                    QString::number(payment.installments) + QStringLiteral("x parcelas"),
                    QStringLiteral("font-size: 11px; color: %1;").arg(AppTheme::info.name()), line);
                parts->setObjectName(QStringLiteral("saleHistoryInstallments"));
                texts->addWidget(parts);
            }
            const QString paymentNotes =
                attempt_reference::withoutReference(payment.notes.value_or(QString()));
            // The same rule as for the sale notes: blank once the reference is removed means no
            // notes line.
            if (!paymentNotes.trimmed().isEmpty()) {
                QLabel* notes = plainLabel(paymentNotes,
                                           QStringLiteral("font-size: 12px; color: " QSS_TEXT_MUTED
                                                          "; font-style: italic;"),
                                           line);
                notes->setObjectName(QStringLiteral("saleHistoryPaymentNotes"));
                notes->setWordWrap(true);
                texts->addWidget(notes);
            }
            row->addLayout(texts, 1);
            row->addWidget(
                plainLabel(
                    payment.formattedAmount(),
                    QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::success.name()),
                    line),
                0, Qt::AlignTop);
            column->addWidget(line);
        }
    }
    return body;
}

void SaleHistoryCard::setExpanded(bool expanded) {
    // Asking for the current state does nothing, so repeated calls neither rebuild nor re-show
    // anything.
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    // The body is built once, on the first opening, and appended below the head. After that,
    // toggling only hides or shows it, so its widgets keep the values from the first build.
    if (expanded && !m_body) {
        m_body = buildBody();
        m_layout->addWidget(m_body);
    }
    if (m_body) m_body->setVisible(expanded);
}

bool SaleHistoryCard::eventFilter(QObject* watched, QEvent* event) {
    // Only events on the head are handled here; everything else, and unhandled head events, go to
    // the base class.
    if (watched == m_head) {
        // The card toggles on the release of the left button; returning true consumes the event.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            setExpanded(!m_expanded);
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return, keypad Enter and Space toggle the card; any other key goes on to the base
            // class, so Tab still moves focus.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                setExpanded(!m_expanded);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
