#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "models/product.h"

class QByteArray;
class DateTime;

// Writes the company's products to an .xlsx spreadsheet in the user's
// Downloads folder (made when missing). One shared instance; it keeps
// nothing between exports but why the last one wrote no file.
// Every export answers the full path of the written file, or none: no
// operation fails. The whole stock is asked for a page at a time and each
// page written as it comes, on a worker thread, in constant memory; the
// file is written under a temporary name renamed into place, so a failed
// export leaves no partial file behind and no existing file is replaced.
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
    // Products handed over `count` at a time without a copy of the whole
    // list: `batch(from, n)` answers rows from .. from + n - 1. It is called
    // on a worker thread and must read only what nobody changes meanwhile.
    using RowBatches = std::function<QList<Product>(qsizetype from, qsizetype n)>;
    QCoro::Task<std::optional<QString>> exportFilteredProducts(qsizetype count, RowBatches batch);
    // Products at or below their minimum stock.
    QCoro::Task<std::optional<QString>> exportLowStockProducts();
    // Products that expire within 30 days and have not expired.
    QCoro::Task<std::optional<QString>> exportExpiringProducts();

    // Why the last export wrote no file: there was nothing to export (a
    // warning, not a failure), or a step failed; the text says which, for
    // the message ("Erro ao exportar produtos: <text>"). None after a file
    // was written.
    struct Problem {
        enum class Kind { NothingToExport, Failed };
        Kind kind = Kind::Failed;
        QString text;
    };
    const std::optional<Problem>& lastProblem() const { return m_lastProblem; }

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
    // The folder the file goes to: the Downloads folder, created when
    // missing; the home folder itself when Downloads cannot be made there.
    // A failure (no home, nothing writable) throws AppException.
    static QString _exportFolder();
    // A name that stays inside the folder: no separators, not "." or "..".
    static bool isBareFileName(const QString& name);

signals:
    // Rows written out of the products being exported; `total` 0 while the
    // products are still being gathered.
    void progress(qint64 done, qint64 total);

private:
    ExcelExportService();

    struct GivenRows {
        qsizetype count = 0;
        RowBatches batch;
    };
    // The export itself: `given` products (else the whole stock, a page at a
    // time), those `keep` lets through, written row by row on a worker into
    // `fileName`. `nothing` is the text when no product is left.
    QCoro::Task<std::optional<QString>> _export(std::optional<GivenRows> given,
                                                std::function<bool(const Product&)> keep,
                                                QString fileName, QString nothing);
    std::optional<QString> _fail(Problem::Kind kind, const QString& text);

    std::optional<Problem> m_lastProblem;
};
