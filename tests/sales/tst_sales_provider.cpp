// The point of sale's cart: one line per product, quantities, clamps, stock
// refusals, the store-credit check and the body of a new backend sale; and
// the search rule that the cart search and the add-product sheet share.
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

#include "models/payment_split.h"
#include "models/product.h"
#include "models/sale_item.h"
#include "models/sellable_price.h"
#include "providers/product_catalog.h"
#include "providers/sales_provider.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

namespace {

SaleItem line(qint64 id, double price, double quantity = 1, std::optional<QString> sku = {}) {
    return SaleItem{.productId = id,
                    .productName = QStringLiteral("Produto %1").arg(id),
                    .unitPrice = price,
                    .quantity = quantity,
                    .sku = std::move(sku)};
}

// A cart in credit mode with `available` reais of credit.
void enterCredit(SalesProvider& cart, double available) {
    // A limit of 500 with used credit of 500 minus available keeps the three figures consistent,
    // and only the available amount varies between tests. Customer id 7 is the same on every call,
    // so a test that calls this again shows that re-entering credit mode, not a different
    // customer, is what resets state.
    cart.setFiadoMode({{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("Ana")}},
                      {{QStringLiteral("credit_limit"), 500.0},
                       {QStringLiteral("used_credit"), 500.0 - available},
                       {QStringLiteral("available"), available}});
}

// Records one call of the credit-limit callback: the final amount and available credit as doubles,
// and the two actions, so a test can answer later, out of order, or not at all.
struct Asked {
    double finalAmount = 0;
    double available = 0;
    std::function<void()> onContinue;
    std::function<void()> onCancel;
};

}  // namespace

// Registers the cart-change function type with the meta-type system, so data-driven tests can hold
// a change as a column value.
Q_DECLARE_METATYPE(std::function<void(SalesProvider&)>)

class TestSalesProvider : public QObject {
    Q_OBJECT

private slots:
    void startsEmpty() {
        SalesProvider cart;
        QVERIFY(cart.saleItems().isEmpty());
        QCOMPARE(cart.total(), 0.0);
        QCOMPARE(cart.finalAmount(), 0.0);
        QVERIFY(!cart.currentSaleId());
        QVERIFY(!cart.isFinalizingSale());
        QVERIFY(!cart.isFiadoMode());
        QVERIFY(!cart.fiadoCustomer());
        QVERIFY(!cart.customerCredit());
        QVERIFY(!cart.hasCreditLimitCallback());
        // With no lines the final amount is zero, which is already enough to keep finalizing off.
        QVERIFY(!cart.canFinalizeSale());
    }

    void mergesLinesOfOneProduct() {
        SalesProvider cart;
        cart.addItem(SaleItem{.productId = 1,
                              .productName = QStringLiteral("Café"),
                              .unitPrice = 7.5,
                              .quantity = 2,
                              .photoPath = QStringLiteral("a.png"),
                              .barcode = QStringLiteral("111")});
        cart.addItem(line(2, 3.0));
        // A second add of product 1 with a new name, price, barcode and SKU; it must merge into
        // the first line rather than append a third.
        cart.addItem(SaleItem{.productId = 1,
                              .productName = QStringLiteral("Café Forte"),
                              .unitPrice = 8.0,
                              .quantity = 3,
                              .photoPath = QStringLiteral("b.png"),
                              .barcode = QStringLiteral("222"),
                              .sku = QStringLiteral("CF")});
        const QList<SaleItem> lines = cart.saleItems();
        QCOMPARE(lines.size(), 2);
        // Same place, summed quantity; the newer name, price and barcode; the
        // older picture, and the newer SKU only because the older had none.
        QCOMPARE(lines[0], (SaleItem{.productId = 1,
                                     .productName = QStringLiteral("Café Forte"),
                                     .unitPrice = 8.0,
                                     .quantity = 5,
                                     .photoPath = QStringLiteral("a.png"),
                                     .barcode = QStringLiteral("222"),
                                     .sku = QStringLiteral("CF")}));
        QCOMPARE(lines[1].productId, 2);
        // 5 units at 8,00 plus 3,00 gives 43,00, so the merged line is priced entirely at the
        // newer unit price.
        QCOMPARE(cart.total(), 43.0);
    }

    void updateItemQuantity_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("stock");  // -1: not given
        QTest::addColumn<int>("linesAfter");
        QTest::addColumn<double>("quantityAfter");
        QTest::addColumn<bool>("notifies");

