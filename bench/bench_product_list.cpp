// The stock section at shop scale: 100,000 products.
//  - BM_FilterAndSort: one query of the products tab (search text, category,
//    low-stock flag, sort) over a prepared list; target: 16 ms (one frame).
//  - BM_LoadToShownModel: reply bytes to a shown model, the way the program
//    does it (decode and map off the window's thread, then the list keys);
//    reports the longest stall of the window's thread and the resident memory.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "models/product.h"
#include "providers/product_catalog.h"
#include "providers/product_list_model.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "utils/ordered_json.h"

namespace {

constexpr int kProducts = 100'000;

QByteArray reply(int count) {
    static const char* const kinds[] = {"Arroz", "Feijão", "Café", "Açúcar", "Leite", "Óleo",
                                        "Biscoito", "Sabonete", "Detergente", "Macarrão"};
    QByteArray text = R"({"success":true,"message":"","data":[)";
    text.reserve(count * 600);
    for (int i = 0; i < count; ++i) {
        if (i) text += ',';
        const QByteArray n = QByteArray::number(i + 1);
        text += "{\"id\":" + n + ",\"sku\":\"" + (i % 7 ? n : "G" + n) + "\",\"name\":\"" +
                QByteArray(kinds[i % 10]) + " marca " + QByteArray::number(i % 97) + " n" + n +
                "\",\"description\":" + (i % 3 ? QByteArray("null") : "\"Produto " + n + "\"") +
                ",\"barcode\":\"789" + QByteArray::number(1000000000 + i) +
                "\",\"category_id\":" + QByteArray::number(i % 40 + 1) +
                ",\"purchase_price\":\"12.50\",\"sale_price\":" +
                QByteArray::number(19.9 + (i % 100), 'f', 2) +
                ",\"stock_quantity\":" + QByteArray::number(i % 250) +
                ",\"min_stock\":5,\"max_stock\":null,\"photo_path\":\"p/" + n +
                ".jpg\",\"supplier_id\":null,\"is_active\":1,\"is_kit\":0,\"has_grid\":false,"
                "\"weight\":null,\"dimensions\":null,\"notes\":null,\"endereco_estoque\":\"Corredor " +
                QByteArray::number(i % 12) +
                "\",\"expiry_date\":null,\"batch_number\":null,"
                "\"created_at\":\"2025-03-05 10:20:30\",\"updated_at\":\"2025-03-06 11:00:00\"}";
    }
    return text + "]}";
}

QList<Product> products(int count) {
    const OrderedJson parsed = OrderedJson::parse(reply(count));
    QList<Product> out;
    for (const OrderedJson& item : parsed.value("data").elements())
        out.append(ProductApiExtension::fromApiMap(item));
    return out;
}

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void BM_FilterAndSort(benchmark::State& state) {
    static const ProductCatalog catalog(products(kProducts));
    ProductFilter filter;
    switch (state.range(0)) {
        case 0:
            filter = {.search = QStringLiteral("café")};
            break;
        case 1:
            filter = {.categoryId = 7};
            break;
        case 2:
            filter = {.lowStockOnly = true, .sort = ProductSort::SkuDesc};
            break;
        default:
            filter = {.search = QStringLiteral("marca 1"), .categoryId = 7, .lowStockOnly = true,
                      .sort = ProductSort::NameDesc};
            break;
    }
    size_t shown = 0;
    for (auto _ : state) {
        const std::vector<int> rows = filter.apply(catalog);
        shown = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_FilterAndSort)
    ->ArgName("query")
    ->Arg(0)->Arg(1)->Arg(2)->Arg(3)
    ->Unit(benchmark::kMillisecond);

QCoro::Task<> loadToModel(QByteArray bytes, ProductListModel* model) {
    HttpResult result;
    result.status = 200;
    result.body = std::move(bytes);
    std::function<OrderedJson()> decode = [result] { return ApiService::_handleResponse(result); };
    const OrderedJson parsed = co_await ReplyWorker::compute<OrderedJson>(std::move(decode));
    std::function<QList<Product>()> map = [parsed] {
        QList<Product> out;
        const QList<OrderedJson> items = envelope::listData(parsed);
        out.reserve(items.size());
        for (const OrderedJson& item : items) out.append(ProductApiExtension::fromApiMap(item));
        return out;
    };
    const QList<Product> loaded = co_await ReplyWorker::compute<QList<Product>>(std::move(map));
    model->setProducts(loaded);
}

void BM_LoadToShownModel(benchmark::State& state) {
    const QByteArray bytes = reply(kProducts);
    double longestStallMs = 0;
    for (auto _ : state) {
        ProductListModel model;
        QEventLoop loop;
        QObject::connect(&model, &ProductListModel::catalogReady, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        sinceTick.start();
        ticker.start();
        auto running = loadToModel(bytes, &model);
        loop.exec();
        ticker.stop();
        longest = std::max(longest, sinceTick.elapsed());
        longestStallMs = std::max(longestStallMs, double(longest));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["resident_mb"] = residentMegabytes();
}
BENCHMARK(BM_LoadToShownModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
