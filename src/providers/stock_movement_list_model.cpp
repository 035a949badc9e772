/*
 * Serves the loaded stock movements to views through named roles, turning absent names, empty
 * texts and type codes into display text. setMovements compares the incoming list with the shown
 * one. When the incoming list starts with every shown row unchanged, only the extra rows are
 * announced as inserted; otherwise the model resets. appendMovements adds a page without any
 * comparison.
 */
#include "providers/stock_movement_list_model.h"

namespace {

// Absent and empty texts both become a null QVariant, so views test a single case.
QVariant presentText(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? QVariant(*text) : QVariant();
}

// True only when `next` begins with every shown row, compared with StockMovement's ==. An empty
// shown list never continues, so filling an empty model takes the reset path. Example: shown [a,b]
// with next [a,b,c] is true; next [a,c] or [a] is false.
bool continues(const QList<StockMovement>& shown, const QList<StockMovement>& next) {
    if (shown.isEmpty() || next.size() < shown.size()) return false;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (!(shown[i] == next[i])) return false;
    return true;
}

}  // namespace

StockMovementListModel::StockMovementListModel(QObject* parent) : QAbstractListModel(parent) {}

int StockMovementListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString StockMovementListModel::typeLabel(const QString& type) {
    if (type == u"in") return QStringLiteral("Entrada");
    if (type == u"out") return QStringLiteral("Saída");
    if (type == u"adjustment") return QStringLiteral("Ajuste");
    if (type == u"transfer") return QStringLiteral("Transferência");
    return type;
}

QVariant StockMovementListModel::data(const QModelIndex& index, int role) const {
    // Rejects an index that is out of range or has a parent, since the list is flat.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StockMovement& m = m_rows[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return m.productName ? *m.productName
                                 : QStringLiteral("Produto #") + QString::number(m.productId);
        case MovementIdRole:
            return m.id;
        case SkuRole:
            return presentText(m.productSku);
        case VariationRole:
            return presentText(m.variationName);
        case TypeRole:
            return m.movementType;
        case TypeLabelRole:
            return typeLabel(m.movementType);
        case IsIncreaseRole:
            return m.isIncrease();
        case QuantityTextRole:
            // The sign comes from isIncrease; the number is printed as stored.
            return QString(m.isIncrease() ? u'+' : u'-') + QString::number(m.quantity);
        case PreviousQuantityRole:
            return m.previousQuantity;
        case NewQuantityRole:
            return m.newQuantity;
        case ReasonRole:
            return presentText(m.reason);
        case UserTextRole:
            return m.userName ? *m.userName
                              : QStringLiteral("Usuário #") + QString::number(m.userId);
        case CreatedAtTextRole:
            return m.createdAt.formatDateTime();
        case CreatedAtSortRole:
            return m.createdAt.microsecondsSinceEpoch();
        default:
            return {};
    }
}

QHash<int, QByteArray> StockMovementListModel::roleNames() const {
    // Starts from the base names, so the standard roles keep their usual names next to the custom
    // ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(MovementIdRole, "movementId");
    names.insert(TitleRole, "title");
    names.insert(SkuRole, "sku");
    names.insert(VariationRole, "variation");
    names.insert(TypeRole, "type");
    names.insert(TypeLabelRole, "typeLabel");
    names.insert(IsIncreaseRole, "isIncrease");
    names.insert(QuantityTextRole, "quantityText");
    names.insert(PreviousQuantityRole, "previousQuantity");
    names.insert(NewQuantityRole, "newQuantity");
    names.insert(ReasonRole, "reason");
    names.insert(UserTextRole, "userText");
    names.insert(CreatedAtTextRole, "createdAtText");
    names.insert(CreatedAtSortRole, "createdAtSort");
    return names;
}

void StockMovementListModel::setMovements(const QList<StockMovement>& movements) {
    if (continues(m_rows, movements)) {
        // An identical list leaves the model untouched, and no view is refreshed.
        if (movements.size() == m_rows.size()) return;
        // Example: with 20 rows shown and 35 received, rows 20 to 34 are announced.
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(movements.size()) - 1);
        m_rows = movements;
        endInsertRows();
        return;
    }
    // Any other list, an empty one included, replaces every row through a reset.
    beginResetModel();
    m_rows = movements;
    endResetModel();
}

void StockMovementListModel::appendMovements(const QList<StockMovement>& movements) {
    // An empty page returns early, because beginInsertRows needs a last row no lower than the
    // first.
    if (movements.isEmpty()) return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + movements.size()) - 1);
    m_rows.append(movements);
    endInsertRows();
}
