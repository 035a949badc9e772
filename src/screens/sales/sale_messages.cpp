/*
 * Builds the point of sale's floating messages and hands them to the window's snack-bar messenger.
 * Each public function except showFloating assembles its own parentless content widget: white text
 * and icons on the message colour, sometimes with a translucent inner band. It then passes the
 * widget to the local show(). show() sets the message's lines, joined by line breaks, as the
 * accessible name, stamps an increasing serial and queues the widget as a floating snack bar.
 * showFloating skips all of this and sends plain text with an icon. If no messenger is found for
 * the context, nothing appears.
 */
#include "screens/sales/sale_messages.h"
#include "widgets/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "utils/money.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/style_variant.h"

namespace sale_messages {

namespace {

// The texts of a message on its coloured band.
constexpr Variant kWhiteBold = Variant::OnDarkStrongText;
constexpr Variant kWhite = Variant::OnDarkText;

void show(QWidget* context, QWidget* content, const QStringList& lines, const QColor& colour,
          int durationMs) {
    // One counter shared by every message built through show(). It is pre-incremented, so the
    // first message gets serial 1 and each later one a higher number.
    static quint64 serial = 0;
    content->setAccessibleName(lines.join(QLatin1Char('\n')));
    content->setProperty("messageSerial", ++serial);  // newest first, for readers of the queue
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    // The content was created without a parent, so if no messenger takes it, it is deleted here
    // instead of being left unowned.
    if (!messenger) {
        delete content;
        return;
    }
    SnackBarOptions options;
    options.backgroundColour = colour;
    options.durationMs = durationMs;
    options.floating = true;
    messenger->showSnackBar(content, options);
}

// The inner band used by the stock and products-added messages. WA_StyledBackground lets the Veil
// variant's style sheet paint a background on this plain QWidget.
QWidget* translucentBox(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("messageBand"));
    box->setAttribute(Qt::WA_StyledBackground);
    setVariant(box, Variant::Veil);
    return box;
}

}  // namespace

// Cuts only names longer than 30 characters. A 31-character name becomes its first 30 characters
// plus "...", 33 in all. A name of exactly 30 characters is returned unchanged.
QString shortProductName(const QString& name) {
    return name.size() > 30 ? name.left(30) + QStringLiteral("...") : name;
}

// Lays out a warning header over a band with the shortened name, a faint divider, and a row of
// available and requested counts. The accessible lines repeat the same shortened name and figures.
void showInsufficientStock(QWidget* context, const QString& productName, qint64 stock,
                           qint64 requested) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("insufficientStockMessage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    // The warning icon gets its own 36×36 square on the Veil variant, centred, so it reads as a
    // badge beside the title.
    QLabel* icon = iconLabel(QStringLiteral("warning"), Qt::white, 22, content);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    setVariant(icon, Variant::Veil);
    head->addWidget(icon);
    head->addWidget(plainLabel(QStringLiteral("Estoque Insuficiente!"), kWhiteBold, content), 1);
    column->addLayout(head);

    QWidget* box = translucentBox(content);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 8, 12, 8);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(iconLabel(QStringLiteral("inventory_2"), Qt::white, 16, box));
    // The name is shortened once and used both on screen and in the accessible lines, so the two
    // always match.
    const QString name = shortProductName(productName);
    QLabel* nameLabel = plainLabel(name, kWhite, box);
    nameLabel->setObjectName(QStringLiteral("stockMessageName"));
    nameRow->addWidget(nameLabel, 1);
    inner->addLayout(nameRow);
    inner->addWidget(divider(box, QColor(255, 255, 255, 80)));
    auto* figures = new QHBoxLayout;
    const QString available = QString::number(stock) + QStringLiteral(" un.");
    const QString asked = QString::number(requested) + QStringLiteral(" un.");
    figures->addWidget(iconLabel(QStringLiteral("check_circle"), Qt::white, 16, box));
    figures->addWidget(plainLabel(QStringLiteral("Disponível:"), kWhite, box));
    QLabel* availableLabel = plainLabel(available, kWhiteBold, box);
    availableLabel->setObjectName(QStringLiteral("stockMessageAvailable"));
    figures->addWidget(availableLabel);
    // The stretch pushes the "Solicitado" group to the right end, away from "Disponível".
    figures->addStretch(1);
    figures->addWidget(iconLabel(QStringLiteral("cancel"), Qt::white, 16, box));
    figures->addWidget(plainLabel(QStringLiteral("Solicitado:"), kWhite, box));
    QLabel* askedLabel = plainLabel(asked, kWhiteBold, box);
    askedLabel->setObjectName(QStringLiteral("stockMessageRequested"));
    figures->addWidget(askedLabel);
    inner->addLayout(figures);
    column->addWidget(box);
    show(context, content,
         {QStringLiteral("Estoque Insuficiente!"), name, QStringLiteral("Disponível: ") + available,
          QStringLiteral("Solicitado: ") + asked},
         AppTheme::error, 4000);
}

