#include <QPointer>

#include "providers/categories_provider.h"

#include "services/api_service.h"
#include "utils/app_exception.h"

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
    QPointer<CategoriesProvider> self(this);  // the model may be gone when a reply comes
    if (m_isLoading) co_return;
    _setLoading(true);
    _clearError();
    try {
        m_categories = co_await ApiService::getCategories();
        if (!self) co_return;
        notifyListeners();
    } catch (...) {
        if (!self) co_return;
        _setError(QStringLiteral("Erro ao carregar categorias: ") +
                  exceptionText(std::current_exception()));
    }
    _setLoading(false);
}

QCoro::Task<bool> CategoriesProvider::createCategory(Category category) {
    QPointer<CategoriesProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    try {
        const qint64 id = co_await ApiService::createCategory(category);
        if (!self) co_return false;
        m_categories.append(CategoryExtension::copyWith(category, {.id = id}));
        notifyListeners();
        co_return true;
    } catch (...) {
        if (!self) co_return false;
        _setError(QStringLiteral("Erro ao criar categoria: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> CategoriesProvider::updateCategory(Category category) {
    QPointer<CategoriesProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    try {
        const bool saved = co_await ApiService::updateCategory(category);
        if (!self) co_return false;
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
        if (!self) co_return false;
        _setError(QStringLiteral("Erro ao atualizar categoria: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}