        QTest::newRow("raised") << 4.0 << -1 << 1 << 4.0 << true;
        QTest::newRow("lowered") << 1.0 << -1 << 1 << 1.0 << true;
        QTest::newRow("equal to the stock") << 5.0 << 5 << 1 << 5.0 << true;
        // 6 is above the stock of 5, so the change is refused: the quantity stays at the starting
        // 2 and no notification goes out.
        QTest::newRow("above the stock") << 6.0 << 5 << 1 << 2.0 << false;
        QTest::newRow("zero removes") << 0.0 << 5 << 0 << 0.0 << true;
        // Removal by a non-positive quantity skips the stock test, so a stock of 0 does not block
        // it.
        QTest::newRow("negative removes, stock ignored") << -3.0 << 0 << 0 << 0.0 << true;
    }
    void updateItemQuantity() {
        QFETCH(double, quantity);
        QFETCH(int, stock);
        SalesProvider cart;
        cart.addItem(line(1, 10.0, 2));
        // The spy is created after the first add, so it counts only the update.
        QSignalSpy changed(&cart, &ChangeNotifier::changed);
        cart.updateItemQuantity(1, quantity, stock < 0 ? std::nullopt : std::optional<int>(stock));
        QTEST(int(cart.saleItems().size()), "linesAfter");
        QFETCH(double, quantityAfter);
        if (!cart.saleItems().isEmpty()) QCOMPARE(cart.saleItems().first().quantity, quantityAfter);
        // Price 10 times the resulting quantity; for the removal rows quantityAfter is 0, so the
        // total must also be 0.
        QCOMPARE(cart.total(), 10.0 * quantityAfter);
        QTEST(changed.count() == 1, "notifies");
    }

    void unknownProductChangesNothing() {
        SalesProvider cart;
        cart.addItem(line(1, 10.0, 2));
        QSignalSpy changed(&cart, &ChangeNotifier::changed);
        // Product 99 is not in the cart, so neither a new quantity nor a zero adds or removes
        // anything, and no signal fires.
        cart.updateItemQuantity(99, 3);
        cart.updateItemQuantity(99, 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(cart.saleItems().first().quantity, 2.0);

        cart.removeItem(99);  // still notifies, changes nothing
        QCOMPARE(changed.count(), 1);
        QCOMPARE(cart.saleItems().size(), 1);
    }

    void clampsDiscountAndSurcharge_data() {
        QTest::addColumn<double>("discountIn");
        QTest::addColumn<double>("surchargeIn");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("surcharge");

        // The total is 25 × 4 = 100, so the discount is capped at 100, while the surcharge only
        // has a lower bound of zero.
        QTest::newRow("within") << 10.0 << 2.5 << 10.0 << 2.5;
        QTest::newRow("discount above the total") << 150.0 << 0.0 << 100.0 << 0.0;
        QTest::newRow("discount equal to the total") << 100.0 << 0.0 << 100.0 << 0.0;
        QTest::newRow("negatives") << -5.0 << -1.0 << 0.0 << 0.0;
        // NaN fails both bounds and ends as 0 for each amount.
        QTest::newRow("not a number") << qQNaN() << qQNaN() << 0.0 << 0.0;
        QTest::newRow("large surcharge kept") << 0.0 << 1e6 << 0.0 << 1e6;
    }
    void clampsDiscountAndSurcharge() {
        QFETCH(double, discountIn);
        QFETCH(double, surchargeIn);
        SalesProvider cart;
        cart.addItem(line(1, 25.0, 4));
        QSignalSpy changed(&cart, &ChangeNotifier::changed);
        cart.setDiscount(discountIn);
        cart.setAdditionalAmount(surchargeIn);
        QTEST(cart.discount(), "discount");
        QTEST(cart.additionalAmount(), "surcharge");
        // Each setter notifies once, even when its value was clamped.
        QCOMPARE(changed.count(), 2);
    }

    void discountOutlivesRemovedLines() {
        SalesProvider cart;
        cart.addItem(line(1, 20.0));
        cart.addItem(line(2, 80.0));
        cart.setDiscount(50);
        QVERIFY(cart.canFinalizeSale());
        cart.removeItem(2);
        QCOMPARE(cart.discount(), 50.0);
        // The discount of 50 was valid against the 100 total and is not clamped again when the
        // total drops to 20. The final becomes 20 − 50 = −30, and finalizing is refused.
        QCOMPARE(cart.finalAmount(), -30.0);
        QVERIFY(!cart.canFinalizeSale());
    }

    void canFinalizeSale() {
        SalesProvider cart;
        cart.addItem(line(1, 100.0));
        QVERIFY(cart.canFinalizeSale());
        cart.setDiscount(100);
        QVERIFY(!cart.canFinalizeSale());  // nothing to pay
        cart.setAdditionalAmount(0.01);
        // A 0,01 surcharge lifts the final amount above zero again.
        QVERIFY(cart.canFinalizeSale());
        cart.setFinalizingSale(true);
        // While a sale is being finalized, the cart refuses to start another finalization whatever
        // the amount.
        QVERIFY(!cart.canFinalizeSale());
    }

    // The credit check compares the final amount after the change with the
    // available credit; equal passes, a cent more asks.
    void creditCheck_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("surcharge");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<double>("askedFinal");

        // 90 + 10 = 100, equal to the 100 available, so nothing is asked.
        QTest::newRow("exactly the credit") << 10.0 << 0.0 << 0.0 << false << 0.0;
        QTest::newRow("a cent above") << 10.01 << 0.0 << 0.0 << true << 100.01;
        // 90 + 20 − 10 = 100, which fits exactly.
        QTest::newRow("discount keeps it within") << 20.0 << 10.0 << 0.0 << false << 0.0;
        // 90 + 10 + 5 = 105 is above 100.
        QTest::newRow("surcharge takes it above") << 10.0 << 0.0 << 5.0 << true << 105.0;
    }
    void creditCheck() {
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(double, surcharge);
        QFETCH(bool, asks);
        SalesProvider cart;
        cart.addItem(line(1, 90.0));
        cart.setDiscount(discount);
        cart.setAdditionalAmount(surcharge);
        // Credit mode is entered after discount and surcharge, while the final still fits; the
        // check runs on the next change.
        enterCredit(cart, 100.0);
        std::optional<Asked> asked;
        // Assigning creditLimitCallback directly registers it without an owner; here it only
        // stores its arguments and never answers.
        cart.creditLimitCallback = [&](Money f, Money a, std::function<void()> go,
                                       std::function<void()> stop) {
            asked = Asked{f.toDouble(), a.toDouble(), go, stop};
        };
        cart.addItem(line(2, price));
        QCOMPARE(bool(asked), asks);
        // An add that asks is held back until continue, so only the first line is present.
        QCOMPARE(cart.saleItems().size(), asks ? 1 : 2);
        if (asks) {
            QTEST(asked->finalAmount, "askedFinal");
            QCOMPARE(asked->available, 100.0);
        }
    }

    void creditContinueAndCancel() {
        SalesProvider cart;
        cart.addItem(line(1, 30.0, 2));
        enterCredit(cart, 70.0);
        QList<Asked> asked;
        cart.creditLimitCallback = [&](Money f, Money a, std::function<void()> go,
                                       std::function<void()> stop) {
            asked.append(Asked{f.toDouble(), a.toDouble(), go, stop});
        };
        QSignalSpy changed(&cart, &ChangeNotifier::changed);

        cart.updateItemQuantity(1, 3);  // 90 > 70
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].finalAmount, 90.0);
        // Cancel discards the pending change, so quantity, total and signal count are as before.
        asked[0].onCancel();
        QCOMPARE(cart.saleItems().first().quantity, 2.0);
        QCOMPARE(cart.total(), 60.0);
        QCOMPARE(changed.count(), 0);

        cart.updateItemQuantity(1, 3);
        // Continue applies the held change and emits its one notification.
        asked[1].onContinue();
        QCOMPARE(cart.saleItems().first().quantity, 3.0);
        QCOMPARE(changed.count(), 1);

        // Once above the credit, a decrease that stays above asks again.
        cart.updateItemQuantity(1, 2.5);
        QCOMPARE(asked.size(), 3);
        // 2.5 × 30 = 75, still above the 70 available.
        QCOMPARE(asked[2].finalAmount, 75.0);
        // Removing never asks, whatever the amount.
        cart.updateItemQuantity(1, 0);
        // Setting the quantity to 0 removed the line without calling the callback.
        QCOMPARE(asked.size(), 3);
        QVERIFY(cart.saleItems().isEmpty());
    }

    // The seller's "continue" lets this cart go above the credit as far as
    // the seller allowed, and no further: what changes the cart afterwards
    // decides whether the allowance still stands.
    void creditExcessAllowance_data() {
        QTest::addColumn<std::function<void(SalesProvider&)>>("change");
        QTest::addColumn<bool>("allowed");

        using Change = std::function<void(SalesProvider&)>;
        // The cart starts at 2 × 30 + 5 = 65; after the continue at quantity 3 it stands at 95,
        // which is the allowed amount.
        QTest::newRow("nothing since") << Change([](SalesProvider&) {}) << true;
        // Removing product 2 lowers the cart to 90, below the 95 allowed.
        QTest::newRow("a line removed")
            << Change([](SalesProvider& c) { c.removeItem(2); }) << true;
        // A discount of 5 also brings the cart to 90.
        QTest::newRow("a discount") << Change([](SalesProvider& c) { c.setDiscount(5); }) << true;
        // 95,01 is a cent past what was allowed, so the allowance lapses.
        QTest::newRow("a surcharge above it")
            << Change([](SalesProvider& c) { c.setAdditionalAmount(0.01); }) << false;
        // A fourth unit at 30 would make 125 and asks; cancelling it leaves the cart at 95 with
        // the allowance intact.
        QTest::newRow("a unit added, cancelled")
            << Change([](SalesProvider& c) { c.addItem(line(1, 30.0)); }) << true;
        // Entering credit mode again, even with the same customer id, drops the allowance.
        QTest::newRow("another customer")
            << Change([](SalesProvider& c) { enterCredit(c, 100.0); }) << false;
        QTest::newRow("credit mode left")
            << Change([](SalesProvider& c) { c.clearFiadoMode(); }) << false;
        QTest::newRow("a new cart") << Change([](SalesProvider& c) { c.clearCart(); }) << false;
    }
    void creditExcessAllowance() {
        QFETCH(std::function<void(SalesProvider&)>, change);
        QFETCH(bool, allowed);
        SalesProvider cart;
        cart.addItem(line(1, 30.0, 2));
        cart.addItem(line(2, 5.0));
        enterCredit(cart, 70.0);
        QList<Asked> asked;
        cart.creditLimitCallback = [&](Money f, Money a, std::function<void()> go,
                                       std::function<void()> stop) {
            asked.append(Asked{f.toDouble(), a.toDouble(), go, stop});
        };
        QVERIFY(!cart.isCreditExcessAuthorised());
        cart.updateItemQuantity(1, 3);              // 95 > 70
        QVERIFY(!cart.isCreditExcessAuthorised());  // not before the answer
        asked.first().onContinue();
        QVERIFY(cart.isCreditExcessAuthorised());
        change(cart);
        // A change above the credit asks again; this one is left unanswered or cancelled.
        for (qsizetype i = 1; i < asked.size(); ++i) asked[i].onCancel();
        QCOMPARE(cart.isCreditExcessAuthorised(), allowed);
        // A later "continue" allows the cart as it then stands.
        if (asked.size() > 1) {
            asked.last().onContinue();
            QVERIFY(cart.isCreditExcessAuthorised());
        }
    }

    void creditRefusedWithoutCallback() {
        SalesProvider cart;
        enterCredit(cart, 10.0);
        QSignalSpy changed(&cart, &ChangeNotifier::changed);
        // With no callback registered, an over-limit change cannot be asked about, so it is
        // dropped with no signal.
        cart.addItem(line(1, 10.01));
        QVERIFY(cart.saleItems().isEmpty());
        QCOMPARE(changed.count(), 0);
        // Outside credit mode there is no check.
        cart.clearFiadoMode();
        cart.addItem(line(1, 10.01));
        QCOMPARE(cart.saleItems().size(), 1);
    }

    // Several units wait for the seller at once; each continue lands on the
    // cart of its moment, so one product never gets two lines.
    void pendingContinuesApplyToTheCartOfTheirMoment() {
        SalesProvider cart;
        enterCredit(cart, 5.0);
        QList<Asked> asked;
        cart.creditLimitCallback = [&](Money f, Money a, std::function<void()> go,
                                       std::function<void()> stop) {
            asked.append(Asked{f.toDouble(), a.toDouble(), go, stop});
        };
        // Each add of 10 is above the 5 available, so all four are asked before any answer, and
        // nothing enters the cart yet.
        for (int i = 0; i < 3; ++i) cart.addItem(line(1, 10.0));
        cart.addItem(line(2, 10.0));
        QCOMPARE(asked.size(), 4);
        // Product 2 is continued first and so takes the first line.
        asked[3].onContinue();
        asked[0].onContinue();
        // Product 1's first continue creates its line, and the third continue merges into it for
        // quantity 2 instead of adding another line.
        asked[2].onContinue();
        // Cancelling drops the remaining unit, leaving 10 + 2 × 10 = 30.
        asked[1].onCancel();
        const QList<SaleItem> lines = cart.saleItems();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].productId, 2);
        QCOMPARE(lines[1].productId, 1);
        QCOMPARE(lines[1].quantity, 2.0);
        QCOMPARE(cart.total(), 30.0);
    }

    // A screen's registration stops being asked once the screen is gone, and
    // an older screen going never takes a newer one's registration away.
    void creditCallbackFollowsItsOwner() {
        SalesProvider cart;
        enterCredit(cart, 0.0);
        int askedFirst = 0;
        int askedSecond = 0;
        auto first = std::make_unique<QObject>();
        auto second = std::make_unique<QObject>();
        // An owned registration replaces the previous one, so from here on only the second
        // screen's function is asked.
        cart.setCreditLimitCallback(first.get(), [&](Money, Money, auto, auto) { ++askedFirst; });
        cart.setCreditLimitCallback(second.get(), [&](Money, Money, auto, auto) { ++askedSecond; });
        // Releasing by the first owner, whose registration was already replaced, leaves the second
        // one in place.
        cart.releaseCreditLimitCallback(first.get());
        first.reset();
        // With 0 available, even 1,00 goes to the callback.
        cart.addItem(line(1, 1.0));
        QCOMPARE(askedSecond, 1);
        QCOMPARE(askedFirst, 0);

        second.reset();  // destroyed without releasing
        QVERIFY(!cart.hasCreditLimitCallback());
        // Without any callback the add is refused outright, as in creditRefusedWithoutCallback.
        cart.addItem(line(1, 1.0));
        QCOMPARE(askedSecond, 1);
        QVERIFY(cart.saleItems().isEmpty());
    }

    void clearing() {
        SalesProvider cart;
        cart.addItem(line(1, 10.0, 3));
        cart.setDiscount(5);
        cart.setAdditionalAmount(2);
        cart.setCurrentSaleId(41);
        cart.setFinalizingSale(true);
        enterCredit(cart, 100);
        cart.creditLimitCallback = [](Money, Money, auto, auto) {};

        cart.clearFiadoMode();  // lines and amounts stay
        QVERIFY(!cart.isFiadoMode());
        QVERIFY(!cart.fiadoCustomer() && !cart.customerCredit());
        QCOMPARE(cart.saleItems().size(), 1);
        // 3 × 10 − 5 + 2 = 27.
        QCOMPARE(cart.finalAmount(), 27.0);
        QCOMPARE(cart.currentSaleId(), std::optional<qint64>(41));

        enterCredit(cart, 100);
        QSignalSpy changed(&cart, &ChangeNotifier::changed);
        // clearCart resets lines, amounts, sale id, finalizing flag and credit mode with a single
        // notification, but keeps the registered callback.
        cart.clearCart();
        QCOMPARE(changed.count(), 1);
        QVERIFY(cart.saleItems().isEmpty());
        QCOMPARE(cart.total(), 0.0);
        QCOMPARE(cart.discount(), 0.0);
        QCOMPARE(cart.additionalAmount(), 0.0);
        QVERIFY(!cart.currentSaleId());
        QVERIFY(!cart.isFinalizingSale());
        QVERIFY(!cart.isFiadoMode());
        QVERIFY(!cart.fiadoCustomer() && !cart.customerCredit());
        QVERIFY(cart.hasCreditLimitCallback());
    }

    // A backend sale made from this cart no longer describes it once its
    // lines or amounts change: finishing must create a new one.
    void saleIdDroppedWhenTheCartChanges_data() {
        QTest::addColumn<std::function<void(SalesProvider&)>>("change");
        QTest::addColumn<bool>("kept");

        using Change = std::function<void(SalesProvider&)>;
        // Product 1 already has a line, so this merges, and the merge still drops the sale id.
        QTest::newRow("unit added")
            << Change([](SalesProvider& c) { c.addItem(line(1, 10.0)); }) << false;
        QTest::newRow("line added")
            << Change([](SalesProvider& c) { c.addItem(line(3, 1.0)); }) << false;
        QTest::newRow("quantity set")
            << Change([](SalesProvider& c) { c.updateItemQuantity(1, 1); }) << false;
        QTest::newRow("line removed") << Change([](SalesProvider& c) { c.removeItem(2); }) << false;
        QTest::newRow("discount") << Change([](SalesProvider& c) { c.setDiscount(1); }) << false;
        QTest::newRow("surcharge")
            << Change([](SalesProvider& c) { c.setAdditionalAmount(1); }) << false;
        // Setting the discount to its current 0 is no change, so the id stays.
        QTest::newRow("same discount")
            << Change([](SalesProvider& c) { c.setDiscount(0); }) << true;
        // 9 units against a stock of 3 are refused, so both the cart and the id are unchanged.
        QTest::newRow("refused by stock")
            << Change([](SalesProvider& c) { c.updateItemQuantity(1, 9, 3); }) << true;
        QTest::newRow("unknown product")
            << Change([](SalesProvider& c) { c.updateItemQuantity(9, 2); }) << true;
        // removeItem(9) notifies yet keeps the id, so the id follows the cart's content rather
        // than its notifications.
        QTest::newRow("absent line removed")
            << Change([](SalesProvider& c) { c.removeItem(9); }) << true;
        // The finalizing flag is not part of what the sale describes.
        QTest::newRow("finishing flag")
            << Change([](SalesProvider& c) { c.setFinalizingSale(true); }) << true;
    }
    void saleIdDroppedWhenTheCartChanges() {
        QFETCH(std::function<void(SalesProvider&)>, change);
        SalesProvider cart;
        cart.addItem(line(1, 10.0, 2));
        cart.addItem(line(2, 5.0));
        cart.setCurrentSaleId(12);
        change(cart);
        QTEST(cart.currentSaleId().has_value(), "kept");
    }

    // The float traps of money in doubles: the cart counts in cents, so an
    // amount equal to the credit passes, and the amount sent is the one the
    // payment shares add up to.
    void moneyAddsUpInCents_data() {
        QTest::addColumn<QList<SaleItem>>("lines");
        QTest::addColumn<double>("available");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<double>("final");
        // 536 + 2 × 694 = 1924 cents, exactly the 19,24 available, so it passes.
        QTest::newRow("5,36 + 2 x 6,94 on 19,24")
            << QList<SaleItem>{line(1, 5.36), line(2, 6.94, 2)} << 19.24 << true << 19.24;
        QTest::newRow("a cent above")
            << QList<SaleItem>{line(1, 5.36), line(2, 6.94, 2)} << 19.23 << false << 19.24;
        // 10 + 20 = 30 cents, whereas the doubles 0.1 + 0.2 sum to 0.30000000000000004, just above
        // 0.3.
        QTest::newRow("0,1 + 0,2 on 0,30")
            << QList<SaleItem>{line(1, 0.1), line(2, 0.2)} << 0.3 << true << 0.3;
        // 2.5 × 1,99 is 4,975; the expected final is 497 cents, and the credit is set to that.
        QTest::newRow("resumed 2,5 x 1,99")
            << QList<SaleItem>{line(1, 1.99, 2.5)} << 4.97 << true << 4.97;
    }
    void moneyAddsUpInCents() {
        QFETCH(QList<SaleItem>, lines);
        QFETCH(double, available);
        QFETCH(bool, fits);
        QFETCH(double, final);
        SalesProvider cart;
        // Only id and available are given, and the check needs nothing more.
        cart.setFiadoMode({{"id", 1}}, {{"available", available}});
        int asked = 0;
        cart.creditLimitCallback = [&asked](Money, Money, std::function<void()>,
                                            std::function<void()>) { ++asked; };
        for (const SaleItem& l : lines) cart.addItem(l);
        QCOMPARE(asked, fits ? 0 : 1);
        // A refused cart has nothing to send, so the body checks stop here.
        if (!fits) return;
        // The expected amount is rounded to the nearest cent, not truncated, before comparing.
        QCOMPARE(cart.finalAmountCents(), qint64(std::llround(final * 100)));
        const OrderedJson body = cart.getSaleData(3);
        QCOMPARE(body.value(u"final_amount").toDouble(), final);
        // The draft body carries a single payment holding the whole final amount.
        QCOMPARE(body.value(u"payments").elements().first().value(u"amount").toDouble(), final);
        // The payment sheet spreads exactly this amount.
        PaymentSplit split(cart.finalMoney());
        split.toggle(PaymentMethod::Cash);
        split.toggle(PaymentMethod::Card);
        QVERIFY(split.isComplete());
        // With cash and card both on, the shares cover exactly the cart's final amount, to the
        // cent.
        QCOMPARE(split.totalPaid().cents(), cart.finalAmountCents());
    }

    // Prices that are not money, as the backend may send them: the product
    // reads them as no sellable price and the cart itself refuses its line,
    // whoever hands it over without the screens' check, so a R$ 10,00 item
    // beside two units of it still sells for R$ 10,00 and no draft carries
    // "unit_price": null. Numeric text and a real 0 still read and sell.
    void pricesThatAreNotMoneyStayOut_data() {
        // An empty value means the sale_price key is left out of the reply.
        QTest::addColumn<QByteArray>("salePrice");  // empty: no key
        QTest::addColumn<bool>("sellable");
        QTest::newRow("infinite number") << QByteArray("1e999") << false;
        QTest::newRow("infinite text") << QByteArray(R"("1e999")") << false;
        QTest::newRow("NaN text") << QByteArray(R"("NaN")") << false;
        QTest::newRow("comma decimal text") << QByteArray(R"("19,90")") << false;
        // The ceiling is 10000000 and is inclusive, so any amount above it, even one cent, is
        // refused.
        QTest::newRow("above the ceiling") << QByteArray("1e16") << false;
        QTest::newRow("a cent above the ceiling") << QByteArray("10000000.01") << false;
        QTest::newRow("negative") << QByteArray("-4.5") << false;
        QTest::newRow("negative cent") << QByteArray("-0.01") << false;
        QTest::newRow("absent") << QByteArray() << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("empty text") << QByteArray(R"("")") << false;
        QTest::newRow("true") << QByteArray("true") << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("list") << QByteArray("[12.5]") << false;
        QTest::newRow("object") << QByteArray(R"({"valor":12.5})") << false;
        QTest::newRow("at the ceiling") << QByteArray("10000000") << true;
        // Blanks around numeric text are tolerated, unlike the comma decimal above.
        QTest::newRow("numeric text") << QByteArray(R"(" 12.50 ")") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("zero as text") << QByteArray(R"("0.00")") << true;
    }
    void pricesThatAreNotMoneyStayOut() {
        QFETCH(QByteArray, salePrice);
        QFETCH(bool, sellable);
        QByteArray reply = R"({"id":2,"name":"Caneta","stock_quantity":5)";
        if (!salePrice.isEmpty()) reply += R"(,"sale_price":)" + salePrice;
        // The reply is parsed as JSON text, so a literal 1e999 and quoted strings reach the
        // product exactly as a backend would send them.
        const Product product = Product::fromApiMap(OrderedJson::parse(reply + "}"));
        QCOMPARE(hasSellablePrice(product), sellable);
        SalesProvider cart;
        cart.addItem(line(1, 10.0));
        QSignalSpy notified(&cart, &SalesProvider::changed);
        // No hasSellablePrice check here: the cart decides on its own.
        cart.addItem(saleItemOf(product));
        cart.addItem(saleItemOf(product));
        QCOMPARE(cart.saleItems().size(), sellable ? 2 : 1);
        // Refused adds emit nothing, and accepted ones emit once each.
        QCOMPARE(notified.size(), sellable ? 2 : 0);
        // The first line is 1000 cents, and two accepted units add twice the parsed price; for
        // example, 12,50 gives 1000 + 2 × 1250 = 3500.
        const qint64 expected = 1000 + (sellable ? 2 * product.salePrice.amount()->cents() : 0);
        QCOMPARE(cart.finalAmountCents(), expected);
        const QByteArray body = cart.getSaleData(3).toJson();
        QVERIFY2(!body.contains(R"("unit_price":null)"), body.constData());
        QVERIFY2(!body.contains(R"("total_price":null)"), body.constData());
    }

    // A R$ 10,00 item and seven products priced in no money: R$ 10,00.
    void sellableTotalIgnoresUnpricedProducts() {
        SalesProvider cart;
        cart.addItem(line(1, 10.0));
        const double bad[] = {std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              1e16,
                              -5.5,
                              10000000.01,
                              -0.01};
        qint64 id = 10;
        // Ids start at 11, so no bad line could merge into product 1.
        for (double price : bad) cart.addItem(line(++id, price));
        QCOMPARE(cart.saleItems().size(), 1);
        QCOMPARE(cart.finalAmountCents(), qint64(1000));
        // Refused lines leave the cart with its 10,00 to pay, so it can still be finalized.
        QVERIFY(cart.canFinalizeSale());
    }

    // A share typed past any sane amount is refused, never wrapped around.
    void absurdShareIsRefused() {
        // 4550 cents is 45,50 to be spread across the toggled methods.
        PaymentSplit split(Money::fromCents(4550));
        split.toggle(PaymentMethod::Cash);
        split.toggle(PaymentMethod::Card);
        // 1e17 is refused and leaves Cash at 0, both as exponent text and as plain digits below.
        split.updateAmount(PaymentMethod::Cash, QStringLiteral("1e17"));
        QCOMPARE(split.amountOf(PaymentMethod::Cash).toDouble(), 0.0);
        split.updateAmount(PaymentMethod::Cash, QStringLiteral("100000000000000000"));
        QCOMPARE(split.amountOf(PaymentMethod::Cash).toDouble(), 0.0);
        QVERIFY(!split.remaining().isNegative());
        // A comma decimal is accepted here, and Card ends at the rest: 45,50 − 20,50 = 25,00.
        split.updateAmount(PaymentMethod::Cash, QStringLiteral("20,50"));
        QCOMPARE(split.amountOf(PaymentMethod::Cash).toDouble(), 20.5);
        QCOMPARE(split.amountOf(PaymentMethod::Card).toDouble(), 25.0);
        QVERIFY(split.isComplete());
        // The cash due is 20,50: 20,00 is short, so it cannot confirm, while 50,5 reads as 50,50
        // and gives 30,00 change.
        CashAmount cash{Money::fromCents(2050), {}};
        cash.setText(QStringLiteral("20,00"));
        QVERIFY(!cash.canConfirm());
        cash.setText(QStringLiteral("50,5"));
        QCOMPARE(cash.change().toDouble(), 30.0);
    }

    void saleBody_data() {
        QTest::addColumn<QList<SaleItem>>("lines");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("surcharge");
        QTest::addColumn<QByteArray>("body");

        // Even an empty cart sends one pending payment of 0.0, and customer_id is null when the
        // cart is not in credit mode.
        QTest::newRow("empty cart")
            << QList<SaleItem>{} << 0.0 << 0.0
            << QByteArray(
                   R"({"user_id":3,"customer_id":null,"total_amount":0.0,"discount_amount":0.0,)"
                   R"("additional_amount":0.0,"final_amount":0.0,"status":"pending",)"
                   R"("notes":"Rascunho de venda","items":[],"payments":[{"payment_method":"Dinheiro",)"
                   R"("amount":0.0,"installments":1,"notes":"Pagamento pendente - Rascunho"}]})");
        // Totals come from cents: 2500 + 30 = 2530 gives 25.3, and 25.3 − 1 + 0.25 = 24.55. Each
        // item's total_price is the plain double product, so 3 × 0.1 prints as
        // 0.30000000000000004.
        QTest::newRow("two lines, discount and surcharge")
            << QList<SaleItem>{line(5, 12.5, 2), line(9, 0.1, 3)} << 1.0 << 0.25
            << QByteArray(
                   R"({"user_id":3,"customer_id":null,"total_amount":25.3,"discount_amount":1.0,)"
                   R"("additional_amount":0.25,"final_amount":24.55,"status":"pending",)"
                   R"("notes":"Rascunho de venda","items":[)"
                   R"({"product_id":5,"quantity":2.0,"unit_price":12.5,"total_price":25.0},)"
                   R"({"product_id":9,"quantity":3.0,"unit_price":0.1,)"
                   R"("total_price":0.30000000000000004}],"payments":[{"payment_method":"Dinheiro",)"
                   R"("amount":24.55,"installments":1,"notes":"Pagamento pendente - Rascunho"}]})");
    }
    void saleBody() {
        QFETCH(QList<SaleItem>, lines);
        QFETCH(double, discount);
        QFETCH(double, surcharge);
        SalesProvider cart;
        for (const SaleItem& l : lines) cart.addItem(l);
        cart.setDiscount(discount);
        cart.setAdditionalAmount(surcharge);
        // The comparison is byte for byte, so key order and number formatting are part of what is
        // checked.
        QTEST(cart.getSaleData(3).toJson(), "body");
    }

    // Letters only: name, SKU and barcode; anything else: SKU and barcode.
    void saleSearch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lettersOnly");
        QTest::addColumn<QList<int>>("found");  // ids, in list order

        // 1 "Café Torrado 500g" sku CAF-789 barcode 7891000; 2 "Coca Cola 2L"
        // sku none barcode 789555; 3 "Biscoito 789" sku BIS; 4 "Pão de Açúcar"
        QTest::newRow("letters, any case") << "COCA" << true << QList<int>{2};
        QTest::newRow("letters in a SKU") << "bis" << true << QList<int>{3};
        // 789 finds product 1 by SKU and barcode and product 2 by barcode, but not product 3,
        // whose only 789 is in its name.
        QTest::newRow("digits: codes only, never the name") << "789" << false << QList<int>{1, 2};
        // The digit makes this a codes-only search, and no code contains it.
        QTest::newRow("letters and a digit: codes only") << "coca 2" << false << QList<int>{};
        // A hyphen is not a letter, so caf- is a codes search and matches SKU CAF-789 regardless
        // of case.
        QTest::newRow("hyphen: codes only") << "caf-" << false << QList<int>{1};
        // Accented letters count as letters, and upper-case input matches the name's lower-case
        // accented letters.
        QTest::newRow("accented capitals and blanks") << "PÃO DE AÇ" << true << QList<int>{4};
        QTest::newRow("apostrophe is not a letter") << "p'o" << false << QList<int>{};
        // A single blank counts as letters only and matches all four products.
        QTest::newRow("blank only is letters-only") << " " << true << QList<int>{1, 2, 3, 4};
        QTest::newRow("no match") << "xyz" << true << QList<int>{};
    }
    void saleSearch() {
        QFETCH(QString, text);
        const QList<Product> products{
            Product{.id = 1,
                    .sku = QStringLiteral("CAF-789"),
                    .name = QStringLiteral("Café Torrado 500g"),
                    .barcode = QStringLiteral("7891000")},
            Product{.id = 2,
                    .name = QStringLiteral("Coca Cola 2L"),
                    .barcode = QStringLiteral("789555")},
            Product{.id = 3, .sku = QStringLiteral("BIS"), .name = QStringLiteral("Biscoito 789")},
            Product{.id = 4, .name = QStringLiteral("Pão de Açúcar")}};
        const SaleSearch search(text);
        QTEST(search.lettersOnly(), "lettersOnly");

        // The catalogue path (precomputed keys) and the cart-line path agree.
        const ProductCatalog catalog(products);
        QList<int> viaCatalog;
        // apply returns indexes into the products list, which are mapped to ids so both paths are
        // compared the same way.
        for (int i : search.apply(catalog)) viaCatalog.append(int(*products[i].id));
        QList<int> viaLines;
        for (const Product& p : products)
            if (search.matches(p.name, p.sku, p.barcode)) viaLines.append(int(*p.id));
        QTEST(viaCatalog, "found");
        QTEST(viaLines, "found");
    }
};

// Runs the suite with a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestSalesProvider)
#include "tst_sales_provider.moc"
