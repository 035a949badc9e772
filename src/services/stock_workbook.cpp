#include "services/stock_workbook.h"

#include <xlsxwriter.h>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QLockFile>
#include <QTemporaryDir>

#include "build_config.h"
#include "models/product.h"
#include "utils/app_exception.h"

namespace StockWorkbook {

namespace {

// How often the writer reports its progress.
constexpr qsizetype kProgressEvery = 250;
const QString kWorkFolderPrefix = QStringLiteral("quorvel-planilha-");
const QString kInUseName = QStringLiteral("em-uso.lock");

QString textOf(const std::optional<QString>& text) {
    return text.value_or(QString());
}

QString dateOf(const std::optional<DateTime>& date) {
    return date ? date->formatDate() : QString();
}

QString dateTimeOf(const std::optional<DateTime>& time) {
    return time ? time->formatDateTime() : QString();
}

Cell text(QString value) {
    return Cell{Cell::Kind::Text, std::move(value), 0, 0.0};
}
Cell integer(qint64 value) {
    return Cell{Cell::Kind::Integer, {}, value, 0.0};
}
Cell real(double value) {
    return Cell{Cell::Kind::Real, {}, 0, value};
}

// The writer's entry points. Where the build loads the library on demand,
// the first export opens it: a session that never exports, and the login
// page, do not carry it (nor the libcrypto it links).
struct XlsxApi {
    decltype(&workbook_new_opt) newWorkbook = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_close) closeWorkbook = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
    QString failure;
};

#ifdef QUORVEL_XLSXWRITER_ON_DEMAND
XlsxApi openXlsxApi() {
    XlsxApi api;
    // Never unloaded: the entry points stay valid for the rest of the run.
    QLibrary library(QStringLiteral(QUORVEL_XLSXWRITER_LIBRARY));
    if (!library.load()) {
        api.failure = library.errorString();
        return api;
    }
    const auto bind = [&library, &api](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library.resolve(name));
        if (!entry && api.failure.isEmpty()) api.failure = library.errorString();
    };
    bind(api.newWorkbook, "workbook_new_opt");
    bind(api.addWorksheet, "workbook_add_worksheet");
    bind(api.closeWorkbook, "workbook_close");
    bind(api.writeString, "worksheet_write_string");
    bind(api.writeNumber, "worksheet_write_number");
    bind(api.errorText, "lxw_strerror");
    return api;
}
#else
XlsxApi openXlsxApi() {
    return XlsxApi{&workbook_new_opt,
                   &workbook_add_worksheet,
                   &workbook_close,
                   &worksheet_write_string,
                   &worksheet_write_number,
                   &lxw_strerror,
                   {}};
}
#endif

// Opened once, by whichever export comes first (exports run off the
// interface thread).
const XlsxApi& xlsx() {
    static const XlsxApi api = openXlsxApi();
    if (!api.failure.isEmpty())
        throw AppException(QStringLiteral("Biblioteca de planilhas indisponível: ") + api.failure);
    return api;
}

void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR)
        throw AppException(QStringLiteral("%1: %2").arg(
            QString::fromLatin1(what), QString::fromUtf8(xlsx().errorText(error))));
}

// Writes one cell; `buffer` is reused so that a text costs no allocation
// once it has grown.
void writeCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const Cell& cell,
               QByteArray& buffer) {
    switch (cell.kind) {
        case Cell::Kind::Text:
            // An empty text has no cell: the writer stores no empty strings.
            if (cell.text.isEmpty()) return;
            buffer = cell.text.toUtf8();
            check(xlsx().writeString(sheet, row, column, buffer.constData(), nullptr),
                  "Erro ao escrever célula");
            return;
        case Cell::Kind::Integer:
            check(xlsx().writeNumber(sheet, row, column, double(cell.integer), nullptr),
                  "Erro ao escrever célula");
            return;
        case Cell::Kind::Real:
            check(xlsx().writeNumber(sheet, row, column, cell.real, nullptr),
                  "Erro ao escrever célula");
            return;
    }
}

// Row 1: the 21 titles as text cells.
void _setupHeaders(lxw_worksheet* sheet, QByteArray& buffer) {
    const QStringList& titles = columnTitles();
    for (int c = 0; c < kColumnCount; ++c)
        writeCell(sheet, 0, lxw_col_t(c), text(titles[c]), buffer);
}

// The product at position k fills sheet row k + 2 (index k + 1).
void _addProductData(lxw_worksheet* sheet, const QList<Product>& products,
                     const CategoryNames& categories, const Progress& progress,
                     QByteArray& buffer) {
    const qsizetype total = products.size();
    for (qsizetype k = 0; k < total; ++k) {
        const std::array<Cell, kColumnCount> cells = rowCells(products[k], categories);
        for (int c = 0; c < kColumnCount; ++c)
            writeCell(sheet, lxw_row_t(k + 1), lxw_col_t(c), cells[size_t(c)], buffer);
        if (progress && (k + 1) % kProgressEvery == 0) progress(k + 1, total);
    }
    if (progress) progress(total, total);
}

}  // namespace

