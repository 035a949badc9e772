#include "services/excel_export_service.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include "models/category.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "services/stock_workbook.h"
#include "utils/date_time.h"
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
    // Work folders of an export that was killed; after the first frame, as
    // the stock page creates the service while the main window is built.
    QTimer::singleShot(0, this, [] { StockWorkbook::removeAbandonedWorkFolders(); });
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

std::optional<QString> ExcelExportService::_saveToFile(const QByteArray& bytes,
                                                       const QString& fileName) {
    if (!isBareFileName(fileName)) {
        qWarning().noquote() << "❌" << kTag << "Nome de arquivo recusado:" << fileName;
        return std::nullopt;
    }
    const std::optional<QString> folder = downloadsFolder();
    if (!folder) {
        qWarning().noquote()
            << "❌" << kTag
            << "Não foi possível determinar a pasta Downloads (HOME e USERPROFILE ausentes)";
        return std::nullopt;
    }
    // Written beside the target, then moved to the first free name: a
    // renaming that never replaces, so an earlier export (or any file the
    // user keeps under that name) survives, even against a racing writer.
    QTemporaryFile file(*folder + QStringLiteral("/.") + fileName + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        qWarning().noquote() << "❌" << kTag << "Erro ao salvar" << fileName << ":"
                             << file.errorString();
        return std::nullopt;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    const int dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    for (int copy = 1; copy <= kMaxNameCopies; ++copy) {
        const QString name =
            copy == 1 ? fileName : QStringLiteral("%1 (%2)%3").arg(stem).arg(copy).arg(suffix);
        const QString path = *folder + u'/' + name;
        if (QFileInfo::exists(path)) continue;
        if (file.rename(path)) {
            file.setAutoRemove(false);
            return path;
        }
        if (!QFileInfo::exists(path)) {
            qWarning().noquote() << "❌" << kTag << "Erro ao salvar" << path << ":"
                                 << file.errorString();
            return std::nullopt;
        }
    }
    qWarning().noquote() << "❌" << kTag << "Nenhum nome livre para" << fileName;
    return std::nullopt;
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

QCoro::Task<std::optional<QString>> ExcelExportService::exportProductsToExcel(
    std::optional<QList<Product>> products, std::optional<QString> filePath) {
    emit progress(0, 0);
    QList<Product> list;
    if (products)
        list = std::move(*products);
    else
        list = co_await _getAllProducts();
    if (list.isEmpty()) co_return std::nullopt;
    const QString fileName = filePath ? *filePath : _generateFileName();
    if (!isBareFileName(fileName)) {
        qWarning().noquote() << "❌" << kTag << "Nome de arquivo recusado:" << fileName;
        co_return std::nullopt;
    }

    StockWorkbook::CategoryNames categories;
    const Outcome<QList<Category>> loaded = co_await attempt(ApiService::getCategories());
    if (loaded.ok()) {
        for (const Category& category : loaded.value())
            if (category.id) categories.insert(*category.id, category.name);
    } else {
        qWarning().noquote() << "⚠️" << kTag
                             << "Erro ao carregar categorias:" << loaded.error();
    }

    // Rows are reported from the worker, queued to this thread; the shared
    // service lives for the whole run.
    StockWorkbook::Progress report = [this](qsizetype done, qsizetype total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
    };
    emit progress(0, list.size());
    std::function<QByteArray()> build = [&list, &categories, &report] {
        return StockWorkbook::encode(list, categories, report);
    };
    const Outcome<QByteArray> bytes = co_await attempt(ReplyWorker::compute(std::move(build)));
    if (!bytes.ok()) {
        qWarning().noquote() << "❌" << kTag << "Erro ao montar a planilha:" << bytes.error();
        co_return std::nullopt;
    }
    const std::optional<QString> path = _saveToFile(bytes.value(), fileName);
    if (path)
        qDebug().noquote() << "✅" << kTag << list.size() << "produtos exportados para" << *path;
    co_return path;
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportFilteredProducts(
    QList<Product> products) {
    QCoro::Task<std::optional<QString>> exported = exportProductsToExcel(std::move(products));
    co_return co_await std::move(exported);
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportLowStockProducts() {
    emit progress(0, 0);
    const QList<Product> all = co_await _getAllProducts();
    QList<Product> low;
    for (const Product& p : all)
        if (p.stockQuantity <= p.minStock) low.append(p);
    if (low.isEmpty()) co_return std::nullopt;
    const QString name = renamed(_generateFileName(), QStringLiteral("produtos_estoque_baixo"));
    QCoro::Task<std::optional<QString>> exported = exportProductsToExcel(std::move(low), name);
    co_return co_await std::move(exported);
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportExpiringProducts() {
    emit progress(0, 0);
    const QList<Product> all = co_await _getAllProducts();
    QList<Product> expiring;
    for (const Product& p : all)
        if (p.expiryDate && p.isNearExpiry()) expiring.append(p);
    if (expiring.isEmpty()) co_return std::nullopt;
    const QString name =
        renamed(_generateFileName(), QStringLiteral("produtos_vencimento_proximo"));
    QCoro::Task<std::optional<QString>> exported = exportProductsToExcel(std::move(expiring), name);
    co_return co_await std::move(exported);
}
