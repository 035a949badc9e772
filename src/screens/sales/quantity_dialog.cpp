/*
 * Builds the "Editar Quantidade" dialog for one cart line: a title, a box with the product name
 * and unit price, a number field prefilled with the line's quantity, a note, and
 * Cancelar/Confirmar buttons. Enter in the field and Confirmar both go to confirm. confirm sets
 * m_busy and disables Confirmar, then starts runConfirm without awaiting it, so a second press
 * while the screen's callback runs is ignored. runConfirm holds the dialog only through a
 * QPointer, restores the button afterwards, and closes the dialog unless the callback answers
 * false. readQuantity is static and takes no part in the dialog's own flow.
 */
#include "screens/sales/quantity_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "utils/money.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/labels.h"
#include "widgets/common/style_variant.h"
#include "widgets/theme/app_theme.h"

// The regex allows only an optional sign followed by digits, after trimming. So "  +12 " gives 12,
// while "1.5", "12a" and "" give none. A run of digits too long for qint64 passes the regex but
// makes toLongLong fail, which also gives none.
std::optional<qint64> QuantityDialog::readQuantity(const QString& text) {
    // Static, so the pattern is compiled once and shared by every call.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Rejects "0", "+0" and any negative value such as "-3", which all pass the regex.
    if (!ok || value <= 0) return std::nullopt;
    return value;
}

QuantityDialog::QuantityDialog(const SaleItem& line, Confirm onConfirm, QWidget* parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("quantityDialog"));
    setMinimumWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(iconLabel(QStringLiteral("edit"), AppTheme::primary, 24, this));
    title->addWidget(
        plainLabel(QStringLiteral("Editar Quantidade"),
                   QStringLiteral("font-size: 19px; font-weight: 700; color: " QSS_TEXT ";"), this),
        1);
    column->addLayout(title);

    auto* product = new QFrame(this);
    product->setObjectName(QStringLiteral("quantityProductBox"));
    setVariant(product, Variant::PlainBox, Tone::Success);
    auto* productRow = new QHBoxLayout(product);
    productRow->setContentsMargins(14, 12, 14, 12);
    productRow->setSpacing(12);
    productRow->addWidget(
        iconLabel(QStringLiteral("shopping_bag"), AppTheme::primary, 26, product));
    auto* texts = new QVBoxLayout;
    QLabel* name = plainLabel(
        line.productName,
        QStringLiteral("font-size: 15px; font-weight: 700; color: " QSS_ON_PRIMARY_CONTAINER ";"),
        product);
    name->setObjectName(QStringLiteral("quantityProductName"));
    name->setWordWrap(true);
    // Caps the name at two text lines plus 4 px, so a long product name cannot push the field and
    // buttons down.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(name);
    QLabel* price =
        plainLabel(money::formatPoint(line.unitPrice) + QStringLiteral(" cada"),
                   QStringLiteral("font-size: 13px; color: " QSS_SUCCESS_DARK ";"), product);
    price->setObjectName(QStringLiteral("quantityUnitPrice"));
    texts->addWidget(price);
    productRow->addLayout(texts, 1);
    column->addWidget(product);

    CustomTextField::Options options;
    options.label = QStringLiteral("Nova quantidade");
    options.hint = QStringLiteral("Digite a quantidade desejada");
    options.prefixIcon = QStringLiteral("tag");
    options.keyboardType = CustomTextField::KeyboardType::Number;
    m_field = new CustomTextField(options, this);
    m_field->setObjectName(QStringLiteral("quantityField"));
    // The cast to qint64 makes the prefill a plain whole number with no decimals.
    m_field->setText(QString::number(qint64(line.quantity)));
    column->addWidget(m_field);
    // Enter takes the same guarded path as Confirmar, so it also cannot start a second
    // confirmation while one runs.
    connect(m_field, &CustomTextField::returnPressed, this, &QuantityDialog::confirm);

    auto* note = new QHBoxLayout;
    note->setSpacing(8);
    note->addWidget(iconLabel(QStringLiteral("info_outline"), AppTheme::textMuted, 16, this), 0,
                    Qt::AlignTop);
    QLabel* noteText = plainLabel(
        QStringLiteral(
            "Digite um número maior que 0. Para remover o item, use o botão de lixeira."),
        Variant::Note, this);
    noteText->setWordWrap(true);
    note->addWidget(noteText, 1);
    column->addLayout(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel =
        createDialogButton(QStringLiteral("Cancelar"), DialogButtonStyle::Text, QColor(), this);
    cancel->setObjectName(QStringLiteral("quantityCancel"));
    // Cancelar never reaches m_onConfirm, so the cart line is left as it was.
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithoutValue(this); });
    m_confirm = createDialogButton(QStringLiteral("Confirmar"), DialogButtonStyle::Filled,
                                   AppTheme::primary, this);
    m_confirm->setObjectName(QStringLiteral("quantityConfirm"));
    connect(m_confirm, &QPushButton::clicked, this, &QuantityDialog::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // The prefilled quantity starts selected, so typing replaces it instead of being appended to
    // it.
    if (QLineEdit* edit = m_field->lineEdit()) edit->selectAll();
}

// Gives the inner editor of the CustomTextField, not the wrapper that quantityField returns.
QWidget* QuantityDialog::field() const {
    return m_field->editor();
}

void QuantityDialog::confirm() {
    // m_busy stays true until runConfirm resumes, which makes repeated presses in the meantime
    // no-ops. A dialog built without a callback ignores Confirmar entirely.
    if (m_busy || !m_onConfirm) return;
    m_busy = true;
    m_confirm->setEnabled(false);
    // The returned task is dropped on purpose; the coroutine keeps running and reports back only
    // through the QPointer.
    auto running = runConfirm(this, m_onConfirm, m_field->text());
    Q_UNUSED(running);
}

// The callback and the text are taken by value so they stay alive in the coroutine frame even if
// the dialog is destroyed while awaiting. The dialog itself is reached only through self, which
// becomes null in that case.
QCoro::Task<> QuantityDialog::runConfirm(QPointer<QuantityDialog> self, Confirm onConfirm,
                                         QString text) {
    // attempt turns a failure of the callback into an Outcome instead of letting it escape this
    // unawaited coroutine.
    const Outcome<bool> closes = co_await attempt(onConfirm(std::move(text)));
    // The dialog may have been closed or destroyed while the callback ran; in that case nothing of
    // it is touched.
    if (!self) co_return;
    self->m_busy = false;
    self->m_confirm->setEnabled(true);
    // Closes when the callback failed or answered true. On false, the dialog stays open with
    // Confirmar enabled again for another try.
    if (!closes.ok() || closes.value()) closeWithoutValue(self);
}
