// A product list reply of 10,000 items, read into Product values and written
// back: the stock section loads the whole list on every visit.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include "models/product.h"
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

QList<Product> readProducts(const QByteArray& text) {
    const OrderedJson reply = OrderedJson::parse(text);
    const auto& elements = reply.value("data").elements();
    QList<Product> products;
    products.reserve(elements.size());
    for (const OrderedJson& element : elements) products.append(Product::fromApiMap(element));
    return products;
}

QByteArray writeProducts(const QList<Product>& products) {
    OrderedJson list = OrderedJson::array();
    for (const Product& product : products) list.append(product.toApiMap());
    return list.toJson();
}

QList<Product> mapProducts(const OrderedJson& reply) {
    const auto& elements = reply.value("data").elements();
    QList<Product> products;
    products.reserve(elements.size());
    for (const OrderedJson& element : elements) products.append(Product::fromApiMap(element));
    return products;
}

// The whole road: reply text to products and back to JSON text.
void BM_ReadAndWriteProducts(benchmark::State& state) {
    const QByteArray text = productsReply(kProducts);
    for (auto _ : state) benchmark::DoNotOptimize(writeProducts(readProducts(text)));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_ReadProducts(benchmark::State& state) {
    const QByteArray text = productsReply(kProducts);
    for (auto _ : state) benchmark::DoNotOptimize(readProducts(text));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_WriteProducts(benchmark::State& state) {
    const QList<Product> products = readProducts(productsReply(kProducts));
    for (auto _ : state) benchmark::DoNotOptimize(writeProducts(products));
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
    for (auto _ : state) benchmark::DoNotOptimize(mapProducts(reply));
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_Step3_ProductsToJsonValues(benchmark::State& state) {
    const QList<Product> products = readProducts(productsReply(kProducts, state.range(0) != 0));
    for (auto _ : state) {
        OrderedJson list = OrderedJson::array();
        for (const Product& product : products) list.append(product.toApiMap());
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void BM_Step4_WriteText(benchmark::State& state) {
    OrderedJson list = OrderedJson::array();
    for (const Product& product : readProducts(productsReply(kProducts)))
        list.append(product.toApiMap());
    for (auto _ : state) benchmark::DoNotOptimize(list.toJson());
    state.SetItemsProcessed(state.iterations() * kProducts);
}

}  // namespace

BENCHMARK(BM_ReadAndWriteProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteProducts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step1_ParseText)->Unit(benchmark::kMillisecond);
// Argument 1: with the three dates of each product; 0: dates null.
BENCHMARK(BM_Step2_MapToProducts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step3_ProductsToJsonValues)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step4_WriteText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
