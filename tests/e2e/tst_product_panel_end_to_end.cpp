// A product created and edited with a picture through the stock side panel,
// against the stand-in backend: the forms, the upload, the stored record and
// the picture served back under the site root.
#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "dev_backend_server.h"
#include "hang_wait.h"
#include "platform/image_picker.h"
#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/categories_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "screens/products/image_service.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/product_edit_sidebar.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/product_image_cache.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/product_image.h"
#include "window_fixture.h"

using namespace ui_test;

namespace {

// Drives the stock side panels through real widgets: a signed-in manager creates a product with a
// category and a picture, the record and its photo path are checked through ApiService, the stored
// picture is loaded back through ProductImage, and an edit changes the stock and removes the
// picture. init() starts the seeded DevBackendServer on a free port, points both the API root and
// the site root at it, writes a small PNG into a temporary directory and installs FilePicker, so
// choosing the gallery returns that file without a dialog. Providers are registered before
// AppWindow is built. cleanup() deletes the window and flushes deferred deletions before clearing
// the registry, picker, image cache and token.
class FilePicker : public ImagePicker {
public:
    explicit FilePicker(QString file) : m_file(std::move(file)) {}
    // Ignores source and limits and yields the same file on every call, so each upload sends the
    // known 16 by 12 image.
    QCoro::Task<std::optional<QString>> pickImage(Source, Limits) override { co_return m_file; }

private:
    QString m_file;
};

}  // namespace

