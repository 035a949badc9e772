/*
 * Runs the product form base in create mode. The constructor builds an empty form and clears the
 * price and stock fields. The overrides supply the texts and the first day offered for expiry.
 * _createProduct validates the form, sends the product through ProductsProvider and reports the
 * outcome.
 */
#include "screens/products/product_add_screen.h"

#include <QPointer>

#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "utils/outcome.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/snack_bar.h"

ProductAddScreen::ProductAddScreen(std::function<void()> onSuccess, QWidget* parent)
    : ProductFormScreen(product_form::Mode::Create, std::nullopt, std::move(onSuccess), parent) {
    build(product_form::Values{});
    _initializeDefaults();
}

void ProductAddScreen::_initializeDefaults() {
    // Every field starts empty; nothing is filled in for the user.
    m_purchasePrice->clear();
    m_salePrice->clear();
    m_stock->clear();
    m_minStock->clear();
}

QString ProductAddScreen::titleText() const {
    return QStringLiteral("Novo Produto");
}
QString ProductAddScreen::headerTitle() const {
    return QStringLiteral("Cadastrar Novo Produto");
}
QString ProductAddScreen::headerSubtitle() const {
    return QStringLiteral("Preencha as informações do produto");
}
QString ProductAddScreen::mainButtonText() const {
    return QStringLiteral("Criar Produto");
}
QDate ProductAddScreen::expiryOpeningDay() const {
    return product_form::defaultExpiryOpeningDay(today());
}

QCoro::Task<> ProductAddScreen::_createProduct() {
    // A submit while one is still saving does nothing.
    if (m_saving) co_return;
    if (!validateAll()) {
        showErrorMessage(this, QStringLiteral("Por favor, corrija os erros no formulário"));
        co_return;
    }
    setSaving(true);
    // The screen can be destroyed while createProduct is awaited; the guard after the await stops
    // any use of it then.
    QPointer<ProductAddScreen> self(this);
    const Product product = product_form::buildProduct(values());
    const QString name = product.name;
    const Outcome<bool> created =
        co_await attempt(provider<ProductsProvider>()->createProduct(product));
    if (!self) co_return;
    setSaving(false);
    // There are three outcomes. A thrown failure shows its error text. False shows the provider's
    // refusal or a generic text. True shows the success message and calls finishWithSuccess.
    if (!created.ok()) {
        showErrorMessage(this, QStringLiteral("Erro: ") + created.error());
        co_return;
    }
    if (!created.value()) {
        // The backend's own reason, when it gave one, says what to do next.
        const QString refusal = provider<ProductsProvider>()->saveRefusal();
        showErrorMessage(this, refusal.isEmpty()
                                   ? QStringLiteral("Erro ao criar produto. Tente novamente.")
                                   : refusal);
        co_return;
    }
    showSuccessMessage(this, QStringLiteral("Produto \"%1\" criado com sucesso!").arg(name));
    finishWithSuccess();
}
