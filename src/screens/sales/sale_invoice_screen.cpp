/*
 * Shows one past sale as a receipt card and, for a pending sale, lets the seller load it back into
 * the cart. The constructor builds the window header and a scroll area around the card that
 * _buildReceipt assembles, and _buildReceipt calls the header, items, totals and payments builders
 * in that order, each reading the shared m_sale. A pending sale also gets a floating "Retomar
 * Venda" button, which sits in no layout: resizeEvent re-places it through _placeResumeButton. A
 * click runs _resumeSale detached; it fetches the sale, parses it, and only then replaces the cart
 * and opens the main window.
 */
#include "screens/sales/sale_invoice_screen.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/sale_history_item.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "providers/sale_resume.h"
#include "providers/sales_provider.h"
#include "screens/common/page_context.h"
#include "screens/sales/sales_section_tabs.h"
#include "services/api_service.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/format_utils.h"
#include "utils/money.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/windows_custom_header.h"
#include "widgets/theme/app_theme.h"

namespace {

// Tag passed to startDetached with the detached resume task.
const char* kTag = "[SALE_INVOICE]";

// Money text of the amount's size: a negative zero, or a sign, never shows.
QString amountText(Money amount) {
    return amount.abs().format();
}

// Lower-cases the method name and tests substrings in a fixed order, so the first match wins: "PIX
// Mercado Pago" gets qr_code because "pix" is tested before "mercado pago", and "Cartão de
// Crédito" gets credit_card. Both accented and plain spellings are tested, and any name matching
// none of them gets the generic payments icon.
QString paymentIcon(const QString& method) {
    const QString m = method.toLower();
    if (m.contains(u"dinheiro")) return QStringLiteral("money");
    if (m.contains(u"pix")) return QStringLiteral("qr_code");
    if (m.contains(u"crédito") || m.contains(u"credito")) return QStringLiteral("credit_card");
    if (m.contains(u"débito") || m.contains(u"debito")) return QStringLiteral("payment");
    if (m.contains(u"mercado pago")) return QStringLiteral("account_balance_wallet");
    return QStringLiteral("payments");
}

// Sets the object name and returns the same label, so it can wrap a plainLabel call inline and the
// label can be looked up by that name.
QLabel* named(QLabel* label, const QString& name) {
    label->setObjectName(name);
    return label;
}

}  // namespace

