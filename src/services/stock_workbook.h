#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

struct Product;

// The stock spreadsheet: one sheet "Estoque", a row of 21 column titles, then
// one row per product with typed cells (text, whole number, real number). No
// styles, widths or formulas: every text goes into a text cell as it stands,
// so a name such as "=1+1" is never read as a formula.
namespace StockWorkbook {

inline constexpr int kColumnCount = 21;

struct Cell {
    enum class Kind { Text, Integer, Real };
    Kind kind = Kind::Text;
    QString text{};
    qint64 integer = 0;
    double real = 0.0;
};

// Category id to name, for the "Categoria" column.
using CategoryNames = QHash<qint64, QString>;
// Rows written so far, out of the total; called from the writing thread.
using Progress = std::function<void(qsizetype done, qsizetype total)>;

const QStringList& columnTitles();

// "SEM ESTOQUE" (stock 0), "OK" (above the minimum), else "ESTOQUE BAIXO".
QString stockStatus(const Product& product);
// (sale - purchase) / sale * 100 with two decimals and a point; 0.00 when
// the sale price is not above 0.
QString marginText(const Product& product);
// The 21 cells of a product's row.
std::array<Cell, kColumnCount> rowCells(const Product& product, const CategoryNames& categories);

// Removes the work folders that killed exports left in `tempRoot` (the
// system's temporary folder when empty); the folders of exports still
// running stay. Answers how many were removed.
int removeAbandonedWorkFolders(const QString& tempRoot = {});

// A workbook written straight to its file in constant memory: the header
// row when opened, then the products' rows in order, a batch at a time (the
// writer keeps no row once the next begins), and the file finished by
// close(). Each call may come from a different worker thread, one at a time.
// Every failure throws AppException.
class Writer {
public:
    // Opens the workbook that close() writes to `path` (in a folder that exists).
    explicit Writer(const QString& path);
    // Without close() nothing is written to the file.
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Appends one row per product; `progress` hears of the rows written so
    // far out of `total` (0 when not known yet).
    void addRows(const QList<Product>& products, const CategoryNames& categories,
                 const Progress& progress = {}, qsizetype total = 0);
    qsizetype rowCount() const;
    void close();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The workbook as .xlsx bytes. Throws AppException when it cannot be built.
// Pure: safe on a worker thread with lists nobody changes meanwhile.
QByteArray encode(const QList<Product>& products, const CategoryNames& categories,
                  const Progress& progress = {});

}  // namespace StockWorkbook
