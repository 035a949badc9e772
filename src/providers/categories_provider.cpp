#include "providers/categories_provider.h"

#include "services/api_service.h"
#include "services/app_exception.h"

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
    if (m_isLoading == loading) return;
    m_isLoading = loading;
    notifyListeners();
}

void CategoriesProvider::_setError(const QString& text) {
    m_error = text;
    notifyListeners();
}

QCoro::Task<> CategoriesProvider::loadCategories() {
    if (m_isLoading) co_return;
    _setLoading(true);
    _clearError();
    try {
        m_categories = co_await ApiService::getCategories();
        notifyListeners();
    } catch (...) {
        _setError(QStringLiteral("Erro ao carregar categorias: ") +
                  exceptionText(std::current_exception()));
    }
    _setLoading(false);
}

QCoro::Task<bool> CategoriesProvider::createCategory(Category category) {
    _clearError();
    try {
        const qint64 id = co_await ApiService::createCategory(category);
        m_categories.append(CategoryExtension::copyWith(category, {.id = id}));
        notifyListeners();
        co_return true;
    } catch (...) {
        _setError(QStringLiteral("Erro ao criar categoria: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> CategoriesProvider::updateCategory(Category category) {
    _clearError();
    try {
        const bool saved = co_await ApiService::updateCategory(category);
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
    } catch (...) {
        _setError(QStringLiteral("Erro ao atualizar categoria: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}
