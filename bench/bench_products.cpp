// A product list reply of 10,000 items, read into Product values the way
// getProducts reads it (transport checks, envelope, mapping) and written back
// as request text (straight from the fields; through OrderedJson values
// beside it): the stock section loads the whole list on every visit.
// Qt's QJsonDocument::fromJson on the same bytes runs beside it as the
// yardstick of the read path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include "models/product.h"
#include "services/api_service.h"
#include "services/http_client.h"
#include "utils/ordered_json.h"

namespace {

constexpr int kProducts = 10'000;

// Kinds vary as they do in real replies: ids and prices sometimes as text,
// optional fields null or missing.
QByteArray productsReply(int count, bool withDates = true) {
    QByteArray text = "{\"success\":true,\"message\":\"\",\"data\":[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ',';
        const QByteArray n = QByteArray::number(i + 1);
        text += "{\"id\":" + (i % 5 == 0 ? "\"" + n + "\"" : n);
        text += ",\"sku\":\"SKU-" + n + "\"";
        text += ",\"name\":\"Produto de teste n\\u00famero " + n + "\"";
        text +=
            i % 3 ? ",\"description\":\"Descrição do produto " + n + "\"" : ",\"description\":null";
        text += ",\"barcode\":\"789" + QByteArray::number(1000000000 + i) + "\"";
        text += ",\"category_id\":" + QByteArray::number(i % 40 + 1);
        text +=
            ",\"purchase_price\":" + (i % 7 == 0 ? QByteArray("\"12.50\"") : QByteArray("12.5"));
        text += ",\"sale_price\":" + QByteArray::number(19.9 + (i % 100), 'f', 2);
        text += ",\"stock_quantity\":" + QByteArray::number(i % 250);
        text += ",\"min_stock\":5";
        text += i % 2 ? ",\"max_stock\":100" : ",\"max_stock\":null";
        text += ",\"photo_path\":\"uploads/products/" + n + ".jpg\"";
        text += ",\"supplier_id\":null";
        text += ",\"is_active\":" + QByteArray(i % 11 ? "1" : "\"0\"");
        text += ",\"is_kit\":0,\"has_grid\":false";
        text += ",\"weight\":\"0.350\"";
        text += ",\"dimensions\":\"10x20x5\",\"notes\":null";
        text += ",\"endereco_estoque\":\"Corredor " + QByteArray::number(i % 12) + "\"";
        text += i % 4 && withDates
                    ? ",\"expiry_date\":\"2026-0" + QByteArray::number(i % 9 + 1) + "-15\""
                    : ",\"expiry_date\":null";
        text += ",\"batch_number\":\"L" + n + "\"";
        text +=
            withDates
                ? ",\"created_at\":\"2025-03-05 10:20:30\",\"updated_at\":\"2025-03-06 11:00:00\"}"
                : ",\"created_at\":null,\"updated_at\":null}";
    }
    text += "]}";
    return text;
}

// The reply as the transport hands it over.
HttpResult asReply(const QByteArray& text) {
    HttpResult reply;
    reply.status = 200;
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    reply.body = text;
    return reply;
}

// What getProducts does with the reply: the transport's checks and decoding,
// the envelope, and each element to a Product.
QList<Product> readProducts(const HttpResult& reply) {
    return ApiService::_productsFromReply(reply);
}

// The same through the whole decoded reply, as other lists are read.
QList<Product> readProductsThroughDocument(const HttpResult& reply) {
    return ApiService::_productList(ApiService::_handleResponse(reply));
}

// Straight from the fields to text, the form a list of products is written in.
QByteArray writeProducts(const QList<Product>& products) {
    return ProductApiExtension::toApiJson(products);
}

// The same text through one OrderedJson value per product, as a single
// product's request body is built.
QByteArray writeProductsThroughValues(const QList<Product>& products) {
    OrderedJson list = OrderedJson::array();
    for (const Product& product : products) list.append(product.toApiMap());
    return list.toJson();
}

