/*
 * Fills the in-memory backend state with made-up products and customers for every company, so
 * volume can be tried without a seed that large. Each generator seeds its own QRandomGenerator
 * with a fixed number and draws values in a fixed order, so a given count and starting state give
 * the same records on every run. New ids continue after the highest ones already in the state and
 * keep counting across companies. The customers generator attaches credit sales to the first
 * priced product and first user it finds for each company, so running it after the products
 * generator gives it products to sell.
 */
#include "catalogue_generator.h"

#include <QList>
#include <QRandomGenerator>
#include <cmath>

#include "backend_state.h"

namespace devbackend {

namespace {

const char* const kKinds[] = {"Arroz",    "Feijão",   "Café",         "Açúcar",     "Leite",
                              "Óleo",     "Biscoito", "Sabonete",     "Detergente", "Macarrão",
                              "Farinha",  "Suco",     "Refrigerante", "Chocolate",  "Queijo",
                              "Presunto", "Iogurte",  "Shampoo"};
const char* const kBrands[] = {"Bom Preço",  "Do Campo",     "Serra Azul", "Ponto Certo",
                               "Vale Verde", "Sol Nascente", "Boa Safra",  "Primavera"};
const char* const kSizes[] = {"200 g", "500 g", "1 kg", "2 kg", "1 L", "2 L", "350 ml", "90 g"};

const char* const kFirstNames[] = {
    "Ana",   "Bruno",  "Carla",  "Daniel", "Élida",  "Fábio",  "Gabriela", "Heitor",   "Íris",
    "João",  "Karina", "Lucas",  "Márcia", "Nívea",  "Otávio", "Paula",    "Quitéria", "Rafael",
    "Sônia", "Tiago",  "Úrsula", "Vítor",  "Wesley", "Yara",   "Zélia",    "ângela"};
const char* const kLastNames[] = {
    "Silva",     "Santos",  "Oliveira",   "Souza",  "Lima",      "Pereira", "Ferreira",  "Costa",
    "Rodrigues", "Almeida", "Nascimento", "Araújo", "Gonçalves", "Ribeiro", "Conceição", "Barbosa"};

// A CPF with valid check digits from a nine-digit base.
QString cpfFrom(qint64 base) {
    // The modulo keeps the base to at most nine digits, and the zero padding makes a small base
    // still fill exactly nine positions, which the weight loop indexes.
    QString digits = QStringLiteral("%1").arg(base % 1000000000, 9, 10, QLatin1Char('0'));
    for (int length : {9, 10}) {
        int sum = 0;
        for (int i = 0; i < length; ++i) sum += digits[i].digitValue() * (length + 1 - i);
        const int rest = sum % 11;
        // A remainder of 0 or 1 gives the digit 0; any other remainder r gives 11 - r, so the
        // result is always one decimal digit.
        digits += QString::number(rest < 2 ? 0 : 11 - rest);
    }
    return digits;
}

// Splits accented letters into base letter plus combining mark (form D), lowercases the text and
// drops the marks, so "Élida" becomes "elida" and e-mail addresses stay free of accents.
QString asciiFolded(const QString& text) {
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D).toLower())
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out;
}

}  // namespace