// m_header is created in the initialiser list with this screen as parent, so it exists before the
// body below uses it.
SaleInvoiceScreen::SaleInvoiceScreen(std::shared_ptr<const SaleHistoryItem> sale, QWidget* parent)
    : QWidget(parent), m_sale(std::move(sale)), m_header(new WindowsCustomHeader(this)) {
    setObjectName(QStringLiteral("saleInvoiceScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setVariant(this, Variant::Muted);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Shown by the bar only when the user has no tab at all.
    auto* title = new QWidget;
    auto* titleColumn = new QVBoxLayout(title);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(0);
    titleColumn->addWidget(
        plainLabel(provider<AuthProvider>()->currentCompanyName().toUpper(),
                   QStringLiteral("color: white; font-size: 15px; font-weight: 700;"), title));
    titleColumn->addWidget(
        plainLabel(QStringLiteral("Cupom Fiscal Eletrônico"),
                   QStringLiteral("color: rgba(255,255,255,0.7); font-size: 11px;"), title));
    m_header->setTitle(title);
    sales_pages::installSectionTabs(m_header);
    auto* share = new HeaderActionButton(QStringLiteral("share"), QStringLiteral("Compartilhar"));
    share->setObjectName(QStringLiteral("invoiceShareAction"));
    // The share action only shows a notice for 4000 ms and does nothing else.
    connect(share, &QAbstractButton::clicked, this, [this] {
        showSnackBar(this, QStringLiteral("Funcionalidade de compartilhamento em desenvolvimento"),
                     QColor(), 4000);
    });
    m_header->setActions({share});
    layout->addWidget(m_header);

    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("invoiceScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // A resizable widget lets the page take the viewport's width, which the stretches need in
    // order to centre the card.
    scroller->setWidgetResizable(true);
    setVariant(scroller, Variant::Clear);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("invoicePage"));
    setVariant(page, Variant::Muted);
    auto* pageLayout = new QHBoxLayout(page);
    // The 96 px bottom margin is more than the floating button's 48 px height plus its 24 px gap,
    // so the card's last lines can scroll clear of the button.
    pageLayout->setContentsMargins(24, 24, 24, 96);
    // Equal stretches on both sides centre the card, and AlignTop keeps it at the top when the
    // page is taller than the card.
    pageLayout->addStretch(1);
    pageLayout->addWidget(_buildReceipt(), 0, Qt::AlignTop);
    pageLayout->addStretch(1);
    scroller->setWidget(page);
    layout->addWidget(scroller, 1);

    // Only a pending sale gets the resume button. It is a direct child outside any layout, so its
    // position comes only from _placeResumeButton.
    if (m_sale->isPending()) {
        m_resume = new QPushButton(QStringLiteral("Retomar Venda"), this);
        m_resume->setObjectName(QStringLiteral("invoiceResumeButton"));
        m_resume->setIcon(AppIcons::icon(QStringLiteral("play_arrow"), Qt::white, 22));
        m_resume->setCursor(Qt::PointingHandCursor);
        m_resume->setFixedHeight(48);
        setVariant(m_resume, Variant::FloatingButton);
        // Sizes the button from its text and icon now, so it has a width before its first
        // placement.
        m_resume->adjustSize();
        connect(m_resume, &QPushButton::clicked, this,
                [this] { startDetached(_resumeSale(), kTag); });
        m_resume->raise();
    }
}

SaleInvoiceScreen::~SaleInvoiceScreen() = default;

// Strips everything but digits; exactly 11 digits give the dotted form, so "12345678901" becomes
// "123.456.789-01". Any other count returns the input as given, not the digits, so a 10-digit
// entry shows as it was typed.
QString SaleInvoiceScreen::formatCpf(const QString& cpf) {
    const QString digits = FormatUtils::getDigitsOnly(cpf);
    if (digits.size() != 11) return cpf;
    return digits.left(3) + u'.' + digits.mid(3, 3) + u'.' + digits.mid(6, 3) + u'-' +
           digits.right(2);
}

// The card is held between 560 and 720 px wide, and its Expanding policy lets it grow up to 720
// between the page's stretches. The payments section is left out when the sale has no payments,
// and the two dividers still frame the body.
QWidget* SaleInvoiceScreen::_buildReceipt() {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("invoiceCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    setVariant(card, Variant::RaisedCard);
    card->setMinimumWidth(560);
    card->setMaximumWidth(720);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    column->addWidget(_buildHeaderRow(card));
    column->addWidget(divider(card, AppTheme::border));
    column->addWidget(_buildItems(card));
    column->addWidget(_buildTotals(card));
    if (!m_sale->payments.isEmpty()) column->addWidget(_buildPayments(card));
    column->addWidget(divider(card, AppTheme::border));
    auto* thanks = plainLabel(
        QStringLiteral("Obrigado pela preferência!"),
        QStringLiteral("font-size: 15px; font-style: italic; color: " QSS_TEXT_SECONDARY ";"),
        card);
    thanks->setAlignment(Qt::AlignCenter);
    column->addWidget(thanks);
    auto* brand = plainLabel(QStringLiteral("Quorvel Sistemas - Sistema de Gestão"),
                             QStringLiteral("font-size: 12px; color: " QSS_TEXT_HINT ";"), card);
    brand->setAlignment(Qt::AlignCenter);
    column->addWidget(brand);
    return card;
}

// The text column takes all spare width (stretch 1), and the status badge stays top-right.
QWidget* SaleInvoiceScreen::_buildHeaderRow(QWidget* parent) {
    const SaleHistoryItem& sale = *m_sale;
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    // As held: the receipt does not move UTC times to Brazil's clock.
    left->addWidget(named(plainLabel(sale.saleDate.formatDateTime(), Variant::SectionTitle, box),
                          QStringLiteral("invoiceDate")));
    const QString body = QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";");
    // With no customer name the receipt reads "Cliente: Consumidor".
    left->addWidget(named(plainLabel(QStringLiteral("Cliente: ") +
                                         sale.customerName.value_or(QStringLiteral("Consumidor")),
                                     body, box),
                          QStringLiteral("invoiceCustomer")));
    // The CPF line appears only when a CPF is present and non-empty, while the seller line appears
    // whenever userName holds a value, even an empty one.
    if (sale.customerCpf && !sale.customerCpf->isEmpty())
        left->addWidget(
            named(plainLabel(QStringLiteral("CPF: ") + formatCpf(*sale.customerCpf), body, box),
                  QStringLiteral("invoiceCpf")));
    if (sale.userName)
        left->addWidget(named(plainLabel(QStringLiteral("Vendedor: ") + *sale.userName, body, box),
                              QStringLiteral("invoiceSeller")));
    row->addLayout(left, 1);

    // Text and border use the status tone's colour as #RRGGBB. The fill is the same colour at 10%
    // alpha, written with HexArgb so the alpha reaches the style sheet.
    const QColor colour = AppTheme::toneColour(sale_status::tone(sale.status));
    QColor fill = colour;
    fill.setAlphaF(0.1);
    QLabel* badge =
        named(plainLabel(sale_status::text(sale.status),
                         QStringLiteral("color: %1; background: %2; border: 1px solid %1;"
                                        " border-radius: 12px; padding: 4px 12px;"
                                        " font-size: 13px; font-weight: 600;")
                             .arg(colour.name(), fill.name(QColor::HexArgb)),
                         box),
              QStringLiteral("invoiceStatus"));
    row->addWidget(badge, 0, Qt::AlignTop);
    return box;
}

// Column 0 (the product name) takes all spare width and the other three keep minimum widths of 40,
// 60 and 70 px. Row 0 holds the headings, and aligns is shared with the data cells further down.
QWidget* SaleInvoiceScreen::_buildItems(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("invoiceItems"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 40);
    grid->setColumnMinimumWidth(2, 60);
    grid->setColumnMinimumWidth(3, 70);
    const QString heading =
        QStringLiteral("font-size: 12px; font-weight: 700; color: " QSS_TEXT_SUBTLE
                       ";"
                       " padding: 8px 4px; background: " QSS_DIVIDER ";");
    const char16_t* headings[] = {u"PRODUTO", u"QTD", u"UNIT.", u"TOTAL"};
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                    Qt::AlignRight};
    for (int c = 0; c < 4; ++c) {
        QLabel* label = plainLabel(QString::fromUtf16(headings[c]), heading, box);
        label->setAlignment(aligns[c] | Qt::AlignVCenter);
        grid->addWidget(label, 0, c);
    }
    // With no items, one placeholder spans all four columns in row 1 and the builder returns
    // early.
    if (m_sale->items.isEmpty()) {
        auto* empty = new QWidget(box);
        empty->setObjectName(QStringLiteral("invoiceNoItems"));
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 24, 0, 24);
        column->addWidget(iconLabel(QStringLiteral("inventory_2"), AppTheme::outline, 40, empty), 0,
                          Qt::AlignHCenter);
        auto* text =
            plainLabel(QStringLiteral("Nenhum produto encontrado"),
                       QStringLiteral("font-size: 14px; color: " QSS_TEXT_HINT ";"), empty);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        grid->addWidget(empty, 1, 0, 1, 4);
        return box;
    }
    // Rows start at 1 under the headings, so the first item is white and the second uses the
    // alternate colour. The object name subtracts 1, so the first item is invoiceItemName0.
    int row = 1;
    for (const SaleHistoryItemDetail& line : m_sale->items) {
        const QString background =
            row % 2 == 1 ? QStringLiteral("white") : QStringLiteral(QSS_SURFACE_ALT);
        const QString style = QStringLiteral("font-size: 14px; color: " QSS_TEXT
                                             "; padding: 8px 4px;"
                                             " background: %1;")
                                  .arg(background);
        // Two lines at most, the second cut with an ellipsis (a wrapped label
        // held to two lines' height would cut the third mid-letter).
        auto* name = new QWidget(box);
        name->setObjectName(QStringLiteral("invoiceItemName%1").arg(row - 1));
        // The name cell is a plain container, not a styled label, so it needs WA_StyledBackground
        // and its own background to match the striping of the labels beside it.
        name->setAttribute(Qt::WA_StyledBackground);
        name->setStyleSheet(QStringLiteral("background: %1;").arg(background));
        name->setToolTip(line.productName);
        auto* nameBox = new QVBoxLayout(name);
        nameBox->setContentsMargins(4, 8, 4, 8);
        nameBox->addWidget(
            new ElidedText(line.productName, 14, false, AppTheme::text, 2, Qt::AlignLeft, name));
        const QString cells[] = {QString::number(line.quantity), line.unitPrice.format(),
                                 line.totalPrice.format()};
        grid->addWidget(name, row, 0);
        // The data cells start at column 1, hence aligns[c + 1]; the name cell in column 0 is not
        // a QLabel and is placed separately.
        for (int c = 0; c < 3; ++c) {
            QLabel* cell = plainLabel(cells[c], style, box);
            cell->setAlignment(aligns[c + 1] | Qt::AlignVCenter);
            grid->addWidget(cell, row, c + 1);
        }
        ++row;
    }
    return box;
}

