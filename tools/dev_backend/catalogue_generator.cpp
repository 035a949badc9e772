#include "catalogue_generator.h"

#include <QList>
#include <QRandomGenerator>

#include "backend_state.h"

namespace devbackend {

namespace {

const char* const kKinds[] = {"Arroz",   "Feijão",  "Café",    "Açúcar",   "Leite",  "Óleo",
                              "Biscoito", "Sabonete", "Detergente", "Macarrão", "Farinha", "Suco",
                              "Refrigerante", "Chocolate", "Queijo", "Presunto", "Iogurte", "Shampoo"};
const char* const kBrands[] = {"Bom Preço", "Do Campo", "Serra Azul", "Ponto Certo", "Vale Verde",
                               "Sol Nascente", "Boa Safra", "Primavera"};
const char* const kSizes[] = {"200 g", "500 g", "1 kg", "2 kg", "1 L", "2 L", "350 ml", "90 g"};

}  // namespace

void generateProducts(BackendState& state, int count) {
    if (count <= 0) return;
    QRandomGenerator random(20240515);  // the same catalogue on every run
    const QDateTime now = state.now();
    qint64 nextId = BackendState::nextId(state.products);
    for (const qint64 companyId : state.companies.keys()) {
        QList<qint64> categories;
        for (const Category& c : std::as_const(state.categories))
            if (c.companyId == companyId) categories.append(c.id);
        for (int i = 0; i < count; ++i) {
            Product p;
            p.id = nextId++;
            p.companyId = companyId;
            const char* kind = kKinds[random.bounded(int(std::size(kKinds)))];
            p.name = QStringLiteral("%1 %2 %3 #%4")
                         .arg(QString::fromUtf8(kind),
                              QString::fromUtf8(kBrands[random.bounded(int(std::size(kBrands)))]),
                              QString::fromUtf8(kSizes[random.bounded(int(std::size(kSizes)))]))
                         .arg(i + 1);
            // Mostly numbers, some codes with letters: both SKU orders get exercised.
            p.sku = i % 7 == 0 ? QStringLiteral("G%1").arg(i + 1) : QString::number(100000 + i);
            p.barcode = QStringLiteral("789%1").arg(1000000000 + qint64(p.id), 10, 10, QLatin1Char('0'));
            p.description = i % 3 == 0 ? QStringLiteral("Produto gerado para testes de volume") : QString();
            if (!categories.isEmpty() && i % 5 != 0)
                p.categoryId = categories[random.bounded(int(categories.size()))];
            p.purchasePrice = double(random.bounded(100, 5000)) / 100.0;
            p.salePrice = std::round(p.purchasePrice * 135.0) / 100.0;
            p.minStock = random.bounded(0, 20);
            p.stockQuantity = i % 11 == 0 ? random.bounded(0, p.minStock + 1) : random.bounded(0, 500);
            p.enderecoEstoque = i % 4 == 0 ? QStringLiteral("Corredor %1, Prateleira %2")
                                                 .arg(random.bounded(1, 20))
                                                 .arg(random.bounded(1, 8))
                                           : QString();
            p.createdAt = p.updatedAt = now;
            state.products.insert(p.id, p);
        }
    }
}

}  // namespace devbackend