// The whole road: reply bytes to products and back to request text.
void BM_ReadAndWriteProducts(benchmark::State& state) {
    const HttpResult reply = asReply(productsReply(kProducts));
    for (auto _ : state) benchmark::DoNotOptimize(writeProducts(readProducts(reply)));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

// The same road through the whole decoded reply, for comparison: see
// BM_ReadProductsThroughDocument.
void BM_ReadAndWriteProductsThroughDocument(benchmark::State& state) {
    const HttpResult reply = asReply(productsReply(kProducts));
    for (auto _ : state)
        benchmark::DoNotOptimize(writeProducts(readProductsThroughDocument(reply)));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_ReadProducts(benchmark::State& state) {
    const HttpResult reply = asReply(productsReply(kProducts));
    for (auto _ : state) benchmark::DoNotOptimize(readProducts(reply));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_ReadProductsThroughDocument(benchmark::State& state) {
    const HttpResult reply = asReply(productsReply(kProducts));
    for (auto _ : state) benchmark::DoNotOptimize(readProductsThroughDocument(reply));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

// The yardstick for the read path: Qt's own decoder on the same bytes.
void BM_QJsonDocumentFromJson(benchmark::State& state) {
    const QByteArray text = productsReply(kProducts);
    for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_WriteProducts(benchmark::State& state) {
    const QList<Product> products = readProducts(asReply(productsReply(kProducts)));
    for (auto _ : state) benchmark::DoNotOptimize(writeProducts(products));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_WriteProductsThroughValues(benchmark::State& state) {
    const QList<Product> products = readProducts(asReply(productsReply(kProducts)));
    for (auto _ : state) benchmark::DoNotOptimize(writeProductsThroughValues(products));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

// The steps one by one, to see where the time goes.
void BM_Step1_ParseText(benchmark::State& state) {
    const QByteArray text = productsReply(kProducts);
    for (auto _ : state) benchmark::DoNotOptimize(OrderedJson::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Step2_MapToProducts(benchmark::State& state) {
    const OrderedJson reply = OrderedJson::parse(productsReply(kProducts, state.range(0) != 0));
    for (auto _ : state) benchmark::DoNotOptimize(ApiService::_productList(reply));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_Step3_ProductsToJsonValues(benchmark::State& state) {
    const QList<Product> products =
        readProducts(asReply(productsReply(kProducts, state.range(0) != 0)));
    for (auto _ : state) {
        OrderedJson list = OrderedJson::array();
        for (const Product& product : products) list.append(product.toApiMap());
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_Step4_WriteText(benchmark::State& state) {
    OrderedJson list = OrderedJson::array();
    for (const Product& product : readProducts(asReply(productsReply(kProducts))))
        list.append(product.toApiMap());
    for (auto _ : state) benchmark::DoNotOptimize(list.toJson());
    state.SetItemsProcessed(state.iterations() * kProducts);
}

}  // namespace

BENCHMARK(BM_ReadAndWriteProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QJsonDocumentFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProductsThroughDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndWriteProductsThroughDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteProductsThroughValues)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step1_ParseText)->Unit(benchmark::kMillisecond);
// Argument 1: with the three dates of each product; 0: dates null.
BENCHMARK(BM_Step2_MapToProducts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step3_ProductsToJsonValues)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step4_WriteText)->Unit(benchmark::kMillisecond);

namespace {

// Prints the read path's time beside Qt's decoder, with the targets: the
// whole read and write of 10,000 products within 40 ms, the read path within
// 0.6 of QJsonDocument::fromJson on the same bytes.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const double ms = run.GetAdjustedRealTime();  // in the run's unit (ms)
            const std::string name = run.benchmark_name();
            if (name == "BM_ReadProducts") m_read = ms;
            if (name == "BM_QJsonDocumentFromJson") m_fromJson = ms;
            if (name == "BM_ReadAndWriteProducts") m_whole = ms;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_read > 0 && m_fromJson > 0)
            std::printf(
                "read path %.1f ms = %.2fx QJsonDocument::fromJson (%.1f ms), target <= 0.60x\n",
                m_read, m_read / m_fromJson, m_fromJson);
        if (m_whole > 0)
            std::printf("read + write of %d products %.1f ms, target <= 40 ms\n", kProducts,
                        m_whole);
    }

private:
    double m_read = 0;
    double m_fromJson = 0;
    double m_whole = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
