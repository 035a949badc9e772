#include "services/excel_export_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThreadPool>
#include <memory>
#include <utility>

#include "models/category.h"
#include "platform/local_file.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "services/stock_workbook.h"
#include "utils/app_exception.h"
#include "utils/date_time.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"

namespace {

const char* kTag = "[EXCEL_EXPORT]";
const QString kAllPrefix = QStringLiteral("estoque_produtos");

// "name (2).xlsx" up to this many copies of one name in the folder.
constexpr int kMaxNameCopies = 1000;
// A runaway paging (a backend that ignores the offset) stops here.
constexpr int kMaxPages = 1000;

QString renamed(const QString& generated, const QString& prefix) {
    QString name = generated;
    return name.replace(kAllPrefix, prefix);
}

}  // namespace

ExcelExportService& ExcelExportService::instance() {
    static ExcelExportService service;
    return service;
}

ExcelExportService::ExcelExportService() {
    // Work folders of an export that was killed, looked for on a worker: the
    // stock page creates the service while the main window is built, and the
    // system's temporary folder may hold thousands of entries.
    QThreadPool::globalInstance()->start([] { StockWorkbook::removeAbandonedWorkFolders(); });
}

QString ExcelExportService::_generateFileName() {
    const DateTime now = DateTime::now();
    return QStringLiteral("%1_%2-%3-%4_%5-%6-%7.xlsx")
        .arg(kAllPrefix)
        .arg(now.year(), 4, 10, QLatin1Char('0'))
        .arg(now.month(), 2, 10, QLatin1Char('0'))
        .arg(now.day(), 2, 10, QLatin1Char('0'))
        .arg(now.hour(), 2, 10, QLatin1Char('0'))
        .arg(now.minute(), 2, 10, QLatin1Char('0'))
        .arg(now.second(), 2, 10, QLatin1Char('0'));
}

bool ExcelExportService::isBareFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<QString> ExcelExportService::downloadsFolder() {
    QString base = qEnvironmentVariable("HOME");
    if (base.isEmpty()) base = qEnvironmentVariable("USERPROFILE");
    if (base.isEmpty()) return std::nullopt;
    return base + QStringLiteral("/Downloads");
}

QString ExcelExportService::_exportFolder() {
    const std::optional<QString> folder = downloadsFolder();
    if (!folder)
        throw AppException(QStringLiteral(
            "não foi possível determinar a pasta Downloads (HOME e USERPROFILE ausentes)"));
    if (QFileInfo(*folder).isDir()) return *folder;
    // A home without Downloads (a new account, a server profile): the
    // folder is made, as the system would on first use.
    if (QDir().mkpath(*folder)) {
        qDebug().noquote() << "📁" << kTag << "Pasta criada:" << *folder;
        return *folder;
    }
    const QString home = QFileInfo(*folder).path();
    if (QFileInfo(home).isDir() && QFileInfo(home).isWritable()) {
        qWarning().noquote() << "⚠️" << kTag << "Não foi possível criar" << *folder
                             << "- o arquivo vai para" << home;
        return home;
    }
    throw AppException(QStringLiteral("não foi possível criar a pasta ") +
                       QDir::toNativeSeparators(*folder));
}