// Each row is a grey caption on the left and a named value on the right, pushed apart by a
// stretch.
QWidget* SaleInvoiceScreen::_buildTotals(QWidget* parent) {
    const SaleHistoryItem& sale = *m_sale;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("invoiceTotals"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto addRow = [&](const QString& name, const QString& label, const QString& value,
                      const QString& valueStyle) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(
            label, QStringLiteral("font-size: 14px; color: " QSS_TEXT_SECONDARY ";"), box));
        row->addStretch(1);
        row->addWidget(named(plainLabel(value, valueStyle, box), name));
        column->addLayout(row);
    };
    // Sums every line's quantity into a qint64: lines of 2 and 3 show "5 unidades".
    qint64 units = 0;
    for (const SaleHistoryItemDetail& line : sale.items) units += line.quantity;
    addRow(QStringLiteral("invoiceUnits"), QStringLiteral("Total de Itens"),
           QString::number(units) + QStringLiteral(" unidades"),
           QStringLiteral("font-size: 14px; color: " QSS_INFO_DARK "; font-weight: 600;"));
    const QString plain = QStringLiteral("font-size: 14px; color: " QSS_TEXT ";");
    // All amounts here pass through amountText, so the sign of a stored amount never shows.
    addRow(QStringLiteral("invoiceSubtotal"), QStringLiteral("Subtotal"),
           amountText(sale.totalAmount), plain);
    // Discount and addition rows appear only for positive amounts; zero or negative values add no
    // row.
    if (sale.discountAmount.isPositive())
        addRow(QStringLiteral("invoiceDiscount"), QStringLiteral("Desconto"),
               amountText(sale.discountAmount),
               QStringLiteral("font-size: 14px; color: " QSS_DANGER ";"));
    if (sale.additionalAmount.isPositive())
        addRow(QStringLiteral("invoiceAdditional"), QStringLiteral("Acréscimo"),
               amountText(sale.additionalAmount),
               QStringLiteral("font-size: 14px; color: " QSS_WARNING ";"));
    column->addWidget(divider(box, AppTheme::border));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(plainLabel(QStringLiteral("TOTAL GERAL"), Variant::Title, box));
    totalRow->addStretch(1);
    // A cancelled sale's total is money that did not come in: not in green.
    const bool green = sale_status::amountTone(sale.status) == Tone::Success;
    totalRow->addWidget(named(
        plainLabel(
            amountText(sale.finalAmount),
            green
                ? QStringLiteral("font-size: 20px; font-weight: 700; color: " QSS_SUCCESS_TEXT ";")
                : QStringLiteral("font-size: 20px; font-weight: 700; color: " QSS_TEXT_MUTED ";"),
            box),
        QStringLiteral("invoiceTotal")));
    column->addLayout(totalRow);
    return box;
}

