// The stock section at shop scale: 100,000 products.
//  - BM_FilterAndSort: one query of the products tab (search text, category,
//    low-stock flag, sort) over a prepared list, each matching some rows;
//    target: 16 ms (one frame).
//  - BM_BuildCatalogue: the list keys and orders built for a loaded list
//    (the Portuguese name order among them), as a worker does at each load.
//  - BM_LoadToShownModel: reply bytes to a shown model, the way the program
//    does it (decode and map off the window's thread, then the list keys),
//    first load and reload; reports the longest stall of the window's thread,
//    the resident memory and what the loaded list adds to it. Run it alone
//    (--benchmark_filter=Load) for the resident figure: the filter benchmark
//    keeps a catalogue of its own.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include "models/product.h"
#include "platform/heap_setup.h"
#include "providers/product_catalog.h"
#include "providers/product_list_model.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "utils/ordered_json.h"

namespace {

constexpr int kProducts = 100'000;

QByteArray reply(int count) {
    static const char* const kinds[] = {"Arroz", "Feijão",   "Café",     "Açúcar",     "Leite",
                                        "Óleo",  "Biscoito", "Sabonete", "Detergente", "Macarrão"};
    QByteArray text = R"({"success":true,"message":"","data":[)";
    text.reserve(count * 600);
    for (int i = 0; i < count; ++i) {
        if (i) text += ',';
        const QByteArray n = QByteArray::number(i + 1);
        text +=
            "{\"id\":" + n + ",\"sku\":\"" + (i % 7 ? n : "G" + n) + "\",\"name\":\"" +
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
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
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
            // Category 6 holds the products 5, 45, 85 ...; those at 5 mod 1000
            // have stock 5 of a minimum 5: 11 of them are named "marca 1…".
            filter = {.search = QStringLiteral("marca 1"),
                      .categoryId = 6,
                      .lowStockOnly = true,
                      .sort = ProductSort::NameDesc};
            break;
    }
    size_t shown = 0;
    for (auto _ : state) {
        const std::vector<int> rows = filter.apply(catalog);
        shown = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    // A query that matches nothing measures only the walk that rejects.
    if (shown == 0) state.SkipWithError("the query matched no product");
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_FilterAndSort)
    ->ArgName("query")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);

void BM_BuildCatalogue(benchmark::State& state) {
    static const QList<Product> list = products(kProducts);
    for (auto _ : state) {
        const ProductCatalog catalog(list);
        benchmark::DoNotOptimize(catalog.nameOrder().data());
    }
}
BENCHMARK(BM_BuildCatalogue)->Unit(benchmark::kMillisecond);

// One load the way the program makes it: the reply read into products off
// the window's thread as getProducts reads a large body (each product mapped
// as it is parsed), the provider's list replaced as ProductsProvider replaces
// it, and the stock page's model given the new list.
QCoro::Task<> loadToModel(QByteArray bytes, QList<Product>* providerList, ProductListModel* model) {
    HttpResult result;
    result.status = 200;
    // As the backend labels its replies: a reply without a charset would be
    // read as Latin-1 and converted, which the program never has to do.
    result.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    result.body = std::move(bytes);
    std::function<QList<Product>()> read = [result] {
        return ApiService::_productsFromReply(result);
    };
    result = HttpResult();
    QList<Product> loaded = co_await ReplyWorker::compute<QList<Product>>(std::move(read));
    providerList->swap(loaded);
    ReplyWorker::releaseLater(std::move(loaded));
    model->setProducts(*providerList);
}

// Runs `load` with the window's thread watched by a 1 ms timer: returns the
// longest time between two of its ticks, in milliseconds.
template <typename Load>
qint64 longestStall(ProductListModel& model, Load load) {
    QEventLoop loop;
    const QMetaObject::Connection ready =
        QObject::connect(&model, &ProductListModel::catalogReady, &loop, &QEventLoop::quit);
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    load();
    loop.exec();
    // What the load left to free is freed meanwhile, as the window goes on.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();
    QObject::disconnect(ready);
    return std::max(longest, sinceTick.elapsed());
}

// The first load of the stock page and a reload over it (the replaced list
// and catalogue are freed too). Counters: the longest stall of the window's
// thread over both, and the resident memory the loaded list adds to the
// process (measured after the reply bytes and everything replaced are freed).
void BM_LoadToShownModel(benchmark::State& state) {
    double longestStallMs = 0;
    double residentMb = 0;
    double addedMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        const double before = residentMegabytes();
        QByteArray first = reply(kProducts);
        QByteArray second = reply(kProducts);
        state.ResumeTiming();
        QList<Product> providerList;
        {
            ProductListModel model;
            longestStallMs = std::max<double>(longestStallMs, double(longestStall(model, [&] {
                                                  auto running = loadToModel(std::move(first),
                                                                             &providerList, &model);
                                              })));
            longestStallMs = std::max<double>(longestStallMs, double(longestStall(model, [&] {
                                                  auto running = loadToModel(std::move(second),
                                                                             &providerList, &model);
                                              })));
            state.PauseTiming();
            QThreadPool::globalInstance()->waitForDone();
            residentMb = residentMegabytes();
            addedMb = residentMb - before;
            benchmark::DoNotOptimize(model.rowCount());
        }
        providerList = {};
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["resident_mb"] = residentMb;
    state.counters["list_adds_mb"] = addedMb;
}
BENCHMARK(BM_LoadToShownModel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setUpHeap();  // as the program does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