namespace {

// Moves the finished work file `from` to the first free name made of
// `fileName` in `folder` ("name (2).xlsx" and so on), never replacing a
// file; the path, or a failure thrown.
QString moveIntoPlace(const QString& from, const QString& folder, const QString& fileName) {
    QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const int dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    for (int copy = 1; copy <= kMaxNameCopies; ++copy) {
        const QString name =
            copy == 1 ? fileName : QStringLiteral("%1 (%2)%3").arg(stem).arg(copy).arg(suffix);
        const QString path = folder + u'/' + name;
        if (QFileInfo::exists(path)) continue;
        QFile file(from);
        // A renaming that never replaces, so an earlier export (or any file
        // the user keeps under that name) survives, even against a racing writer.
        if (file.rename(path)) return path;
        if (!QFileInfo::exists(path))
            throw AppException(QStringLiteral("não foi possível gravar ") +
                               QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                               LocalFile::errorText(file.error()));
    }
    throw AppException(QStringLiteral("nenhum nome livre para ") + fileName +
                       QStringLiteral(" em ") + QDir::toNativeSeparators(folder));
}

// A work file's name beside the target, taken so that nobody else writes it.
// A failed export leaves no work file behind: the writer and the file go on
// a worker (freeing the rows written so far may take a moment).
QCoro::Task<> discardWork(std::shared_ptr<StockWorkbook::Writer> writer, QString work) {
    if (work.isEmpty()) co_return;
    std::function<void()> discard = [writer = std::move(writer), work]() mutable {
        writer.reset();
        QFile::remove(work);
    };
    co_await attempt(ReplyWorker::run(std::move(discard)));
}

QString reserveWorkFile(const QString& folder, const QString& fileName) {
    QTemporaryFile file(folder + QStringLiteral("/.") + fileName + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw AppException(QStringLiteral("não foi possível gravar na pasta ") +
                           QDir::toNativeSeparators(folder) + QStringLiteral(": ") +
                           LocalFile::errorText(file.error()));
    file.setAutoRemove(false);
    return file.fileName();
}

}  // namespace

std::optional<QString> ExcelExportService::_saveToFile(const QByteArray& bytes,
                                                       const QString& fileName) {
    if (!isBareFileName(fileName)) {
        qWarning().noquote() << "❌" << kTag << "Nome de arquivo recusado:" << fileName;
        return std::nullopt;
    }
    const Outcome<QString> saved = attemptNow([&] {
        const QString folder = _exportFolder();
        const QString work = reserveWorkFile(folder, fileName);
        QFile file(work);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            const QString error = LocalFile::errorText(file.error());
            file.remove();
            throw AppException(QStringLiteral("não foi possível gravar ") + fileName +
                               QStringLiteral(": ") + error);
        }
        file.close();
        try {
            return moveIntoPlace(work, folder, fileName);
        } catch (...) {
            QFile::remove(work);
            throw;
        }
    });
    if (!saved.ok()) {
        qWarning().noquote() << "❌" << kTag << "Erro ao salvar" << fileName << ":" << saved.error();
        return std::nullopt;
    }
    return saved.value();
}

QCoro::Task<QList<Product>> ExcelExportService::_getAllProducts() {
    // Page by page: one request used to cut a larger stock at the first
    // page and still report success. A page shorter than asked is the last.
    QList<Product> all;
    for (int page = 0; page < kMaxPages; ++page) {
        const int offset = int(all.size());
        Outcome<QList<Product>> loaded =
            co_await attempt(ApiService::getProducts(kAllProductsLimit, offset));
        if (!loaded.ok()) {
            // A stock read in part would be written as if it were whole.
            qWarning().noquote() << "❌" << kTag << "Erro ao buscar produtos:" << loaded.error();
            co_return QList<Product>{};
        }
        QList<Product>& rows = loaded.value();
        const bool last = rows.size() < kAllProductsLimit;
        if (page > 0 && !rows.isEmpty() && rows.first().id && rows.first().id == all.first().id) {
            qWarning().noquote() << "⚠️" << kTag
                                 << "A lista de produtos repetiu a primeira página";
            break;
        }
        all.append(std::move(rows));
        if (last) break;
    }
    co_return all;
}

