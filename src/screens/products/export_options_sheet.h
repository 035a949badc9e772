#pragma once

#include <QWidget>

// The export options sheet "Exportar para Excel": four choices that close
// the sheet with their key ("all", "filtered", "low_stock", "expiring") and
// "Cancelar", which closes it with nothing.
class ExportOptionsSheet : public QWidget {
    Q_OBJECT
public:
    // `searchText`: the stock page's search field, named in the filtered choice.
    explicit ExportOptionsSheet(const QString& searchText, QWidget* parent = nullptr);
};
