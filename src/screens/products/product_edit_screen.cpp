/*
 * Specialises the shared product form for editing an existing product: it fills the form from that
 * product, titles it with the product's name, and maps the shared changed and saving flags onto
 * the banner, title save button, cancel button and main button. Saving builds the edited product
 * from the form values over the original, hands it to the products provider, and reports the
 * outcome with a snack bar or an error message.
 */
#include "screens/products/product_edit_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "utils/outcome.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_icons.h"
#include "widgets/common/circular_progress_indicator.h"
#include "widgets/common/dialog_actions.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/snack_bar.h"
#include "widgets/theme/app_theme.h"

ProductEditScreen::ProductEditScreen(Product product, std::function<void()> onSuccess,
                                     QWidget* parent)
    : ProductFormScreen(product_form::Mode::Edit, product, std::move(onSuccess), parent) {
    // Calling build here, after the base is constructed, lets any virtual it calls reach this
    // class's overrides.
    build(product_form::valuesOf(product));
}

QString ProductEditScreen::titleText() const {
    return QStringLiteral("Editar ") + original()->name;
}
QString ProductEditScreen::headerTitle() const {
    return QStringLiteral("Editar ") + original()->name;
}
QString ProductEditScreen::headerSubtitle() const {
    return QStringLiteral("Modifique as informações do produto");
}
QString ProductEditScreen::mainButtonText() const {
    return QStringLiteral("Sem Alterações");
}

QDate ProductEditScreen::expiryOpeningDay() const {
    // The stored day, even after another one was picked in this form.
    if (const std::optional<DateTime>& stored = original()->expiryDate)
        return QDate(stored->year(), stored->month(), stored->day());
    return product_form::defaultExpiryOpeningDay(today());
}

// Unchanged hides the banner and title save and leaves "Sem Alterações" on a disabled main button;
// changed while saving keeps them visible but disabled, swaps the title icon for its spinner and
// blocks cancel.
void ProductEditScreen::refreshState() {
    if (m_banner) m_banner->setVisible(m_changed);
    m_titleSave->setVisible(m_changed);
    m_titleSave->setEnabled(m_changed && !m_saving);
    m_titleSave->setIcon(m_saving ? QIcon()
                                  : AppIcons::icon(QStringLiteral("save"), AppTheme::primary, 24));
    m_titleSaveSpinner->setVisible(m_saving);
    m_cancel->setEnabled(!m_saving);
    m_main->setText(m_changed ? QStringLiteral("Salvar Alterações")
                              : QStringLiteral("Sem Alterações"));
    m_main->setLoading(m_saving);
    m_main->setEnabled(m_changed && !m_saving);
}

QCoro::Task<> ProductEditScreen::_saveProduct() {
    // A second call while a save is in flight returns at once, so a double click sends one update.
    if (m_saving) co_return;
    if (!validateAll()) co_return;
    if (!m_changed) {
        closeWithoutValue(this);
        co_return;
    }
    setSaving(true);
    // The screen may be destroyed while the update is awaited; self turns null then, and nothing
    // below touches members.
    QPointer<ProductEditScreen> self(this);
    const Product product =
        product_form::buildEditedProduct(values(), *original(), DateTime::now());
    const Outcome<bool> saved =
        co_await attempt(provider<ProductsProvider>()->updateProduct(product));
    if (!self) co_return;
    setSaving(false);
    if (!saved.ok()) {
        showErrorMessage(this, QStringLiteral("Erro inesperado: ") + saved.error());
        co_return;
    }
    if (!saved.value()) {
        // A provider refusal wins over its general error, which wins over the fixed fallback text.
        const QString& refusal = provider<ProductsProvider>()->saveRefusal();
        const std::optional<QString>& error = provider<ProductsProvider>()->error();
        showSnackBar(this,
                     !refusal.isEmpty()
                         ? refusal
                         : error.value_or(QStringLiteral("Erro desconhecido ao atualizar produto")),
                     AppTheme::danger, 4000, QStringLiteral("error"));
        co_return;
    }
    showSnackBar(this, QStringLiteral("Produto atualizado com sucesso!"), AppTheme::primary, 4000,
                 QStringLiteral("check_circle"));
    finishWithSuccess();
}
