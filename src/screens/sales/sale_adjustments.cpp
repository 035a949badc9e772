/*
 * readSaleAmount reads a typed amount through money::typedCents and treats anything unreadable as
 * zero cents. DiscountDialog shows two money fields prefilled from the current discount and
 * surcharge, plus a box with the subtotal and the resulting final total. Aplicar, or Enter in
 * either field, passes both raw texts to the Apply callback and then closes with true; Cancelar
 * closes with false without calling it. NewSaleSheet asks before the cart is cleared, shows the
 * credit customer's name when one is given, and closes with true or false from its two buttons.
 */
#include "screens/sales/sale_adjustments.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/input_formatter.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/common/tone_disc.h"
#include "widgets/theme/app_theme.h"

namespace {

// Only a positive amount is written into the field. Zero or a negative amount leaves it empty, so
// the "0,00" hint shows instead; 10.50 reais, for example, is written in the form formatDecimal
// gives.
QString prefill(Money amount) {
    return amount.isPositive() ? amount.formatDecimal() : QString();
}

}  // namespace

// Any text for which typedCents gives no value becomes Money::fromCents(0).
Money readSaleAmount(const QString& text) {
    return Money::fromCents(money::typedCents(text).value_or(0));
}

DiscountDialog::DiscountDialog(Money total, Money discount, Money surcharge, Apply onApply,
                               QWidget* parent)
    : QWidget(parent), m_onApply(std::move(onApply)) {
    setObjectName(QStringLiteral("discountDialog"));
    setMinimumWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    column->addWidget(plainLabel(
        QStringLiteral("Desconto e Acréscimo"),
        QStringLiteral("font-size: 19px; font-weight: 700; color: " QSS_TEXT ";"), this));

    // Both fields are built the same way and differ only in label, icon, object name and starting
    // amount.
    auto makeField = [this](const QString& label, const QString& icon, const QString& name,
                            Money value) {
        CustomTextField::Options options;
        options.label = label;
        options.hint = QStringLiteral("0,00");
        options.prefixIcon = icon;
        options.keyboardType = CustomTextField::KeyboardType::Decimal;
        // A minus still reaches the field: its reading gives 0, as it always did.
        options.inputFormatters = {InputFormatters::moneyWithSign()};
        auto* field = new CustomTextField(options, this);
        field->setObjectName(name);
        // Each field starts from its current amount, so reopening the dialog shows what was
        // applied before.
        field->setText(prefill(value));
        // The dialog opens in the discount: typing replaces what it holds.
        if (QLineEdit* line = field->lineEdit()) line->selectAll();
        return field;
    };
    m_discount = makeField(QStringLiteral("Desconto (R$)"), QStringLiteral("remove_circle_outline"),
                           QStringLiteral("discountField"), discount);
    m_surcharge = makeField(QStringLiteral("Acréscimo (R$)"), QStringLiteral("add_circle_outline"),
                            QStringLiteral("surchargeField"), surcharge);
    column->addWidget(m_discount);
    column->addWidget(m_surcharge);

    // Drawn once, from the texts present when the dialog opens.
    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("discountSummary"));
    setVariant(summary, Variant::PlainBox, Tone::Neutral);
    auto* summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(14, 10, 14, 10);
    // Each call adds one caption/value row to the box. The strong row, "Total Final", uses weight
    // 800 in the primary colour; the others use 600 in the text colour.
    auto summaryRow = [summary, summaryColumn](const QString& caption, const QString& value,
                                               const QString& name, bool strong) {
        auto* row = new QHBoxLayout;
        row->addWidget(plainLabel(
            caption, QStringLiteral("font-size: 14px; color: " QSS_TEXT_SUBTLE ";"), summary));
        row->addStretch(1);
        QLabel* amount =
            plainLabel(value,
                       QStringLiteral("font-size: 14px; font-weight: %1; color: %2;")
                           .arg(strong ? 800 : 600)
                           .arg(strong ? QStringLiteral(QSS_PRIMARY) : QStringLiteral(QSS_TEXT)),
                       summary);
        amount->setObjectName(name);
        row->addWidget(amount);
        summaryColumn->addLayout(row);
    };
    summaryRow(QStringLiteral("Subtotal:"), total.formatPoint(), QStringLiteral("discountSubtotal"),
               false);
    // Worked example: a total of 100,00 with "10,50" in Desconto and an empty Acréscimo gives
    // 100,00 − 10,50 + 0 = 89,50.
    summaryRow(QStringLiteral("Total Final:"),
               (total - readSaleAmount(m_discount->text()) + readSaleAmount(m_surcharge->text()))
                   .formatPoint(),
               QStringLiteral("discountFinal"), true);
    column->addWidget(summary);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel =
        createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text, QColor(), this);
    cancel->setObjectName(QStringLiteral("discountCancel"));
    QPushButton* apply = createDialogButton(QStringLiteral("Aplicar"), DialogButtonStyle::Filled,
                                            AppTheme::primary, this);
    apply->setObjectName(QStringLiteral("discountApply"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    column->addLayout(buttons);
    // Cancelar closes with false and never calls m_onApply, so neither amount changes.
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithFalse(this); });
    // The callback gets the field texts exactly as typed, not Money values; reading them, for
    // example through readSaleAmount, is up to the receiver. The dialog closes with true even when
    // no callback was given.
    auto applyNow = [this] {
        if (m_onApply) m_onApply(m_discount->text(), m_surcharge->text());
        closeWithTrue(this);
    };
    connect(apply, &QPushButton::clicked, this, applyNow);
    // Enter in either field applies both fields at once, the same as Aplicar.
    connect(m_discount, &CustomTextField::returnPressed, this, applyNow);
    connect(m_surcharge, &CustomTextField::returnPressed, this, applyNow);
}