// index counts every payment, not only cash ones, and numbers the object names of each row's
// widgets.
QWidget* SaleInvoiceScreen::_buildPayments(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("invoicePayments"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        plainLabel(QStringLiteral("Formas de Pagamento"), Variant::SectionTitle, box));
    int index = 0;
    for (const SaleHistoryPayment& payment : m_sale->payments) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* icon = iconLabel(paymentIcon(payment.paymentMethod), AppTheme::textMuted, 22, box);
        icon->setObjectName(QStringLiteral("invoicePaymentIcon%1").arg(index));
        // Records the chosen icon's name on the label, since the drawn pixmap does not carry it.
        icon->setProperty("iconName", paymentIcon(payment.paymentMethod));
        row->addWidget(icon);
        row->addWidget(
            named(plainLabel(payment.paymentMethod,
                             QStringLiteral("font-size: 14px; color: " QSS_TEXT ";"), box),
                  QStringLiteral("invoicePaymentMethod%1").arg(index)));
        row->addStretch(1);
        row->addWidget(named(
            plainLabel(
                payment.amount.format(),
                QStringLiteral("font-size: 14px; font-weight: 700; color: " QSS_SUCCESS_TEXT ";"),
                box),
            QStringLiteral("invoicePaymentAmount%1").arg(index)));
        column->addLayout(row);
        // The cash box needs the lower-cased method to be exactly "dinheiro", unlike the substring
        // test in paymentIcon, and an amountPaid value to show.
        if (payment.paymentMethod.toLower() == u"dinheiro" && payment.amountPaid) {
            auto* cash = new QWidget(box);
            cash->setObjectName(QStringLiteral("invoiceCashBox%1").arg(index));
            cash->setAttribute(Qt::WA_StyledBackground);
            setVariant(cash, Variant::PlainBox, Tone::Success);
            auto* lines = new QVBoxLayout(cash);
            lines->setContentsMargins(12, 8, 12, 8);
            auto* received = new QHBoxLayout;
            received->addWidget(plainLabel(QStringLiteral("Valor Recebido:"),
                                           QStringLiteral("font-size: 13px;"), cash));
            received->addStretch(1);
            received->addWidget(plainLabel(payment.amountPaid->format(),
                                           QStringLiteral("font-size: 13px; font-weight: 600;"),
                                           cash));
            lines->addLayout(received);
            // A positive change shows a "Troco" row and a zero change shows the exact-amount note.
            // Absent or negative change adds neither, leaving only the received amount.
            if (payment.change && payment.change->isPositive()) {
                auto* change = new QHBoxLayout;
                change->addWidget(
                    plainLabel(QStringLiteral("Troco:"), QStringLiteral("font-size: 13px;"), cash));
                change->addStretch(1);
                change->addWidget(named(
                    plainLabel(payment.change->format(),
                               QStringLiteral(
                                   "font-size: 13px; font-weight: 600; color: " QSS_INFO_DARK ";"),
                               cash),
                    QStringLiteral("invoiceChange%1").arg(index)));
                lines->addLayout(change);
            } else if (payment.change && payment.change->isZero()) {
                auto* exact = new QHBoxLayout;
                exact->addWidget(
                    iconLabel(QStringLiteral("check_circle"), AppTheme::success, 16, cash));
                exact->addWidget(
                    named(plainLabel(QStringLiteral("Valor exato (sem troco)"),
                                     QStringLiteral("font-size: 13px; font-style: italic;"), cash),
                          QStringLiteral("invoiceExact%1").arg(index)));
                exact->addStretch(1);
                lines->addLayout(exact);
            }
            column->addWidget(cash);
        }
        ++index;
    }
    return box;
}

