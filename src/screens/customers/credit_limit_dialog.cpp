#include "screens/customers/credit_limit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/customers/credit_account_rules.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"

QCoro::Task<std::optional<double>> showCreditLimitDialog(QString prefill, QWidget* context) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("creditLimitDialog"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    column->addWidget(plainLabel(QStringLiteral("Alterar Limite de Crédito"),
                                 QStringLiteral("font-size: 20px; font-weight: 700; color: #212121;"),
                                 content));
    CustomTextField::Options options;
    options.label = QStringLiteral("Novo Limite");
    options.prefixText = QStringLiteral("R$ ");
    options.keyboardType = CustomTextField::KeyboardType::Decimal;
    auto* field = new CustomTextField(options, content);
    field->setObjectName(QStringLiteral("creditLimitField"));
    field->setText(prefill);
    column->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel =
        createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text, QColor(), content);
    cancel->setObjectName(QStringLiteral("creditLimitCancel"));
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeWithoutValue(content); });
    QPushButton* apply = createDialogButton(QStringLiteral("Alterar"), DialogButtonStyle::Filled,
                                            QColor(), content);
    apply->setObjectName(QStringLiteral("creditLimitApply"));
    QObject::connect(apply, &QPushButton::clicked, content, [content, field] {
        const std::optional<double> value = credit_account::readTypedAmount(field->text());
        // A text that is no number closes the dialog with no value, as "Cancelar" does.
        if (value) closeWithResult(content, *value);
        else closeWithoutValue(content);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    desktop_manners::submitOnEnter(content, apply);

    DialogOptions dialog;
    dialog.focus = field->lineEdit();
    dialog.objectName = QStringLiteral("creditLimitDialogRoute");
    const std::optional<double> limit = co_await showAppDialog<double>(content, dialog, context);
    co_return limit;
}
