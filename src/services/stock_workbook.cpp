#include "services/stock_workbook.h"

#include <xlsxwriter.h>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <mutex>
#include <optional>
#include <utility>

#include "build_config.h"
#include "models/product.h"
#include "platform/library_entries.h"
#include "platform/local_file.h"
#include "utils/app_exception.h"

namespace StockWorkbook {

namespace {

// How often the writer reports its progress.
constexpr qsizetype kProgressEvery = 250;
const QString kWorkFolderPrefix = QStringLiteral("quorvel-planilha-");
const QString kInUseName = QStringLiteral("em-uso.lock");
// A work folder is locked the moment after it is made; one seen without its
// lock is taken for abandoned only once it is this old, so a folder another
// export (another program, or another Quorvel) has just made and not yet
// locked is never removed under it.
constexpr qint64 kUnlockedFolderGraceSeconds = 60 * 60;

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
// an export opens it and the last export running closes it: the login page,
// a session that never exports, and one that exported an hour ago, do not
// carry its code and the tables the loader made private to this process
// (about 0.4 MB with the zip library it links). The libcrypto it links
// stays once loaded: that library asks never to be unloaded.
struct XlsxApi {
    decltype(&workbook_new_opt) newWorkbook = nullptr;
    decltype(&workbook_add_worksheet) addWorksheet = nullptr;
    decltype(&workbook_close) closeWorkbook = nullptr;
    decltype(&lxw_workbook_free) freeWorkbook = nullptr;
    decltype(&worksheet_write_string) writeString = nullptr;
    decltype(&worksheet_write_number) writeNumber = nullptr;
    decltype(&lxw_strerror) errorText = nullptr;
};

// Holds the writer open for as long as it lives. Throws AppException when
// the library cannot be opened.
class XlsxUse {
public:
    XlsxUse();
    ~XlsxUse();
    XlsxUse(const XlsxUse&) = delete;
    XlsxUse& operator=(const XlsxUse&) = delete;
};

#ifdef QUORVEL_XLSXWRITER_ON_DEMAND
// Changed only by the first use to start and the last to end, under the
// lock; read by the uses in between (exports run off the interface thread,
// several at once).
struct OpenXlsx {
    std::mutex guard;
    int uses = 0;
    std::optional<LibraryEntries> library;
    XlsxApi api;
};
OpenXlsx& openXlsx() {
    static OpenXlsx open;
    return open;
}

XlsxUse::XlsxUse() {
    OpenXlsx& open = openXlsx();
    const std::lock_guard<std::mutex> lock(open.guard);
    if (open.uses == 0) {
        LibraryEntries& library = open.library.emplace(QStringLiteral(QUORVEL_XLSXWRITER_LIBRARY));
        XlsxApi& api = open.api;
        const auto bind = [&library](auto& entry, const char* name) { library.bind(entry, name); };
        bind(api.newWorkbook, "workbook_new_opt");
        bind(api.addWorksheet, "workbook_add_worksheet");
        bind(api.closeWorkbook, "workbook_close");
        bind(api.freeWorkbook, "lxw_workbook_free");
        bind(api.writeString, "worksheet_write_string");
        bind(api.writeNumber, "worksheet_write_number");
        bind(api.errorText, "lxw_strerror");
        if (!library.failure.isEmpty()) {
            // The loader's words are English and name files: the console
            // gets them, the user a sentence of their own.
            qWarning().noquote() << "⚠️ [EXCEL] Biblioteca de planilhas não carregada:"
                                 << library.failure;
            api = {};
            library.unload();
            open.library.reset();
            throw AppException(
                QStringLiteral("Biblioteca de planilhas indisponível neste computador"));
        }
    }
    ++open.uses;
}

XlsxUse::~XlsxUse() {
    OpenXlsx& open = openXlsx();
    const std::lock_guard<std::mutex> lock(open.guard);
    if (--open.uses > 0) return;
    open.api = {};
    open.library->unload();
    open.library.reset();
}

// Valid while an XlsxUse lives.
const XlsxApi& xlsx() {
    return openXlsx().api;
}
#else
XlsxUse::XlsxUse() = default;
XlsxUse::~XlsxUse() = default;

const XlsxApi& xlsx() {
    static const XlsxApi api{&workbook_new_opt,  &workbook_add_worksheet, &workbook_close,
                             &lxw_workbook_free, &worksheet_write_string, &worksheet_write_number,
                             &lxw_strerror};
    return api;
}
#endif

// The library's own words for its errors are English.
QString errorWords(lxw_error error) {
    switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("memória insuficiente");
        case LXW_ERROR_CREATING_XLSX_FILE:
            return QStringLiteral("não foi possível criar o arquivo da planilha");
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
            return QStringLiteral("não foi possível usar um arquivo temporário");
        default:
            return QStringLiteral("erro %1 ao montar a planilha").arg(int(error));
    }
}

void check(lxw_error error, const char* what) {
    if (error == LXW_NO_ERROR) return;
    qWarning().noquote() << "⚠️ [EXCEL]" << what << QString::fromUtf8(xlsx().errorText(error));
    throw AppException(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), errorWords(error)));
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
    // A quotient of the backend's numbers, as they came: no amount of money.
    const double sale = product.salePrice.number();
    const double margin = sale > 0 ? (sale - product.purchasePrice.number()) / sale * 100 : 0.0;
    return QString::number(margin, 'f', 2);
}

