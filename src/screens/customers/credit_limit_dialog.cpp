#include "screens/customers/credit_limit_dialog.h"
#include "widgets/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "utils/money.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/labels.h"
#include "widgets/common/leave_guard.h"
#include "widgets/common/style_variant.h"

QCoro::Task<std::optional<double>> showCreditLimitDialog(qint64 limitCents, QWidget* context) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("creditLimitDialog"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    column->addWidget(
        plainLabel(QStringLiteral("Alterar Limite de Crédito"), Variant::Heading, content));
    CustomTextField::Options options;
    options.label = QStringLiteral("Novo Limite");
    options.prefixText = QStringLiteral("R$ ");
    options.keyboardType = CustomTextField::KeyboardType::Decimal;
    // A minus still reaches the field, so "-10" sends nothing rather than 10.
    options.inputFormatters = {InputFormatters::moneyWithSign()};
    auto* field = new CustomTextField(options, content);
    field->setObjectName(QStringLiteral("creditLimitField"));
    // Written as the shop types money: one more digit after "400.00" would
    // read as grouping ("400.005" is R$ 400.005,00).
    field->setText(money::typedText(limitCents));
    // Typing replaces the current limit instead of following it ("400,00500").
    field->lineEdit()->selectAll();
    column->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel =
        createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text, QColor(), content);
    cancel->setObjectName(QStringLiteral("creditLimitCancel"));
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { requestLeave(content); });
    QPushButton* apply =
        createDialogButton(QStringLiteral("Alterar"), DialogButtonStyle::Filled, QColor(), content);
    apply->setObjectName(QStringLiteral("creditLimitApply"));
    QObject::connect(apply, &QPushButton::clicked, content, [content, field] {
        const std::optional<qint64> cents = money::typedCents(field->text());
        // A text that holds no amount closes the dialog with no value, as "Cancelar" does.
        if (cents)
            closeWithResult(content, money::fromCents(*cents));
        else
            closeWithoutValue(content);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    desktop_manners::submitOnEnter(content, apply);
    // A new limit typed in is asked about before "Cancelar" or Escape drops it.
    new FormLeaveGuard(content);

    DialogOptions dialog;
    dialog.focus = field->lineEdit();
    dialog.objectName = QStringLiteral("creditLimitDialogRoute");
    const std::optional<double> limit = co_await showAppDialog<double>(content, dialog, context);
    co_return limit;
}