// The base handler runs first, so width() and height() already hold the new size when the button
// is placed.
void SaleInvoiceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeResumeButton();
}

// Does nothing for a sale that is not pending, since m_resume stays null. Keeps a 24 px gap from
// the right and bottom edges: on a 1000×700 screen a 200×48 button lands at (776, 628). raise
// keeps it above the scroller.
void SaleInvoiceScreen::_placeResumeButton() {
    if (!m_resume) return;
    m_resume->adjustSize();
    m_resume->move(width() - m_resume->width() - 24, height() - m_resume->height() - 24);
    m_resume->raise();
}

QCoro::Task<> SaleInvoiceScreen::_resumeSale() {
    // Checked after each wait, because the screen can be destroyed while the fetch is pending.
    QPointer<SaleInvoiceScreen> self(this);
    // The notice with its small spinner.
    auto* notice = new QWidget;
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(0, 0, 0, 0);
    noticeRow->addWidget(new CircularProgressIndicator(16, 2, Qt::white, notice));
    noticeRow->addWidget(
        plainLabel(QStringLiteral("Carregando venda..."), Variant::OnDarkText, notice));
    noticeRow->addStretch(1);
    SnackBarOptions loading;
    loading.backgroundColour = AppTheme::primary;
    loading.durationMs = 2000;
    // The notice has no parent, so if no messenger takes it, it is deleted here.
    if (SnackBarMessenger* messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(notice, loading);
    else
        delete notice;

    // attempt turns a failing request into a failed Outcome rather than a thrown error.
    const Outcome<std::optional<OrderedJson>> fetched =
        co_await attempt(ApiService::getSale(m_sale->id));
    // A screen that is gone or no longer shown ends the task without any message and without
    // touching the cart.
    if (!self || !isStillShown(self)) co_return;
    // Every line is read and checked before the cart is touched: a sale that
    // does not read leaves the cart as it was.
    Outcome<ResumedSale> resumed = Outcome<ResumedSale>::failure(fetched.reason());
    if (fetched.ok()) {
        const std::optional<OrderedJson>& data = fetched.value();
        // The reply must be present, be a JSON object and hold an "id" that is not null. Otherwise
        // the sale counts as unreadable with a fixed message, and ResumedSale::fromJson is not
        // called.
        const OrderedJson* id = data && data->isObject() ? data->find(u"id") : nullptr;
        resumed =
            id && !id->isNull()
                ? attemptNow([&] { return ResumedSale::fromJson(*data); })
                : Outcome<ResumedSale>::failure(
                      AppException(QStringLiteral("Falha ao obter dados da venda")).toString());
    }
    if (!resumed.ok()) {
        SnackBarOptions failed;
        failed.backgroundColour = AppTheme::danger;
        failed.durationMs = 3000;
        failed.floating = true;
        failed.icon = QStringLiteral("error");
        // Looked up from self, which the check after the fetch has already confirmed is still
        // alive.
        if (SnackBarMessenger* messenger = SnackBarMessenger::of(self))
            messenger->showSnackBar(
                QStringLiteral("Erro ao retomar venda: ") + failureDetail(resumed.reason()),
                failed);
        co_return;
    }
    SalesProvider* cart = provider<SalesProvider>();
    // Reached only after the whole sale has parsed, so the cart is replaced in one step.
    replaceCart(*cart, resumed.value());
    SnackBarOptions done;
    done.backgroundColour = AppTheme::primary;
    done.durationMs = 3000;
    done.floating = true;
    // Taken before openMainWindow, while this page is still in place to look it up.
    SnackBarMessenger* messenger = SnackBarMessenger::of(self);
    // The amount comes from the cart after replaceCart, so it is the resumed cart's final amount,
    // as in "Venda #42 retomada - R$ 10,00".
    const QString message = QStringLiteral("Venda #") + resumed.value().idText +
                            QStringLiteral(" retomada - R$ ") +
                            money::formatDecimal(cart->finalAmount());
    sales_pages::openMainWindow(self, 0);
    // The window's messenger outlives this page, so the confirmation is seen.
    if (messenger) messenger->showSnackBar(message, done);
}
