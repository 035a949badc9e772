/*
 * Runs the three backend operations on the grid list as coroutines. Each one clears the error,
 * awaits an ApiService call wrapped by attempt() into an Outcome, and then either changes m_grids
 * or stores a prefixed failure text, so no failure escapes to the caller. A QPointer taken before
 * the await lets each operation stop quietly if the provider was destroyed meanwhile. Changes to
 * the list, the loading flag and the error reach listeners through notifyListeners(); _clearError
 * notifies no one.
 */
#include <QPointer>

#include "providers/grids_provider.h"

#include "services/api_service.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"

GridsProvider::GridsProvider(QObject* parent) : ChangeNotifier(parent) {}

void GridsProvider::_setLoading(bool loading) {
    // Listeners hear only real changes of the flag, not repeated calls with the same value.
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
    // A second call while one runs leaves the list, the error and the flag untouched.
    if (m_isLoading) co_return;
    _setLoading(true);
    _clearError();
    Outcome<QList<ProductGrid>> loaded = co_await attempt(ApiService::getGrids());
    // If the provider was destroyed during the await, nothing touches it, not even the loading
    // flag.
    if (!self) co_return;
    if (loaded.ok()) {
        m_grids = std::move(loaded.value());
        notifyListeners();
    } else {
        _setError(QStringLiteral("Erro ao carregar grades: ") + failureDetail(loaded.reason()));
    }
    // Loading ends only after the list or the error is set, so listeners get two notifications in
    // turn.
    _setLoading(false);
}

QCoro::Task<bool> GridsProvider::createGrid(ProductGrid grid, QStringList values) {
    QPointer<GridsProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    const Outcome<qint64> created = co_await attempt(ApiService::createGrid(grid, values));
    if (!self) co_return false;
    if (!created.ok()) {
        _setError(QStringLiteral("Erro ao criar grade: ") + failureDetail(created.reason()));
        co_return false;
    }
    const qint64 id = created.value();
    // The appended copy carries the id the backend returned in place of the grid's own.
    m_grids.append(grid.copyWith({.id = id}));
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> GridsProvider::updateGrid(ProductGrid grid) {
    QPointer<GridsProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    const Outcome<bool> answered = co_await attempt(ApiService::updateGrid(grid));
    if (!self) co_return false;
    if (!answered.ok()) {
        _setError(QStringLiteral("Erro ao atualizar grade: ") + failureDetail(answered.reason()));
        co_return false;
    }
    const bool saved = answered.value();
    // When the backend says no, this returns false with no error. When it says yes but no held
    // grid has that id, it returns true and neither changes the list nor notifies.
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
}
