/*
 * Builds the sheet shown when a sale is worth more than a customer's available credit. Inside a
 * scroll column it stacks a warning header, a box with the customer's name, a box with the sale
 * value, the available credit and the excess between them, and a box that explains the two
 * choices. Below the scroll column, outside it, are two buttons. Each button closes the sheet with
 * its own result, and focus starts on the one that removes items.
 */
#include "screens/sales/credit_limit_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "utils/money.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/card.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/scroll_column.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

namespace {

// Makes the panel frame for one section: it gets the given object name and the Panel variant in
// the given tone, and it belongs to the parent.
QFrame* box(const QString& name, Tone tone, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    setVariant(frame, Variant::Panel, tone);
    return frame;
}

}  // namespace

// Lays out the label on the left and the amount on the right, with a stretch between them, so
// amounts line up at the right edge of the box. `bold` sets weight 700 instead of 500. The colour
// goes into the style sheet through `name()`.
QWidget* CreditLimitSheet::_buildValueRow(const QString& label, const QString& value,
                                          const QColor& colour, bool bold, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    // The 2 px top and bottom margins keep consecutive value rows tight inside their box.
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(
        plainLabel(label,
                   QStringLiteral("font-size: 14px; font-weight: 400; color: " QSS_TEXT_SECONDARY
                                  "; border: none;"),
                   row));
    line->addStretch(1);
    QLabel* amount =
        plainLabel(value,
                   QStringLiteral("font-size: 14px; font-weight: %1; color: %2; border: none;")
                       .arg(bold ? 700 : 500)
                       .arg(colour.name()),
                   row);
    // Every amount label gets the same object name, so the value inside a row can be found by name
    // under that row.
    amount->setObjectName(QStringLiteral("valueRowAmount"));
    line->addWidget(amount);
    // A screen reader hears the row as one phrase, such as "Excesso:" followed by the formatted
    // excess.
    row->setAccessibleName(label + QLatin1Char(' ') + value);
    return row;
}

