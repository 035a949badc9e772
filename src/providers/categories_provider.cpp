/*
 * Keeps the categories in memory and in step with the backend through ApiService, notifying
 * listeners on each change. Each request clears the error and awaits the call wrapped in an
 * Outcome. It stops if the model was deleted meanwhile, then either changes the list or sets an
 * error text. Only the full load sets the loading flag; creating and updating edit the list in
 * place without a reload.
 */
#include <QPointer>

#include "providers/categories_provider.h"

#include "services/api_service.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"

// Only the fields present in `changes` replace those of the copy; the rest keep the category's
// values.
Category CategoryExtension::copyWith(const Category& category, const CategoryChanges& changes) {
    Category copy = category;
    if (changes.id) copy.id = changes.id;
    if (changes.name) copy.name = *changes.name;
    if (changes.description) copy.description = changes.description;
    if (changes.isActive) copy.isActive = *changes.isActive;
    return copy;
}

CategoriesProvider::CategoriesProvider(QObject* parent) : ChangeNotifier(parent) {}

void CategoriesProvider::_setLoading(bool loading) {
    // Setting the same value again sends no notification.
    if (m_isLoading == loading) return;
    m_isLoading = loading;
    notifyListeners();
}

void CategoriesProvider::_setError(const QString& text) {
    m_error = text;
    notifyListeners();
}

QCoro::Task<> CategoriesProvider::loadCategories() {
    QPointer<CategoriesProvider> self(this);  // the model may be gone when a reply comes
    // While a load is under way, a second call returns at once without waiting for the first.
    if (m_isLoading) co_return;
    _setLoading(true);
    _clearError();
    Outcome<QList<Category>> loaded = co_await attempt(ApiService::getCategories());
    if (!self) co_return;
    if (loaded.ok()) {
        m_categories = std::move(loaded.value());
        notifyListeners();
    } else {
        _setError(QStringLiteral("Erro ao carregar categorias: ") + failureDetail(loaded.reason()));
    }
    _setLoading(false);
}

QCoro::Task<bool> CategoriesProvider::createCategory(Category category) {
    QPointer<CategoriesProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    const Outcome<qint64> created = co_await attempt(ApiService::createCategory(category));
    if (!self) co_return false;
    if (!created.ok()) {
        _setError(QStringLiteral("Erro ao criar categoria: ") + failureDetail(created.reason()));
        co_return false;
    }
    const qint64 id = created.value();
    // The list gains the category that was sent, with the id the backend assigned, and no reload.
    m_categories.append(CategoryExtension::copyWith(category, {.id = id}));
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> CategoriesProvider::updateCategory(Category category) {
    QPointer<CategoriesProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    const Outcome<bool> answered = co_await attempt(ApiService::updateCategory(category));
    if (!self) co_return false;
    if (!answered.ok()) {
        _setError(QStringLiteral("Erro ao atualizar categoria: ") +
                  failureDetail(answered.reason()));
        co_return false;
    }
    const bool saved = answered.value();
    // A false answer leaves the list untouched, and a category whose id is not in the list is not
    // added.
    if (saved) {
        for (Category& existing : m_categories) {
            if (existing.id == category.id) {
                existing = category;
                notifyListeners();
                break;
            }
        }
    }
    co_return saved;
}
