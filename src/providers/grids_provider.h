#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/product_grid.h"
#include "providers/change_notifier.h"

// The app-wide observable list of the company's product grids (variant
// attributes such as size or colour), in the backend's order with created
// ones appended. Never deletes; no operation lets a failure escape.
class GridsProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit GridsProvider(QObject* parent = nullptr);

    const QList<ProductGrid>& grids() const { return m_grids; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }

    // The whole list; returns at once while a load runs.
    QCoro::Task<> loadGrids();
    // `values`: the grid's value texts, already tidied by the form.
    QCoro::Task<bool> createGrid(ProductGrid grid, QStringList values);
    // False without `error()` when the backend says no.
    QCoro::Task<bool> updateGrid(ProductGrid grid);

private:
    void _setLoading(bool loading);
    void _setError(const QString& text);
    void _clearError() { m_error.reset(); }

    QList<ProductGrid> m_grids;
    bool m_isLoading = false;
    std::optional<QString> m_error;
};