// The outer layout has no margins. The scroll column takes all the stretch, so the button row
// added after it keeps its height and stays visible however tall the content grows.
CreditLimitSheet::CreditLimitSheet(const QString& customerName, Money finalAmount, Money available,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("creditLimitSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = scrollColumn(this);
    outer->addWidget(scroll, 1);
    // The body is created without a parent and gets one when the scroll area takes it as its
    // widget.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("creditLimitBody"));
    setVariant(body, Variant::Surface);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    // These 28 px side margins match the button row's side margins, so the content and the buttons
    // line up.
    column->setContentsMargins(28, 28, 28, 20);
    column->setSpacing(16);

    auto* head = new QHBoxLayout;
    head->setSpacing(14);
    QLabel* warning = iconLabel(QStringLiteral("warning"), AppTheme::warning, 40, body);
    head->addWidget(warning);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(plainLabel(
        QStringLiteral("Limite de Crédito"),
        QStringLiteral("font-size: 22px; font-weight: 800; color: " QSS_TEXT ";"), body));
    titles->addWidget(plainLabel(
        QStringLiteral("Excedido"),
        QStringLiteral("font-size: 16px; font-weight: 700; color: " QSS_ON_WARNING_CONTAINER ";"),
        body));
    head->addLayout(titles, 1);
    column->addLayout(head);

    QFrame* customer = box(QStringLiteral("creditCustomerBox"), Tone::Info, body);
    auto* customerColumn = new QVBoxLayout(customer);
    customerColumn->setContentsMargins(16, 12, 16, 12);
    customerColumn->addWidget(plainLabel(
        QStringLiteral("Cliente"),
        QStringLiteral("font-size: 13px; color: " QSS_INFO_DARK "; border: none;"), customer));
    QLabel* name =
        plainLabel(customerName,
                   QStringLiteral("font-size: 20px; font-weight: 800; color: " QSS_ON_INFO_CONTAINER
                                  "; border: none;"),
                   customer);
    name->setObjectName(QStringLiteral("creditCustomerName"));
    name->setWordWrap(true);
    customerColumn->addWidget(name);
    column->addWidget(customer);

    QFrame* figures = box(QStringLiteral("creditFiguresBox"), Tone::Neutral, body);
    auto* figureColumn = new QVBoxLayout(figures);
    figureColumn->setContentsMargins(16, 12, 16, 12);
    // The sale value is black and the available credit is in the success colour. Neither is bold,
    // so only the excess stands out.
    QWidget* sale = _buildValueRow(QStringLiteral("Valor da venda:"), finalAmount.formatPoint(),
                                   Qt::black, false, figures);
    sale->setObjectName(QStringLiteral("creditSaleRow"));
    figureColumn->addWidget(sale);
    QWidget* credit = _buildValueRow(QStringLiteral("Crédito disponível:"), available.formatPoint(),
                                     AppTheme::success, false, figures);
    credit->setObjectName(QStringLiteral("creditAvailableRow"));
    figureColumn->addWidget(credit);
    figureColumn->addWidget(divider(figures, AppTheme::border));
    // The excess is worked out here as the sale amount minus the available credit. For example, a
    // sale of 150.00 with 100.00 available shows 50.00. Nothing clamps the difference.
    QWidget* excess =
        _buildValueRow(QStringLiteral("Excesso:"), (finalAmount - available).formatPoint(),
                       AppTheme::danger, true, figures);
    excess->setObjectName(QStringLiteral("creditExcessRow"));
    figureColumn->addWidget(excess);
    column->addWidget(figures);

    QFrame* choices = box(QStringLiteral("creditChoicesBox"), Tone::Warning, body);
    auto* choiceColumn = new QVBoxLayout(choices);
    choiceColumn->setContentsMargins(16, 12, 16, 12);
    choiceColumn->setSpacing(8);
    choiceColumn->addWidget(plainLabel(
        QStringLiteral("O que você deseja fazer?"),
        QStringLiteral("font-size: 15px; font-weight: 700; color: " QSS_TEXT "; border: none;"),
        choices));
    // Adds one explanatory line to the choices box: an icon pinned to the top and text that wraps
    // beside it. The lines are text only. The two buttons below are the actual answers.
    auto choice = [choices, choiceColumn](const QString& icon, const QColor& colour,
                                          const QString& text) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(iconLabel(icon, colour, 18, choices), 0, Qt::AlignTop);
        QLabel* label = plainLabel(
            text, QStringLiteral("font-size: 13px; color: " QSS_TEXT_SECONDARY "; border: none;"),
            choices);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        choiceColumn->addLayout(row);
    };
    choice(QStringLiteral("check_circle"), AppTheme::warning,
           QStringLiteral("Continuar: Permite exceder o limite (sob sua responsabilidade)"));
    choice(QStringLiteral("remove_shopping_cart"), AppTheme::textSubtle,
           QStringLiteral("Remover itens: Cancela a adição e permite ajustar o carrinho"));
    column->addWidget(choices);
    // The stretch keeps the boxes packed at the top when the sheet is taller than its content.
    column->addStretch(1);

    // The button row is added to the outer layout, not the scroll column, so it never scrolls
    // away.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(28, 8, 28, 24);
    buttons->setSpacing(12);
    QPushButton* remove = createDialogButton(
        QStringLiteral("Remover Itens"), DialogButtonStyle::Outlined, AppTheme::textSubtle, this);
    remove->setObjectName(QStringLiteral("creditRemoveButton"));
    remove->setIcon(
        AppIcons::icon(QStringLiteral("remove_shopping_cart"), AppTheme::textSubtle, 20));
    remove->setMinimumHeight(48);
    QPushButton* go = createDialogButton(QStringLiteral("Continuar Venda"),
                                         DialogButtonStyle::Filled, AppTheme::warning, this);
    go->setObjectName(QStringLiteral("creditContinueButton"));
    go->setIcon(AppIcons::icon(QStringLiteral("check_circle"), Qt::white, 20));
    go->setMinimumHeight(48);
    buttons->addWidget(remove, 1);
    buttons->addWidget(go, 1);
    outer->addLayout(buttons);
    // Each button closes the sheet with its own result constant: `kRemove` for removing items,
    // `kContinue` for going on with the sale.
    connect(remove, &QPushButton::clicked, this, [this] { closeWithResult(this, kRemove); });
    connect(go, &QPushButton::clicked, this, [this] { closeWithResult(this, kContinue); });
    // Going over the limit is the choice to make on purpose.
    setFocusProxy(remove);
    // The sheet closes only through its answers: Escape gives the safe one.
    desktop_manners::escapePresses(this, remove);
}
