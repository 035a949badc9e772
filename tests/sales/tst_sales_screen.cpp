// The point of sale driven offscreen over the fake backend: the sidebar,
// the cart cards and their search, plus and minus, the quantity dialog, the
// add-product sheet, credit mode, discount and new sale; and the cart line
// card's texts.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "hang_wait.h"
#include "models/user.h"
#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/debt_payment_settlement.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "providers/session_journal.h"
#include "screens/sales/add_product_sheet.h"
#include "screens/sales/sale_adjustments.h"
#include "screens/sales/sale_item_card.h"
#include "screens/sales/sales_screen.h"
#include "screens/sales/till_journal_notices.h"
#include "services/api_service.h"
#include "test_support.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/window_chrome.h"
#include "window_fixture.h"

using namespace std::chrono_literals;

namespace {

// Builds one product as JSON text from a template. sale_price is always 10 and min_stock always 1.
// `extra` is pasted in after min_stock exactly as given, so it must begin with a comma, as in
// R"(,"sku":"CC2")". For example, productJson(1, "Arroz", 9) gives
// {"id":1,"name":"Arroz","sale_price":10,"stock_quantity":9,"min_stock":1}. The name is placed
// between quotes as it stands, so every name passed here is plain text without quotes.
QByteArray productJson(qint64 id, const QString& name, qint64 stock, const QString& extra = {}) {
    return QStringLiteral(
               R"({"id":%1,"name":"%2","sale_price":10,"stock_quantity":%3,"min_stock":1%4})")
        .arg(id)
        .arg(name)
        .arg(stock)
        .arg(extra)
        .toUtf8();
}

// Wraps the items in the backend's list envelope, {"success":true,"data":[...]}, and returns it as
// a 200 JSON reply. The argument is copied into the reply's delayMs; staleSheetRepliesAreDropped
// uses this to make an older answer come 400 ms late.
FakeReply list(const QList<QByteArray>& items, int delayMs = 0) {
    QByteArray body = R"({"success":true,"data":[)";
    // The first item gets no leading comma (i is 0) and every later item gets one. Two items give
    // "data":[a,b] and none give "data":[], so the array is well formed for any count.
    for (qsizetype i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    FakeReply reply = FakeReply::json(200, body + "]}");
    reply.delayMs = delayMs;
    return reply;
}

// A cart line at a unit price of 10, so its amount is ten times its quantity: line(1, "Café", 3)
// is R$ 30.00 in the sidebar. Barcode and SKU stay empty unless given; the cart search tests give
// them so that digits have codes to match.
SaleItem line(qint64 id, const QString& name, double quantity, std::optional<QString> barcode = {},
              std::optional<QString> sku = {}) {
    return SaleItem{.productId = id,
                    .productName = name,
                    .unitPrice = 10,
                    .quantity = quantity,
                    .barcode = std::move(barcode),
                    .sku = std::move(sku)};
}

// A product for addChosenProducts, priced through ProductPrice::fromNumber at 10 unless another
// price is given. Its stock caps how many units the screen takes in, as addingReportsWhatWentIn
// shows with a stock of 5.
Product product(qint64 id, const QString& name, qint64 stock, double price = 10) {
    return Product{.id = id,
                   .name = name,
                   .salePrice = ProductPrice::fromNumber(price),
                   .stockQuantity = stock};
}

// Per-test setup. Constructing it registers the auth, products and sales providers, builds a
// 1280x800 main window and starts recording snack bar texts. Destroying it tears all of that down
// again, so every test starts with an empty cart and an empty registry.
class Fixture {
public:
    // backend is declared before transport, and C++ builds members in declaration order. So
    // backend already exists when transport is constructed over it; swapping the two fields would
    // hand transport an object not yet built.
    Fixture() : transport(backend) {
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<AuthProvider>();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<SalesProvider>();
        window = std::make_unique<AppWindow>();
        window->resize(1280, 800);
        // Each non-empty text the window's messenger is asked to show is kept in `texts`, in
        // order, and the colour is dropped. Tests then look messages up there with contains(),
        // last() or filter().
        QObject::connect(SnackBarMessenger::of(window.get()), &SnackBarMessenger::snackBarRequested,
                         [this](const QString& text, const QColor&) {
                             if (!text.isEmpty()) texts.append(text);
                         });
    }
    // The window is reset before the registry is cleared. The screen and its widgets are therefore
    // destroyed while the providers are still registered.
    ~Fixture() {
        window.reset();
        ProviderRegistry::instance().clear();
    }

    // The one SalesProvider registered by the constructor. Tests fill and read the cart through it
    // directly, beside the screen.
    SalesProvider* cart() const { return provider<SalesProvider>(); }

    // The products the stock page would have loaded.
    void loadProducts(const QList<QByteArray>& items) {
        // The products route answers this one load only. backend.clear() then drops it, so later
        // requests in the test reach only the routes the test sets up itself. In
        // plusAsksTheBackendForAnUnloadedProduct, for example, only product 9 is loaded and
        // product 1 has to be asked for.
        backend.on("GET", QStringLiteral("products.php"), list(items));
        awaitTask(provider<ProductsProvider>()->loadAllProducts());
        backend.clear();
    }

    SalesScreen* open() {
        // The screen becomes the navigator's root, which takes it over; the fixture keeps only a
        // plain pointer to call into.
        screen = new SalesScreen();
        // Both search timers drop from the 500 ms default, checked in
        // searchDelaysDefaultToHalfASecond, to 10 ms. Searches then settle well within QTRY's
        // polling instead of waiting half a second each.
        screen->setSearchDelay(10);
        screen->setSheetSearchDelay(10);
        window->navigator()->setRoot(screen);
        window->show();
        // Returns null when the window is never exposed. Each caller's QVERIFY(f.open()) turns
        // that into a failure rather than testing a screen that was never shown.
        if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
        QCoreApplication::processEvents();  // the first frame's work
        return screen;
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        // Searches every descendant of the window, overlays included, and returns the first widget
        // with that name, or null. Tests read a null result as "that sheet or dialog is not open".
        return window->findChild<T*>(name);
    }
    // Both helpers use the found widget without a check, so a widget with that name must exist
    // when either is called.
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    bool enabled(const QString& name) const { return find<QWidget>(name)->isEnabled(); }

    // The newest message with content of its own named `name`, as its lines.
    QString rich(const QString& name) const {
        // Several messages can carry the same object name while older ones are leaving. The one
        // with the largest messageSerial property wins; a missing property reads as 0, and on a
        // tie the first one found is kept. With no match the result is an empty string, which
        // tests compare with QString() to mean "no message shown".
        QWidget* newest = nullptr;
        for (QWidget* w : window->findChildren<QWidget*>(name))
            if (!newest || w->property("messageSerial").toULongLong() >
                               newest->property("messageSerial").toULongLong())
                newest = w;
        return newest ? newest->accessibleName() : QString();
    }

    // The cards shown, as "name xqty".
    QStringList cards() const {
        // Counts only cards shown in the window that also carry a cartPosition property.
        // Quantities pass through QString::arg(double), whose default format prints 3.0 as "3",
        // giving "Café x3".
        QStringList out;
        for (SaleItemCard* card : window->findChildren<SaleItemCard*>())
            if (card->isVisibleTo(window.get()) && !card->property("cartPosition").isNull())
                out.append(QStringLiteral("%1 x%2")
                               .arg(card->line().productName)
                               .arg(card->line().quantity));
        return out;
    }
    SaleItemCard* cardAt(int shownIndex) const {
        // Unlike cards(), this counts every shown card, with or without cartPosition. Cards are
        // ordered top to bottom by their y, and an index past the last card gives null.
        QList<SaleItemCard*> shown;
        for (SaleItemCard* card : window->findChildren<SaleItemCard*>())
            if (card->isVisibleTo(window.get())) shown.append(card);
        std::sort(shown.begin(), shown.end(),
                  [](SaleItemCard* a, SaleItemCard* b) { return a->y() < b->y(); });
        return shownIndex < shown.size() ? shown[shownIndex] : nullptr;
    }
    void click(SaleItemCard* card, const char* control) const {
        // The control is looked up by object name inside the card, such as "cardPlus", "cardMinus"
        // or "cardRemove", and clicked at its centre.
        QTest::mouseClick(card->findChild<QAbstractButton*>(QString::fromLatin1(control)),
                          Qt::LeftButton);
    }
    QString cartState() const {
        // The four states are checked in this order and the first one shown wins. An empty string
        // means none of them is shown.
        for (const char* name : {"cartList", "cartNoResults", "cartEmpty", "cartEmptySmall"}) {
            QWidget* w = find(QString::fromLatin1(name));
            if (w && w->isVisibleTo(window.get())) return QString::fromLatin1(name);
        }
        return {};
    }
    void search(const QString& text) const {
        // The field is emptied first, so each call searches exactly `text`. The text is then
        // entered one character at a time through ui_test::typeChar.
        auto* field = find<QLineEdit>(QStringLiteral("cartSearchField"));
        field->clear();
        for (QChar c : text) ui_test::typeChar(field, c);
    }
    // Makes the window the one the keyboard types into.
    bool activate() const {
        // key() and typeKeys() send to the window handle, so the window has to be active before
        // any keyboard-driven step; callers wrap this in QVERIFY.
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
    // Keys and clicks as the window system delivers them: to the window,
    // which hands keys to its focused control.
    void key(Qt::Key k) const { QTest::keyClick(window->windowHandle(), k); }
    // QChar::toLatin1 returns 0 for any character outside Latin-1, so this suits digits and plain
    // letters only.
    void typeKeys(const QString& text) const {
        for (QChar c : text) QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    void clickInWindow(QWidget* widget) const {
        // The widget's centre is mapped into window coordinates and clicked on the window handle.
        // The click therefore goes to whatever lies on top at that point, an overlay or a snack
        // bar included.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(window.get(), widget->rect().center()));
    }
    // A seller without a company of its own: no till journal on disk.
    void signIn() const {
        // Only id, name and user type are filled in; every other User field keeps its default.
        User seller;
        seller.id = 7;
        seller.name = QStringLiteral("Vendedora");
        seller.userType = QStringLiteral("seller");
        provider<AuthProvider>()->setCurrentUser(seller);
    }

    // One quantity per line, in cart order. Tests compare it with lists such as {5, 1} after adds
    // and presses.
    QList<double> quantities() const {
        QList<double> out;
        for (const SaleItem& l : cart()->saleItems()) out.append(l.quantity);
        return out;
    }

    // The fake server: it holds the routes, fallbacks and held replies, and records the requests
    // that tests read back with count(), last() and requests().
    FakeBackend backend;
    TransportUnderTest transport;
    std::unique_ptr<AppWindow> window;
    // Set by open(); it stays null in tests that never open the screen.
    SalesScreen* screen = nullptr;
    // The snack bar texts collected by the constructor's connection, oldest first.
    QStringList texts;
};

}  // namespace

// Lets FakeReply serve as a QTest column type, which anAllowedExcessIsSent_data needs for its
// backend answers.
Q_DECLARE_METATYPE(FakeReply)

class TestSalesScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function. The look, the disabled Motion animations and the
    // installed desktop manners stay in force for every test in the run.
    void initTestCase() {
        setUpLook();
        Motion::setAnimationsEnabled(false);
        desktop_manners::install(qApp);  // as the program runs: Enter, focus, a reader's keys
    }

    // Both searches wait half a second after the last keystroke.
    void searchDelaysDefaultToHalfASecond() {
        // The fixture registers the providers and builds the window even though nothing is shown
        // here. The screen and the sheet are built standalone, and only their timers' intervals
        // are read.
        Fixture f;
        SalesScreen screen;
        QCOMPARE(screen.findChild<QTimer*>(QStringLiteral("cartSearchTimer"))->interval(), 500);
        // The sheet's callback does nothing; only its search timer is inspected.
        AddProductSheet sheet([](AddProductSheet::Chosen) {});
        QCOMPARE(sheet.findChild<QTimer*>(QStringLiteral("productSearchTimer"))->interval(), 500);
    }

    // Drives the cart straight through the provider and reads what the sidebar shows after each
    // change.
    void sidebarFollowsTheCart() {
        Fixture f;
        QVERIFY(f.open());
        // Sidebar amounts use a decimal point ("R$ 0.00"), while the credit notice in creditMode
        // writes a comma.
        QCOMPARE(f.label("saleTotal"), QStringLiteral("R$ 0.00"));
        QCOMPARE(f.label("saleLineCount"), QStringLiteral("0 itens"));
        QCOMPARE(f.cartState(), QStringLiteral("cartEmpty"));
        // With an empty cart the four sale actions are disabled, while the history and credit
        // toggles stay enabled and the item count box is hidden.
        for (const char* name :
             {"discountButton", "clearCartButton", "newSaleButton", "finishSaleButton"})
            QVERIFY2(!f.enabled(QString::fromLatin1(name)), name);
        QVERIFY(f.enabled(QStringLiteral("historyButton")));
        QVERIFY(f.enabled(QStringLiteral("fiadoToggleButton")));
        QVERIFY(!f.find(QStringLiteral("cartCountBox"))->isVisibleTo(f.window.get()));

        // One line of 3 units at 10 each gives a total of R$ 30.00.
        f.cart()->addItem(line(1, QStringLiteral("Café"), 3));
        QCOMPARE(f.label("saleTotal"), QStringLiteral("R$ 30.00"));
        QCOMPARE(f.label("saleLineCount"), QStringLiteral("1 item"));  // lines, not units
        QCOMPARE(f.label("cartCountText"), QStringLiteral("1 item"));
        QCOMPARE(f.label("finishSaleText"), QStringLiteral("Finalizar Venda"));
        for (const char* name :
             {"discountButton", "clearCartButton", "newSaleButton", "finishSaleButton"})
            QVERIFY2(f.enabled(QString::fromLatin1(name)), name);
        QCOMPARE(f.cards(), QStringList{QStringLiteral("Café x3")});

        // Worked total: gross 30 + 10 = 40, minus the discount of 20, plus the surcharge of 2.50,
        // gives R$ 22.50.
        f.cart()->addItem(line(2, QStringLiteral("Pão"), 1));
        f.cart()->setDiscount(20);
        f.cart()->setAdditionalAmount(2.5);
        QCOMPARE(f.label("saleLineCount"), QStringLiteral("2 itens"));
        QCOMPARE(f.label("saleDiscount"), QStringLiteral("- R$ 20.00"));
        QCOMPARE(f.label("saleSurcharge"), QStringLiteral("+ R$ 2.50"));
        QCOMPARE(f.label("saleTotal"), QStringLiteral("R$ 22.50"));

        f.cart()->setAdditionalAmount(0);
        f.cart()->setDiscount(40);  // the whole gross total
        // A surcharge of 0 hides its row. A total of 40 - 40 = 0 disables "Finalizar Venda".
        QVERIFY(!f.find(QStringLiteral("saleSurcharge"))->isVisibleTo(f.window.get()));
        QVERIFY(!f.enabled(QStringLiteral("finishSaleButton")));
        f.cart()->removeItem(2);
        // The discount of 40 stays as set after Pão is removed. The total falls to 30 - 40 = -10
        // and is shown negative.
        QCOMPARE(f.label("saleTotal"), QStringLiteral("R$ -10.00"));

        f.cart()->setDiscount(0);
        // While finalizing, the button reads "Finalizando..." and is disabled even though the
        // total is positive.
        f.cart()->setFinalizingSale(true);
        QCOMPARE(f.label("finishSaleText"), QStringLiteral("Finalizando..."));
        QVERIFY(!f.enabled(QStringLiteral("finishSaleButton")));

        // The finish hook is announced, once per press of an enabled button.
        f.cart()->setFinalizingSale(false);
        // Counts finishRequested emissions: one click on the enabled button must give exactly one.
        QSignalSpy finish(f.screen, &SalesScreen::finishRequested);
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("finishSaleButton")), Qt::LeftButton);
        QCOMPARE(finish.count(), 1);
        // Saves a picture of the window for a person to inspect; nothing in the test reads it
        // back.
        f.window->grab().save(QStringLiteral("/tmp/sales_screen_1280.png"));
    }

