#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "models/product.h"

class QByteArray;
class DateTime;

// Writes the company's products to an .xlsx spreadsheet in the user's
// Downloads folder. One shared instance; it keeps nothing between exports.
// Every export answers the full path of the written file, or none: no
// operation fails. The workbook is built on a worker thread and the file
// is written through a temporary one renamed into place, so a failed export
// leaves no partial file behind and no existing file is replaced.
class ExcelExportService : public QObject {
    Q_OBJECT
public:
    // The page size of the whole stock's requests.
    static constexpr int kAllProductsLimit = 10000;

    static ExcelExportService& instance();

    // The given products (all when none) under the given bare file name
    // (generated when none).
    QCoro::Task<std::optional<QString>> exportProductsToExcel(
        std::optional<QList<Product>> products = {}, std::optional<QString> filePath = {});
    QCoro::Task<std::optional<QString>> exportFilteredProducts(QList<Product> products);
    // Products at or below their minimum stock.
    QCoro::Task<std::optional<QString>> exportLowStockProducts();
    // Products that expire within 30 days and have not expired.
    QCoro::Task<std::optional<QString>> exportExpiringProducts();

    // The whole stock, page after page; empty when any page cannot be read.
    QCoro::Task<QList<Product>> _getAllProducts();
    // "estoque_produtos_<yyyy-MM-dd_HH-mm-ss>.xlsx" at the current local time.
    static QString _generateFileName();
    // Writes `bytes` as `fileName` in the Downloads folder of HOME (else
    // USERPROFILE), or as "name (2).xlsx" and so on when that name is taken;
    // the full path, or none when it could not be written.
    static std::optional<QString> _saveToFile(const QByteArray& bytes, const QString& fileName);
    // The Downloads folder, or none when neither HOME nor USERPROFILE is set.
    static std::optional<QString> downloadsFolder();
    // A name that stays inside the folder: no separators, not "." or "..".
    static bool isBareFileName(const QString& name);

signals:
    // Rows written out of the products being exported; `total` 0 while the
    // products are still being gathered.
    void progress(qint64 done, qint64 total);

private:
    ExcelExportService();
};