std::array<Cell, kColumnCount> rowCells(const Product& p, const CategoryNames& categories) {
    return {
        text(textOf(p.sku)),
        text(p.name),
        text(textOf(p.description)),
        text(textOf(p.barcode)),
        text(p.categoryId ? categories.value(*p.categoryId) : QString()),
        real(p.purchasePrice.number()),
        real(p.salePrice.number()),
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
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& name : names) {
        QDir folder(root + u'/' + name);
        const QString lockPath = folder.filePath(kInUseName);
        if (!QFileInfo::exists(lockPath)) {
            const QDateTime made = QFileInfo(folder.path()).lastModified().toUTC();
            if (!made.isValid() || made.secsTo(now) < kUnlockedFolderGraceSeconds) continue;
        }
        // Another running export keeps its lock; only a dead one's goes. The
        // lock is held while the folder goes, so nobody takes it meanwhile.
        QLockFile inUse(lockPath);
        inUse.setStaleLockTime(0);
        if (!inUse.tryLock(0)) continue;
        if (folder.removeRecursively()) ++removed;
    }
    return removed;
}

namespace {

// A folder of the system's temporary folder for one workbook's files, locked
// for as long as it lives: removeAbandonedWorkFolders, run by any Quorvel
// that starts, leaves it alone.
struct WorkFolder {
    QTemporaryDir folder{QDir::tempPath() + u'/' + kWorkFolderPrefix + QStringLiteral("XXXXXX")};
    std::unique_ptr<QLockFile> inUse;

    WorkFolder() {
        if (!folder.isValid()) {
            // The system's words are English: the console gets them.
            qWarning().noquote() << "⚠️ [EXCEL] Pasta temporária não criada:"
                                 << folder.errorString();
            throw AppException(QStringLiteral("Pasta temporária indisponível"));
        }
        // Released before the folder is removed; a killed export leaves it
        // stale, which marks the folder as abandoned.
        inUse = std::make_unique<QLockFile>(folder.filePath(kInUseName));
        inUse->setStaleLockTime(0);
        if (!inUse->tryLock(0)) throw AppException(QStringLiteral("Pasta temporária indisponível"));
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
};

}  // namespace

// The work folder of one workbook: libxlsxwriter keeps each sheet's rows
// there until the file is written. Held (locked) for as long as it is used.
struct Writer::State {
    XlsxUse library;  // first made, last gone
    WorkFolder work;
    QByteArray path;
    QByteArray tmpdir;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    qsizetype rows = 0;
    QByteArray buffer;  // reused for every text cell
};

Writer::Writer(const QString& path) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.path = QDir::toNativeSeparators(path).toLocal8Bit();
    s.tmpdir = QDir::toNativeSeparators(s.work.folder.path()).toLocal8Bit();
    lxw_workbook_options options{};
    // Each row goes to the work folder as soon as the next one starts: the
    // memory stays that of one row whatever the stock's size. Rows must come
    // in order, which they do.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = s.tmpdir.data();
    const XlsxApi& api = xlsx();
    s.workbook = api.newWorkbook(s.path.constData(), &options);
    if (!s.workbook) throw AppException(QStringLiteral("Erro ao criar a planilha"));
    s.sheet = api.addWorksheet(s.workbook, "Estoque");
    if (!s.sheet) throw AppException(QStringLiteral("Erro ao criar a aba da planilha"));
    _setupHeaders(s.sheet, s.buffer);
}

Writer::~Writer() {
    // Not closed: the rows written so far are dropped, no file is written.
    if (m_state && m_state->workbook) xlsx().freeWorkbook(m_state->workbook);
}

void Writer::addRows(const QList<Product>& products, const CategoryNames& categories,
                     const Progress& progress, qsizetype total) {
    State& s = *m_state;
    if (!s.workbook) throw AppException(QStringLiteral("Planilha já fechada"));
    for (const Product& product : products) {
        const std::array<Cell, kColumnCount> cells = rowCells(product, categories);
        // The product at position k fills sheet row k + 2 (index k + 1).
        const lxw_row_t row = lxw_row_t(s.rows + 1);
        for (int c = 0; c < kColumnCount; ++c)
            writeCell(s.sheet, row, lxw_col_t(c), cells[size_t(c)], s.buffer);
        ++s.rows;
        if (progress && s.rows % kProgressEvery == 0) progress(s.rows, total);
    }
    if (progress) progress(s.rows, total);
}

qsizetype Writer::rowCount() const {
    return m_state->rows;
}

void Writer::close() {
    State& s = *m_state;
    lxw_workbook* workbook = std::exchange(s.workbook, nullptr);
    if (!workbook) return;
    check(xlsx().closeWorkbook(workbook), "Erro ao gravar a planilha");
}

QByteArray encode(const QList<Product>& products, const CategoryNames& categories,
                  const Progress& progress) {
    // Locked like the writer's own folder: the finished file is read back
    // from here, and another Quorvel starting meanwhile must not remove it.
    const WorkFolder out;
    const QString path = out.folder.filePath(QStringLiteral("estoque.xlsx"));
    {
        Writer writer(path);
        writer.addRows(products, categories, progress, products.size());
        writer.close();
    }
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Erro ao ler a planilha: ") +
                           LocalFile::errorText(written.error()));
    return written.readAll();
}

}  // namespace StockWorkbook
