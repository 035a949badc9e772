#include "services/excel_export_service.h"

#include <QDebug>
#include <QDir>
#include <QSaveFile>

#include "models/category.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "services/stock_workbook.h"
#include "utils/date_time.h"
#include "utils/outcome.h"

namespace {

const char* kTag = "[EXCEL_EXPORT]";
const QString kAllPrefix = QStringLiteral("estoque_produtos");

QString renamed(const QString& generated, const QString& prefix) {
    QString name = generated;
    return name.replace(kAllPrefix, prefix);
}

}  // namespace

ExcelExportService& ExcelExportService::instance() {
    static ExcelExportService service;
    return service;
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
        qWarning().noquote() << "❌" << kTag
                             << "Não foi possível determinar a pasta Downloads (HOME e USERPROFILE ausentes)";
        return std::nullopt;
    }
    const QString path = *folder + u'/' + fileName;
    // Written beside the target and renamed over it once complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning().noquote() << "❌" << kTag << "Erro ao salvar" << path << ":" << file.errorString();
        return std::nullopt;
    }
    return path;
}

QCoro::Task<QList<Product>> ExcelExportService::_getAllProducts() {
    Outcome<QList<Product>> loaded =
        co_await attempt(ApiService::getProducts(kAllProductsLimit, 0));
    if (loaded.ok()) co_return std::move(loaded.value());
    qWarning().noquote() << "❌" << kTag << "Erro ao buscar produtos:" << loaded.error();
    co_return QList<Product>{};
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
        qWarning().noquote() << "⚠️" << kTag << "Erro ao carregar categorias:" << loaded.error();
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
    if (path) qDebug().noquote() << "✅" << kTag << list.size() << "produtos exportados para" << *path;
    co_return path;
}

QCoro::Task<std::optional<QString>> ExcelExportService::exportFilteredProducts(QList<Product> products) {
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
    const QString name = renamed(_generateFileName(), QStringLiteral("produtos_vencimento_proximo"));
    QCoro::Task<std::optional<QString>> exported =
        exportProductsToExcel(std::move(expiring), name);
    co_return co_await std::move(exported);
}
