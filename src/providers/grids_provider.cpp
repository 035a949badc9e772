#include <QPointer>

#include "providers/grids_provider.h"

#include "services/api_service.h"
#include "utils/app_exception.h"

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
    QPointer<GridsProvider> self(this);  // the model may be gone when a reply comes
    if (m_isLoading) co_return;
    _setLoading(true);
    _clearError();
    try {
        m_grids = co_await ApiService::getGrids();
        if (!self) co_return;
        notifyListeners();
    } catch (...) {
        if (!self) co_return;
        _setError(QStringLiteral("Erro ao carregar grades: ") +
                  exceptionText(std::current_exception()));
    }
    _setLoading(false);
}

QCoro::Task<bool> GridsProvider::createGrid(ProductGrid grid, QStringList values) {
    QPointer<GridsProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    try {
        const qint64 id = co_await ApiService::createGrid(grid, values);
        if (!self) co_return false;
        m_grids.append(grid.copyWith({.id = id}));
        notifyListeners();
        co_return true;
    } catch (...) {
        if (!self) co_return false;
        _setError(QStringLiteral("Erro ao criar grade: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<bool> GridsProvider::updateGrid(ProductGrid grid) {
    QPointer<GridsProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    try {
        const bool saved = co_await ApiService::updateGrid(grid);
        if (!self) co_return false;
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
        if (!self) co_return false;
        _setError(QStringLiteral("Erro ao atualizar grade: ") +
                  exceptionText(std::current_exception()));
        co_return false;
    }
}
