#include "providers/grids_provider.h"

#include "services/api_service.h"
#include "services/app_exception.h"

GridsProvider::GridsProvider(QObject* parent) : ChangeNotifier(parent) {}

void GridsProvider::_setLoading(bool loading) {
    if (m_isLoading == loading) return;
    m_isLoading = loading;
    notifyListeners();
}

void GridsProvider::_setError(const QString& text) {
    m_error = text;
    notifyListeners();
}

QCoro::Task<> GridsProvider::loadGrids() {
    if (m_isLoading) co_return;
    _setLoading(true);
    _clearError();
    try {
        m_grids = co_await ApiService::getGrids();
        notifyListeners();
    } catch (...) {
        _setError(QStringLiteral("Erro ao carregar grades: ") +
                  exceptionText(std::current_exception()));
    }
    _setLoading(false);
}

QCoro::Task<bool> GridsProvider::createGrid(ProductGrid grid, QStringList values) {
    _clearError();
    try {
        const qint64 id = co_await ApiService::createGrid(grid, values);
        m_grids.append(grid.copyWith({.id = id}));
        notifyListeners();
        co_return true;
    } catch (...) {
        _setError(QStringLiteral("Erro ao criar grade: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> GridsProvider::updateGrid(ProductGrid grid) {
    _clearError();
    try {
        const bool saved = co_await ApiService::updateGrid(grid);
        if (saved) {
            for (ProductGrid& existing : m_grids) {
                if (existing.id == grid.id) {
                    existing = grid;
                    notifyListeners();
                    break;
                }
            }
        }
        co_return saved;
    } catch (...) {
        _setError(QStringLiteral("Erro ao atualizar grade: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}