const QStringList& columnTitles() {
    static const QStringList titles{
        QStringLiteral("SKU"),
        QStringLiteral("Nome"),
        QStringLiteral("Descrição"),
        QStringLiteral("Código de Barras"),
        QStringLiteral("Categoria"),
        QStringLiteral("Preço de Compra"),
        QStringLiteral("Preço de Venda"),
        QStringLiteral("Estoque Atual"),
        QStringLiteral("Estoque Mínimo"),
        QStringLiteral("Estoque Máximo"),
        QStringLiteral("Endereço do Estoque"),
        QStringLiteral("Status Estoque"),
        QStringLiteral("Margem de Lucro (%)"),
        QStringLiteral("Status"),
        QStringLiteral("Data de Validade"),
        QStringLiteral("Número do Lote"),
        QStringLiteral("Peso (kg)"),
        QStringLiteral("Dimensões"),
        QStringLiteral("Observações"),
        QStringLiteral("Data de Criação"),
        QStringLiteral("Última Atualização"),
    };
    return titles;
}

QString stockStatus(const Product& product) {
    if (product.stockQuantity == 0) return QStringLiteral("SEM ESTOQUE");
    if (product.stockQuantity > product.minStock) return QStringLiteral("OK");
    return QStringLiteral("ESTOQUE BAIXO");
}

QString marginText(const Product& product) {
    const double margin = product.salePrice > 0 ? (product.salePrice - product.purchasePrice) /
                                                      product.salePrice * 100
                                                : 0.0;
    return QString::number(margin, 'f', 2);
}

std::array<Cell, kColumnCount> rowCells(const Product& p, const CategoryNames& categories) {
    return {
        text(textOf(p.sku)),
        text(p.name),
        text(textOf(p.description)),
        text(textOf(p.barcode)),
        text(p.categoryId ? categories.value(*p.categoryId) : QString()),
        real(p.purchasePrice),
        real(p.salePrice),
        integer(p.stockQuantity),
        integer(p.minStock),
        p.maxStock ? integer(*p.maxStock) : text(QString()),
        text(textOf(p.enderecoEstoque)),
        text(stockStatus(p)),
        text(marginText(p)),
        text(p.isActive ? QStringLiteral("Ativo") : QStringLiteral("Inativo")),
        text(dateOf(p.expiryDate)),
        text(textOf(p.batchNumber)),
        p.weight ? real(*p.weight) : text(QString()),
        text(textOf(p.dimensions)),
        text(textOf(p.notes)),
        text(dateTimeOf(p.createdAt)),
        text(dateTimeOf(p.updatedAt)),
    };
}

int removeAbandonedWorkFolders(const QString& tempRoot) {
    const QString root = tempRoot.isEmpty() ? QDir::tempPath() : tempRoot;
    int removed = 0;
    const QStringList names = QDir(root).entryList(
        {kWorkFolderPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QDir folder(root + u'/' + name);
        {
            // Another running export keeps its lock; only a dead one's goes.
            QLockFile inUse(folder.filePath(kInUseName));
            inUse.setStaleLockTime(0);
            if (!inUse.tryLock(0)) continue;
        }
        if (folder.removeRecursively()) ++removed;
    }
    return removed;
}

QByteArray encode(const QList<Product>& products, const CategoryNames& categories,
                  const Progress& progress) {
    QTemporaryDir folder(QDir::tempPath() + u'/' + kWorkFolderPrefix + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        throw AppException(QStringLiteral("Pasta temporária indisponível: ") +
                           folder.errorString());
    // Held while the folder is in use, released before it is removed; a
    // killed export leaves it stale, which marks the folder as abandoned.
    QLockFile inUse(folder.filePath(kInUseName));
    inUse.setStaleLockTime(0);
    if (!inUse.lock()) throw AppException(QStringLiteral("Pasta temporária indisponível"));
    const QByteArray path =
        QDir::toNativeSeparators(folder.filePath(QStringLiteral("estoque.xlsx"))).toLocal8Bit();
    const QByteArray tmpdir = QDir::toNativeSeparators(folder.path()).toLocal8Bit();
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    const XlsxApi& api = xlsx();
    lxw_workbook* workbook = api.newWorkbook(path.constData(), &options);
    if (!workbook) throw AppException(QStringLiteral("Erro ao criar a planilha"));
    // The workbook owns its memory until closed; close it on every path.
    struct Closer {
        lxw_workbook* workbook;
        decltype(&workbook_close) close;
        ~Closer() {
            if (workbook) close(workbook);
        }
    } closer{workbook, api.closeWorkbook};

    lxw_worksheet* sheet = api.addWorksheet(workbook, "Estoque");
    if (!sheet) throw AppException(QStringLiteral("Erro ao criar a aba da planilha"));
    QByteArray buffer;
    _setupHeaders(sheet, buffer);
    _addProductData(sheet, products, categories, progress, buffer);

    closer.workbook = nullptr;
    check(api.closeWorkbook(workbook), "Erro ao gravar a planilha");
    QFile written(QString::fromLocal8Bit(path));
    if (!written.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Erro ao ler a planilha: ") + written.errorString());
    return written.readAll();
}

}  // namespace StockWorkbook