// The window and server are rebuilt for each test function; only the temporary directory lasts as
// long as the test object.
class TestProductPanelEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;
    std::unique_ptr<AppWindow> m_window;
    // Holds caderno.png, written again by each init().
    QTemporaryDir m_dir;

    // The topmost modal route; every lookup and click below goes to whatever panel, sheet or
    // dialog is currently on top.
    ModalRoute* top() const { return m_window->overlayHost()->topRoute(); }
    // Finds the named button inside the top route and clicks it with the left mouse button.
    void click(const QString& name) {
        QTest::mouseClick(child<QAbstractButton>(top(), name), Qt::LeftButton);
    }
    // The add button opens a source sheet; waiting until that sheet is on top keeps the gallery
    // click from landing on the panel below, and the gallery choice then calls the installed
    // FilePicker.
    void pickPicture() {
        click(QStringLiteral("productImageAddButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("imageSourceSheetRoute"),
                                  kHangMs);
        click(QStringLiteral("imageSourceGallery"));
    }

private slots:
    void init() {
        // The look is set before any widget is created.
        setUpLook();
        m_server = std::make_unique<devbackend::DevBackendServer>();
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        const quint16 port = m_server->listenLocal(0);
        QVERIFY(port != 0);
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:%1/backend/api").arg(port));
        // Pictures are served under the site root rather than the API root, so both must name the
        // same server and port.
        AppConfig::setSiteRoot(QStringLiteral("http://127.0.0.1:%1").arg(port));
        // A tiny solid image is enough for an upload and keeps the request small.
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString file = m_dir.filePath(QStringLiteral("caderno.png"));
        QVERIFY(image.save(file));
        ImageService::setPicker(std::make_shared<FilePicker>(file));
        auto& registry = ProviderRegistry::instance();
        // Registered before the window is built, so pages and panels created from it can reach
        // these providers.
        registry.registerProvider<AuthProvider>();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        m_window = std::make_unique<AppWindow>();
        m_window->resize(1280, 800);
        // The sidebars are opened over whatever page is current, here the one made by standIn.
        m_window->navigator()->setRoot(
            standIn(QStringLiteral("stockPage"), QStringLiteral("Estoque")));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // The window goes first, and deferred deletions are delivered at once, so its widgets are
        // gone before the providers they use are cleared.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProviderRegistry::instance().clear();
        ImageService::setPicker(nullptr);
        ProductImageCache::instance().clear();
        ApiService::clearAuthToken();
        m_server.reset();
    }

    // Categories are loaded up front so the category combo has entries when the add panel opens.
    void createAndEditWithPicture() {
        const LoginResult signedIn = awaitTask(provider<AuthProvider>()->login(
            QStringLiteral("gerente@bompreco.dev"), QStringLiteral("gerente123")));
        QVERIFY(signedIn.user);
        awaitTask(provider<CategoriesProvider>()->loadCategories());
        QVERIFY(!provider<CategoriesProvider>()->categories().isEmpty());

        // Create, with a picture and a category.
        auto added = showProductAddSidebar(m_window->navigator()->currentPage());
        // The name is typed in lower case and is expected back as Caderno 96 folhas from the
        // stored record.
        type(field(top(), QStringLiteral("productNameField")), QStringLiteral("caderno 96 folhas"));
        type(field(top(), QStringLiteral("productSalePriceField")), QStringLiteral("18.90"));
        type(field(top(), QStringLiteral("productStockField")), QStringLiteral("30"));
        auto* category = child<QComboBox>(top(), QStringLiteral("productCategoryCombo"));
        QVERIFY(category->count() > 0);
        category->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the signal is sent by hand for the form to
        // take up the choice.
        emit category->activated(0);
        // The panel is remembered so the test can tell when the picture sheet has closed and the
        // panel is on top again.
        ModalRoute* panel = top();
        pickPicture();
        QTRY_VERIFY_WITH_TIMEOUT(top() == panel, kHangMs);
        // The add button reads Alterar once the panel holds a picture.
        QTRY_COMPARE_WITH_TIMEOUT(
            child<QAbstractButton>(panel, QStringLiteral("productImageAddButton"))->text(),
            QStringLiteral("Alterar"), kHangMs);
        click(QStringLiteral("productSaveButton"));
        // The task from showProductAddSidebar ends when the panel closes; true means it closed by
        // saving.
        QCOMPARE(awaitTask(std::move(added)), std::optional<bool>(true));

        QList<Product> found =
            awaitTask(ApiService::getProducts(50, 0, QStringLiteral("Caderno 96")));
        QCOMPARE(found.size(), 1);
        const Product created = found.first();
        QCOMPARE(created.name, QStringLiteral("Caderno 96 folhas"));
        QCOMPARE(created.salePrice.number(), 18.9);
        QCOMPARE(created.stockQuantity, qint64(30));
        QCOMPARE(created.categoryId, provider<CategoriesProvider>()->categories().first().id);
        // The upload is stored under a path starting with products/.
        QVERIFY(created.photoPath && created.photoPath->startsWith(QStringLiteral("products/")));

        // The stored picture is served where the client looks for it.
        ProductImage shown(created.photoPath, 70, 70);
        // A real ProductImage fetches photoPath from the site root; finishing without the
        // placeholder means the download worked.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isLoading(), kHangMs);
        QVERIFY(!shown.showsPlaceholder());

        // Edit: a new stock and the picture removed.
        auto edited = showProductEditSidebar(m_window->navigator()->currentPage(), created);
        type(field(top(), QStringLiteral("productStockField")), QStringLiteral("25"));
        click(QStringLiteral("productImageRemoveButton"));
        // Removing the picture asks for confirmation in a dialog, and alertDialogAction1 is the
        // action that confirms it.
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        click(QStringLiteral("alertDialogAction1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            child<QWidget>(top(), QStringLiteral("productNoImage"))->isVisible(), kHangMs);
        click(QStringLiteral("productSaveButton"));
        QCOMPARE(awaitTask(std::move(edited)), std::optional<bool>(true));
        found = awaitTask(ApiService::getProducts(50, 0, QStringLiteral("Caderno 96")));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().stockQuantity, qint64(25));
        // A removed picture may come back either absent or as an empty path; both pass.
        QVERIFY(!found.first().photoPath || found.first().photoPath->isEmpty());
    }
};

// A full application object is needed here, since the test shows a window.
QTEST_MAIN(TestProductPanelEndToEnd)
#include "tst_product_panel_end_to_end.moc"