// Example: units 1 and kinds 1 give "Produto Adicionado!" over "1 tipo de produto". Units 3 and
// kinds 2 give "3 Produtos Adicionados!" over "2 tipos de produtos". Any units other than 1, zero
// included, take the plural form.
void showProductsAdded(QWidget* context, int units, int kinds) {
    const QString first = units == 1
                              ? QStringLiteral("Produto Adicionado!")
                              : QString::number(units) + QStringLiteral(" Produtos Adicionados!");
    const QString second =
        QString::number(kinds) +
        (kinds == 1 ? QStringLiteral(" tipo de produto") : QStringLiteral(" tipos de produtos"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("productsAddedMessage"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(iconLabel(QStringLiteral("check_circle"), Qt::white, 20, content));
    head->addWidget(plainLabel(first, kWhiteBold, content), 1);
    column->addLayout(head);
    QWidget* band = translucentBox(content);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(10, 6, 10, 6);
    bandRow->addWidget(iconLabel(QStringLiteral("shopping_cart"), Qt::white, 16, band));
    bandRow->addWidget(plainLabel(second, kWhite, band), 1);
    column->addWidget(band);
    show(context, content, {first, second}, AppTheme::successText, 3000);
}

void showFiadoNotice(QWidget* context, const QString& customerName, double available) {
    const QString client = QStringLiteral("Cliente: ") + customerName;
    // The amount is formatted with a comma as the decimal separator, after "R$ ".
    const QString credit =
        QStringLiteral("R$ ") + money::formatDecimal(available, QLatin1Char(','));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("fiadoNotice"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("credit_card"), Qt::white, 28, content), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(QStringLiteral("💳 MODO FIADO ATIVO"), kWhiteBold, content));
    QLabel* name = plainLabel(client, kWhite, content);
    name->setObjectName(QStringLiteral("fiadoNoticeCustomer"));
    // An Ignored horizontal policy keeps a long customer name from widening the message. The text
    // is elided once, to 420 pixels of this label's font, when the message is built.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(name->fontMetrics().elidedText(client, Qt::ElideRight, 420));
    texts->addWidget(name);
    auto* creditRow = new QHBoxLayout;
    creditRow->addWidget(plainLabel(QStringLiteral("Crédito:"), kWhite, content));
    // A backend credit of any size is cut with an ellipsis at the message's width.
    auto* amount = new ElidedLabel(QString(), content);
    setVariant(amount, kWhiteBold);
    // The label is polished first so the variant's bold font is in place before sizeHint is
    // measured.
    amount->ensurePolished();
    amount->setFullText(credit);
    // The minimum width is the hint plus one pixel, capped at 200. A hint of 90 gives 91, so the
    // amount shows whole. A hint of 300 gives 200, and the ElidedLabel cuts the rest.
    amount->setMinimumWidth(std::min(amount->sizeHint().width() + 1, 200));
    amount->setObjectName(QStringLiteral("fiadoNoticeCredit"));
    creditRow->addWidget(amount, 1);
    texts->addLayout(creditRow);
    row->addLayout(texts, 1);
    show(context, content,
         {QStringLiteral("💳 MODO FIADO ATIVO"), client, QStringLiteral("Crédito: ") + credit},
         AppTheme::infoDark, 5000);
}

void showCreditExceeded(QWidget* context, Money excess) {
    showTwoLines(
        context, QStringLiteral("creditExceededMessage"), QStringLiteral("warning"),
        QStringLiteral("Limite excedido em R$ ") + excess.formatDecimal() + QLatin1Char('.'),
        QStringLiteral("Venda autorizada pelo vendedor."), AppTheme::warning, 4000);
}

// With an empty second line, only one label is added and only one accessible line is set.
void showTwoLines(QWidget* context, const QString& name, const QString& icon, const QString& first,
                  const QString& second, const QColor& colour, int durationMs) {
    auto* content = new QWidget;
    content->setObjectName(name);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(iconLabel(icon, Qt::white, 22, content));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(plainLabel(first, kWhiteBold, content));
    if (!second.isEmpty()) texts->addWidget(plainLabel(second, kWhite, content));
    row->addLayout(texts, 1);
    QStringList lines{first};
    if (!second.isEmpty()) lines.append(second);
    show(context, content, lines, colour, durationMs);
}

// Goes straight to the messenger with text and icon. No content widget is built, so no object
// name, accessible name or serial is set, and without a messenger it simply returns.
void showFloating(QWidget* context, const QString& icon, const QString& text, const QColor& colour,
                  int durationMs) {
    SnackBarMessenger* messenger = SnackBarMessenger::of(context);
    if (!messenger) return;
    SnackBarOptions options;
    options.backgroundColour = colour;
    options.durationMs = durationMs;
    options.floating = true;
    options.icon = icon;
    messenger->showSnackBar(text, options);
}

}  // namespace sale_messages