void generateCustomers(BackendState& state, int count) {
    if (count <= 0) return;
    // Every bounded() call below consumes this stream in order, so adding, removing or reordering
    // a draw changes every customer generated after it.
    QRandomGenerator random(20241214);  // the same customers on every run
    const QDateTime now = state.now();
    qint64 nextCustomer = BackendState::nextId(state.customers);
    qint64 nextSale = BackendState::nextId(state.sales);
    qint64 nextLine = state.nextSaleLineId();
    qint64 nextPayment = state.nextPaymentId();
    // The random stream is not reset between companies, so each company gets different names and
    // amounts.
    for (const qint64 companyId : state.companies.keys()) {
        const Product* product = nullptr;
        qint64 seller = 0;
        // A company with no product priced above zero, or with no user, still gets its customers,
        // but none of them gets a sale.
        for (const Product& p : std::as_const(state.products))
            if (p.companyId == companyId && p.salePrice > 0) {
                product = &p;
                break;
            }
        for (const User& u : std::as_const(state.users))
            if (u.companyId == companyId) {
                seller = u.id;
                break;
            }
        for (int i = 0; i < count; ++i) {
            Customer c;
            c.id = nextCustomer++;
            c.companyId = companyId;
            const QString first =
                QString::fromUtf8(kFirstNames[random.bounded(int(std::size(kFirstNames)))]);
            const QString last =
                QString::fromUtf8(kLastNames[random.bounded(int(std::size(kLastNames)))]);
            // The trailing i + 1 keeps names unique within a company even when the first and last
            // names repeat.
            c.name = QStringLiteral("%1 %2 %3").arg(first, last).arg(i + 1);
            c.documentType = QStringLiteral("cpf");
            // Every fifth customer (i % 5 == 4) has no document. The others get a CPF derived from
            // the id, so different ids give different bases.
            c.document = i % 5 == 4 ? QString() : cpfFrom(100000000 + qint64(c.id) * 7919);
            c.phone = i % 7 == 6 ? QString()
                                 : QStringLiteral("119%1").arg(10000000 + random.bounded(89999999));
            c.email = i % 3 == 2 ? QString()
                                 : asciiFolded(first) + QLatin1Char('.') + asciiFolded(last) +
                                       QString::number(i + 1) + QStringLiteral("@example.com");
            c.city = QStringLiteral("São Paulo");
            c.state = QStringLiteral("SP");
            // bounded(1, 41) excludes its upper bound and returns 1 to 40, so limits run from 50
            // to 2000 in steps of 50. Every fourth customer gets no credit.
            c.creditLimit = i % 4 == 3 ? 0.0 : double(random.bounded(1, 41)) * 50.0;
            c.createdAt = c.updatedAt = now.addDays(-random.bounded(1, 400));
            state.customers.insert(c.id, c);

            // Only customers with i % 6 == 0 get a sale. Such an i is even, so i % 4 is never 3
            // and these customers always have a credit limit.
            if (!product || !seller || c.creditLimit <= 0 || i % 6 != 0) continue;
            Sale sale;
            sale.id = nextSale++;
            sale.companyId = companyId;
            sale.userId = seller;
            sale.customerId = c.id;
            sale.fiado = true;
            sale.stockLowered = true;
            sale.saleDate = sale.createdAt = sale.updatedAt = now.addDays(-random.bounded(1, 60));
            SaleLine line;
            line.id = nextLine++;
            line.productId = product->id;
            line.productName = product->name;
            line.sku = product->sku;
            line.barcode = product->barcode;
            line.quantity = random.bounded(1, 6);
            line.unitPrice = product->salePrice;
            line.createdAt = sale.saleDate;
            sale.items.append(line);
            // Rounds the total to cents. For example, a price of 3.99 times quantity 3 gives
            // 11.97.
            sale.totalAmount = sale.finalAmount =
                std::round(line.unitPrice * line.quantity * 100.0) / 100.0;
            sale.status = QStringLiteral("completed");
            sale.notes = QStringLiteral("Venda fiada criada via app - Cliente: ") + c.name;
            // Every twelfth customer, which is every other one with a sale, has paid half in cash
            // the next day. A total of 12.34 gives a payment of round(617) / 100 = 6.17.
            if (i % 12 == 0) {
                SalePayment part;
                part.id = nextPayment++;
                part.method = QStringLiteral("dinheiro");
                part.amount = std::round(sale.finalAmount * 50.0) / 100.0;
                part.createdAt = sale.saleDate.addDays(1);
                sale.payments.append(part);
            }
            // The status follows whatever remainingAmount() reports after the partial payment has
            // been appended, so the payment must be added first.
            sale.paymentStatus = sale.remainingAmount() > 0 ? QStringLiteral("pending")
                                                            : QStringLiteral("completed");
            state.sales.insert(sale.id, sale);
        }
    }
}

void generateProducts(BackendState& state, int count) {
    if (count <= 0) return;
    // Reordering the draws in the loop below changes every later product, just as in
    // generateCustomers.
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
            // Pads 1000000000 + id to ten digits after the prefix, so each id gets its own
            // barcode.
            p.barcode =
                QStringLiteral("789%1").arg(1000000000 + qint64(p.id), 10, 10, QLatin1Char('0'));
            p.description =
                i % 3 == 0 ? QStringLiteral("Produto gerado para testes de volume") : QString();
            // Every fifth product (i % 5 == 0), and every product of a company without categories,
            // keeps the default categoryId.
            if (!categories.isEmpty() && i % 5 != 0)
                p.categoryId = categories[random.bounded(int(categories.size()))];
            // bounded(100, 5000) gives 100 to 4999 cents, that is 1.00 to 49.99.
            p.purchasePrice = double(random.bounded(100, 5000)) / 100.0;
            // Applies a 35% margin rounded to cents. For example, a purchase price of 10.00 gives
            // 1350 / 100 = 13.50.
            p.salePrice = std::round(p.purchasePrice * 135.0) / 100.0;
            p.minStock = random.bounded(0, 20);
            // For every eleventh product, stock is drawn from 0 to minStock inclusive, so it sits
            // at or below the minimum. Other products draw from 0 to 499.
            p.stockQuantity =
                i % 11 == 0 ? random.bounded(0, p.minStock + 1) : random.bounded(0, 500);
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