// Gives the discount field's inner editor rather than the CustomTextField wrapper.
QWidget* DiscountDialog::discountField() const {
    return m_discount->editor();
}

// The sheet's result comes only from its two buttons: "Limpar e Iniciar Nova Venda" closes with
// true and Cancelar with false.
NewSaleSheet::NewSaleSheet(const QString& fiadoCustomerName, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("newSaleSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    QLabel* icon = iconDisc(QStringLiteral("shopping_cart"), Tone::Warning, 36, 72, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title =
        plainLabel(QStringLiteral("Iniciar Nova Venda"),
                   QStringLiteral("font-size: 20px; font-weight: 800; color: " QSS_TEXT ";"), this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* text = plainLabel(QStringLiteral("Há itens no carrinho atual."),
                              QStringLiteral("font-size: 15px; color: " QSS_TEXT_SUBTLE ";"), this);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    // The info box appears only when a credit customer's name is given; an empty name leaves it
    // out.
    if (!fiadoCustomerName.isEmpty()) {
        auto* fiado = new QFrame(this);
        fiado->setObjectName(QStringLiteral("newSaleFiadoBox"));
        setVariant(fiado, Variant::PlainBox, Tone::Info);
        auto* row = new QHBoxLayout(fiado);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(iconLabel(QStringLiteral("person"), AppTheme::infoDark, 20, fiado));
        QLabel* name = plainLabel(
            QStringLiteral("Modo fiado: ") + fiadoCustomerName,
            QStringLiteral("font-size: 14px; font-weight: 600; color: " QSS_ON_INFO_CONTAINER ";"),
            fiado);
        name->setObjectName(QStringLiteral("newSaleFiadoName"));
        row->addWidget(name, 1);
        column->addWidget(fiado);
    }
    QLabel* ask = plainLabel(
        QStringLiteral("O que deseja fazer?"),
        QStringLiteral("font-size: 15px; font-weight: 600; color: " QSS_TEXT_SECONDARY ";"), this);
    ask->setAlignment(Qt::AlignCenter);
    column->addWidget(ask);
    QPushButton* clear = createDialogButton(QStringLiteral("Limpar e Iniciar Nova Venda"),
                                            DialogButtonStyle::Filled, AppTheme::warning, this);
    clear->setObjectName(QStringLiteral("newSaleConfirm"));
    clear->setIcon(AppIcons::icon(QStringLiteral("delete"), Qt::white, 20));
    clear->setMinimumHeight(48);
    QPushButton* cancel =
        createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Outlined, QColor(), this);
    cancel->setObjectName(QStringLiteral("newSaleCancel"));
    cancel->setMinimumHeight(48);
    column->addWidget(clear);
    column->addWidget(cancel);
    connect(clear, &QPushButton::clicked, this, [this] { closeWithTrue(this); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithFalse(this); });
    // Enter never empties the cart by itself.
    setFocusProxy(cancel);
}
