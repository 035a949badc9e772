// Every sheet opens on the control a user acts on first, never on itself:
// the focus is on that control, Enter acts on it, Escape closes (or, where
// only its buttons may close it, gives its safe answer or leaves it open).
// Keys go to the window, as the window system delivers them, so a sheet that
// left the keyboard to the page beneath fails. A message shown just before
// it opens never covers its buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>

#include "hang_wait.h"
#include "models/payment_method.h"
#include "models/pending_sale.h"
#include "platform/image_picker.h"
#include "program_look.h"
#include "providers/categories_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_history_provider.h"
#include "providers/stock_movements_provider.h"
#include "screens/customers/customer_sidebar.h"
#include "screens/customers/debt_payment_sheet.h"
#include "screens/payments/payment_method_dialog.h"
#include "screens/products/image_service.h"
#include "screens/products/stock_filter_sheets.h"
#include "screens/sales/credit_limit_sheet.h"
#include "screens/sales/sale_adjustments.h"
#include "screens/sales/sales_history_filter_sheet.h"
#include "utils/money.h"
#include "widgets/common/app_window.h"
#include "widgets/common/bottom_sheet.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/window_chrome.h"
#include "window_fixture.h"

namespace {

class ChosenFile : public ImagePicker {
public:
    QCoro::Task<std::optional<QString>> pickImage(Source, Limits) override {
        co_return QStringLiteral("/tmp/foto.jpg");
    }
};

// Opens one sheet over `window` the way its screen does; the task runs on
// by itself, the test reads the answer from the route.
using Opener = std::function<void(QWidget* window)>;

Opener opener(const QString& sheet) {
    if (sheet == u"pictureSource")
        return [](QWidget* w) { Q_UNUSED(ImageService::showImagePickerDialog(w)); };
    if (sheet == u"stockFilter") return [](QWidget* w) { showStockFilterSheet(w); };
    if (sheet == u"movementFilter") return [](QWidget* w) { showMovementFilterSheet(w); };
    if (sheet == u"salesFilter")
        return [](QWidget* w) {
            Q_UNUSED(SalesHistoryFilterSheet::show(provider<SalesHistoryProvider>(), w));
        };
    if (sheet == u"newSale")
        return [](QWidget* w) {
            BottomSheetOptions options;
            options.showDragHandle = true;
            options.maxWidth = 560;
            Q_UNUSED(showModalBottomSheet<bool>(new NewSaleSheet(QString()), options, w));
        };
    if (sheet == u"creditLimit")
        return [](QWidget* w) {
            BottomSheetOptions options;
            options.barrierDismissible = false;
            options.initialHeightFraction = 1.0;
            options.minHeightFraction = 1.0;
            options.maxHeightFraction = 1.0;
            Q_UNUSED(showModalBottomSheet<QString>(
                new CreditLimitSheet(QStringLiteral("Ana"), Money::fromCents(11000),
                                     Money::fromCents(10000)),
                options, w));
        };
    if (sheet == u"payment")
        return [](QWidget* w) {
            Q_UNUSED(showPaymentMethodDialog(Money::fromCents(4990), w, QString()));
        };
    if (sheet == u"customerPanel")
        return [](QWidget* w) { openCustomerSidebar(w, std::nullopt, {}, {}); };
    return [](QWidget* w) {
        Q_UNUSED(showDebtPaymentSheet(
            {PendingSale{.id = 11, .remainingAmount = Money::fromCents(12000)}}, w));
    };
}

// Sends `text` to the window one key at a time.
void typeIntoWindow(QWindow* window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(window, c.toLatin1());
}

// The buttons of `route` that `message` lies over, by their texts.
QStringList buttonsUnder(QWidget* message, ModalRoute* route, QWidget* window) {
    QStringList covered;
    const QRect bar(message->mapTo(window, QPoint(0, 0)), message->size());
    for (QAbstractButton* button : route->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        const QRect box(button->mapTo(window, QPoint(0, 0)), button->size());
        if (box.intersects(bar))
            covered.append(button->objectName().isEmpty() ? button->text() : button->objectName());
    }
    return covered;
}

}  // namespace

