// The point of sale's product search at shop scale: one keystroke's filter
// (letters look in name, SKU and barcode; other text in SKU and barcode)
// over 100,000 prepared products. Target: 16 ms (one frame).
#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include "models/product.h"
#include "providers/product_catalog.h"

namespace {

constexpr int kProducts = 100'000;

// The static is built on the first call, outside any timed loop, and the three captured runs share
// it.
const ProductCatalog& catalog() {
    static const ProductCatalog prepared = [] {
        static const char* const kinds[] = {"Arroz",      "Feijão",  "Café",     "Açúcar",
                                            "Leite",      "Óleo",    "Biscoito", "Sabonete",
                                            "Detergente", "Macarrão"};
        QList<Product> products;
        products.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            const QString n = QString::number(i + 1);
            products.append(
                Product{.id = i + 1,
                        .sku = i % 7 ? n : QStringLiteral("G") + n,
                        .name = QString::fromUtf8(kinds[i % 10]) + QStringLiteral(" marca ") +
                                QString::number(i % 97) + QStringLiteral(" n") + n,
                        .barcode = QStringLiteral("789") + QString::number(1000000000 + i),
                        .salePrice = Money::fromCents(1990),
                        .stockQuantity = i % 250});
        }
        return ProductCatalog(products);
    }();
    return prepared;
}

// The typed text is converted once, outside the loop. The shown counter keeps the last match
// count.
void BM_SaleSearchKeystroke(benchmark::State& state, const char* text) {
    const ProductCatalog& prepared = catalog();
    const QString typed = QString::fromUtf8(text);
    for (auto _ : state) {
        const std::vector<int> shown = SaleSearch(typed).apply(prepared);
        benchmark::DoNotOptimize(shown.data());
        state.counters["shown"] = double(shown.size());
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_SaleSearchKeystroke, letters, "açúcar marca")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaleSearchKeystroke, digits, "7891000")->Unit(benchmark::kMillisecond);
// No generated name, SKU or barcode contains "zz".
BENCHMARK_CAPTURE(BM_SaleSearchKeystroke, rare, "zz")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
