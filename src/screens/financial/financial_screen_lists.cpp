// The financial page's lists: recent transactions and best-selling products.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "providers/financial_provider.h"
#include "screens/financial/financial_screen.h"
#include "screens/financial/financial_screen_p.h"
#include "utils/json_readers.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/labels.h"
#include "widgets/common/tone_disc.h"
#include "widgets/theme/app_theme.h"

using namespace financial_screen_detail;

namespace {

// The value shown for a member of a reply row: its text, the text form of
// another kind, or `fallback` when it is missing.
QString shownText(const OrderedJson& row, const char* key, const QString& fallback) {
    // A missing key or a JSON null gives `fallback`; any other value, of any kind, goes through
    // `textForm`. For example, a row without "customer" shows "Cliente não informado".
    const OrderedJson* value = row.find(QLatin1String(key));
    if (!value || value->isNull()) return fallback;
    return json_read::textForm(*value);
}

// Returns a copy of the member, or a default `OrderedJson` when the key is absent. That default is
// what `formatCurrencySafe` receives for a missing amount.
OrderedJson member(const OrderedJson& row, const char* key) {
    const OrderedJson* value = row.find(QLatin1String(key));
    return value ? *value : OrderedJson();
}

// Builds a heading above an empty card and passes the card's layout out through `rows`. The update
// methods fill that layout and use its `parentWidget()`, the card, as the parent of each row.
QWidget* listSection(const char* name, const QString& title, QVBoxLayout** rows, QWidget* parent) {
    auto* section = new QWidget(parent);
    section->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading(title, section));
    auto* frame = card(section);
    *rows = new QVBoxLayout(frame);
    (*rows)->setContentsMargins(8, 4, 8, 4);
    (*rows)->setSpacing(0);
    column->addWidget(frame);
    return section;
}

// Empties the layout by taking item 0 until none are left. Each widget is hidden at once and
// deleted later from the event loop, and each layout item is deleted here. The rows and dividers
// added to these layouts are all widgets, so each one is reached through `item->widget()`.
void clearRows(QVBoxLayout* rows) {
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// The most rows either list shows; longer replies are cut to the first five.
constexpr int kListRows = 5;
// The widest an amount at the end of a row may grow: any real amount fits,
// and an absurd one leaves the name beside it its room.
constexpr int kRowAmountWidth = 240;

}  // namespace

// The section is kept so `_updateTransactions` can hide it when there are no transactions.
QWidget* FinancialScreen::_buildTransactionsSection() {
    m_transactionsSection = listSection(
        "transactionsSection", QStringLiteral("Transações Recentes"), &m_transactionRows, this);
    return m_transactionsSection;
}

// Kept so `_updateProducts` can hide the whole section when the product list is empty.
QWidget* FinancialScreen::_buildProductsSection() {
    m_productsSection = listSection("productsSection", QStringLiteral("Produtos Mais Vendidos"),
                                    &m_productRows, this);
    return m_productsSection;
}