class TestSheetFocus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setUpLook();
        ImageService::setPicker(std::make_shared<ChosenFile>());
    }
    void cleanupTestCase() { ImageService::setPicker(nullptr); }

    void sheetsOpenOnTheirFirstControl_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("typed");    // typed before the key
        QTest::addColumn<QString>("key");      // "enter" or "escape"
        QTest::addColumn<bool>("closes");      // the key closes the sheet
        QTest::addColumn<QVariant>("answer");  // what it closes with
        const QVariant none;
        const struct {
            const char* sheet;
            const char* focus;
            const char* typed;
            QVariant enter;
            bool escapeCloses;
            QVariant escape = QVariant();
            bool enterCloses = true;
        } sheets[] = {
            {"pictureSource", "imageSourceGallery", "", QStringLiteral("/tmp/foto.jpg"), true},
            {"stockFilter", "categoryChoice", "", none, true},
            {"movementFilter", "movementTypeChoice", "", none, true},
            {"salesFilter", "salesFilterStatus", "", int(SalesHistoryFilterSheet::Choice::Apply),
             true},
            {"newSale", "newSaleCancel", "", false, true},
            // Escape gives the safe answer of a sheet only its answers close.
            {"creditLimit", "creditRemoveButton", "", CreditLimitSheet::kRemove, true,
             CreditLimitSheet::kRemove},
            {"debtPayment", "debtPaymentAmount", "50",
             QVariantMap{{QStringLiteral("amount"), 50.0},
                         {QStringLiteral("method"), QStringLiteral("dinheiro")},
                         {QStringLiteral("notes"), QString()}},
             false},
            // The new-customer panel opens on the name; Enter asks to save
            // (refused here: no name), Escape leaves the untouched form.
            {"customerPanel", "customerNameField", "", none, true, none, false},
        };
        for (const auto& s : sheets) {
            QTest::addRow("%s, Enter", s.sheet)
                << s.sheet << s.focus << s.typed << "enter" << s.enterCloses << s.enter;
            QTest::addRow("%s, Escape", s.sheet) << s.sheet << s.focus << ""
                                                 << "escape" << s.escapeCloses << s.escape;
        }
    }
    void sheetsOpenOnTheirFirstControl() {
        QFETCH(QString, sheet);
        QFETCH(QString, focus);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(bool, closes);
        QFETCH(QVariant, answer);
        ui_test::WindowFixture f;
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        registry.registerProvider<StockMovementsProvider>();
        registry.registerProvider<SalesHistoryProvider>();
        f.window->navigator()->setRoot(ui_test::standIn(QStringLiteral("page"), sheet));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // A message of the page beneath, as "Produto Adicionado!" before "Limpar Carrinho".
        showSuccessMessage(f.window.get(), QStringLiteral("Produto Adicionado!"), 60000);
        opener(sheet)(f.window.get());
        QPointer<ModalRoute> route = f.window->overlayHost()->topRoute();
        QVERIFY(route);
        std::optional<QVariant> closedWith;
        connect(route, &ModalRoute::closing, this,
                [&closedWith](const QVariant& result) { closedWith = result; });

        QWidget* control = route->findChild<QWidget*>(focus);
        QVERIFY(control);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(focused == control || control->isAncestorOf(focused),
                 qPrintable(focused->objectName()));
        QVERIFY(focused->isVisible());
        if (key == u"enter") {
            for (const QSize size :
                 {QSize(900, 600), QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)}) {
                f.window->resize(size);
                ui_test::snapshot(f.window.get(),
                                  QStringLiteral("sheet_%1_%2").arg(sheet).arg(size.width()));
                QWidget* message = SnackBarMessenger::of(f.window.get())->currentSnackBar();
                QVERIFY(message);
                // Nor does it cover the window's own buttons in the title bar.
                QVERIFY(message->mapTo(f.window.get(), QPoint(0, 0)).y() >= window_chrome::kHeight);
                const QStringList covered = buttonsUnder(message, route, f.window.get());
                QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("%1x%2: %3")
                                                           .arg(size.width())
                                                           .arg(size.height())
                                                           .arg(covered.join(", "))));
            }
            QCOMPARE(QApplication::focusWidget(), focused);
        }
        QWindow* window = f.window->windowHandle();
        typeIntoWindow(window, typed);
        QTest::keyClick(window, key == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
        if (!closes) {
            QCoreApplication::processEvents();
            QVERIFY(!closedWith);
            QVERIFY(route && !route->isClosing());
            route->close();
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(closedWith.has_value(), kHangMs);
        if (closedWith->canConvert<DebtPaymentChoice>()) {
            // The debt sheet answers with its struct: compared field by field.
            const auto choice = closedWith->value<DebtPaymentChoice>();
            closedWith =
                QVariantMap{{QStringLiteral("amount"), choice.amount.toDouble()},
                            {QStringLiteral("method"), payment_method::code(choice.method)},
                            {QStringLiteral("notes"), choice.notes}};
        }
        QCOMPARE(*closedWith, answer);
    }

    // However short the window, a sheet leaves the title bar and its
    // minimise, maximise and close buttons uncovered; what does not fit
    // scrolls within the sheet.
    void sheetsStayBelowTheTitleBar_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QSize>("size");
        for (const char* sheet : {"creditLimit", "debtPayment", "payment"})
            for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)})
                QTest::addRow("%s, %dx%d", sheet, size.width(), size.height())
                    << QString::fromLatin1(sheet) << size;
    }
    void sheetsStayBelowTheTitleBar() {
        QFETCH(QString, sheet);
        QFETCH(QSize, size);
        ui_test::WindowFixture f;
        f.window->navigator()->setRoot(ui_test::standIn(QStringLiteral("page"), sheet));
        f.window->resize(size);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        opener(sheet)(f.window.get());
        QPointer<ModalRoute> route = f.window->overlayHost()->topRoute();
        QVERIFY(route);
        QCoreApplication::processEvents();
        ui_test::snapshot(f.window.get(),
                          QStringLiteral("sheet_top_%1_%2").arg(sheet).arg(size.width()));
        const QRect surface = route->restingGeometry();
        QVERIFY2(surface.top() >= window_chrome::kHeight,
                 qPrintable(QString::number(surface.top())));
        QCOMPARE(surface.bottom(), f.window->rect().bottom());
        // Its answers are whole in sight without scrolling.
        for (QAbstractButton* button : route->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || button->text().isEmpty()) continue;
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        }
        route->close();
    }
};

QTEST_MAIN(TestSheetFocus)
#include "tst_sheet_focus.moc"