    // A price of 1e308 from the backend: the sidebar keeps its width, the
    // money text is cut with an ellipsis, and its buttons stay readable.
    void hugeAmountsStayInTheSidebar_data() {
        // Each row is a window size, applied before the screen opens.
        QTest::addColumn<QSize>("window");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void hugeAmountsStayInTheSidebar() {
        QFETCH(QSize, window);
        Fixture f;
        f.window->resize(window);
        SaleItem huge = line(1, QStringLiteral("Café"), 1);
        // The price is set after line() has built the item, so the cart line is worth 1e308, and
        // the credit below is given the same amount as available.
        huge.unitPrice = 1e308;
        f.cart()->addItem(huge);
        // Credit mode is set before open(). The credit box and the credit-mode notice therefore
        // already carry the huge amount when the screen first shows.
        f.cart()->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 1e308}});
        QVERIFY(f.open());
        QWidget* sidebar = f.find(QStringLiteral("salesSidebar"));
        QWidget* body = f.find(QStringLiteral("salesSidebarBody"));
        QTRY_VERIFY(body->isVisible());
        // The body is no wider than its parent, so the sidebar needs no sideways scrolling.
        QVERIFY2(body->width() <= body->parentWidget()->width(), "the sidebar scrolls sideways");
        // U+2026 is the ellipsis character. The credit label must end with it, meaning the amount
        // was cut instead of widening the sidebar.
        QVERIFY2(f.label("fiadoBoxCredit").endsWith(QChar(0x2026)),
                 qPrintable(f.label("fiadoBoxCredit")));
        // Each control's rect, mapped into sidebar coordinates, must lie inside the sidebar's own
        // rect.
        for (const char* name : {"finishSaleText", "newSaleButton", "historyButton"}) {
            QWidget* w = f.find(QString::fromLatin1(name));
            const QRect inSidebar(w->mapTo(sidebar, QPoint(0, 0)), w->size());
            QVERIFY2(sidebar->rect().contains(inSidebar), name);
        }
        // The credit-mode notice cuts the amount too, inside its own box.
        auto* noticeCredit = f.find<QLabel>(QStringLiteral("fiadoNoticeCredit"));
        QVERIFY(noticeCredit);
        QTRY_VERIFY(noticeCredit->isVisible());
        QTRY_VERIFY2(noticeCredit->text().endsWith(QChar(0x2026)),
                     qPrintable(noticeCredit->text()));
        // The credit notice is the messenger's current snack bar here, and its credit label must
        // fit inside it.
        QWidget* notice = SnackBarMessenger::of(f.window.get())->currentSnackBar();
        QVERIFY(notice && notice->isAncestorOf(noticeCredit));
        QVERIFY(notice->rect().contains(
            QRect(noticeCredit->mapTo(notice, QPoint(0, 0)), noticeCredit->size())));
        auto* finishText = f.find<QLabel>(QStringLiteral("finishSaleText"));
        // The finish text gets at least the width its font needs, so that label is not cut.
        QVERIFY(finishText->width() >=
                finishText->fontMetrics().horizontalAdvance(finishText->text()));
        f.window->grab().save(QStringLiteral("/tmp/sales_huge_amount_%1.png").arg(window.width()));
    }

    // The cart line of the largest price the cart takes, times a large
    // quantity (a price of 1e308 is no money and never enters it): the card
    // stays inside the cart list, its amounts cut with an ellipsis, its
    // controls in sight; an ordinary amount beside it is shown whole.
    void hugeAmountsStayInTheCartCard_data() { hugeAmountsStayInTheSidebar_data(); }
    void hugeAmountsStayInTheCartCard() {
        QFETCH(QSize, window);
        Fixture f;
        f.window->resize(window);
        // 999999 units at 10,000,000 each come to 9,999,990,000,000, the amount the card has to
        // fit.
        SaleItem huge = line(1, QStringLiteral("Café"), 999999);
        huge.unitPrice = 10'000'000;
        f.cart()->addItem(huge);
        f.cart()->addItem(line(2, QStringLiteral("Leite"), 1));
        // Both lines are in the cart, so the price of 10,000,000 was taken.
        QCOMPARE(f.cart()->saleItems().size(), 2);
        QVERIFY(f.open());
        auto* list = f.find<QScrollArea>(QStringLiteral("cartList"));
        QTRY_VERIFY(list->isVisible());
        QApplication::processEvents();
        // Only cards inside the list's own widget are counted: one per cart line.
        const QList<SaleItemCard*> cards = list->widget()->findChildren<SaleItemCard*>();
        QCOMPARE(cards.size(), 2);
        for (SaleItemCard* card : cards) {
            // Each card's rect in viewport coordinates must start at or after 0 and end before the
            // viewport's width.
            const QRect inView(card->mapTo(list->viewport(), QPoint(0, 0)), card->size());
            QVERIFY2(inView.left() >= 0 && inView.right() < list->viewport()->width(),
                     "the cart runs sideways");
            for (const char* name :
                 {"cardRemove", "cardPlus", "cardMinus", "cardQuantityBadge", "cardTotal"}) {
                QWidget* w = card->findChild<QWidget*>(QString::fromLatin1(name));
                QVERIFY2(card->rect().contains(QRect(w->mapTo(card, QPoint(0, 0)), w->size())),
                         name);
            }
            // The ordinary amount is shown whole; the large one whole or cut.
            const bool isHuge = card->line().unitPrice >= 1e7;
            // A threshold of 1e7 separates the two cards: Café at 10,000,000 counts as huge, Leite
            // at 10 does not. Only Leite's total and unit price are required to show without an
            // ellipsis.
            for (const char* name : {"cardTotal", "cardUnitPrice"}) {
                const QString shown = card->findChild<QLabel*>(QString::fromLatin1(name))->text();
                if (!isHuge) QVERIFY2(!shown.endsWith(QChar(0x2026)), qPrintable(shown));
            }
        }
        f.window->grab().save(QStringLiteral("/tmp/sales_huge_card_%1.png").arg(window.width()));
    }

    // On the smallest window the till keeps every button and every cart
    // line whole in sight: "Nova Venda" lay below the sidebar's fold, and
    // the lines ran past the cart's right edge, their name and "Remover" cut.
    void tillIsWholeAtEverySize_data() {
        // Besides the size, each row may switch on credit mode with 500.00 available, a discount
        // of 2, or both. Those rows use the smaller sizes.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("fiado");
        QTest::addColumn<bool>("discount");
        QTest::newRow("900x600") << QSize(900, 600) << false << false;
        QTest::newRow("1366x768") << QSize(1366, 768) << false << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << false << false;
        QTest::newRow("1366x768, credit mode") << QSize(1366, 768) << true << false;
        QTest::newRow("900x600, credit mode") << QSize(900, 600) << true << false;
        QTest::newRow("900x600, discount") << QSize(900, 600) << false << true;
        QTest::newRow("900x600, credit mode and discount") << QSize(900, 600) << true << true;
    }
    void tillIsWholeAtEverySize() {
        QFETCH(QSize, size);
        QFETCH(bool, fiado);
        QFETCH(bool, discount);
        Fixture f;
        // The till lies under the main window's title bar, which takes its height.
        f.window->resize(size.width(), size.height() - window_chrome::kHeight);
        // The long name and its SKU exercise name wrapping and the SKU row. Three lines at 10 each
        // make 30 + 10 + 10 = 50, well inside the 500.00 of credit.
        f.cart()->addItem(line(1, QStringLiteral("Chocolate ao leite com amendoim crocante 200g"),
                               3, {}, QStringLiteral("CHOC-AMEND-200")));
        f.cart()->addItem(line(2, QStringLiteral("Leite integral"), 1));
        f.cart()->addItem(line(3, QStringLiteral("Arroz Branco Tipo 1 5 kg"), 1));
        if (discount) f.cart()->setDiscount(2);
        if (fiado)
            f.cart()->setFiadoMode(
                {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana Souza")}},
                {{QStringLiteral("available"), 500.0}});
        QVERIFY(f.open());
        QApplication::processEvents();
        ui_test::snapshot(f.window.get(), QStringLiteral("sales_whole_") + QTest::currentDataTag());
        // Each button must exist and be visible, and its visible region must equal its whole rect.
        // A button clipped by a parent, or covered by another widget, would show less than its
        // rect.
        for (const char* name : {"historyButton", "discountButton", "fiadoToggleButton",
                                 "clearCartButton", "finishSaleButton", "newSaleButton"}) {
            QWidget* button = f.find(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisible(), name);
            QVERIFY2(button->visibleRegion().boundingRect() == button->rect(), name);
        }
        auto* list = f.find<QScrollArea>(QStringLiteral("cartList"));
        const QList<SaleItemCard*> cards = list->widget()->findChildren<SaleItemCard*>();
        // One card per cart line.
        QCOMPARE(cards.size(), 3);
        // A message of the opening ("MODO FIADO ATIVO") stands clear of the
        // foot's buttons. While it lifts "Adicionar Produto", the list ends
        // above the button and scrolls; what follows is the till at rest.
        SnackBarMessenger* messenger = SnackBarMessenger::of(f.window.get());
        // This check runs only when a message is shown at this point, as in the credit-mode rows.
        // Such a message must not touch the foot's buttons.
        if (QWidget* bar = messenger->currentSnackBar()) {
            QTRY_VERIFY(bar->isVisible());
            const QRect barAt(bar->mapTo(f.window.get(), QPoint()), bar->size());
            for (const char* name : {"finishSaleButton", "newSaleButton", "clearCartButton"}) {
                QWidget* button = f.find(QString::fromLatin1(name));
                QVERIFY2(!barAt.intersects(
                             QRect(button->mapTo(f.window.get(), QPoint()), button->size())),
                         name);
            }
        }
        while (messenger->currentSnackBar()) messenger->removeCurrentSnackBar();
        // The list, then its lines, are laid out again: a pass each.
        QCoreApplication::processEvents();
        // Without both passes, the geometry read below would still be the one laid out while a
        // message was lifting the button.
        QCoreApplication::processEvents();
        // What of the cart is in sight: its viewport as far as the window shows it.
        const QRect shown = list->viewport()->visibleRegion().boundingRect();
        // `view` is the part of the cart's viewport that is actually in sight, in window
        // coordinates. Every card and every control is measured against it.
        const QRect view(list->viewport()->mapTo(f.window.get(), shown.topLeft()), shown.size());
        for (SaleItemCard* card : cards) {
            const QRect whole(card->mapTo(f.window.get(), QPoint(0, 0)), card->size());
            // The whole card, on both axes, lies inside that visible part.
            QVERIFY2(view.contains(whole), "the line runs past the cart");
            // Each control is checked on the horizontal axis only. If a control breaks the rule,
            // the failure text gives its name and extent.
            for (const char* name :
                 {"cardName", "cardUnitPriceChip", "cardQuantityChip", "cardMinus",
                  "cardQuantityBadge", "cardPlus", "cardTotal", "cardRemove"}) {
                QWidget* w = card->findChild<QWidget*>(QString::fromLatin1(name));
                QVERIFY2(w && w->isVisible(), name);
                const QRect box(w->mapTo(f.window.get(), QPoint(0, 0)), w->size());
                QVERIFY2(box.left() >= view.left() && box.right() <= view.right(),
                         qPrintable(QStringLiteral("%1 at %2..%3, the cart %4 wide")
                                        .arg(QString::fromLatin1(name))
                                        .arg(box.left())
                                        .arg(box.right())
                                        .arg(view.width())));
            }
            // "Remover" reads whole.
            auto* remove = card->findChild<QPushButton*>(QStringLiteral("cardRemove"));
            // The width is at least the size hint, so "Remover" is not squeezed.
            QVERIFY(remove->width() >= remove->sizeHint().width());
            // The name is read to its end ("5 kg" tells two products apart),
            // over two lines where the cart is narrow.
            auto* name =
                dynamic_cast<ElidedText*>(card->findChild<QWidget*>(QStringLiteral("cardName")));
            QVERIFY2(name, "the name is cut to one line");
            const QString shortName = SaleItemCard::abbreviatedName(card->line().productName);
            // The wrapped lines, joined with spaces, must equal the abbreviated name. For
            // "Chocolate ao leite com amendoim crocante 200g" that is "Chocolate ao...", as in
            // cardName_data.
            QCOMPARE(name->lines(name->width()).join(QLatin1Char(' ')), shortName);
            // The name's height covers what its width needs, so no wrapped line is clipped.
            QVERIFY(name->height() >= name->heightForWidth(name->width()));
            // ui_test::cutLabels must report no label in the card.
            QCOMPARE(ui_test::cutLabels(card), QStringList());
        }
        // The sidebar's labels read whole.
        QCOMPARE(ui_test::cutLabels(f.find(QStringLiteral("salesSidebarFooter"))), QStringList());
        // Nothing floats over a cart line as it stands in sight.
        auto* add = f.find(QStringLiteral("addProductButton"));
        QVERIFY(add && add->isVisible());
        const QRect addAt(add->mapTo(f.window.get(), QPoint()), add->size());
        // The button must not touch the in-sight part of any card. Parts scrolled out of view are
        // excluded by the intersection with `view`.
        for (SaleItemCard* card : cards) {
            const QRect whole(card->mapTo(f.window.get(), QPoint(0, 0)), card->size());
            QVERIFY2(!addAt.intersects(whole.intersected(view)),
                     "\"Adicionar Produto\" lies over a cart line");
        }
    }

    // "Adicionar Produto" floated over the cart's lines, their "+" and
    // total under it: at rest it lies in room of its own below the list,
    // however many lines scroll there.
    void addProductRestsOverNoCartLine_data() {
        // Each size gets twelve lines before the screen opens.
        QTest::addColumn<QSize>("size");
        QTest::newRow("900x600") << QSize(900, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void addProductRestsOverNoCartLine() {
        QFETCH(QSize, size);
        Fixture f;
        f.window->resize(size.width(), size.height() - window_chrome::kHeight);
        // Twelve lines of 10.00 each.
        for (int i = 1; i <= 12; ++i)
            f.cart()->addItem(line(i, QStringLiteral("Produto %1").arg(i), 1));
        QVERIFY(f.open());
        QApplication::processEvents();
        auto* list = f.find<QScrollArea>(QStringLiteral("cartList"));
        auto* add = f.find(QStringLiteral("addProductButton"));
        QTRY_VERIFY(add->isVisible());
        // The same in-sight viewport rect as in tillIsWholeAtEverySize.
        const QRect shown = list->viewport()->visibleRegion().boundingRect();
        const QRect view(list->viewport()->mapTo(f.window.get(), shown.topLeft()), shown.size());
        const QRect addAt(add->mapTo(f.window.get(), QPoint()), add->size());
        // At rest the button lies outside the list's in-sight area altogether, not just clear of
        // the cards.
        QVERIFY2(!addAt.intersects(view), "\"Adicionar Produto\" lies over the cart's lines");
        // Scrolled to the end, the last line shows whole above it too.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // The scroll takes effect in this pass. addAt was read before the scroll and is reused for
        // every card after it.
        QApplication::processEvents();
        const QList<SaleItemCard*> cards = list->widget()->findChildren<SaleItemCard*>();
        for (SaleItemCard* card : cards) {
            const QRect whole(card->mapTo(f.window.get(), QPoint(0, 0)), card->size());
            QVERIFY(!addAt.intersects(whole.intersected(view)));
        }
        ui_test::snapshot(f.window.get(),
                          QStringLiteral("sales_add_rests_") + QTest::currentDataTag());
    }

    void cartSearch_data() {
        // "shown" lists the cards as "name xqty"; "highlighted" is the cartPosition of the
        // highlighted card; "state" is the cart widget expected to show; "hint" is the no-results
        // text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("highlighted");  // -1: none
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("hint");

        // The three lines cartSearch adds, each with quantity 1.
        const QStringList all{QStringLiteral("Café Torrado x1"), QStringLiteral("Açúcar x1"),
                              QStringLiteral("Cafeteira x1")};
        // A single character filters nothing: all three cards show and none is highlighted.
        QTest::newRow("one letter shows everything") << "c" << all << -1 << "cartList"
                                                     << "";
        // "caf" begins both Café Torrado and Cafeteira. The first match, at cart position 0, is
        // highlighted.
        QTest::newRow("letters match names")
            << "caf" << QStringList{all[0], all[2]} << 0 << "cartList"
            << "";
        // Only Cafeteira matches. Its highlight reports cart position 2, not its shown index 0.
        QTest::newRow("third line found first") << "cafet" << QStringList{all[2]} << 2 << "cartList"
                                                << "";
        // Digits search codes only. Café Torrado's barcode 78912 and Cafeteira's SKU 789X both
        // begin with 789; Açúcar's barcode 555 does not.
        QTest::newRow("digits match codes only")
            << "789" << QStringList{all[0], all[2]} << 0 << "cartList"
            << "";
        // The accented letters match Açúcar only.
        QTest::newRow("accents are letters") << "açú" << QStringList{all[1]} << 1 << "cartList"
                                             << "";
        // A digit in the text turns the search to codes. No code holds "cafe 2", so nothing shows
        // and the hint points to SKU or EAN.
        QTest::newRow("a digit among letters: codes only")
            << "cafe 2" << QStringList{} << -1 << "cartNoResults"
            << "Use números para buscar por SKU ou EAN";
        // Letters with no match give the hint about searching by name.
        QTest::newRow("letters without a match") << "xyz" << QStringList{} << -1 << "cartNoResults"
                                                 << "Use letras para buscar por nome";
    }
    void cartSearch() {
        QFETCH(QString, text);
        QFETCH(int, highlighted);
        QFETCH(QString, state);
        Fixture f;
        // Café Torrado has both a barcode and a SKU, Açúcar a barcode only, and Cafeteira a SKU
        // only.
        f.cart()->addItem(line(1, QStringLiteral("Café Torrado"), 1, QStringLiteral("78912"),
                               QStringLiteral("CT")));
        f.cart()->addItem(line(2, QStringLiteral("Açúcar"), 1, QStringLiteral("555")));
        f.cart()->addItem(line(3, QStringLiteral("Cafeteira"), 1, {}, QStringLiteral("789X")));
        QVERIFY(f.open());
        f.search(text);
        // The filter runs after the 10 ms delay, so the results are waited for with QTRY.
        QTRY_COMPARE(f.cartState(), state);
        QFETCH(QStringList, shown);
        QTRY_COMPARE(f.cards(), shown);
        // The hint is read only in the no-results state.
        if (state == QStringLiteral("cartNoResults")) QTEST(f.label("cartNoResultsHint"), "hint");
        // Ends as the cartPosition of the last shown card that is highlighted, or -1 when none is.
        int found = -1;
        for (SaleItemCard* card : f.window->findChildren<SaleItemCard*>())
            if (card->isVisibleTo(f.window.get()) && card->isHighlighted())
                found = card->property("cartPosition").toInt();
        QCOMPARE(found, highlighted);

        // Back to one character: the whole cart again at once.
        QTest::keyClick(f.find<QLineEdit>(QStringLiteral("cartSearchField")), Qt::Key_A,
                        Qt::ControlModifier);
        // Ctrl+A selected the whole text, so "z" replaces it with a single character. That brings
        // back all three cards, as in the one-letter row.
        QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("cartSearchField")), QStringLiteral("z"));
        QTRY_COMPARE(f.cards().size(), 3);
    }

    // The plus of a found line acts on that line of the cart, not on the
    // first card's position.
    void foundLineActsOnItsOwnPosition() {
        Fixture f;
        // Each product has 9 in stock, so no plus is stopped by stock.
        f.loadProducts({productJson(1, "Arroz", 9), productJson(2, "Feijão", 9),
                        productJson(3, "Cafeteira", 9)});
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 1));
        f.cart()->addItem(line(2, QStringLiteral("Feijão"), 1));
        f.cart()->addItem(line(3, QStringLiteral("Cafeteira"), 1));
        QVERIFY(f.open());
        // "cafet" leaves only Cafeteira shown, at shown index 0 but cart position 2.
        f.search(QStringLiteral("cafet"));
        QTRY_COMPARE(f.cards().size(), 1);
        f.click(f.cardAt(0), "cardPlus");
        // The third line goes from 1 to 2, while the first two stay at 1.
        QTRY_COMPARE(f.quantities(), (QList<double>{1, 1, 2}));
    }

    void plusMinusAndRemove() {
        Fixture f;
        // The stock message uses this loaded name, not the cart line's "Chocolate". It cuts the
        // name to its first 30 characters followed by "...".
        f.loadProducts({productJson(1, "Chocolate ao leite com amendoim", 5)});  // 31 characters
        f.cart()->addItem(line(1, QStringLiteral("Chocolate"), 4));
        QVERIFY(f.open());
        f.click(f.cardAt(0), "cardPlus");
        // 4 + 1 = 5, equal to the stock, so the plus is accepted.
        QTRY_COMPARE(f.quantities(), QList<double>{5});
        f.click(f.cardAt(0), "cardPlus");
        // A sixth unit would exceed the stock of 5. The message names the product, the 5 available
        // and the 6 asked for, and the quantity stays at 5.
        QTRY_COMPARE(f.rich(QStringLiteral("insufficientStockMessage")),
                     QStringLiteral("Estoque Insuficiente!\nChocolate ao leite com amendoi...\n"
                                    "Disponível: 5 un.\nSolicitado: 6 un."));
        QCOMPARE(f.quantities(), QList<double>{5});

        f.click(f.cardAt(0), "cardMinus");
        // 5 - 2 = 3.
        f.click(f.cardAt(0), "cardMinus");
        QCOMPARE(f.quantities(), QList<double>{3});
        f.cart()->updateItemQuantity(1, 1);
        f.click(f.cardAt(0), "cardMinus");  // never below 1
        QCOMPARE(f.quantities(), QList<double>{1});
        // At quantity 1 the minus changes nothing, yet it stays enabled.
        QVERIFY(f.cardAt(0)->findChild<QAbstractButton*>(QStringLiteral("cardMinus"))->isEnabled());
        // Removing the last line brings back the empty-cart state.
        f.click(f.cardAt(0), "cardRemove");
        QVERIFY(f.cart()->saleItems().isEmpty());
        QCOMPARE(f.cartState(), QStringLiteral("cartEmpty"));
    }

    // A line whose product is not among the loaded ones (only a page may be
    // loaded) is looked up on the backend before anything is decided.
    // Removing a line by keyboard leaves the focus on "Adicionar Produto",
    // never on the next line's "Remover": a second Enter (a reader's, or a
    // stray one) removes nothing more.
    void removingALineLeavesTheFocusOnAddProduct_data() {
        // "lines" is how many cart lines are added. "removed" is the shown position, from the top,
        // of the line whose "Remover" gets the Enter.
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("removed");  // shown position
        QTest::newRow("the last of two") << 2 << 1;
        QTest::newRow("the first of two") << 2 << 0;
        QTest::newRow("the first of three") << 3 << 0;
        QTest::newRow("the only line") << 1 << 0;
    }
    void removingALineLeavesTheFocusOnAddProduct() {
        QFETCH(int, lines);
        QFETCH(int, removed);
        Fixture f;
        const QStringList names{QStringLiteral("Arroz"), QStringLiteral("Feijão"),
                                QStringLiteral("Farinha")};
        // Products 1 to `lines` take the names in order, each with quantity 1.
        for (int i = 0; i < lines; ++i) f.cart()->addItem(line(i + 1, names[i], 1));
        QVERIFY(f.open());
        QVERIFY(f.activate());
        // Tab focus puts the keyboard on that card's "Remover" as if the user had tabbed to it.
        f.cardAt(removed)
            ->findChild<QWidget*>(QStringLiteral("cardRemove"))
            ->setFocus(Qt::TabFocusReason);
        // Enter sent to the window reaches the focused "Remover".
        f.key(Qt::Key_Return);
        QTRY_COMPARE(f.cart()->saleItems().size(), lines - 1);
        // After the removal the focus is on "Adicionar Produto" in every row, including when the
        // removed line was the last or the only one.
        QCOMPARE(QApplication::focusWidget(), f.find(QStringLiteral("addProductButton")));
        f.key(Qt::Key_Return);  // opens the add-product sheet, and nothing else
        QTRY_VERIFY(f.find(QStringLiteral("addProductSheet")));
        // The second Enter only opened the sheet: the cart still holds lines - 1 items.
        QCOMPARE(f.cart()->saleItems().size(), lines - 1);
        // Escape closes the sheet again.
        f.key(Qt::Key_Escape);
        QTRY_VERIFY(!f.find(QStringLiteral("addProductSheet")));
    }

    void plusAsksTheBackendForAnUnloadedProduct() {
        Fixture f;
        // Only product 9 is loaded, so neither cart line's product is known locally.
        f.loadProducts({productJson(9, "Outro", 1)});
        f.cart()->addItem(line(1, QStringLiteral("Biscoito"), 1, QStringLiteral("7890")));
        f.cart()->addItem(line(2, QStringLiteral("Bolacha"), 1));
        QVERIFY(f.open());
        // Answers the lookup for Biscoito. The reply holds product 1 with stock 2, enough for a
        // second unit.
        f.backend.on("GET", QStringLiteral("products.php"),
                     list({productJson(8, "Biscoito fino", 9), productJson(1, "Biscoito", 2)}));
        f.click(f.cardAt(0), "cardPlus");
        // Biscoito goes to 2. The request asked for its barcode, 7890, with limit 50 and offset 0,
        // in that order.
        QTRY_COMPARE(f.quantities(), (QList<double>{2, 1}));
        QCOMPARE(
            f.backend.last().query(),
            (QList<QPair<QString, QString>>{{QStringLiteral("limit"), QStringLiteral("50")},
                                            {QStringLiteral("offset"), QStringLiteral("0")},
                                            {QStringLiteral("search"), QStringLiteral("7890")}}));

        // From here on every lookup finds nothing. Bolacha has no barcode; its plus ends in
        // "Produto não encontrado" and it stays at 1.
        f.backend.replace("GET", QStringLiteral("products.php"), list({}));
        f.click(f.cardAt(1), "cardPlus");
        QTRY_VERIFY(f.texts.contains(QStringLiteral("Produto não encontrado")));
        QCOMPARE(f.quantities(), (QList<double>{2, 1}));
    }

    void quantityDialog_data() {
        // The typed text goes into the quantity field. quantityAfter is the line's quantity
        // afterwards, and message is the last snack bar text, or "stock" to check the stock
        // message instead.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("quantityAfter");
        QTest::addColumn<QString>("message");

        // The product has 10 in stock and the line starts at 3. Keeping 3 or going up to the full
        // 10 are both accepted and reported.
        QTest::newRow("same quantity") << "3" << 3.0 << "Quantidade atualizada para 3";
        QTest::newRow("equal to the stock") << "10" << 10.0 << "Quantidade atualizada para 10";
        // Blanks around the number are ignored: " 7 " sets 7.
        QTest::newRow("blanks around") << " 7 " << 7.0 << "Quantidade atualizada para 7";
        // 11 exceeds the stock of 10, so the quantity stays at 3.
        QTest::newRow("above the stock") << "11" << 3.0 << "stock";
        // Zero, a negative number, letters, empty text, a fraction and a twenty-digit number are
        // all refused with the same message and leave 3. Each row is named after its input, or
        // "empty" when the input's first char is the terminator.
        for (const char* bad : {"0", "-2", "abc", "", "2.5", "99999999999999999999"})
            QTest::newRow(bad[0] ? bad : "empty")
                << bad << 3.0 << "Digite uma quantidade válida (maior que 0)";
    }
    void quantityDialog() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        f.loadProducts({productJson(1, "Feijão", 10)});
        f.cart()->addItem(line(1, QStringLiteral("Feijão"), 3));
        QVERIFY(f.open());
        // Clicking the quantity badge opens the dialog, filled with the current 3 and the unit
        // price of 10.00.
        QTest::mouseClick(f.cardAt(0)->findChild<QPushButton*>(QStringLiteral("cardQuantityBadge")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("quantityDialog")));
        CustomTextField* field = f.find<CustomTextField>(QStringLiteral("quantityField"));
        QCOMPARE(field->text(), QStringLiteral("3"));
        QCOMPARE(f.label("quantityUnitPrice"), QStringLiteral("R$ 10.00 cada"));
        field->setText(typed);
        QTest::keyClick(field->editor(), Qt::Key_Return);  // Enter confirms
        QTRY_VERIFY(!f.find(QStringLiteral("quantityDialog")));
        // Compared with the row's quantityAfter column.
        QTEST(f.quantities().first(), "quantityAfter");
        // The stock row checks the rich message naming Feijão, 10 available and 11 asked for.
        // Every other row checks the last snack bar text.
        if (message == QStringLiteral("stock"))
            QCOMPARE(f.rich(QStringLiteral("insufficientStockMessage")),
                     QStringLiteral(
                         "Estoque Insuficiente!\nFeijão\nDisponível: 10 un.\nSolicitado: 11 un."));
        else
            QCOMPARE(f.texts.last(), message);
    }

    void quantityDialogStaysOpenForAnUnknownProduct() {
        Fixture f;
        f.cart()->addItem(line(1, QStringLiteral("Sumido"), 2));
        QVERIFY(f.open());
        // No product is loaded, so confirming makes the screen ask the backend, and this route
        // answers with an empty list.
        f.backend.on("GET", QStringLiteral("products.php"), list({}));
        QTest::mouseClick(f.cardAt(0)->findChild<QPushButton*>(QStringLiteral("cardQuantityBadge")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("quantityDialog")));
        f.find<CustomTextField>(QStringLiteral("quantityField"))->setText(QStringLiteral("4"));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("quantityConfirm")), Qt::LeftButton);
        // When the product is not found, the dialog stays open and the line keeps its 2.
        QTRY_VERIFY(f.texts.contains(QStringLiteral("Produto não encontrado")));
        QVERIFY(f.find(QStringLiteral("quantityDialog")));
        QCOMPARE(f.quantities(), QList<double>{2});
        // Cancel closes the dialog without changing the cart.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("quantityCancel")), Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("quantityDialog")));
    }

    void addProductSheet() {
        Fixture f;
        // Coca Lata, product 2, is already in the cart with 3 units, and the reply below gives it
        // a stock of 5.
        f.cart()->addItem(line(2, QStringLiteral("Coca Lata"), 3));
        QVERIFY(f.open());
        // Four products: Coca Cola 2L, out of stock, with SKU CC2; Coca Lata with a barcode;
        // Biscoito, whose SKU contains "coca"; and Pão 789, whose name holds digits.
        f.backend.on("GET", QStringLiteral("products.php"),
                     list({productJson(1, "Coca Cola 2L", 0, R"(,"sku":"CC2")"),
                           productJson(2, "Coca Lata", 5, R"(,"barcode":"789123")"),
                           productJson(3, "Biscoito", 4, R"(,"sku":"coca-b")"),
                           productJson(4, "Pão 789", 8)}));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("addProductButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("addProductSheet")));
        auto* sheet = f.find<AddProductSheet>(QStringLiteral("addProductSheet"));
        // The search field has the focus once the sheet is up, and the result line asks the user
        // to type.
        QTRY_VERIFY(sheet->searchField()->hasFocus());
        QCOMPARE(f.label("resultLine"), QStringLiteral("Digite para buscar produtos"));

        QTest::keyClicks(sheet->searchField(), QStringLiteral("COCA"));
        // The sheet is busy right after typing and idle once the answer is in.
        QVERIFY(sheet->isBusy());
        QTRY_VERIFY(!sheet->isBusy());
        // Four keystrokes inside the 10 ms delay make a single request. Its last query pair
        // carries "COCA".
        QCOMPARE(f.backend.count("GET", QStringLiteral("products.php")),
                 1);  // keystrokes within the delay
        QCOMPARE(f.backend.last().query().last(),
                 (QPair<QString, QString>{QStringLiteral("search"), QStringLiteral("COCA")}));
        QStringList names;
        for (const Product& p : sheet->results()) names.append(p.name);
        // Three results: the two Coca products by name, and Biscoito by its SKU. Pão 789 is not
        // among them.
        QCOMPARE(names, (QStringList{QStringLiteral("Coca Cola 2L"), QStringLiteral("Coca Lata"),
                                     QStringLiteral("Biscoito")}));
        QCOMPARE(f.label("resultLine"), QStringLiteral("3 produtos encontrados"));

        // Out of stock: listed, blocked, not pickable.
        sheet->_toggleProductSelection(sheet->results()[0]);
        // Toggling the out-of-stock product selects nothing.
        QCOMPARE(sheet->selectedCount(), 0);
        // Keyboard alone: down into the list, past the blocked row, pick, raise.
        QTest::keyClick(sheet->searchField(), Qt::Key_Down);
        // Down from the field lands on the first pickable row, product 2, passing over the blocked
        // row.
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused->property("productId").toLongLong(), 2);
        // Space selects product 2. Six pluses would take it to 7, but the stock of 5 holds it at
        // 5.
        QTest::keyClick(focused, Qt::Key_Space);
        for (int i = 0; i < 6; ++i) QTest::keyClick(focused, Qt::Key_Plus);
        QCOMPARE(sheet->selectedQuantity(2), 5);  // capped by the stock
        // Down moves to product 3, Biscoito. Return selects it at 1, and minus leaves it at 1.
        QTest::keyClick(focused, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
        QCOMPARE(sheet->selectedQuantity(3), 1);  // minus never drops
        // Two products selected, 5 + 1 = 6 units.
        QCOMPARE(f.label("footerCount"), QStringLiteral("2 produtos selecionados"));
        QCOMPARE(f.label("footerTotal"), QStringLiteral("Total: 6 itens"));
        QCOMPARE(f.label("selectionBadge"), QStringLiteral("2 selecionados"));
        f.window->grab().save(QStringLiteral("/tmp/sales_add_sheet.png"));

        // Digits look at codes only: "789" is in a barcode and in a name.
        f.backend.replace("GET", QStringLiteral("products.php"),
                          list({productJson(2, "Coca Lata", 5, R"(,"barcode":"789123")"),
                                productJson(4, "Pão 789", 8)}));
        // The reply now holds Coca Lata, with barcode 789123, and Pão 789, matching by name only.
        // A digit search keeps just the barcode match.
        sheet->searchField()->clear();
        QTest::keyClicks(sheet->searchField(), QStringLiteral("789"));
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(sheet->results().size(), 1);
        QCOMPARE(f.label("resultLine"), QStringLiteral("1 produto encontrado"));
        // The earlier selection of products 2 and 3 survives the new search.
        QCOMPARE(sheet->selectedCount(), 2);  // the selection outlives searches

        // Enter in the search field adds; the cart held 3 of the 5 in stock.
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
        // Enter adds the selection and closes the sheet. Coca Lata goes from 3 to the stock of 5,
        // so only 2 of its 5 picked units go in, and Biscoito joins with 1.
        QTRY_VERIFY(!f.find(QStringLiteral("addProductSheet")));
        QTRY_COMPARE(f.quantities(), (QList<double>{5, 1}));
        // The message counts the units that went in, 2 + 1 = 3, over 2 kinds of product.
        QCOMPARE(f.rich(QStringLiteral("productsAddedMessage")),
                 QStringLiteral("3 Produtos Adicionados!\n2 tipos de produtos"));
    }

    void addingReportsWhatWentIn_data() {
        // inCart is Suco's quantity before the add, and picked is the number of units handed over.
        // The product's stock is 5.
        QTest::addColumn<int>("inCart");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("message");  // empty: none

        // Nothing in the cart and one picked: one unit goes in.
        QTest::newRow("one unit") << 0 << 1 << "Produto Adicionado!\n1 tipo de produto";
        // 3 + 5 = 8 exceeds 5, so only 2 go in and the message says 2.
        QTest::newRow("stock 5, 3 in the cart, 5 picked")
            << 3 << 5 << "2 Produtos Adicionados!\n1 tipo de produto";
        // With 5 already in the cart nothing goes in, and no message is shown.
        QTest::newRow("every unit skipped") << 5 << 2 << "";
    }
    void addingReportsWhatWentIn() {
        QFETCH(int, inCart);
        QFETCH(int, picked);
        QFETCH(QString, message);
        Fixture f;
        // No line at all when inCart is 0.
        if (inCart) f.cart()->addItem(line(7, QStringLiteral("Suco"), inCart));
        QVERIFY(f.open());
        f.screen->addChosenProducts({{product(7, QStringLiteral("Suco"), 5), picked}});
        // The expected quantity is the sum capped at the stock: min(5, 3 + 5) = 5 and min(5, 0 +
        // 1) = 1.
        QCOMPARE(f.quantities().value(0), double(std::min(5, inCart + picked)));
        QCOMPARE(f.rich(QStringLiteral("productsAddedMessage")), message);
    }

    // "Produto Adicionado!" stood over "Continuar" of the sheet "Finalizar
    // Venda" opens, until it went: a message already at rest moves off the
    // buttons of a sheet that opens after it.
    void addedMessageLeavesTheFinishSheetButtonsClear_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("900x600") << QSize(900, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void addedMessageLeavesTheFinishSheetButtonsClear() {
        QFETCH(QSize, size);
        Fixture f;
        // A seller is signed in before the screen opens.
        f.signIn();
        f.window->resize(size);
        QVERIFY(f.open());
        // Adding one Suco brings up the added message first.
        f.screen->addChosenProducts({{product(7, QStringLiteral("Suco"), 5), 1}});
        QCOMPARE(f.rich(QStringLiteral("productsAddedMessage")),
                 QStringLiteral("Produto Adicionado!\n1 tipo de produto"));
        // The press opens the CPF/e-mail sheet while that message is still the current snack bar.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("finishSaleButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("cpfEmailSheet")));
        QCoreApplication::processEvents();
        QWidget* message = SnackBarMessenger::of(f.window.get())->currentSnackBar();
        QVERIFY(message && message->isAncestorOf(f.find(QStringLiteral("productsAddedMessage"))));
        const QRect bar(message->mapTo(f.window.get(), QPoint(0, 0)), message->size());
        QStringList covered;
        // Collects the text of every visible button in that sheet whose rect meets the message's
        // rect. The list must come out empty.
        for (auto* button : f.find(QStringLiteral("cpfEmailSheet"))->findChildren<QPushButton*>()) {
            const QRect box(button->mapTo(f.window.get(), QPoint(0, 0)), button->size());
            if (button->isVisible() && box.intersects(bar)) covered.append(button->text());
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
        ui_test::snapshot(f.window.get(),
                          QStringLiteral("sales_added_then_finish_") + QTest::currentDataTag());
    }

    // On a short window "Produto Adicionado!" lay over "Finalizar Venda" and
    // took the click meant for it: a message with nothing to press lets the
    // click through. Clicked where the window system delivers it.
    void finishTakesTheClickUnderTheAddedMessage_data() {
        // The same three window sizes.
        addedMessageLeavesTheFinishSheetButtonsClear_data();
    }
    void finishTakesTheClickUnderTheAddedMessage() {
        QFETCH(QSize, size);
        Fixture f;
        f.signIn();
        f.window->resize(size);
        QVERIFY(f.open());
        f.screen->addChosenProducts({{product(7, QStringLiteral("Suco"), 5), 1}});
        // The added message must exist at this point, so the click below goes where it may lie.
        QWidget* message = SnackBarMessenger::of(f.window.get())->currentSnackBar();
        QVERIFY(message);
        QCoreApplication::processEvents();
        auto* finish = f.find<QPushButton>(QStringLiteral("finishSaleButton"));
        // The finish button's centre, in window coordinates, is clicked on the window handle, so
        // it reaches whatever is on top there.
        const QPoint at = finish->mapTo(f.window.get(), finish->rect().center());
        QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, at);
        // The sheet opens, so the click reached the button.
        QTRY_VERIFY(f.find(QStringLiteral("cpfEmailSheet")));
    }

    // Enter in the search field acts on the text it holds, never on an
    // older pick alone: a reader's code ends with Enter before the pause.
    void enterActsOnTheSearchText_data() {
        // typed is what the reader types after Arroz 1kg was picked. cart is the expected names
        // once the sheet closes; focusedRow is the productId of the focused row, or 0 for the
        // search field.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("cart");   // empty: the sheet stays open
        QTest::addColumn<qint64>("focusedRow");  // 0: the search field, text selected

        // The barcode finds Feijão, which joins the earlier pick: Arroz 1kg, then Feijão.
        QTest::newRow("a scanned code joins the earlier pick")
            << "7891000" << QStringList{QStringLiteral("Arroz 1kg"), QStringLiteral("Feijão")}
            << qint64(0);
        // The fallback lowers "FJ-9" to "fj-9", which matches Feijão's SKU.
        QTest::newRow("a code in a SKU, given in capitals")
            << "FJ-9" << QStringList{QStringLiteral("Arroz 1kg"), QStringLiteral("Feijão")}
            << qint64(0);
        // Nothing answers 555, so the sheet stays open with its single pick.
        QTest::newRow("an unknown code adds nothing") << "555" << QStringList{} << qint64(0);
        // Two products match, so nothing is added and the focus goes to the first row, product 1.
        QTest::newRow("a name of several products: the seller chooses")
            << "arroz" << QStringList{} << qint64(1);
    }
    void enterActsOnTheSearchText() {
        QFETCH(QString, typed);
        QFETCH(QStringList, cart);
        QFETCH(qint64, focusedRow);
        Fixture f;
        QVERIFY(f.open());
        // The fallback lowers the last query value. Any part of "arroz", the empty text included,
        // returns both Arroz products. Any part of "7891000", or exactly "fj-9", returns Feijão
        // instead. So a code typed halfway still finds Feijão, while "fj" finds nothing.
        f.backend.setFallback([](const RecordedRequest& request) {
            const QString search = request.query().last().second.toLower();
            QList<QByteArray> found;
            if (QStringLiteral("arroz").contains(search))
                found = {productJson(1, "Arroz 1kg", 5), productJson(2, "Arroz 5kg", 5)};
            if (QStringLiteral("7891000").contains(search) || search == QStringLiteral("fj-9"))
                found = {productJson(3, "Feijão", 5, R"(,"barcode":"7891000","sku":"fj-9")")};
            return list(found);
        });
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("addProductButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("addProductSheet")));
        QPointer<AddProductSheet> sheet =
            f.find<AddProductSheet>(QStringLiteral("addProductSheet"));
        QTRY_VERIFY(sheet->searchField()->hasFocus());
        // "arroz" gives two results. Down and Return pick Arroz 1kg, and Up brings the focus back
        // to the field.
        QTest::keyClicks(sheet->searchField(), QStringLiteral("arroz"));
        QTRY_COMPARE(sheet->results().size(), 2);
        QTest::keyClick(sheet->searchField(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(sheet->selectedCount(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), sheet->searchField());

        // As a reader types: every character, then Enter, with no pause.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        // keyClicks leaves no delay between keys, and Enter follows at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Rows with names expect the sheet to close and the cart to hold exactly those names, in
        // order.
        if (!cart.isEmpty()) {
            QTRY_VERIFY(!f.find(QStringLiteral("addProductSheet")));
            QStringList names;
            QTRY_COMPARE(f.cart()->saleItems().size(), cart.size());
            for (const SaleItem& item : f.cart()->saleItems()) names.append(item.productName);
            QCOMPARE(names, cart);
            return;
        }
        // A deleted sheet nulls the QPointer, so the wait ends when the sheet is either gone or
        // idle.
        QTRY_VERIFY(!sheet || !sheet->isBusy());
        QCoreApplication::processEvents();  // an add would come one turn after the sheet closed
        QVERIFY(f.cart()->saleItems().isEmpty());
        // With nothing added, the sheet is still shown and still holds its single pick.
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->selectedCount(), 1);
        // A non-zero focusedRow names the focused row's productId. Otherwise the field keeps the
        // focus with all of the typed text selected.
        if (focusedRow) {
            QCOMPARE(QApplication::focusWidget()->property("productId").toLongLong(), focusedRow);
        } else {
            QCOMPARE(QApplication::focusWidget(), sheet->searchField());
            QCOMPARE(sheet->searchField()->selectedText(), typed);  // the next scan replaces it
        }
    }

    // A product whose price came as no money ("NaN", 1e999, negative, past
    // the ceiling) shows "Preço inválido" in the sheet, cannot be picked,
    // and a reader's code for it says why instead of adding it at R$ 0,00.
    void unpricedProductsStayOutOfTheCart_data() {
        // The price text is pasted into the JSON as it stands: "NaN" as a quoted string, the
        // others as bare numbers.
        QTest::addColumn<QString>("price");
        QTest::newRow("NaN text") << R"("NaN")";
        QTest::newRow("infinite") << "1e999";
        QTest::newRow("negative") << "-4.5";
        QTest::newRow("past the ceiling") << "1e16";
    }
    void unpricedProductsStayOutOfTheCart() {
        QFETCH(QString, price);
        Fixture f;
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 1));  // R$ 10,00
        QVERIFY(f.open());
        // Feijão, product 3, with the row's price, stock 5 and barcode 7891000.
        const QByteArray bad = QStringLiteral(R"({"id":3,"name":"Feijão","sale_price":%1,)"
                                              R"("stock_quantity":5,"barcode":"7891000"})")
                                   .arg(price)
                                   .toUtf8();
        // Every request, whatever it asks, gets this one product.
        f.backend.setFallback([bad](const RecordedRequest&) { return list({bad}); });
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("addProductButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("addProductSheet")));
        QPointer<AddProductSheet> sheet =
            f.find<AddProductSheet>(QStringLiteral("addProductSheet"));
        QTRY_VERIFY(sheet->searchField()->hasFocus());
        // The code, then Enter, typed into the focused search field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7891000"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const QString refused = QStringLiteral(
            "Preço inválido: o produto \"Feijão\" não pode ser vendido. Corrija o preço de venda "
            "no estoque.");
        // The refusal names the product and where to correct its price. The row shows "Preço
        // inválido" in place of an amount.
        QTRY_VERIFY(f.texts.contains(refused));
        QCOMPARE(f.find<QLabel>(QStringLiteral("rowPrice"))->text(),
                 QStringLiteral("Preço inválido"));
        // Neither a click on the row nor Enter on it picks it.
        QWidget* row = f.find(QStringLiteral("addProductRow"));
        // Clicking the row selects nothing.
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(sheet->selectedCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(f.cart()->saleItems().size(), 1);
        QCOMPARE(f.cart()->finalAmountCents(), qint64(1000));
        // Handed over by any other way, the screen refuses it too.
        f.screen->addChosenProducts({{Product::fromApiMap(OrderedJson::parse(bad)), 2}});
        // The same JSON, parsed into a Product and handed straight to the screen with 2 units, is
        // refused as well. The cart keeps only Arroz, 1000 cents.
        QCOMPARE(f.cart()->saleItems().size(), 1);
        QCOMPARE(f.cart()->finalAmountCents(), qint64(1000));
        // The sale data built from the cart carries no null unit_price.
        QVERIFY(!f.cart()->getSaleData(1).toJson().contains(R"("unit_price":null)"));
    }

    // The over-limit sheet opened from "Editar Quantidade" left the keyboard
    // on the cart line beneath: Enter opened the dialog again behind it and
    // Escape did nothing. Keys sent to the window reach the sheet, and both
    // give its safe answer, "Remover Itens".
    void overLimitSheetFromTheQuantityDialogTakesTheKeyboard_data() {
        // The key sent to the window once the credit-limit sheet is up.
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void overLimitSheetFromTheQuantityDialogTakesTheKeyboard() {
        QFETCH(int, key);
        Fixture f;
        // A stock of 10 keeps the quantity of 8 from being stopped by stock first.
        f.loadProducts({productJson(1, "Feijão", 10)});
        f.cart()->addItem(line(1, QStringLiteral("Feijão"), 3));  // 30.00
        QVERIFY(f.open());
        // Keys in this test go to the window handle, so the window is made active first.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // 50.00 of credit is set after the screen opens, with the cart at 30.00.
        f.cart()->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 50.0}});
        QTest::mouseClick(f.cardAt(0)->findChild<QPushButton*>(QStringLiteral("cardQuantityBadge")),
                          Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("quantityDialog")));
        CustomTextField* field = f.find<CustomTextField>(QStringLiteral("quantityField"));
        field->setText(QStringLiteral("8"));  // 80.00, above the 50.00 of credit
        // Enter sent to the window reaches the dialog's field and confirms.
        QTest::keyClick(f.window->windowHandle(), Qt::Key_Return);
        // The credit sheet takes the quantity dialog's place.
        QTRY_VERIFY(f.find(QStringLiteral("creditLimitSheet")));
        QTRY_VERIFY(!f.find(QStringLiteral("quantityDialog")));
        QWidget* sheet = f.find(QStringLiteral("creditLimitSheet"));
        // The focus moves into the sheet, so the next key goes to it.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    sheet->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(f.window->windowHandle(), Qt::Key(key));
        // Either key closes the sheet. After that the quantity dialog has not reopened, and the
        // total is within the 50.00 of credit.
        QTRY_VERIFY(!f.find(QStringLiteral("creditLimitSheet")));
        QCoreApplication::processEvents();
        QVERIFY(!f.find(QStringLiteral("quantityDialog")));
        QVERIFY(f.cart()->total() <= 50.0);
    }

    // In credit mode the added-products message counts what the cart holds
    // after the credit-limit sheet's answer, and waits for it: nothing covers
    // the sheet's buttons while it asks.
    void addingReportsOnlyWhatTheCreditLet_data() {
        // window is the size; answer is the object name of the sheet button clicked; total is the
        // cart total afterwards; message is the added message expected.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("message");
        // "Remover Itens" leaves 100.00: 80 + Feijão 10 + one Farinha 10. The message counts 2
        // units of 2 kinds.
        QTest::newRow("1366x768, Remover Itens")
            << QSize(1366, 768) << "creditRemoveButton" << 100.0
            << "2 Produtos Adicionados!\n2 tipos de produtos";
        // "Continuar Venda" keeps the second Farinha: 110.00, 3 units of 2 kinds.
        QTest::newRow("1920x1080, Continuar Venda")
            << QSize(1920, 1080) << "creditContinueButton" << 110.0
            << "3 Produtos Adicionados!\n2 tipos de produtos";
        QTest::newRow("900x600, Continuar Venda")
            << QSize(900, 600) << "creditContinueButton" << 110.0
            << "3 Produtos Adicionados!\n2 tipos de produtos";
    }
    void addingReportsOnlyWhatTheCreditLet() {
        QFETCH(QSize, window);
        QFETCH(QString, answer);
        QFETCH(double, total);
        QFETCH(QString, message);
        Fixture f;
        f.window->resize(window);
        // 80.00 against the 100.00 of credit set below, so two further units of 10 fit and a third
        // does not.
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 8));  // 80.00
        QVERIFY(f.open());
        f.cart()->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 100.0}});
        // "f" matches both Feijão and Farinha, each with 9 in stock, so stock never limits the
        // picks.
        f.backend.on("GET", QStringLiteral("products.php"),
                     list({productJson(2, "Feijão", 9), productJson(3, "Farinha", 9)}));
        QVERIFY(f.activate());
        // Clicked through the window, so the click reaches the button the way a real one would.
        f.clickInWindow(f.find<QPushButton>(QStringLiteral("addProductButton")));
        QTRY_VERIFY(f.find(QStringLiteral("addProductSheet")));
        auto* sheet = f.find<AddProductSheet>(QStringLiteral("addProductSheet"));
        QTRY_VERIFY(sheet->searchField()->hasFocus());
        f.typeKeys(QStringLiteral("f"));
        QTRY_COMPARE(sheet->results().size(), 2);
        // Feijão once, Farinha twice: 90.00, 100.00, then 110.00 is above the credit.
        f.key(Qt::Key_Down);
        // Down to Feijão and Space picks it. Down to Farinha, then Space and Plus take two. Two
        // Ups return to the search field, where Return adds the picks.
        f.key(Qt::Key_Space);
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Space);
        f.key(Qt::Key_Plus);
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Up);
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.find(QStringLiteral("creditLimitSheet")));
        // While the sheet asks, the cart holds 100.00 and no added message has appeared yet.
        QCOMPARE(f.cart()->total(), 100.0);
        QCoreApplication::processEvents();
        QCOMPARE(f.rich(QStringLiteral("productsAddedMessage")),
                 QString());  // not before the answer
        f.window->grab().save(
            QStringLiteral("/tmp/sales_credit_question_%1.png").arg(window.width()));
        // The row's answer is clicked through the window.
        f.clickInWindow(f.find<QPushButton>(answer));
        QTRY_VERIFY(!f.find(QStringLiteral("creditLimitSheet")));
        QCOMPARE(f.cart()->total(), total);
        // The message appears after the answer and counts what stayed in the cart.
        QTRY_COMPARE(f.rich(QStringLiteral("productsAddedMessage")), message);
        f.window->grab().save(
            QStringLiteral("/tmp/sales_credit_message_%1.png").arg(window.width()));
    }

    // A slower reply to an older text never replaces the newer one's.
    void staleSheetRepliesAreDropped() {
        Fixture f;
        QVERIFY(f.open());
        // Two replies in turn: the first, for "arr", comes 400 ms late; the second, for "arroz",
        // comes at once.
        f.backend.on("GET", QStringLiteral("products.php"),
                     QList<FakeReply>{list({productJson(1, "Arroz velho", 3)}, 400),
                                      list({productJson(2, "Arroz novo", 3)})});
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("addProductButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("addProductSheet")));
        auto* sheet = f.find<AddProductSheet>(QStringLiteral("addProductSheet"));
        // searchReplied's bool is true for a reply applied to the results and false for one
        // dropped.
        QSignalSpy replies(sheet, &AddProductSheet::searchReplied);
        QTest::keyClicks(sheet->searchField(), QStringLiteral("arr"));
        // Waits for the "arr" request to leave before typing on, so that two separate requests are
        // made.
        QTRY_COMPARE(f.backend.count("GET", QStringLiteral("products.php")), 1);
        QTest::keyClicks(sheet->searchField(), QStringLiteral("oz"));
        QTRY_COMPARE(replies.count(), 2);
        // Because the late "arr" reply was dropped, the results keep Arroz novo alone and the
        // sheet is no longer busy.
        QCOMPARE(replies[0].first().toBool(), true);   // the newer text's reply came first
        QCOMPARE(replies[1].first().toBool(), false);  // the older one, dropped
        QCOMPARE(sheet->results().size(), 1);
        QCOMPARE(sheet->results().first().name, QStringLiteral("Arroz novo"));
        QVERIFY(!sheet->isBusy());

        // Emptying the field by hand: nothing sent, results gone.
        sheet->searchField()->selectAll();
        // Backspace over the selected text empties the field. The results go at once, and no
        // request is sent.
        QTest::keyClick(sheet->searchField(), Qt::Key_Backspace);
        QVERIFY(sheet->results().isEmpty());
        QVERIFY(!sheet->isBusy());
        QCOMPARE(f.label("resultLine"), QStringLiteral("Digite para buscar produtos"));
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("closeSheetButton")), Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("addProductSheet")));
        // Still two requests in all.
        QCOMPARE(f.backend.count("GET", QStringLiteral("products.php")), 2);
        QVERIFY(f.cart()->saleItems().isEmpty());
    }

    void creditMode() {
        Fixture f;
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 9));  // 90.00
        // 100.00 of credit against the 90.00 cart.
        f.cart()->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 100.0}});
        QVERIFY(f.open());
        // The notice writes the credit with a decimal comma; the sidebar box below uses a point.
        QCOMPARE(f.rich(QStringLiteral("fiadoNotice")),
                 QStringLiteral("💳 MODO FIADO ATIVO\nCliente: Ana\nCrédito: R$ 100,00"));
        QCOMPARE(f.label("fiadoBoxName"), QStringLiteral("Ana"));
        QCOMPARE(f.label("fiadoBoxCredit"), QStringLiteral("Crédito: R$ 100.00"));
        QCOMPARE(f.label("finishSaleText"), QStringLiteral("Salvar Venda Fiada"));
        // A credit sale whose outcome is unknown: the button only checks.
        f.cart()->setCreditSaleUnconfirmed(true);
        // An unconfirmed credit sale changes only the button text. Clearing the flag restores
        // "Salvar Venda Fiada".
        QCOMPARE(f.label("finishSaleText"), QStringLiteral("Verificar Fiado"));
        f.window->grab().save(QStringLiteral("/tmp/sales_credit_verify.png"));
        f.cart()->setCreditSaleUnconfirmed(false);
        QCOMPARE(f.label("finishSaleText"), QStringLiteral("Salvar Venda Fiada"));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("fiadoToggleButton"))->accessibleName(),
                 QStringLiteral("Desativar Modo Fiado"));
        // After opening, the screen has set the cart's credit-limit callback.
        QVERIFY(f.cart()->hasCreditLimitCallback());
        f.window->resize(900, 600);
        // qWait(0) runs pending events, so the resized layout is what the grab paints.
        QTest::qWait(0);
        f.window->grab().save(QStringLiteral("/tmp/sales_credit_900.png"));
        f.window->resize(1280, 800);

        // A unit of 20.00 on a cart of 90.00 with 100.00 of credit: remove, then continue.
        f.screen->addChosenProducts({{product(2, QStringLiteral("Feijão"), 9, 20), 1}});
        // 90 + 20 = 110 exceeds 100 by 10, which the sheet's three rows read as 110.00, 100.00 and
        // 10.00.
        QTRY_VERIFY(f.find(QStringLiteral("creditLimitSheet")));
        auto rowText = [&f](const char* name) {
            return f.find(QString::fromLatin1(name))->accessibleName();
        };
        QCOMPARE(rowText("creditSaleRow"), QStringLiteral("Valor da venda: R$ 110.00"));
        QCOMPARE(rowText("creditAvailableRow"), QStringLiteral("Crédito disponível: R$ 100.00"));
        QCOMPARE(rowText("creditExcessRow"), QStringLiteral("Excesso: R$ 10.00"));
        QCOMPARE(f.label("creditCustomerName"), QStringLiteral("Ana"));
        f.window->grab().save(QStringLiteral("/tmp/sales_credit_sheet.png"));
        // Escape leaves the sheet open.
        QTest::keyClick(f.find(QStringLiteral("creditLimitSheet")),
                        Qt::Key_Escape);  // only its buttons close it
        QVERIFY(f.find(QStringLiteral("creditLimitSheet")));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("creditRemoveButton")),
                          Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("creditLimitSheet")));
        // "Remover Itens" takes Feijão back out: one line, 90.00.
        QCOMPARE(f.cart()->saleItems().size(), 1);
        QCOMPARE(f.cart()->total(), 90.0);

        // The same add again, this time answered with "Continuar Venda". That gives 110.00 and a
        // message about the 10.00 excess.
        f.screen->addChosenProducts({{product(2, QStringLiteral("Feijão"), 9, 20), 1}});
        QTRY_VERIFY(f.find(QStringLiteral("creditLimitSheet")));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("creditContinueButton")),
                          Qt::LeftButton);
        QTRY_COMPARE(f.cart()->total(), 110.0);
        QCOMPARE(f.rich(QStringLiteral("creditExceededMessage")),
                 QStringLiteral("Limite excedido em R$ 10.00.\nVenda autorizada pelo vendedor."));

        // Leaving credit mode is asked on "Cancelar": Enter keeps the customer.
        QVERIFY(f.activate());
        // In credit mode the toggle asks first. The focus starts on "Cancelar", so Enter keeps
        // credit mode.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("fiadoToggleButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("fiadoOffDialog")));
        QCOMPARE(qobject_cast<QPushButton*>(QApplication::focusWidget())->text(),
                 QStringLiteral("Cancelar"));
        f.key(Qt::Key_Return);
        QTRY_VERIFY(!f.find(QStringLiteral("fiadoOffDialog")));
        QVERIFY(f.cart()->isFiadoMode());
        // "Desativar" keeps the lines.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("fiadoToggleButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("fiadoOffDialog")));
        // The dialog's "Desativar" button is found by its text.
        QPushButton* off = nullptr;
        for (QPushButton* b :
             f.find(QStringLiteral("fiadoOffDialog"))->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Desativar")) off = b;
        QVERIFY(off);
        QTest::mouseClick(off, Qt::LeftButton);
        QTRY_VERIFY(!f.cart()->isFiadoMode());
        // Leaving credit mode keeps the lines at 110.00, shows a message, restores the normal
        // finish text and hides the credit box.
        QCOMPARE(f.cart()->total(), 110.0);
        QTRY_VERIFY(f.texts.contains(QStringLiteral("Modo fiado desativado")));
        QCOMPARE(f.label("finishSaleText"), QStringLiteral("Finalizar Venda"));
        QVERIFY(!f.find(QStringLiteral("fiadoBox"))->isVisibleTo(f.window.get()));

        // "Ativar Modo Fiado" only explains.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("fiadoToggleButton")), Qt::LeftButton);
        // With credit mode off, the toggle opens an information dialog and leaves the mode off.
        QTRY_VERIFY(f.find(QStringLiteral("fiadoInfoDialog")));
        QVERIFY(!f.cart()->isFiadoMode());
    }

    // "Ativar Modo Fiado" explains how credit mode starts: from a customer's
    // card in "Clientes" for a role that has that section; a role without
    // it (the cashier) hears what it can do instead, not to go where it
    // cannot. Neither names a "Cliente" option the till does not have.
    void creditModeHelpFitsTheRole_data() {
        // type is the user type signed in, and says is a phrase its help text must contain.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("says");
        QTest::newRow("seller") << "seller"
                                << "escolha \"Venda Fiada\"";
        QTest::newRow("cashier") << "cashier"
                                 << "que o seu perfil não acessa";
    }
    void creditModeHelpFitsTheRole() {
        QFETCH(QString, type);
        QFETCH(QString, says);
        Fixture f;
        User user;
        user.id = 7;
        user.userType = type;
        // Signed in straight through the provider with the row's user type; no name is set.
        provider<AuthProvider>()->setCurrentUser(user);
        QVERIFY(f.open());
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("fiadoToggleButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("fiadoInfoDialog")));
        const QString text = f.label("alertDialogMessage");
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("\"Cliente\"")), qPrintable(text));
        // The pointer to the Clientes screen is present exactly for roles other than cashier.
        QCOMPARE(text.contains(QStringLiteral("acesse a tela de Clientes")), type != u"cashier");
        // Pictures at three sizes for a person to inspect.
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            QTest::qWait(0);
            f.window->grab().save(
                QStringLiteral("/tmp/till_fiado_help_%1_%2.png").arg(type).arg(size.width()));
        }
        // The help dialog leaves credit mode off.
        QVERIFY(!f.cart()->isFiadoMode());
    }

    // "Continuar Venda" lets this cart exceed the credit: "Salvar Venda
    // Fiada" then sends it (the backend's own refusal shows in its words);
    // a cart made dearer afterwards is refused before anything is sent.
    void anAllowedExcessIsSent_data() {
        // surchargeAfter is a surcharge set once the excess is allowed; reply is the backend's
        // answer to create_fiado_sale; sent is the number of such requests expected; message is
        // the snack bar text expected.
        QTest::addColumn<double>("surchargeAfter");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("message");
        // The backend saves the sale: the cart empties and credit mode ends.
        QTest::newRow("saved")
            << 0.0
            << FakeReply::json(
                   200, R"({"success":true,"data":{"sale":{"id":51,"customer_name":"Ana",)"
                        R"("final_amount":110},"customer_credit":{"available_credit":-10}}})")
            << 1 << "Venda fiada salva com sucesso!";
        // The backend refuses: its own message follows "Erro ao salvar venda fiada:", and both the
        // cart and credit mode stay.
        QTest::newRow("refused by the backend")
            << 0.0
            << FakeReply::json(
                   200, R"({"success":false,"message":"Limite de crédito excedido para Ana"})")
            << 1 << "Erro ao salvar venda fiada: Limite de crédito excedido para Ana";
        // A surcharge of 5 makes 115.00, past the 100.00 available. The till refuses before
        // sending, so the "{}" reply is never used.
        QTest::newRow("a surcharge after the allowance")
            << 5.0 << FakeReply::json(200, "{}") << 0
            << "Valor da venda (R$ 115.00) excede o crédito disponível (R$ 100.00)";
    }
    void anAllowedExcessIsSent() {
        QFETCH(double, surchargeAfter);
        QFETCH(FakeReply, reply);
        QFETCH(int, sent);
        QFETCH(QString, message);
        Fixture f;
        f.signIn();
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 9));  // 90.00
        // 100.00 of credit, so a 20.00 unit lands 10.00 past it.
        f.cart()->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 100.0}});
        f.backend.on("POST", QStringLiteral("create_fiado_sale"), reply);
        // Product lookups find nothing, so no search along the way adds a line.
        f.backend.on("GET", QStringLiteral("products.php"), list({}));
        QVERIFY(f.open());
        QVERIFY(f.activate());
        // Adding Feijão at 20 makes 110.00 and opens the credit sheet.
        f.screen->addChosenProducts({{product(2, QStringLiteral("Feijão"), 9, 20), 1}});
        QTRY_VERIFY(f.find(QStringLiteral("creditLimitSheet")));
        // By keyboard: from "Remover Itens" to "Continuar Venda", then Enter.
        QTRY_COMPARE(QApplication::focusWidget(), f.find(QStringLiteral("creditRemoveButton")));
        // The focus starts on "Remover Itens". Tab moves it to "Continuar Venda", and Enter
        // answers with that button.
        f.key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.find(QStringLiteral("creditContinueButton")));
        f.key(Qt::Key_Return);
        QTRY_COMPARE(f.cart()->total(), 110.0);
        QTRY_VERIFY(!f.find(QStringLiteral("creditLimitSheet")));
        // Only the third row adds its 5.00 here.
        if (surchargeAfter > 0) f.cart()->setAdditionalAmount(surchargeAfter);

        f.clickInWindow(f.find<QPushButton>(QStringLiteral("finishSaleButton")));
        // kHangMs is the longer wait, for the flow to end in the expected message.
        QTRY_VERIFY_WITH_TIMEOUT(f.texts.contains(message), kHangMs);
        QCOMPARE(f.backend.count("POST", QStringLiteral("create_fiado_sale")), sent);
        // A saved row is told apart by "sucesso" in its message. A saved sale leaves the cart
        // empty and credit mode off; otherwise both remain.
        const bool saved = message.contains(u"sucesso");
        QCOMPARE(f.cart()->saleItems().isEmpty(), saved);
        QCOMPARE(f.cart()->isFiadoMode(), !saved);
        // Any create_fiado_sale request that was sent must carry the total of 110.
        for (const RecordedRequest& r : f.backend.requests())
            if (r.path.endsWith(u"create_fiado_sale"))
                QVERIFY2(r.body.contains(R"("total_amount":110)"), r.body.constData());
    }

    // After a finished sale the focus is where a scan adds a product: the
    // next customer's first code (digits, then Enter, as a reader types into
    // the window) goes into the cart, not into the cart's search.
    void firstScanAfterASaleAddsTheProduct_data() {
        // credit chooses the credit-sale flow instead of the cash one.
        QTest::addColumn<bool>("credit");
        QTest::newRow("Venda Finalizada!") << false;
        QTest::newRow("Venda Fiada Salva") << true;
    }
    void firstScanAfterASaleAddsTheProduct() {
        QFETCH(bool, credit);
        Fixture f;
        f.signIn();
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 2));  // 20.00
        // In credit mode the 20.00 sits well inside the 100.00 available, so saving needs no
        // allowance.
        if (credit)
            f.cart()->setFiadoMode(
                {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
                {{QStringLiteral("available"), 100.0}});
        // The cash flow is answered for creating and finishing the sale; the credit flow for
        // saving the credit sale.
        f.backend.on("POST", QStringLiteral("create_sale.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":31}})"));
        f.backend.on("POST", QStringLiteral("finish_sale.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"sale":{"id":31}}})"));
        f.backend.on("POST", QStringLiteral("create_fiado_sale"),
                     FakeReply::json(200, R"({"success":true,"data":{"sale":{"id":32}}})"));
        // Every other request gets Feijão only when its last query value is the whole code, so
        // searches of a code typed halfway come back empty.
        f.backend.setFallback([](const RecordedRequest& request) {
            const bool scanned = !request.query().isEmpty() &&
                                 request.query().last().second == QStringLiteral("7891000");
            return list(
                scanned ? QList<QByteArray>{productJson(3, "Feijão", 5, R"(,"barcode":"7891000")")}
                        : QList<QByteArray>{});
        });
        QVERIFY(f.open());
        QVERIFY(f.activate());
        // In credit mode the press saves at once; in cash mode it opens the CPF/e-mail sheet
        // first.
        f.clickInWindow(f.find<QPushButton>(QStringLiteral("finishSaleButton")));
        if (!credit) {
            QTRY_VERIFY(f.find(QStringLiteral("cpfEmailSheet")));
            QTRY_VERIFY(QApplication::focusWidget());
            f.key(Qt::Key_Return);  // no CPF, no e-mail
            // The focus next lands on the cash option. Space chooses it and Enter goes on to the
            // amount.
            QTRY_COMPARE(QApplication::focusWidget(),
                         f.find(QStringLiteral("paymentOption_Dinheiro")));
            f.key(Qt::Key_Space);
            f.key(Qt::Key_Return);
            QTRY_VERIFY(f.find(QStringLiteral("cashAmountDialog")));
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            // 20 paid for a 20.00 sale.
            f.typeKeys(QStringLiteral("20"));
            f.key(Qt::Key_Return);
        }
        const QString done =
            credit ? QStringLiteral("fiadoCompletedDialog") : QStringLiteral("saleCompletedSheet");
        QTRY_VERIFY_WITH_TIMEOUT(f.find(done), kHangMs);
        // In either flow the cart is already empty when the completion dialog shows.
        QVERIFY(f.cart()->saleItems().isEmpty());
        QTRY_VERIFY(QApplication::focusWidget() &&
                    f.find(done)->isAncestorOf(QApplication::focusWidget()));
        f.key(Qt::Key_Return);  // "OK"
        QTRY_VERIFY(!f.find(done));
        // After "OK" the focus is on "Adicionar Produto".
        QCOMPARE(QApplication::focusWidget(), f.find(QStringLiteral("addProductButton")));
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            QTest::qWait(0);
            f.window->grab().save(QStringLiteral("/tmp/sales_after_sale_%1_%2.png")
                                      .arg(credit ? "credit" : "cash")
                                      .arg(size.width()));
        }

        // Seven digits and Enter into the window. The sheet opens, searches the code, adds Feijão
        // and closes, and the cart's search field stays empty.
        f.typeKeys(QStringLiteral("7891000"));
        f.key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(f.cart()->saleItems().size(), 1, kHangMs);
        QCOMPARE(f.cart()->saleItems().first().productName, QStringLiteral("Feijão"));
        QTRY_VERIFY(!f.find(QStringLiteral("addProductSheet")));
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("cartSearchField"))->text(), QString());
    }

    // Whenever the till comes back (from the history by Escape, after "Nova
    // Venda" and "Limpar e Iniciar", after a sheet closed) a reader's 13
    // digits and Enter, typed into the window, add the product: the focus
    // is on "Adicionar Produto", not on the side-bar button pressed last
    // (where Enter opens the history again) or in the cart's search.
    void firstScanLandsWhenTheTillIsBack_data() {
        // path chooses how the till is left and then shown again.
        QTest::addColumn<QString>("path");
        QTest::newRow("back from the history by Escape") << "history";
        QTest::newRow("Nova Venda, Limpar e Iniciar") << "new sale";
        QTest::newRow("Desconto/Acréscimo applied") << "discount";
    }
    void firstScanLandsWhenTheTillIsBack() {
        QFETCH(QString, path);
        // The 13-digit code typed in every row.
        const QString code = QStringLiteral("7891000316003");
        Fixture f;
        f.signIn();
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 2));
        // Feijão answers only a search for the whole code; shorter searches get an empty list.
        f.backend.setFallback([code](const RecordedRequest& request) {
            const bool scanned =
                !request.query().isEmpty() && request.query().last().second == code;
            return list(scanned ? QList<QByteArray>{productJson(3, "Feijão", 5,
                                                                R"(,"barcode":"7891000316003")")}
                                : QList<QByteArray>{});
        });
        QVERIFY(f.open());
        QVERIFY(f.activate());
        if (path == u"history") {
            // The history goes on top of the till, at navigator depth 2, and Escape pops back to
            // 1.
            f.clickInWindow(f.find(QStringLiteral("historyButton")));
            QTRY_COMPARE(f.window->navigator()->depth(), 2);
            f.key(Qt::Key_Escape);
            QTRY_COMPARE(f.window->navigator()->depth(), 1);
        } else if (path == u"new sale") {
            // "Nova Venda" opens the confirmation, and confirming empties the cart.
            f.clickInWindow(f.find(QStringLiteral("newSaleButton")));
            QTRY_VERIFY(f.find(QStringLiteral("newSaleConfirm")));
            f.clickInWindow(f.find(QStringLiteral("newSaleConfirm")));
            QTRY_VERIFY(f.cart()->saleItems().isEmpty());
        } else {
            // The discount dialog is applied with its fields as they opened.
            f.clickInWindow(f.find(QStringLiteral("discountButton")));
            QTRY_VERIFY(f.find(QStringLiteral("discountApply")));
            f.clickInWindow(f.find(QStringLiteral("discountApply")));
        }
        // No overlay is left open, and the focus must be on "Adicionar Produto" before the code is
        // typed.
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        QCOMPARE(QApplication::focusWidget(), f.find(QStringLiteral("addProductButton")));
        f.typeKeys(code);
        f.key(Qt::Key_Return);
        // True once a line of product 3, Feijão, is in the cart, whatever else the cart holds.
        auto hasScanned = [&f] {
            for (const SaleItem& l : f.cart()->saleItems())
                if (l.productId == 3) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(hasScanned(), kHangMs);
        // The code never went into the cart's search field.
        QCOMPARE(f.find<QLineEdit>(QStringLiteral("cartSearchField"))->text(), QString());
    }

    // A message at the bottom of the window never hides "Adicionar Produto":
    // the button rises above it, over none of the cart's lines (the list
    // ends above it meanwhile), and rests again once it has gone.
    void addProductRisesAboveAMessage_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("900x600") << QSize(900, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void addProductRisesAboveAMessage() {
        QFETCH(QSize, size);
        Fixture f;
        f.signIn();
        // Twelve lines of 10.00 each.
        for (int i = 1; i <= 12; ++i)
            f.cart()->addItem(line(i, QStringLiteral("Produto %1").arg(i), 1));
        QVERIFY(f.open());
        // Here the window is resized after opening, unlike the other size tests.
        f.window->resize(size);
        auto* button = f.find<QPushButton>(QStringLiteral("addProductButton"));
        QVERIFY(button);
        // A widget's rect in window coordinates.
        const auto inWindow = [&](const QWidget* w) {
            return QRect(w->mapTo(f.window.get(), QPoint(0, 0)), w->size());
        };
        QTRY_VERIFY(button->isVisible());
        // The button's rect at rest, before any message.
        const QRect rest = inWindow(button);

        // showSuccessMessage puts a message at the bottom of the window.
        showSuccessMessage(f.screen, QStringLiteral("Venda finalizada com sucesso!"));
        SnackBarMessenger* messenger = SnackBarMessenger::of(f.window.get());
        QTRY_VERIFY(messenger->currentSnackBar() && messenger->currentSnackBar()->isVisible());
        QWidget* bar = messenger->currentSnackBar();
        // Once the message has come to rest, frame by frame before that.
        QTRY_COMPARE(inWindow(bar).bottom(), f.window->height() - 1);
        // QRect's bottom is top + height - 1, so a bottom of height - 1 means the message reaches
        // the window's last row. The wait above is for that final position. The button must then
        // not meet the message; the failure text gives the button's top and bottom and the
        // message's top.
        QTRY_VERIFY2(!inWindow(button).intersects(inWindow(bar)),
                     qPrintable(QStringLiteral("button %1,%2 bar top %3")
                                    .arg(inWindow(button).top())
                                    .arg(inWindow(button).bottom())
                                    .arg(inWindow(bar).top())));
        auto* list = f.find<QScrollArea>(QStringLiteral("cartList"));
        // The cart's viewport as far as it is in sight, in window coordinates, read fresh on each
        // call.
        const auto linesShown = [&] {
            const QRect shown = list->viewport()->visibleRegion().boundingRect();
            return QRect(list->viewport()->mapTo(f.window.get(), shown.topLeft()), shown.size());
        };
        // The list's new end is laid out in the next pass, while the
        // message still shows.
        QCoreApplication::processEvents();
        // The same message is still current after one more event pass, and by then the list ends
        // above the raised button.
        QVERIFY(messenger->currentSnackBar() == bar);
        QVERIFY2(!inWindow(button).intersects(linesShown()),
                 "\"Adicionar Produto\" lies over the cart's lines above a message");
        f.window->grab().save(
            QStringLiteral("/tmp/sales_message_over_add_%1.png").arg(size.width()));

        // Once the message is removed, the button goes back to the rect it had at rest.
        messenger->removeCurrentSnackBar();
        QTRY_COMPARE(inWindow(button), rest);
    }

    // What waits for the page's first frame runs on a turn of its own: a
    // posted call ran in the pass that built the page, ahead of its frame.
    void firstFrameComesBeforeTheCartHandOver() {
        // The screen becomes the root without the window being shown.
        Fixture f;
        f.window->navigator()->setRoot(new SalesScreen());
        // sendPostedEvents delivers the events already posted. The callback is still unset after
        // them.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!f.cart()->hasCreditLimitCallback());
        // It is set later, on a turn that QTRY's polling lets run.
        QTRY_VERIFY(f.cart()->hasCreditLimitCallback());
    }

    // The cart outlives the screen (the main window is rebuilt on every
    // hand-off): it keeps its lines and stops asking the closed screen.
    void closingTheScreenKeepsTheCart() {
        Fixture f;
        // 5.00 of credit, and half a unit at 10 makes 5.00, exactly the credit.
        f.cart()->setFiadoMode({{QStringLiteral("name"), QStringLiteral("Ana")}},
                               {{QStringLiteral("available"), 5.0}});
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 0.5));
        QVERIFY(f.open());
        QVERIFY(f.cart()->hasCreditLimitCallback());
        // A second screen replaces the first as root. The cart keeps its line, and the callback is
        // set again.
        auto* second = new SalesScreen();
        f.window->navigator()->setRoot(second);  // the old screen goes
        QTRY_VERIFY(f.cart()->hasCreditLimitCallback());
        QCOMPARE(f.cart()->saleItems().size(), 1);
        // The QPointer goes null once the second screen is deleted.
        QPointer<SalesScreen> gone(second);
        // A plain widget takes the root, so the second screen goes.
        f.window->navigator()->setRoot(new QWidget);
        QTRY_VERIFY(!gone);
        // With no screen left, the callback is cleared.
        QVERIFY(!f.cart()->hasCreditLimitCallback());
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 1));  // above the credit, nobody to ask
        // One more unit would make 15.00, past the 5.00. With no callback it is not taken, and the
        // quantity stays 0.5.
        QCOMPARE(f.cart()->saleItems().first().quantity, 0.5);
    }

    void discountDialog_data() {
        // discount and surcharge are typed into the two fields; storedDiscount and storedSurcharge
        // are what the cart holds after applying.
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("surcharge");
        QTest::addColumn<double>("storedDiscount");
        QTest::addColumn<double>("storedSurcharge");

        // The cart's gross is 100.00, so a discount of 150 is held at 100.
        QTest::newRow("above the total") << "150"
                                         << "" << 100.0 << 0.0;
        // A negative number and letters both store 0.
        QTest::newRow("negative and letters") << "-5"
                                              << "abc" << 0.0 << 0.0;
        // A comma is the decimal separator: "10,50" is 10.5.
        QTest::newRow("comma is the decimal separator") << ""
                                                        << "10,50" << 0.0 << 10.5;
        // A point followed by three digits groups thousands: "1.000" is 1000, held at 100 as a
        // discount, and "1.234,56" is 1234.56.
        QTest::newRow("grouping dot") << "1.000"
                                      << "1.234,56" << 100.0 << 1234.56;
        // A point followed by one or two digits is the decimal point, and blanks around the number
        // are ignored.
        QTest::newRow("point") << " 2.5 "
                               << "10.50" << 2.5 << 10.5;
        // Exponent notation and a leading sign both give 0.
        QTest::newRow("exponents and signs hold no amount") << "1e1"
                                                            << "+.5" << 0.0 << 0.0;
        // Three digits after a comma give 0.
        QTest::newRow("a third decimal holds no amount") << "10,505"
                                                         << "" << 0.0 << 0.0;
        // "1e999" gives 0 in both fields.
        QTest::newRow("infinity reads as 0") << "1e999"
                                             << "1e999" << 0.0 << 0.0;
    }
    void discountDialog() {
        QFETCH(QString, discount);
        QFETCH(QString, surcharge);
        Fixture f;
        // 10 units at 10 make a gross of 100.00, with a discount of 5 already set.
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 10));
        f.cart()->setDiscount(5);
        QVERIFY(f.open());
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("discountButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("discountDialog")));
        // The page is dimmed whole: "Adicionar Produto" lies under the barrier.
        QCoreApplication::processEvents();
        auto* add = f.find(QStringLiteral("addProductButton"));
        // childAt at the button's centre returns some other widget, neither the button nor one of
        // its children, so something covers the page there.
        QWidget* atAdd = f.window->childAt(add->mapTo(f.window.get(), add->rect().center()));
        QVERIFY(atAdd && atAdd != add && !add->isAncestorOf(atAdd));
        // The current discount shows with two decimals, and the surcharge field is empty.
        QCOMPARE(f.find<CustomTextField>(QStringLiteral("discountField"))->text(),
                 QStringLiteral("5.00"));
        // The dialog opens in the discount with it selected: typing replaces it.
        QCOMPARE(
            f.find<CustomTextField>(QStringLiteral("discountField"))->lineEdit()->selectedText(),
            QStringLiteral("5.00"));
        QCOMPARE(f.find<CustomTextField>(QStringLiteral("surchargeField"))->text(), QString());
        // Subtotal 100.00; final 100 - 5 = 95.00.
        QCOMPARE(f.label("discountSubtotal"), QStringLiteral("R$ 100.00"));
        QCOMPARE(f.label("discountFinal"), QStringLiteral("R$ 95.00"));
        f.find<CustomTextField>(QStringLiteral("discountField"))->setText(discount);
        f.find<CustomTextField>(QStringLiteral("surchargeField"))->setText(surcharge);
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("discountApply")), Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("discountDialog")));
        // The cart's stored amounts must match the row's.
        QTEST(f.cart()->discount(), "storedDiscount");
        QTEST(f.cart()->additionalAmount(), "storedSurcharge");
    }

    void discountCancelKeepsTheAmounts() {
        Fixture f;
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 10));
        f.cart()->setDiscount(5);
        QVERIFY(f.open());
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("discountButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("discountDialog")));
        // 50 is typed, then the dialog is cancelled: the discount stays 5.
        f.find<CustomTextField>(QStringLiteral("discountField"))->setText(QStringLiteral("50"));
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("discountCancel")), Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("discountDialog")));
        QCOMPARE(f.cart()->discount(), 5.0);
    }

    void newSale_data() {
        // customer "" means normal mode, "Ana" credit mode with a name, and "-" credit mode with
        // no name key at all.
        QTest::addColumn<QString>(
            "customer");  // empty: normal mode; "-": credit mode without a name
        QTest::addColumn<QString>("message");

        QTest::newRow("normal sale") << ""
                                     << "Nova venda iniciada!";
        QTest::newRow("credit sale") << "Ana"
                                     << "Nova venda normal iniciada!\nSaiu do modo fiado (Ana)";
        QTest::newRow("credit sale without a name")
            << "-"
            << "Nova venda normal iniciada!\nSaiu do modo fiado";
    }
    void newSale() {
        QFETCH(QString, customer);
        Fixture f;
        f.cart()->addItem(line(1, QStringLiteral("Arroz"), 2));
        if (!customer.isEmpty()) {
            // The person map gets id 3, and a name only when the row gives one.
            QVariantMap person{{QStringLiteral("id"), 3}};
            if (customer != QStringLiteral("-")) person.insert(QStringLiteral("name"), customer);
            f.cart()->setFiadoMode(person, {{QStringLiteral("available"), 500.0}});
        }
        QVERIFY(f.open());
        // "Limpar Carrinho" and "Nova Venda" open the same sheet; cancel first.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("clearCartButton")), Qt::LeftButton);
        // "Limpar Carrinho" opens newSaleSheet first.
        QTRY_VERIFY(f.find(QStringLiteral("newSaleSheet")));
        // The credit customer's name appears in the sheet only when the map had one.
        QCOMPARE(bool(f.find(QStringLiteral("newSaleFiadoName"))),
                 !customer.isEmpty() && customer != QStringLiteral("-"));
        // Cancel keeps the line.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("newSaleCancel")), Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("newSaleSheet")));
        QCOMPARE(f.cart()->saleItems().size(), 1);

        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("newSaleButton")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("newSaleSheet")));
        // Confirm empties the cart, leaves credit mode, shows the row's message and resets the
        // toggle's accessible name.
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("newSaleConfirm")), Qt::LeftButton);
        QTRY_VERIFY(f.cart()->saleItems().isEmpty());
        QVERIFY(!f.cart()->isFiadoMode());
        QTEST(f.rich(QStringLiteral("newSaleMessage")), "message");
        QCOMPARE(f.find<QPushButton>(QStringLiteral("fiadoToggleButton"))->accessibleName(),
                 QStringLiteral("Ativar Modo Fiado"));
    }

    void cardName_data() {
        // name is passed to abbreviatedName, and shown is what it must return.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");

        // 35 characters pass whole.
        const QString thirtyFive(35, QLatin1Char('a'));
        QTest::newRow("35 characters whole") << thirtyFive << thirtyFive;
        // 36 characters without blanks become the first 32 followed by "...": 35 characters in
        // all.
        QTest::newRow("36 characters, one word")
            << QString(36, QLatin1Char('b')) << QString(32, QLatin1Char('b')) + "...";
        // A name of many words keeps its first two, followed by "...".
        QTest::newRow("seven words") << "Chocolate ao leite com amendoim crocante 200g"
                                     << "Chocolate ao...";
        // Two words of 30 + 1 + 9 = 40 characters: the second becomes its first letter in capitals
        // plus a point, 33 characters.
        QTest::newRow("two words")
            << QString(30, QLatin1Char('c')) + " " + QString(9, QLatin1Char('d'))
            << QString(30, QLatin1Char('c')) + " D.";
        // 20 + 1 + 20 + 1 + 1 = 43 characters. The result is the first word whole, 11 letters of
        // the second and "...": 20 + 1 + 11 + 3 = 35.
        QTest::newRow("two long words, three in all")
            << QString(20, QLatin1Char('e')) + " " + QString(20, QLatin1Char('f')) + " g"
            << QString(20, QLatin1Char('e')) + " " + QString(11, QLatin1Char('f')) + "...";
        // A trailing blank makes 37 characters and gives the same result as 36 letters: 32 of them
        // and "...".
        QTest::newRow("trailing blank")
            << QString(36, QLatin1Char('h')) + " " << QString(32, QLatin1Char('h')) + "...";
    }
    void cardName() {
        QFETCH(QString, name);
        QTEST(SaleItemCard::abbreviatedName(name), "shown");
    }

    void cardMoney_data() {
        // amount is passed to compactMoney, and text is the expected result.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // Below 10,000 the amount has two decimals.
        QTest::newRow("cents") << 12.5 << "R$ 12.50";
        QTest::newRow("just under 10,000") << 9999.99 << "R$ 9999.99";
        // From 10,000 the amount is shown in thousands with one decimal.
        QTest::newRow("10,000") << 10000.0 << "R$ 10.0K";
        // 999,999 is 999.999 thousand, rounded to 1000.0K rather than moved into millions.
        QTest::newRow("999,999") << 999999.0 << "R$ 1000.0K";
        // From 1,000,000 the amount is shown in millions with one decimal.
        QTest::newRow("1,000,000") << 1000000.0 << "R$ 1.0M";
        QTest::newRow("2,500,000") << 2500000.0 << "R$ 2.5M";
    }
    void cardMoney() {
        QFETCH(double, amount);
        QTEST(SaleItemCard::compactMoney(amount), "text");
    }

    void cardTexts() {
        // Counts calls of the edit callback, the constructor's fifth argument.
        int edits = 0;
        // totalPrice is given on the line rather than computed from price times quantity, so
        // 999999 is shown in its compact form.
        SaleItemCard card(SaleItemCard::Line{.productName = QStringLiteral("Leite"),
                                             .unitPrice = 4.5,
                                             .quantity = 1,
                                             .totalPrice = 999999,
                                             .sku = QString()},
                          {}, {}, {}, [&edits] { ++edits; });
        card.show();
        auto text = [&card](const char* name) {
            return card.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        QCOMPARE(text("cardUnitPrice"), QStringLiteral("R$ 4.50 /un"));
        QCOMPARE(text("cardQuantity"), QStringLiteral("1 un"));
        // The compact text goes on the label, and the tooltip carries the full amount with two
        // decimals.
        QCOMPARE(text("cardTotal"), QStringLiteral("R$ 1000.0K"));
        QCOMPARE(card.findChild<QLabel*>(QStringLiteral("cardTotal"))->toolTip(),
                 QStringLiteral("R$ 999999.00"));
        // An empty SKU hides the SKU label.
        QVERIFY(!card.findChild<QLabel*>(QStringLiteral("cardSku"))
                     ->isVisibleTo(&card));  // empty SKU: no row
        // setLine replaces the whole line: the quantity of 3 reads "3 uns", and the SKU row
        // appears with "L1".
        card.setLine(
            {.productName = QStringLiteral("Leite"), .quantity = 3, .sku = QStringLiteral("L1")});
        QCOMPARE(text("cardQuantity"), QStringLiteral("3 uns"));
        QCOMPARE(text("cardSku"), QStringLiteral("SKU: L1"));
        QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("cardQuantityBadge")),
                          Qt::LeftButton);
        // A click on the quantity badge called the edit callback once.
        QCOMPARE(edits, 1);
    }

    // A barcode reader's codes, 13 digits 8 ms apart and Enter, typed into
    // the till while the product search answers late: every code is
    // searched on its own and lands as one cart line (or adds to its line),
    // and a code that finds nothing is named; none is ever run into another.
    void readerScansLandOneByOne_data() {
        // hold sets when the held searches of whole codes are answered. "none": not held. "next":
        // one answered after the next scan. "mid": one answered while the next code is half typed.
        // "all": all answered after the last scan.
        QTest::addColumn<QString>("hold");
        QTest::newRow("each answered before the next scan") << "none";
        QTest::newRow("each answered after the next scan") << "next";
        QTest::newRow("each answered while the next is half typed") << "mid";
        QTest::newRow("all answered after the last scan") << "all";
    }
    void readerScansLandOneByOne() {
        QFETCH(QString, hold);
        const QString rice = QStringLiteral("7891000900901");
        const QString beans = QStringLiteral("7891003103100");
        const QString coffee = QStringLiteral("7896005800010");
        const QString unknown = QStringLiteral("7890000000002");
        // Five scans: rice, beans, a code no product has, coffee, then rice again. The cart must
        // end at rice 2, beans 1 and coffee 1.
        const QStringList scans{rice, beans, unknown, coffee, rice};
        Fixture f;
        f.signIn();
        // Under any hold but "none", searches of whole codes are held.
        const bool held = hold != u"none";
        // Captures the codes and `held` by value. A whole code gets its product; anything else,
        // including a code typed halfway, gets an empty list.
        f.backend.setFallback([=](const RecordedRequest& request) {
            const QString search =
                request.query().isEmpty() ? QString() : request.query().last().second;
            QList<QByteArray> found;
            if (search == rice)
                found = {productJson(1, "Arroz 5 kg", 9, R"(,"barcode":"7891000900901")")};
            else if (search == beans)
                found = {productJson(2, "Feijão 1 kg", 9, R"(,"barcode":"7891003103100")")};
            else if (search == coffee)
                found = {productJson(3, "Café 500 g", 9, R"(,"barcode":"7896005800010")")};
            FakeReply reply = list(found);
            // The slow link holds the codes' searches; the list's own search
            // of a code half typed (a busy machine lets its pause run out)
            // is answered at once.
            reply.held = held && scans.contains(search);
            return reply;
        });
        QVERIFY(f.open());
        QVERIFY(f.activate());
        QCOMPARE(QApplication::focusWidget(), f.find(QStringLiteral("addProductButton")));
        // ui_test::Reader types into the window handle.
        ui_test::Reader reader(f.window->windowHandle());
        // Counts requests whose last query value is one of the five codes; a second scan of the
        // same code counts again.
        auto searched = [&f, &scans] {  // searches of a whole code
            int n = 0;
            for (const RecordedRequest& request : f.backend.requests())
                n += !request.query().isEmpty() && scans.contains(request.query().last().second);
            return n;
        };
        // Total units in the cart, summed over its lines.
        auto units = [&f] {
            double n = 0;
            for (double q : f.quantities()) n += q;
            return int(n);
        };
        int asked = 0;
        // What the sheet has made of the codes so far: units picked by code.
        auto picked = [&f] {
            // With the sheet closed the count is 0.
            auto* sheet = f.find<AddProductSheet>(QStringLiteral("addProductSheet"));
            int n = 0;
            for (qint64 id : {1, 2, 3}) n += sheet ? sheet->selectedQuantity(id) : 0;
            return n;
        };
        for (const QString& code : scans) {
            // Every scan after the first: 6 digits typed, one held answer released and awaited,
            // then the remaining digits and Enter.
            if (hold == u"mid" && asked > 0) {
                // A busy machine: the answer for the code before is handled
                // while this one is half typed.
                reader.type(code.left(6));
                f.backend.releaseHeld(1);
                // An answer for the unknown code names it once in a message. Otherwise the picked
                // units reach asked, minus one once the unknown code is behind: at asked 4 (rice,
                // beans, unknown, coffee) that is 3.
                if (scans.at(asked - 1) == unknown)
                    QTRY_COMPARE(f.texts.filter(unknown).size(), 1);
                else
                    QTRY_COMPARE(picked(), asked - (asked > 3 ? 1 : 0));
                reader.type(code.mid(6));
                reader.enter();
            } else {
                reader.scan(code);
            }
            ++asked;
            // Every scan so far has had its own search for its whole code.
            QTRY_COMPARE(searched(), asked);
            // Unheld answers land before the next scan. The units equal asked, less one past the
            // unknown code; at the fifth scan that is 5 - 1 = 4.
            if (hold == u"none") {
                // Answered before the next scan: its line is in, or it is named.
                if (code == unknown)
                    QTRY_COMPARE(f.texts.filter(unknown).size(), 1);
                else
                    QTRY_COMPARE(units(), asked - (asked > 3 ? 1 : 0));
            } else if (hold == u"next" && asked > 1) {
                f.backend.releaseHeld(1);  // the code before this one
            }
            // A pause before the next code, as between two scans.
            reader.pause();
        }
        // Releases every search still held.
        f.backend.releaseHeld();
        // Rice twice, beans once, coffee once, with kHangMs allowed for it.
        QTRY_COMPARE_WITH_TIMEOUT(f.quantities(), (QList<double>{2, 1, 1}), kHangMs);
        QStringList names;
        for (const SaleItem& item : f.cart()->saleItems()) names.append(item.productName);
        QCOMPARE(names, (QStringList{QStringLiteral("Arroz 5 kg"), QStringLiteral("Feijão 1 kg"),
                                     QStringLiteral("Café 500 g")}));
        // Every search asked for one code (or the start of one, as typed so
        // far), never two run together.
        for (const RecordedRequest& request : f.backend.requests()) {
            // Every search is the start of some code, so no search ever joined two codes.
            const QString search = request.query().last().second;
            QVERIFY2(std::any_of(scans.begin(), scans.end(),
                                 [&](const QString& code) { return code.startsWith(search); }),
                     qPrintable(search));
        }
        // The unknown code is named in a message.
        QVERIFY2(
            f.texts.contains(QStringLiteral("Nenhum produto encontrado para \"") + unknown + u'"'),
            qPrintable(f.texts.join(u'\n')));
        // The sheet closes, and the focus goes back to "Adicionar Produto".
        QTRY_VERIFY(!f.find(QStringLiteral("addProductSheet")));
        QCOMPARE(QApplication::focusWidget(), f.find(QStringLiteral("addProductButton")));
    }

    // A notice that opens while the reader is typing a code ("Pendências do
    // caixa" as the till shows) takes none of it: a code begun before it
    // showed goes on into the add-product search and reaches the cart; one
    // begun after is refused by name; the reader's Enter never presses
    // "Entendi". The notice stays until the seller answers it.
    void aNoticeOpeningMidScanTakesNoneOfIt_data() {
        QTest::addColumn<int>("typedBefore");  // digits typed before it opens; -1: open first
        QTest::newRow("open before the scan") << -1;
        QTest::newRow("after the first digit") << 1;
        QTest::newRow("mid-code") << 5;
        QTest::newRow("before the Enter") << 13;
    }
    void aNoticeOpeningMidScanTakesNoneOfIt() {
        QFETCH(int, typedBefore);
        const QString code = QStringLiteral("7891000316003");
        Fixture f;
        f.signIn();
        f.backend.setFallback([code](const RecordedRequest& request) {
            const bool scanned =
                !request.query().isEmpty() && request.query().last().second == code;
            return list(scanned ? QList<QByteArray>{productJson(3, "Feijão", 5,
                                                                R"(,"barcode":"7891000316003")")}
                                : QList<QByteArray>{});
        });
        QVERIFY(f.open());
        QVERIFY(f.activate());
        ui_test::Reader reader(f.window->windowHandle());
        // The single finding handed to tellTillFindings.
        const QStringList findings{QStringLiteral("A venda #137 já havia sido finalizada.")};
        auto notice = [&f] { return f.find(QStringLiteral("tillJournalNoticeDialog")); };
        // The task is kept to the end to check that it finishes only after "Entendi". optional
        // lets each branch start it at its own moment.
        std::optional<QCoro::Task<bool>> told;
        if (typedBefore < 0) {
            // The notice opens first, and then a whole code is scanned.
            told.emplace(tellTillFindings(f.screen, findings));
            QTRY_VERIFY(notice());
            reader.scan(code);
        } else {
            // Some digits first, then the notice, then the rest of the code and Enter.
            reader.type(code.left(typedBefore));
            told.emplace(tellTillFindings(f.screen, findings));
            QVERIFY(notice());
            reader.type(code.mid(typedBefore));
            reader.enter();
        }
        QCoreApplication::processEvents();
        QVERIFY2(notice() && notice()->isVisible(), "the reader's Enter answered the notice");
        // The task is still running while the notice is open.
        QVERIFY(!told->isReady());
        // A scan begun under the notice is refused by name, and the cart stays empty. One begun
        // before the notice reaches the cart as Feijão.
        if (typedBefore < 0) {
            QTRY_VERIFY(f.texts.contains(QStringLiteral("Código \"") + code +
                                         QStringLiteral("\" não foi adicionado: feche a janela "
                                                        "aberta e escaneie de novo.")));
            QVERIFY(f.cart()->saleItems().isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.quantities(), QList<double>{1}, kHangMs);
            QCOMPARE(f.cart()->saleItems().first().productName, QStringLiteral("Feijão"));
        }
        // Every request searched the whole code, never part of it.
        for (const RecordedRequest& request : f.backend.requests())
            QCOMPARE(request.query().last().second, code);
        // The notice is still shown.
        QTRY_VERIFY(notice() && notice()->isVisible());
        // Pictures only for the row with 5 digits typed before the notice.
        if (typedBefore == 5)
            for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
                f.window->resize(size);
                QCoreApplication::processEvents();
                f.window->grab().save(
                    QStringLiteral("/tmp/sales_scan_under_notice_%1.png").arg(size.width()));
            }

        // Read and answered on purpose, the till takes the next scan.
        QPushButton* understood = nullptr;
        // "Entendi" is found by its text and clicked.
        for (QPushButton* b : notice()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Entendi")) understood = b;
        QVERIFY(understood);
        QTest::mouseClick(understood, Qt::LeftButton);
        // The task finishes and no overlay is left open.
        QTRY_VERIFY(told->isReady());
        QTRY_VERIFY(f.window->overlayHost()->routes().isEmpty());
        reader.pause();
        // The next scan adds one Feijão: 1 if the first scan was refused, 2 otherwise.
        reader.scan(code);
        QTRY_COMPARE_WITH_TIMEOUT(f.quantities(), QList<double>{typedBefore < 0 ? 1.0 : 2.0},
                                  kHangMs);
    }

    void debtPaymentLandedLateIsToldAtThePress_data() {
        // shownAgain hides and then shows the screen; atThePress clicks "Finalizar Venda".
        QTest::addColumn<bool>("shownAgain");
        QTest::addColumn<bool>("atThePress");
        QTest::newRow("at the press") << false << true;
        QTest::newRow("when the till is shown again") << true << false;
        // Both happen: the screen is shown again, then finish is pressed. The notice appears, and
        // the press's sale goes on after "Entendi".
        QTest::newRow("pressed while the showing's look runs") << true << true;
    }
    // A debt payment given up as not recorded, and paid again since, turns up
    // recorded: the till tells it as it is shown again, or at the next press
    // before the sale goes on (no sheet of the sale over or under it), with
    // what to do, in a notice a click beside it does not close; "Entendi"
    // lets it go, and a press's sale goes on then.
    void debtPaymentLandedLateIsToldAtThePress() {
        QFETCH(bool, shownAgain);
        QFETCH(bool, atThePress);
        Fixture f;
        f.signIn();
        QVERIFY(f.open());
        const QString reference = QStringLiteral("5997f196615b");
        // Only customer_credit paths get an answer, the others a 404. The history shows payment 77
        // of 30 on sale 11, with the reference in its notes.
        f.backend.setFallback([reference](const RecordedRequest& r) {
            if (!r.path.contains(QStringLiteral("customer_credit")))
                return FakeReply::json(404, R"({"success":false})");
            return FakeReply::json(
                200,
                QStringLiteral(
                    R"json({"success":true,"data":{"sales_history":[{"id":11,"final_amount":70,"total_paid":30,"remaining_amount":40,"payments":[{"id":77,"sale_id":11,"amount":30,"payment_method":"dinheiro","notes":"(ref. %1)","created_at":"2026-12-01T10:00:00"}]}]}})json")
                    .arg(reference)
                    .toUtf8());
        });
        // Given up after the till opened: the start had nothing to tell.
        TillJournal journal;
        // The journal's entry: 30.00 (3000 cents) for customer 5's sale 11, sent ten minutes ago,
        // marked given up and resent.
        TillJournal::DebtPayment given;
        given.customerId = 5;
        given.customerName = QStringLiteral("Maria");
        given.saleIds = {11};
        given.amount = Money::fromCents(3000);
        given.method = QStringLiteral("dinheiro");
        given.reference = reference;
        given.notes = QStringLiteral("(ref. ") + reference + u')';
        given.sentAt = QDateTime::currentDateTimeUtc().addSecs(-600);
        given.givenUp = true;
        given.resent = true;
        journal.putDebtPayment(given);
        setSessionJournal(&journal);
        ApiService::setAuthToken(QStringLiteral("tok"));  // the account is read signed in
        // The guard undoes the session journal and the token when the function returns, a failed
        // check included. Declared after `journal`, it runs before the journal is destroyed, so
        // the session is never left pointing at a destroyed journal.
        const auto restore = qScopeGuard([] {
            setSessionJournal(nullptr);
            ApiService::clearAuthToken();
        });
        // One Suco, so that finish is enabled.
        f.screen->addChosenProducts({{product(7, QStringLiteral("Suco"), 5), 1}});
        if (shownAgain) {
            // Another page was shown, and the till again.
            f.screen->hide();
            // Hiding and showing the screen stand in for going to another page and coming back.
            f.screen->show();
        }
        // Pressed only in the rows that test the press.
        if (atThePress)
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("finishSaleButton")),
                              Qt::LeftButton);
        QWidget* notice = nullptr;
        // Waits up to 5 s for the notice.
        QTRY_VERIFY_WITH_TIMEOUT(
            (notice = f.window->findChild<QWidget*>(QStringLiteral("debtPaymentNewsDialog"))),
            5000);
        // The sale waits for the seller to read it.
        QVERIFY(!f.find<QWidget>(QStringLiteral("cpfEmailSheet")));
        // The text names the payment, its amount with a decimal comma and its sale, and says what
        // to do.
        const QString text =
            notice->findChild<QLabel*>(QStringLiteral("alertDialogMessage"))->text();
        QVERIFY2(text.contains(QStringLiteral("o pagamento #77 (R$ 30,00, venda #11)")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("estorne o pagamento que chegou atrasado")),
                 qPrintable(text));
        QVERIFY(notice->isVisible());
        // Until the seller has read it, the journal keeps it.
        QCOMPARE(journal.debtPayments().size(), 1);
        // A click near the window's bottom-left corner, beside the notice, leaves the notice open.
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(5, f.window->height() - 5));
        QCoreApplication::processEvents();
        QVERIFY(f.window->findChild<QWidget*>(QStringLiteral("debtPaymentNewsDialog")));
        QPushButton* understood = nullptr;
        for (QPushButton* b : notice->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Entendi")) understood = b;
        QVERIFY(understood);
        QTest::mouseClick(understood, Qt::LeftButton);
        // "Entendi" empties the journal, and after a press the CPF/e-mail sheet then opens.
        QTRY_VERIFY(journal.debtPayments().isEmpty());
        if (atThePress) QTRY_VERIFY(f.find<QWidget>(QStringLiteral("cpfEmailSheet")));
    }
};

// QTEST_MAIN builds the application object and runs every private slot as a test function. The moc
// include supplies the code that Q_OBJECT needs for this class.
QTEST_MAIN(TestSalesScreen)
#include "tst_sales_screen.moc"