// Rebuilds the list from scratch on each call and hides the section when the reply is empty. A
// divider is added before every row except the first, so five rows give four dividers.
void FinancialScreen::_updateTransactions() {
    clearRows(m_transactionRows);
    const QList<OrderedJson> transactions = m_model->recentTransactions();
    m_transactionsSection->setVisible(!transactions.isEmpty());
    QWidget* frame = m_transactionRows->parentWidget();
    for (qsizetype i = 0; i < transactions.size() && i < kListRows; ++i) {
        const OrderedJson& t = transactions[i];
        if (i > 0) m_transactionRows->addWidget(divider(frame, AppTheme::divider));
        // Only the string "completed" counts as done. A missing status, a non-string or any other
        // text shows as pending in the warning colour.
        const OrderedJson* status = t.find(u"status");
        const bool completed =
            status && status->isString() && status->toString() == QLatin1String("completed");
        const QColor colour = completed ? AppTheme::success : AppTheme::warning;

        auto* row = new QWidget(frame);
        row->setObjectName(QStringLiteral("transactionRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(12);
        auto* icon =
            iconDisc(completed ? QStringLiteral("check_circle") : QStringLiteral("pending"),
                     completed ? Tone::Success : Tone::Warning, 24, 40, row);
        icon->setObjectName(QStringLiteral("transactionIcon"));
        icon->setProperty("completed", completed);
        line->addWidget(icon);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* customer = oneLine(
            shownText(t, "customer", QStringLiteral("Cliente não informado")),
            QStringLiteral("color: " QSS_TEXT "; font-size: 14px; font-weight: 700; border: none;"),
            row);
        customer->setObjectName(QStringLiteral("transactionCustomer"));
        auto* seller = oneLine(
            shownText(t, "seller", QStringLiteral("Vendedor não informado")),
            QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 13px; border: none;"), row);
        seller->setObjectName(QStringLiteral("transactionSeller"));
        texts->addWidget(customer);
        texts->addWidget(seller);
        line->addLayout(texts, 1);

        auto* trailing = new QVBoxLayout;
        trailing->setSpacing(2);
        // The amount is passed as raw JSON, including the empty default for a missing key, and
        // left to `formatCurrencySafe`. Its width is capped at `kRowAmountWidth`.
        auto* amount = oneLine(FinancialProvider::formatCurrencySafe(member(t, "amount")),
                               QStringLiteral("color: %1; font-size: 14px; font-weight: 700;"
                                              " border: none;")
                                   .arg(colour.name()),
                               row);
        amount->setObjectName(QStringLiteral("transactionAmount"));
        amount->setMaximumWidth(kRowAmountWidth);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* state = plainLabel(
            completed ? QStringLiteral("Concluído") : QStringLiteral("Pendente"),
            QStringLiteral("color: %1; font-size: 12px; border: none;").arg(colour.name()), row);
        state->setObjectName(QStringLiteral("transactionStatus"));
        state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        trailing->addWidget(amount);
        trailing->addWidget(state);
        line->addLayout(trailing);
        m_transactionRows->addWidget(row);
    }
}

// Rebuilds up to five product rows in the order the model returns them. The badge number comes
// from the position, so the first product is "#1".
void FinancialScreen::_updateProducts() {
    clearRows(m_productRows);
    const QList<OrderedJson> products = m_model->topProducts();
    m_productsSection->setVisible(!products.isEmpty());
    QWidget* frame = m_productRows->parentWidget();
    for (qsizetype i = 0; i < products.size() && i < kListRows; ++i) {
        const OrderedJson& p = products[i];
        if (i > 0) m_productRows->addWidget(divider(frame, AppTheme::divider));
        auto* row = new QWidget(frame);
        row->setObjectName(QStringLiteral("productRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 10, 8, 10);
        line->setSpacing(12);

        // Only the first badge uses the amber gradient; every later rank uses the two warning
        // shades.
        auto* badge = plainLabel(
            QStringLiteral("#%1").arg(i + 1),
            QStringLiteral("color: white; font-size: 14px; font-weight: 700; border: none;"
                           " border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:1,"
                           " y2:1, stop:0 %1, stop:1 %2);")
                .arg(i == 0 ? QStringLiteral(QSS_AMBER_LIGHT) : QStringLiteral(QSS_WARNING_OUTLINE),
                     i == 0 ? QStringLiteral(QSS_AMBER) : QStringLiteral(QSS_WARNING_LIGHT)),
            row);
        badge->setObjectName(QStringLiteral("productBadge"));
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        line->addWidget(badge);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = oneLine(
            shownText(p, "name", QStringLiteral("Produto")),
            QStringLiteral("color: " QSS_TEXT "; font-size: 14px; font-weight: 700; border: none;"),
            row);
        name->setObjectName(QStringLiteral("productName"));
        // A missing or null quantity reads "0 unidades vendidas".
        auto* sold = oneLine(
            shownText(p, "quantity", QStringLiteral("0")) + QStringLiteral(" unidades vendidas"),
            QStringLiteral("color: " QSS_TEXT_MUTED "; font-size: 13px; border: none;"), row);
        sold->setObjectName(QStringLiteral("productQuantity"));
        texts->addWidget(name);
        texts->addWidget(sold);
        line->addLayout(texts, 1);

        auto* revenue = oneLine(FinancialProvider::formatCurrencySafe(member(p, "revenue")),
                                QStringLiteral("color: %1; font-size: 14px; font-weight: 700;"
                                               " border: none;")
                                    .arg(AppTheme::onWarningContainer.name()),
                                row);
        revenue->setObjectName(QStringLiteral("productRevenue"));
        revenue->setMaximumWidth(kRowAmountWidth);
        line->addWidget(revenue);
        m_productRows->addWidget(row);
    }
}