std::optional<QString> ExcelExportService::_fail(Problem::Kind kind, const QString& text) {
    if (kind == Problem::Kind::Failed)
        qWarning().noquote() << "❌" << kTag << "Erro ao exportar produtos:" << text;
    else
        qDebug().noquote() << "⚠️" << kTag << text;
    m_lastProblem = Problem{kind, text};
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportProductsToExcel(
    std::optional<QList<Product>> products, std::optional<QString> filePath) {
    const QString name = filePath ? *filePath : _generateFileName();
    if (!products) {
        QCoro::Task<std::optional<QString>> exported = _export(
            std::nullopt, {}, name, QStringLiteral("Nenhum produto cadastrado para exportar"));
        co_return co_await std::move(exported);
    }
    auto list = std::make_shared<const QList<Product>>(std::move(*products));
    GivenRows given{list->size(),
                    [list](qsizetype from, qsizetype n) { return list->mid(from, n); }};
    QCoro::Task<std::optional<QString>> exported =
        _export(std::move(given), {}, name, QStringLiteral("Nenhum produto para exportar"));
    co_return co_await std::move(exported);
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportFilteredProducts(qsizetype count,
                                                                               RowBatches batch) {
    QCoro::Task<std::optional<QString>> exported =
        _export(GivenRows{count, std::move(batch)}, {}, _generateFileName(),
                QStringLiteral("Nenhum produto para exportar"));
    co_return co_await std::move(exported);
}

QCoro::Task<std::optional<QString>> ExcelExportService::_export(
    std::optional<GivenRows> given, std::function<bool(const Product&)> keep, QString fileName,
    QString nothing) {
    using Kind = Problem::Kind;
    m_lastProblem.reset();
    emit progress(0, 0);
    if (!isBareFileName(fileName))
        co_return _fail(Kind::Failed, QStringLiteral("nome de arquivo recusado: ") + fileName);
    // Checked before anything is asked of the backend: without a home
    // folder no file can be written, however many products there are.
    if (!downloadsFolder())
        co_return _fail(Kind::Failed,
                        QStringLiteral("não foi possível determinar a pasta Downloads "
                                       "(HOME e USERPROFILE ausentes)"));

    // The rows are written as each page arrives, on a worker, in constant
    // memory: the whole stock is never held twice (the stock page holds it
    // already), nor the workbook's cells. One step at a time touches the
    // writer, whichever worker runs it.
    std::shared_ptr<StockWorkbook::Writer> writer;
    QString folder;
    QString work;
    StockWorkbook::CategoryNames categories;
    bool categoriesRead = false;
    const qsizetype total = given ? given->count : 0;  // 0: not known while paging
    // Rows are reported from the worker, queued to this thread; the shared
    // service lives for the whole run.
    const StockWorkbook::Progress report = [this](qsizetype done, qsizetype of) {
        QMetaObject::invokeMethod(
            this, [this, done, of] { emit progress(done, of); }, Qt::QueuedConnection);
    };
    qsizetype fetched = 0;
    std::optional<qint64> firstId;
    bool more = true;
    for (int page = 0; more && page < kMaxPages; ++page) {
        // Given rows are copied a page at a time, on the worker that writes them.
        QList<Product> batch;
        qsizetype givenFrom = 0;
        qsizetype givenCount = 0;
        if (given) {
            givenFrom = qsizetype(page) * kAllProductsLimit;
            givenCount = std::min<qsizetype>(kAllProductsLimit, given->count - givenFrom);
            more = givenFrom + givenCount < given->count;
            if (givenCount <= 0) break;
        } else {
            Outcome<QList<Product>> loaded =
                co_await attempt(ApiService::getProducts(kAllProductsLimit, int(fetched)));
            if (!loaded.ok()) {
                // A stock read in part would be written as if it were whole.
                QCoro::Task<> discarding = discardWork(std::exchange(writer, nullptr), work);
                co_await std::move(discarding);
                co_return _fail(Kind::Failed, QStringLiteral("não foi possível carregar os "
                                                             "produtos (") +
                                                  failureDetail(loaded.reason()) + u')');
            }
            batch = std::move(loaded.value());
            more = batch.size() >= kAllProductsLimit;
            if (page > 0 && !batch.isEmpty() && batch.first().id && batch.first().id == firstId) {
                qWarning().noquote()
                    << "⚠️" << kTag << "A lista de produtos repetiu a primeira página";
                break;
            }
            if (page == 0 && !batch.isEmpty()) firstId = batch.first().id;
            fetched += batch.size();
            if (keep) batch.removeIf([&keep](const Product& p) { return !keep(p); });
            if (batch.isEmpty()) continue;
        }

        if (!categoriesRead) {
            categoriesRead = true;
            const Outcome<QList<Category>> loaded = co_await attempt(ApiService::getCategories());
            if (loaded.ok()) {
                for (const Category& category : loaded.value())
                    if (category.id) categories.insert(*category.id, category.name);
            } else {
                qWarning().noquote()
                    << "⚠️" << kTag << "Erro ao carregar categorias:" << loaded.error();
            }
        }
        if (!writer) {
            const Outcome<QString> opened = attemptNow([&fileName, &folder] {
                folder = _exportFolder();
                return reserveWorkFile(folder, fileName);
            });
            if (!opened.ok()) co_return _fail(Kind::Failed, failureDetail(opened.reason()));
            work = opened.value();
            std::function<std::shared_ptr<StockWorkbook::Writer>()> open = [work] {
                return std::make_shared<StockWorkbook::Writer>(work);
            };
            Outcome<std::shared_ptr<StockWorkbook::Writer>> made =
                co_await attempt(ReplyWorker::compute(std::move(open)));
            if (!made.ok()) {
                QCoro::Task<> discarding = discardWork(std::exchange(writer, nullptr), work);
                co_await std::move(discarding);
                co_return _fail(Kind::Failed, QStringLiteral("erro ao montar a planilha (") +
                                                  failureDetail(made.reason()) + u')');
            }
            writer = std::move(made.value());
        }
        // The page is freed on the worker too, once written.
        std::function<void()> write = [writer, batch = std::move(batch),
                                       source = given ? given->batch : RowBatches(), givenFrom,
                                       givenCount, categories, report, total]() mutable {
            if (source) batch = source(givenFrom, givenCount);
            writer->addRows(batch, categories, report, total);
            QList<Product> done = std::move(batch);
        };
        const Outcome<void> wrote = co_await attempt(ReplyWorker::run(std::move(write)));
        if (!wrote.ok()) {
            QCoro::Task<> discarding = discardWork(std::exchange(writer, nullptr), work);
            co_await std::move(discarding);
            co_return _fail(Kind::Failed, QStringLiteral("erro ao montar a planilha (") +
                                              failureDetail(wrote.reason()) + u')');
        }
    }
    if (!writer) co_return _fail(Kind::NothingToExport, nothing);
    // The count is known now, also for a stock read page by page.
    emit progress(writer->rowCount(), writer->rowCount());

    std::function<QString()> finish = [writer, work, folder, fileName] {
        writer->close();
        try {
            return moveIntoPlace(work, folder, fileName);
        } catch (...) {
            QFile::remove(work);
            throw;
        }
    };
    const qsizetype rows = writer->rowCount();
    const Outcome<QString> path = co_await attempt(ReplyWorker::compute(std::move(finish)));
    if (!path.ok()) {
        QCoro::Task<> discarding = discardWork(std::exchange(writer, nullptr), work);
        co_await std::move(discarding);
        co_return _fail(Kind::Failed, failureDetail(path.reason()));
    }
    writer.reset();
    qDebug().noquote() << "✅" << kTag << rows << "produtos exportados para" << path.value();
    co_return path.value();
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportFilteredProducts(
    QList<Product> products) {
    QCoro::Task<std::optional<QString>> exported = exportProductsToExcel(std::move(products));
    co_return co_await std::move(exported);
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportLowStockProducts() {
    const QString name = renamed(_generateFileName(), QStringLiteral("produtos_estoque_baixo"));
    std::function<bool(const Product&)> low = [](const Product& p) {
        return p.stockQuantity <= p.minStock;
    };
    QCoro::Task<std::optional<QString>> exported =
        _export(std::nullopt, std::move(low), name,
                QStringLiteral("Nenhum produto com estoque baixo para exportar"));
    co_return co_await std::move(exported);
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportExpiringProducts() {
    const QString name =
        renamed(_generateFileName(), QStringLiteral("produtos_vencimento_proximo"));
    std::function<bool(const Product&)> expiring = [](const Product& p) {
        return p.expiryDate && p.isNearExpiry();
    };
    QCoro::Task<std::optional<QString>> exported =
        _export(std::nullopt, std::move(expiring), name,
                QStringLiteral("Nenhum produto próximo do vencimento para exportar"));
    co_return co_await std::move(exported);
}
