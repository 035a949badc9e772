#pragma once

#include <QAbstractListModel>
#include <QList>

#include "models/stock_movement.h"

// The loaded stock movements as a Qt item model, one row per movement in the
// order received. Pages arrive one after another: a list that continues the
// shown one inserts only the new rows (the view keeps its place); any other
// list resets the model.
class StockMovementListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Display texts of the movement card and raw values; DisplayRole is the title.
    enum Role {
        MovementIdRole = Qt::UserRole + 1,  // qint64
        TitleRole,                          // QString: the product name, or "Produto #<id>"
        SkuRole,                            // QString, null without SKU
        VariationRole,                      // QString, null without variation
        TypeRole,                           // QString: the type as received
        TypeLabelRole,         // QString: "Entrada", "Saída", ... or the type as received
        IsIncreaseRole,        // bool
        QuantityTextRole,      // QString: "+5" or "-5"
        PreviousQuantityRole,  // qint64
        NewQuantityRole,       // qint64
        ReasonRole,            // QString, null when absent or empty
        UserTextRole,          // QString: the user's name, or "Usuário #<id>"
        CreatedAtTextRole,     // QString: "dd/MM/yyyy HH:mm" as received
        CreatedAtSortRole,     // qint64: microseconds since the epoch
    };

    explicit StockMovementListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setMovements(const QList<StockMovement>& movements);
    // Adds the rows of a further page after the shown ones.
    void appendMovements(const QList<StockMovement>& movements);
    const QList<StockMovement>& movements() const { return m_rows; }
    const StockMovement& movementAt(int row) const { return m_rows[row]; }

    // The badge text of a movement type.
    static QString typeLabel(const QString& type);

private:
    QList<StockMovement> m_rows;
};
