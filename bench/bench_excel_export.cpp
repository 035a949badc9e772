// The stock spreadsheet: 10,000 products (the most one export takes).
//  - BM_DirectWrite: libxlsxwriter alone writing the same cells, prepared in
//    advance as UTF-8 strings and numbers, to a file.
//  - BM_StockExport: the program's export of the same products: the column
//    values from each product, the workbook encoded, and the file saved in
//    the Downloads folder through a temporary file.
// Target: BM_StockExport within 2x BM_DirectWrite.
#include <benchmark/benchmark.h>

#include <xlsxwriter.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "models/product.h"
#include "services/excel_export_service.h"
#include "services/stock_workbook.h"
#include "utils/app_exception.h"

namespace {

// Each benchmark reports its items as this count times its iterations, so the rate reads in
// products per second.
constexpr int kProducts = 10'000;

// Builds the same products on every call, so both benchmarks write identical rows. The optional
// fields are set on only some products: maxStock on odd i, expiryDate every fourth, weight when i
// is not a multiple of 3, notes every fifth. For example, i = 4 gets no maxStock, an expiry of
// 2026-05-05, a weight of 4.5 and empty notes.
QList<Product> products() {
    static const char* const kinds[] = {"Arroz", "Feijão",   "Café",     "Açúcar",     "Leite",
                                        "Óleo",  "Biscoito", "Sabonete", "Detergente", "Macarrão"};
    QList<Product> out;
    out.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        Product p;
        p.id = i + 1;
        p.sku = QStringLiteral("SKU-%1").arg(i + 1);
        p.name = QStringLiteral("%1 marca %2 n%3")
                     .arg(QString::fromUtf8(kinds[i % 10]))
                     .arg(i % 97)
                     .arg(i + 1);
        p.description = QStringLiteral("Produto de número %1").arg(i + 1);
        p.barcode = QStringLiteral("789%1").arg(1000000000 + i);
        // Ids run from 1 to 40, the same range categories() names, so every row finds its category
        // name.
        p.categoryId = i % 40 + 1;
        p.purchasePrice = Money::fromCents(1250 + 100 * (i % 13));
        p.salePrice = Money::fromCents(1990 + 100 * (i % 100));
        p.stockQuantity = i % 50;
        p.minStock = 5;
        if (i % 2) p.maxStock = 100;
        p.enderecoEstoque = QStringLiteral("Corredor %1").arg(i % 12);
        p.isActive = i % 9 != 0;
        if (i % 4 == 0) p.expiryDate = DateTime::local(2026, 1 + i % 12, 1 + i % 28);
        p.batchNumber = QStringLiteral("L%1").arg(i % 300);
        if (i % 3) p.weight = 0.5 + i % 7;
        p.dimensions = QStringLiteral("10x20x%1").arg(i % 30);
        p.notes = i % 5 ? QString() : QStringLiteral("Conferir validade");
        p.createdAt = DateTime::local(2025, 1 + i % 12, 1 + i % 28, 8, i % 60);
        p.updatedAt = DateTime::local(2025, 6, 1 + i % 28, 17, i % 60);
        out.append(std::move(p));
    }
    return out;
}

// Names one category for each id that products() hands out.
StockWorkbook::CategoryNames categories() {
    StockWorkbook::CategoryNames names;
    for (int i = 1; i <= 40; ++i) names.insert(i, QStringLiteral("Categoria %1").arg(i));
    return names;
}

// One cell converted before timing starts: number chooses between value and text.
struct PreparedCell {
    bool number = false;
    std::string text;
    double value = 0;
};

void BM_DirectWrite(benchmark::State& state) {
    const QList<Product> list = products();
    const StockWorkbook::CategoryNames names = categories();
    // The same cells, ready for the writer before the clock starts.
    std::vector<std::vector<PreparedCell>> rows;
    // One header row plus one row per product.
    rows.reserve(size_t(list.size()) + 1);
    std::vector<PreparedCell> titles;
    for (const QString& title : StockWorkbook::columnTitles())
        titles.push_back({false, title.toStdString(), 0});
    rows.push_back(std::move(titles));
    for (const Product& p : list) {
        std::vector<PreparedCell> row;
        // The cells come from the same StockWorkbook functions the export uses. Integers are
        // widened to double because only numbers written with worksheet_write_number are stored.
        for (const StockWorkbook::Cell& c : StockWorkbook::rowCells(p, names)) {
            if (c.kind == StockWorkbook::Cell::Kind::Text)
                row.push_back({false, c.text.toStdString(), 0});
            else
                row.push_back(
                    {true,
                     {},
                     c.kind == StockWorkbook::Cell::Kind::Integer ? double(c.integer) : c.real});
        }
        rows.push_back(std::move(row));
    }
    // The folder and everything in it are removed when the function returns. The output and
    // libxlsxwriter's own temporary files both go there, through options.tmpdir.
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("direct.xlsx")).toStdString();
    const std::string tmpdir = folder.path().toStdString();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // The options field is a non-const char*. tmpdir outlives every iteration, so the pointer
        // stays valid.
        options.tmpdir = const_cast<char*>(tmpdir.c_str());
        lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* sheet = workbook ? workbook_add_worksheet(workbook, "Estoque") : nullptr;
        // Either call can fail. The workbook is freed before the run is marked as skipped, and the
        // loop stops.
        if (!sheet) {
            if (workbook) lxw_workbook_free(workbook);
            state.SkipWithError("workbook_new_opt failed");
            break;
        }
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const PreparedCell& cell = rows[r][c];
                if (cell.number)
                    worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.value, nullptr);
                else if (!cell.text.empty())
                    worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.text.c_str(),
                                           nullptr);
            }
        // workbook_close writes the file and frees the workbook, so nothing else is freed on
        // either branch.
        if (workbook_close(workbook) != LXW_NO_ERROR) {
            state.SkipWithError("workbook_close failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_StockExport(benchmark::State& state) {
    const QList<Product> list = products();
    const StockWorkbook::CategoryNames names = categories();
    QTemporaryDir home;
    // _saveToFile saves into the Downloads folder under HOME. A fresh temporary home keeps each
    // saved file out of the user's own folder, and HOME stays changed for the rest of the process.
    QDir(home.path()).mkpath(QStringLiteral("Downloads"));
    qputenv("HOME", home.path().toLocal8Bit());
    for (auto _ : state) {
        // A failure is the benchmark's result, with its reason: thrown out of
        // this loop it would end the whole run.
        try {
            // Encoding and saving both sit inside the timed loop, matching the program's export of
            // the same list.
            const QByteArray bytes = StockWorkbook::encode(list, names);
            if (!ExcelExportService::_saveToFile(bytes,
                                                 QStringLiteral("estoque_produtos_bench.xlsx"))) {
                state.SkipWithError("save failed");
                break;
            }
        } catch (const AppException& e) {
            state.SkipWithError(e.message().toStdString().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kProducts);
}

}  // namespace

// Each benchmark runs for at least two seconds, in milliseconds per iteration.
BENCHMARK(BM_DirectWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StockExport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // The application object exists before any benchmark runs and lasts until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
