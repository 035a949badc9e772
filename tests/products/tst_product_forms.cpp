// The new-product and product edit forms in the stock side panel, driven
// offscreen over the fake backend: what each sends, the picture flows, the
// scans, change tracking and the leave question.
#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "hang_wait.h"
#include "platform/image_picker.h"
#include "providers/categories_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "screens/products/image_service.h"
#include "screens/products/product_add_screen.h"
#include "screens/products/product_add_sidebar.h"
#include "screens/products/product_edit_screen.h"
#include "screens/products/product_edit_sidebar.h"
#include "services/api_service.h"
#include "services/product_image_cache.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/loading_button.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/reader_keys.h"
#include "widgets/common/snack_bar.h"
#include "widgets/product_image.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

using namespace ui_test;

namespace {

// Hands over one prepared file, or nothing, and counts what it was asked.
class TestPicker : public ImagePicker {
public:
    // The path that pickImage hands back for every source but the camera. init sets it to the PNG
    // written in initTestCase. pickerGivesNothing resets it, so the gallery then yields an empty
    // optional, as a cancelled file dialog would.
    std::optional<QString> file;
    // Each source the form asked for is appended here, in the order of the calls, before any
    // outcome is known.
    QList<Source> asked;
    // For the camera it throws. For any other source it returns the prepared file. The limits the
    // form passes are ignored, so nothing here depends on them.
    QCoro::Task<std::optional<QString>> pickImage(Source source, Limits limits) override {
        asked.append(source);
        Q_UNUSED(limits);
        // Throwing here lets the camera row of pickerGivesNothing check that the form absorbs the
        // failure: no upload is made and no message is shown.
        if (source == Source::Camera) throw std::runtime_error("sem câmera");
        co_return file;
    }
};

// Encodes an 8x8 blue image as PNG bytes in memory. The same bytes fill the file the picker hands
// over and the fake server's reply for the uploaded picture, so the preview decodes a real image.
QByteArray pngBytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    // The buffer writes straight into bytes. It must be opened for writing before QImage::save can
    // use it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A stored product with every field filled in, parsed by storedProduct for the edit tests. The
// edit tests rely on these values: 10.5 shows as "10.50", 2.5 as "2,5", category 9 is kept, the
// location "A1" is kept, and "products/old.png" goes out as old_image_path.
const QByteArray kStoredProduct =
    R"({"id":42,"sku":"PRD42","name":"Arroz","description":"Tipo 1","barcode":"789","category_id":9,)"
    R"("purchase_price":10.5,"sale_price":15,"stock_quantity":7,"min_stock":5,"max_stock":50,)"
    R"("photo_path":"products/old.png","supplier_id":3,"is_active":true,"is_kit":false,"has_grid":false,)"
    R"("weight":2.5,"dimensions":"10x10","notes":"Nota","endereco_estoque":"A1","expiry_date":"2031-03-07",)"
    R"("batch_number":"L1","created_at":"2024-01-02 10:00:00","updated_at":"2024-01-02 10:00:00"})";

}  // namespace

// Each slot gets a fresh window, fake backend and picker from init, and cleanup undoes the global
// settings that init made. Most lookups go through the topmost modal route, so which widget a name
// resolves to depends on what is open at that moment.
class TestProductForms : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fx;
    // The picker is shared with ImageService through setPicker. A new one is made for each test,
    // so a reset file in one test never carries over.
    std::shared_ptr<TestPicker> m_picker;
    // Lives for the whole run and holds foto.png. The directory and its file go away with the test
    // object.
    QTemporaryDir m_dir;
    QString m_picture;

    // Replies are registered on it by method and path, and every request it receives is recorded
    // for later checks.
    FakeBackend& backend() { return m_fx->session.backend; }
    // The topmost route on the overlay host: the side panel, or a sheet or dialog opened over it.
    // Tests keep a separate pointer to the form when a sheet or dialog will cover it.
    ModalRoute* top() const { return m_fx->window->overlayHost()->topRoute(); }
    QWidget* page() const { return m_fx->navigator()->currentPage(); }
    // Looks a named child up under the current top route only. After a dialog opens, a name that
    // belongs to the form is therefore not searched there.
    template <typename T = QWidget>
    T* in(const QString& name) const {
        return child<T>(top(), name);
    }
    // Clicks the centre of the named button inside the current top route.
    void click(const QString& name) {
        QTest::mouseClick(in<QAbstractButton>(name), Qt::LeftButton);
    }
    // Walks every recorded request and keeps overwriting the result, so it ends with the body of
    // the last request whose path ends with path. If nothing matched, it returns an empty array.
    QByteArray lastBodyOf(const QString& path) const {
        QByteArray body;
        for (const RecordedRequest& r : m_fx->session.backend.requests())
            if (r.path.endsWith(path)) body = r.body;
        return body;
    }
    // Parses the fixed JSON afresh on each call, so a test may change the returned product, as
    // editHeaderAndTitleSaveWhileSaving does with the name, without touching the others.
    Product storedProduct() { return Product::fromApiMap(OrderedJson::parse(kStoredProduct)); }

private slots:
    // Runs once for the whole class. The picture is written here a single time, and its name
    // "foto.png" is what the upload tests expect as the multipart filename.
    void initTestCase() {
        setUpLook();
        m_picture = m_dir.filePath(QStringLiteral("foto.png"));
        QFile file(m_picture);
        // If the temporary file cannot be created, every picture test would fail later for an
        // unclear reason, so the run stops here instead.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
    }

    // Builds a clean window for each test and sets the global state the forms read. This state is
    // the auth token, the two providers, the picker and a fixed today.
    void init() {
        m_fx = std::make_unique<WindowFixture>();
        // Upload requests carry this token as "Bearer token-de-teste", which
        // uploadThenRemovePicture checks.
        ApiService::setAuthToken(QStringLiteral("token-de-teste"));
        auto& registry = ProviderRegistry::instance();
        registry.registerProvider<ProductsProvider>();
        registry.registerProvider<CategoriesProvider>();
        m_picker = std::make_shared<TestPicker>();
        m_picker->file = m_picture;
        ImageService::setPicker(m_picker);
        // Fixing today at 2025-03-01 makes the date picker's bounds predictable. The expected
        // minimum is that day, the maximum is 3650 days later, and the preselected date is
        // 2025-03-31.
        ProductFormScreen::setTodayForTesting(QDate(2025, 3, 1));
        m_fx->navigator()->setRoot(standIn(QStringLiteral("stockPage"), QStringLiteral("Estoque")));
        m_fx->window->show();
        // Clicks, key presses and focus checks need the window to be shown and exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(m_fx->window.get()));
    }

    // Undoes what init set: the picker, the token and the fixed date. It also empties the product
    // image cache, so a picture loaded in one test is not served from memory in the next. The
    // fixture goes last, after the globals that refer to its services are cleared.
    void cleanup() {
        ImageService::setPicker(nullptr);
        ApiService::clearAuthToken();
        ProductFormScreen::setTodayForTesting(std::nullopt);
        ProductImageCache::instance().clear();
        m_fx.reset();
    }

    // Fills only the name and the sale price on the new-product panel. The test checks the exact
    // body sent, the success message, and that the provider gains the new id.
    void createWithNameAndPriceOnly() {
        // The fake server answers with id 77. The last check expects that id on the first product
        // the provider holds.
        backend().on("POST", QStringLiteral("create_product.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":77}})"));
        // The returned task finishes when the panel closes. A save gives true, and leaving without
        // a result gives an empty optional.
        auto opened = showProductAddSidebar(page());
        QCOMPARE(in<QLabel>(QStringLiteral("stockPanelTitle"))->text(),
                 QStringLiteral("Novo Produto"));
        QCOMPARE(in<QAbstractButton>(QStringLiteral("productSaveButton"))->text(),
                 QStringLiteral("Criar Produto"));
        // The name field rewrites what is typed. "arroz  TIPO 1" becomes "Arroz tipo 1": the
        // double space shrinks to one, the first letter is upper case and the rest is lower case.
        type(field(top(), QStringLiteral("productNameField")), QStringLiteral("arroz  TIPO 1"));
        QCOMPARE(field(top(), QStringLiteral("productNameField"))->text(),
                 QStringLiteral("Arroz tipo 1"));
        // Two snapshots show the same panel at the default width and after the window is narrowed
        // to 900x600.
        snapshot(m_fx->window.get(), QStringLiteral("product_add_panel_1280"));
        m_fx->window->resize(900, 600);
        snapshot(m_fx->window.get(), QStringLiteral("product_add_panel_900"));
        // A comma is accepted as the decimal mark and only two decimals are kept. "15,909"
        // therefore becomes 15.90 and is sent as 15.9.
        type(field(top(), QStringLiteral("productSalePriceField")), QStringLiteral("15,909"));
        click(QStringLiteral("productSaveButton"));
        QCOMPARE(awaitTask(std::move(opened)), std::optional<bool>(true));
        // Fields left blank go out as null, the counts as 0, and the purchase price as 0.0. The
        // keys follow the same order as the stored-product JSON, because the comparison is byte
        // for byte.
        QCOMPARE(
            lastBodyOf(QStringLiteral("create_product.php")),
            QByteArray(
                R"({"sku":null,"name":"Arroz tipo 1","description":null,"barcode":null,"category_id":null,)"
                R"("purchase_price":0.0,"sale_price":15.9,"stock_quantity":0,"min_stock":0,"max_stock":null,)"
                R"("photo_path":null,"supplier_id":null,"is_active":true,"is_kit":false,"has_grid":false,)"
                R"("weight":null,"dimensions":null,"notes":null,"endereco_estoque":null,"expiry_date":null,)"
                R"("batch_number":null,"created_at":null,"updated_at":null})"));
        QCOMPARE(m_fx->lastMessage(),
                 QStringLiteral("Produto \"Arroz tipo 1\" criado com sucesso!"));
        QCOMPARE(provider<ProductsProvider>()->products().first().id, std::optional<qint64>(77));
    }

    // Three faults are raised at once, and no create request leaves. The name is empty, the price
    // is zero, and the maximum of 9 is below the minimum of 10. The minimum's value is quoted in
    // the maximum field's error.
    void createRefusedByValidation() {
        auto opened = showProductAddSidebar(page());
        type(field(top(), QStringLiteral("productMinStockField")), QStringLiteral("10"));
        type(field(top(), QStringLiteral("productMaxStockField")), QStringLiteral("9"));
        type(field(top(), QStringLiteral("productSalePriceField")), QStringLiteral("0.00"));
        click(QStringLiteral("productSaveButton"));
        QCOMPARE(errorOf(top(), QStringLiteral("productNameField")),
                 QStringLiteral("Nome é obrigatório"));
        QCOMPARE(errorOf(top(), QStringLiteral("productSalePriceField")),
                 QStringLiteral("Preço deve ser maior que zero"));
        QCOMPARE(errorOf(top(), QStringLiteral("productMaxStockField")),
                 QStringLiteral("Deve ser maior que estoque mínimo (10)"));
        QCOMPARE(m_fx->lastMessage(), QStringLiteral("Por favor, corrija os erros no formulário"));
        QCOMPARE(backend().count("POST", QStringLiteral("create_product.php")), 0);
        // The panel is closed directly, and its task is awaited so nothing is left running when
        // cleanup destroys the window.
        top()->close();
        awaitTask(std::move(opened));
    }

    // The server replies with HTTP 200 but "success": false. Its message must reach the snack bar
    // in the danger colour, while the panel stays open with the typed values and an enabled save
    // button.
    void failedCreateKeepsTheForm() {
        backend().on(
            "POST", QStringLiteral("create_product.php"),
            FakeReply::json(
                200, R"({"success":false,"message":"Limite de produtos do plano atingido"})"));
        auto opened = showProductAddSidebar(page());
        type(field(top(), QStringLiteral("productNameField")), QStringLiteral("Feijao"));
        type(field(top(), QStringLiteral("productSalePriceField")), QStringLiteral("8"));
        click(QStringLiteral("productSaveButton"));
        // The reply is handled asynchronously, so the test polls until any message is posted
        // before reading the last one.
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx->messages.isEmpty(), kHangMs);
        // The backend's own reason, not a generic "try again".
        QCOMPARE(m_fx->lastMessage(), QStringLiteral("Limite de produtos do plano atingido"));
        QCOMPARE(m_fx->lastColour(), QColor(AppTheme::danger));
        QVERIFY(!top()->isClosing());
        QCOMPARE(field(top(), QStringLiteral("productNameField"))->text(),
                 QStringLiteral("Feijao"));
        QVERIFY(in<QAbstractButton>(QStringLiteral("productSaveButton"))->isEnabled());
        top()->close();
        awaitTask(std::move(opened));
    }

    // Each case pairs what is typed with what the field then holds. Price fields drop decimals
    // beyond two, so "12,345" keeps "12,34". The weight keeps three decimals. Batch, barcode and
    // stock drop the characters they do not allow. Notes and description are put in sentence case,
    // with a capital after a full stop as well.
    void typingThroughTheFields() {
        auto opened = showProductAddSidebar(page());
        const QList<std::pair<QString, std::pair<QString, QString>>> cases = {
            {QStringLiteral("productPurchasePriceField"),
             {QStringLiteral("12,345"), QStringLiteral("12,34")}},
            {QStringLiteral("productSalePriceField"),
             {QStringLiteral("1,5"), QStringLiteral("1,5")}},
            {QStringLiteral("productWeightField"),
             {QStringLiteral("2,1234"), QStringLiteral("2,123")}},
            {QStringLiteral("productBatchField"),
             {QStringLiteral("lote-01/b"), QStringLiteral("lote01b")}},
            {QStringLiteral("productBarcodeField"),
             {QStringLiteral("78a9-1"), QStringLiteral("7891")}},
            {QStringLiteral("productStockField"), {QStringLiteral("1x0"), QStringLiteral("10")}},
            {QStringLiteral("productNotesField"),
             {QStringLiteral("fragil.  manter seco"), QStringLiteral("Fragil. Manter seco")}},
            {QStringLiteral("productDescriptionField"),
             {QStringLiteral("GRAO longo"), QStringLiteral("Grao longo")}},
        };
        // Each field is typed into on its own, and its rewritten text is checked before the next
        // field is touched.
        for (const auto& [name, io] : cases) {
            type(field(top(), name), io.first);
            QCOMPARE(field(top(), name)->text(), io.second);
        }
        // A click in a price field selects its value, so typing replaces it.
        CustomTextField* price = field(top(), QStringLiteral("productPurchasePriceField"));
        // The purchase price still holds "12,34" from the loop above, so a selection of the whole
        // value is expected.
        QTest::mouseClick(price->lineEdit(), Qt::LeftButton);
        QCOMPARE(price->lineEdit()->selectedText(), QStringLiteral("12,34"));
        top()->close();
        awaitTask(std::move(opened));
    }

    // The expiry field opens a date picker when clicked, instead of taking typed text. The
    // picker's bounds come from the fixed today. The clear button shows only while a date is set.
    void expiryDateFromThePicker() {
        auto opened = showProductAddSidebar(page());
        CustomTextField* expiry = field(top(), QStringLiteral("productExpiryField"));
        QVERIFY(!in<QWidget>(QStringLiteral("productExpiryClearButton"))->isVisible());
        QTest::mouseClick(expiry->lineEdit(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(top()->objectName() == QStringLiteral("datePickerDialog"),
                                 kHangMs);
        QCOMPARE(in<QLabel>(QStringLiteral("datePickerTitle"))->text(),
                 QStringLiteral("Selecionar data de validade"));
        // The calendar is found by type inside the dialog, because the check needs its selected,
        // minimum and maximum dates.
        auto* calendar = top()->findChild<QCalendarWidget*>();
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 31));
        QCOMPARE(calendar->minimumDate(), QDate(2025, 3, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2025, 3, 1).addDays(3650));
        calendar->setSelectedDate(QDate(2031, 3, 7));
        click(QStringLiteral("datePickerOk"));
        // The chosen date lands in the field as year-month-day. QTRY is used because the dialog
        // closes and hands the value back asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(expiry->text(), QStringLiteral("2031-03-07"), kHangMs);
        QVERIFY(in<QWidget>(QStringLiteral("productExpiryClearButton"))->isVisible());
        click(QStringLiteral("productExpiryClearButton"));
        QCOMPARE(expiry->text(), QString());
        top()->close();
        awaitTask(std::move(opened));
    }

    // Runs the full picture round on a new product. A pick from the gallery is uploaded and the
    // returned path is previewed from the server. Removing the picture then deletes that upload on
    // the server.
    void uploadThenRemovePicture() {
        // compressed_size is 2048 bytes. It is expected in the message as "2.0 KB", that is 2048 /
        // 1024 with one decimal.
        backend().on(
            "POST", QStringLiteral("upload"),
            FakeReply::json(
                200,
                R"({"success":true,"data":{"path":"products/new.png","compressed_size":2048}})"));
        backend().on("DELETE", QStringLiteral("upload"),
                     FakeReply::json(200, R"({"success":true})"));
        // Serves the uploaded path, so the network preview loads real PNG bytes rather than
        // falling back to the placeholder.
        backend().on("GET", QStringLiteral("/backend/uploads/products/new.png"),
                     FakeReply::raw(200, pngBytes(), "image/png"));
        auto opened = showProductAddSidebar(page());
        // Kept because top() will point at the source sheet and the dialog during this test, while
        // the form's buttons must still be checked.
        QWidget* form = top();
        QCOMPARE(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->text(),
                 QStringLiteral("Adicionar"));
        QVERIFY(!child<QWidget>(form, QStringLiteral("productImageRemoveButton"))->isVisible());
        click(QStringLiteral("productImageAddButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("imageSourceSheetRoute"),
                                  kHangMs);
        QCOMPARE(in<QLabel>(QStringLiteral("imageSourceTitle"))->text(),
                 QStringLiteral("Selecionar Imagem"));
        // The gallery choice goes through the test picker, which returns foto.png. That file is
        // then posted to the upload endpoint.
        click(QStringLiteral("imageSourceGallery"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Imagem enviada com sucesso! Tamanho: 2.0 KB"),
                                  kHangMs);
        // Finds the first POST whose path ends with "/upload". If there is none, an empty request
        // is returned and the body checks below fail.
        const RecordedRequest upload = [&] {
            for (const RecordedRequest& r : backend().requests())
                if (r.method == "POST" && r.path.endsWith(QStringLiteral("/upload"))) return r;
            return RecordedRequest{};
        }();
        // A new product's upload names the products subfolder and the file, but no product_id or
        // old_image_path. editUploadSendsProductAndOldPath expects both of those for an edit.
        QVERIFY(upload.body.contains("name=\"subfolder\"\r\n\r\nproducts"));
        QVERIFY(upload.body.contains("filename=\"foto.png\""));
        QVERIFY(!upload.body.contains("name=\"product_id\""));
        QVERIFY(!upload.body.contains("name=\"old_image_path\""));
        QCOMPARE(upload.header("Authorization"), QByteArray("Bearer token-de-teste"));
        // With a picture in place, the add button's label turns to "Alterar" and the remove button
        // appears.
        QCOMPARE(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->text(),
                 QStringLiteral("Alterar"));
        QVERIFY(child<QWidget>(form, QStringLiteral("productImageRemoveButton"))->isVisible());
        auto* preview = child<ProductImage>(form, QStringLiteral("productImagePreview"));
        QCOMPARE(preview->source().kind, ProductImageSource::Kind::Network);
        // The preview fetches the path from the fake server. Once loading ends, it must be showing
        // the image, not the placeholder.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->isLoading(), kHangMs);
        QVERIFY(!preview->showsPlaceholder());

        // Removal asks first. The confirm action in the dialog is alertDialogAction1.
        click(QStringLiteral("productImageRemoveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        QCOMPARE(in<QLabel>(QStringLiteral("alertDialogTitle"))->text(),
                 QStringLiteral("Remover Imagem"));
        click(QStringLiteral("alertDialogAction1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Imagem removida com sucesso!"), kHangMs);
        // The delete names the uploaded path as its only query item, path=products/new.png.
        QCOMPARE(backend().last().method, QByteArray("DELETE"));
        QCOMPARE(backend().last().query(),
                 (QList<QPair<QString, QString>>{{"path", "products/new.png"}}));
        QCOMPARE(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->text(),
                 QStringLiteral("Adicionar"));
        QVERIFY(child<QWidget>(form, QStringLiteral("productNoImage"))->isVisible());
        top()->close();
        awaitTask(std::move(opened));
    }

    // The server refuses the delete with "success": false. The message must begin with the removal
    // error prefix, and the form must keep its picture, which the "Alterar" label shows.
    void refusedDeleteKeepsThePicture() {
        backend().on(
            "POST", QStringLiteral("upload"),
            FakeReply::json(200, R"({"success":true,"data":{"path":"products/new.png"}})"));
        backend().on("DELETE", QStringLiteral("upload"),
                     FakeReply::json(200, R"({"success":false})"));
        auto opened = showProductAddSidebar(page());
        QWidget* form = top();
        click(QStringLiteral("productImageAddButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("imageSourceSheetRoute"),
                                  kHangMs);
        click(QStringLiteral("imageSourceGallery"));
        // The reply has no compressed_size, so the expected message is the exact text with no size
        // after it.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Imagem enviada com sucesso!"), kHangMs);
        // click() searches the top route, so the test waits until the source sheet has gone and
        // the form is on top again.
        QTRY_VERIFY_WITH_TIMEOUT(top() == form, kHangMs);
        click(QStringLiteral("productImageRemoveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        click(QStringLiteral("alertDialogAction1"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_fx->lastMessage().startsWith(QStringLiteral("Erro ao remover imagem: ")), kHangMs);
        QCOMPARE(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->text(),
                 QStringLiteral("Alterar"));
        top()->close();
        awaitTask(std::move(opened));
    }

    // Lists three ways a pick ends with no file: the camera throws, the gallery returns an empty
    // optional, or the sheet is cancelled.
    void pickerGivesNothing_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("camera absent on the desktop") << QStringLiteral("imageSourceCamera");
        QTest::newRow("file dialog cancelled") << QStringLiteral("imageSourceGallery");
        QTest::newRow("sheet cancelled") << QStringLiteral("imageSourceCancel");
    }
    // Whichever way the pick ends with nothing, no upload is sent and no message is shown. The add
    // button comes back enabled and still reads "Adicionar".
    void pickerGivesNothing() {
        QFETCH(QString, option);
        // With the file cleared, the gallery row gets an empty optional, just as a dismissed file
        // dialog would give.
        m_picker->file.reset();
        auto opened = showProductAddSidebar(page());
        QWidget* form = top();
        click(QStringLiteral("productImageAddButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("imageSourceSheetRoute"),
                                  kHangMs);
        click(option);
        // The test waits until the add button is enabled again, so the pick has fully ended before
        // it checks for uploads or messages.
        QTRY_VERIFY_WITH_TIMEOUT(
            child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->isEnabled(),
            kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(top() == form, kHangMs);
        QCOMPARE(backend().count("POST", QStringLiteral("upload")), 0);
        QVERIFY(m_fx->messages.isEmpty());
        QCOMPARE(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->text(),
                 QStringLiteral("Adicionar"));
        top()->close();
        awaitTask(std::move(opened));
    }

    // An HTTP 500 on upload must be reported, and the form must stay ready for another try. No
    // picture is set and the add button is enabled.
    void failedUploadIsShown() {
        backend().on("POST", QStringLiteral("upload"),
                     FakeReply::json(500, R"({"message":"disco cheio"})"));
        auto opened = showProductAddSidebar(page());
        QWidget* form = top();
        click(QStringLiteral("productImageAddButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("imageSourceSheetRoute"),
                                  kHangMs);
        click(QStringLiteral("imageSourceGallery"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx->messages.isEmpty(), kHangMs);
        // Only the start of the text is fixed. It is the form's prefix followed by the service's
        // exception text, which repeats the same wording. The rest comes from the reply, and the
        // full text is printed if the check fails.
        QVERIFY2(
            m_fx->lastMessage().startsWith(QStringLiteral(
                "Erro ao fazer upload da imagem: ApiException: Erro ao fazer upload da imagem: ")),
            qPrintable(m_fx->lastMessage()));
        QCOMPARE(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->text(),
                 QStringLiteral("Adicionar"));
        QVERIFY(child<QAbstractButton>(form, QStringLiteral("productImageAddButton"))->isEnabled());
        top()->close();
        awaitTask(std::move(opened));
    }

    // Each row names a scan button and the prefix its error message must start with.
    void scansFailOnTheDesktop_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("barcode") << QStringLiteral("productScanBarcodeButton")
                                 << QStringLiteral("Erro ao escanear código: ");
        QTest::newRow("location") << QStringLiteral("productScanLocationButton")
                                  << QStringLiteral("Erro ao escanear endereço: ");
    }
    // In this run a scan ends in an error. Its message joins the button's prefix to the scanner's
    // exception text and is shown in the danger colour.
    void scansFailOnTheDesktop() {
        QFETCH(QString, button);
        QFETCH(QString, prefix);
        auto opened = showProductAddSidebar(page());
        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fx->messages.isEmpty(), kHangMs);
        QVERIFY2(m_fx->lastMessage().startsWith(
                     prefix + QStringLiteral("Exception: Erro inesperado no scanner: ")),
                 qPrintable(m_fx->lastMessage()));
        QCOMPARE(m_fx->lastColour(), AppTheme::danger);
        top()->close();
        awaitTask(std::move(opened));
    }

    // A barcode reader types its digits and Enter into "Código de Barras":
    // the focus moves on to "Preço de Compra" and nothing is saved. Enter in
    // any field only moves on; the save button (Enter on it) saves.
    void formOpensWithItsFocusedFieldInSight_data() {
        // Pairs the new and the edit form with three window sizes, so the scroll-into-view check
        // runs from a small screen up to a large one.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QSize>("size");
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            QTest::addRow("Novo Produto %dx%d", size.width(), size.height()) << false << size;
            QTest::addRow("Editar Produto %dx%d", size.width(), size.height()) << true << size;
        }
    }
    // The form opens on "Nome": it is scrolled into sight, so what is typed
    // there is seen.
    void formOpensWithItsFocusedFieldInSight() {
        QFETCH(bool, edit);
        QFETCH(QSize, size);
        // The resize happens before the panel opens, so the panel is laid out at this size from
        // the start.
        m_fx->window->resize(size);
        // Focus is only reported for an active window, and the focus check below relies on it.
        m_fx->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fx->window.get()));
        auto opened =
            edit ? showProductEditSidebar(page(), storedProduct()) : showProductAddSidebar(page());
        QLineEdit* name = field(top(), QStringLiteral("productNameField"))->lineEdit();
        // Focus may move to the name field after the panel is built, so the comparison is retried.
        QTRY_COMPARE(QApplication::focusWidget(), name);
        // The loop climbs from the name field to its nearest enclosing QScrollArea. That viewport
        // is what decides whether the field can be seen.
        QScrollArea* scroll = nullptr;
        for (QWidget* w = name->parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        QVERIFY(scroll);
        // The viewport's rectangle, in window coordinates, must contain the point inWindow gives
        // for the name field.
        const auto inSight = [&] {
            const QRect seen(scroll->viewport()->mapTo(m_fx->window.get(), QPoint()),
                             scroll->viewport()->size());
            return seen.contains(ui_test::inWindow(name));
        };
        QTRY_VERIFY(inSight());
        // The file name carries the form kind and the width, for example
        // product_form_focus_edit_1366.
        snapshot(m_fx->window.get(), QStringLiteral("product_form_focus_%1_%2")
                                         .arg(edit ? "edit" : "add")
                                         .arg(size.width()));
    }

    void enterMovesOnAndOnlyTheSaveButtonSaves_data() {
        QTest::addColumn<bool>("edit");
        QTest::newRow("Novo Produto") << false;
        QTest::newRow("Editar Produto") << true;
    }
    // The same key sequence is run on both forms. It ends at the stock field with no request sent,
    // and then a single save happens through the focused button.
    void enterMovesOnAndOnlyTheSaveButtonSaves() {
        QFETCH(bool, edit);
        const QString path =
            edit ? QStringLiteral("edit_product.php") : QStringLiteral("create_product.php");
        // The reply carries an id for the create path. Both modes get the same reply.
        backend().on("POST", path, FakeReply::json(200, R"({"success":true,"data":{"id":42}})"));
        auto opened =
            edit ? showProductEditSidebar(page(), storedProduct()) : showProductAddSidebar(page());
        QWindow* window = m_fx->window->windowHandle();
        m_fx->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fx->window.get()));
        // Only the new form needs a name typed in to pass validation. The edit form already holds
        // "Arroz".
        if (!edit) type(field(top(), QStringLiteral("productNameField")), QStringLiteral("Caneta"));
        QLineEdit* barcode = field(top(), QStringLiteral("productBarcodeField"))->lineEdit();
        // The edit form's stored "789" is cleared, so only the scanned digits remain.
        barcode->setFocus(Qt::TabFocusReason);
        barcode->clear();
        // Each digit is sent as a separate key press to the window, so keys reach whatever widget
        // has focus, the way a reader's input would.
        for (const char c : QByteArrayLiteral("7891000123456")) QTest::keyClick(window, c);
        // Enter after the digits keeps them in the field and moves focus to the purchase price. It
        // does not save.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(barcode->text(), QStringLiteral("7891000123456"));
        QCOMPARE(QApplication::focusWidget(),
                 field(top(), QStringLiteral("productPurchasePriceField"))->lineEdit());
        // Each Enter moves on: the sale price, then the stock.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(),
                 field(top(), QStringLiteral("productSalePriceField"))->lineEdit());
        // Typed by hand: a reader's Enter in a price field would press nothing.
        ui_test::Reader hand(window, reader_keys::kRunGapMs + 1);
        // After the scan, focus is on the stock field. This shows that its Enter moved on from the
        // sale price instead of pressing anything.
        hand.scan(QStringLiteral("3,50"));
        QCOMPARE(QApplication::focusWidget(),
                 field(top(), QStringLiteral("productStockField"))->lineEdit());
        // A zero wait lets queued events run. Any save started by those Enter presses would show
        // up in the request count checked next.
        QTest::qWait(0);
        QCOMPARE(backend().count("POST", path), 0);
        QVERIFY(!top()->isClosing());

        auto* save = in<QAbstractButton>(QStringLiteral("productSaveButton"));
        QVERIFY(save->isEnabled());
        // Only Enter on the focused save button triggers the save. The task then finishes with
        // true, after exactly one request.
        save->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(awaitTask(std::move(opened)), std::optional<bool>(true));
        QCOMPARE(backend().count("POST", path), 1);
        // The body carries the scanned barcode as text, and "3,50" becomes 3.5.
        QVERIFY(lastBodyOf(path).contains(R"("barcode":"7891000123456")"));
        QVERIFY(lastBodyOf(path).contains(R"("sale_price":3.5)"));
    }

    // Loading a stored product must not count as a change. Prices show two decimals ("10.50"), the
    // weight uses a comma ("2,5"), and the save button stays disabled with "Sem Alterações".
    void editFormStartsUnchanged() {
        auto opened = showProductEditSidebar(page(), storedProduct());
        QCOMPARE(in<QLabel>(QStringLiteral("stockPanelTitle"))->text(),
                 QStringLiteral("Editar Produto"));
        QCOMPARE(in<QLabel>(QStringLiteral("productFormTitle"))->text(),
                 QStringLiteral("Editar Arroz"));
        QCOMPARE(field(top(), QStringLiteral("productPurchasePriceField"))->text(),
                 QStringLiteral("10.50"));
        QCOMPARE(field(top(), QStringLiteral("productWeightField"))->text(), QStringLiteral("2,5"));
        QCOMPARE(field(top(), QStringLiteral("productExpiryField"))->text(),
                 QStringLiteral("2031-03-07"));
        // Kept aside, because its label and enabled state are read after the clicks below.
        auto* main = in<QAbstractButton>(QStringLiteral("productSaveButton"));
        snapshot(m_fx->window.get(), QStringLiteral("product_edit_panel_1280"));
        // Clicking into fields without typing changes nothing.
        QTest::mouseClick(field(top(), QStringLiteral("productNameField"))->lineEdit(),
                          Qt::LeftButton);
        QTest::mouseClick(field(top(), QStringLiteral("productSalePriceField"))->lineEdit(),
                          Qt::LeftButton);
        QCOMPARE(main->text(), QStringLiteral("Sem Alterações"));
        QVERIFY(!main->isEnabled());
        QVERIFY(!in<QWidget>(QStringLiteral("productChangedBanner"))->isVisible());
        // Leaving an unchanged form asks nothing.
        QTest::mouseClick(top()->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        // A click at the backdrop's corner closes an unchanged panel with no dialog and no result.
        QCOMPARE(awaitTask(std::move(opened)), std::nullopt);
    }

    // Changing the location from "A1" to "B2" marks the form as changed. This shows the banner,
    // relabels the save button and reveals the title-bar save. After that, every way out asks
    // before leaving.
    void changedFormAsksBeforeLeaving() {
        auto opened = showProductEditSidebar(page(), storedProduct());
        // Kept, because the panel must be recognised again when the dialog closes.
        ModalRoute* panel = top();
        type(field(panel, QStringLiteral("productLocationField")), QStringLiteral("B2"));
        QVERIFY(in<QWidget>(QStringLiteral("productChangedBanner"))->isVisible());
        snapshot(m_fx->window.get(), QStringLiteral("product_edit_panel_changed"));
        QCOMPARE(in<QAbstractButton>(QStringLiteral("productSaveButton"))->text(),
                 QStringLiteral("Salvar Alterações"));
        QVERIFY(in<QWidget>(QStringLiteral("productTitleSaveButton"))->isVisible());
        // The backdrop asks; "Continuar editando" keeps the panel with its values.
        QTest::mouseClick(panel->barrier(), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        QCOMPARE(in<QLabel>(QStringLiteral("alertDialogTitle"))->text(),
                 QStringLiteral("Descartar alterações?"));
        // alertDialogAction0 is "Continuar editando". The panel must come back on top, not
        // closing, and still hold "B2".
        click(QStringLiteral("alertDialogAction0"));
        QTRY_VERIFY_WITH_TIMEOUT(top() == panel, kHangMs);
        QVERIFY(!panel->isClosing());
        QCOMPARE(field(panel, QStringLiteral("productLocationField"))->text(),
                 QStringLiteral("B2"));
        // "Cancelar", then "Descartar": closes with no result and saves nothing.
        click(QStringLiteral("productCancelButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        // alertDialogAction1 discards. A cancel that leaves this way gives an empty result, while
        // the header close in headerCloseAsksFirst gives false.
        click(QStringLiteral("alertDialogAction1"));
        QCOMPARE(awaitTask(std::move(opened)), std::nullopt);
        QCOMPARE(backend().count("POST", QStringLiteral("edit_product.php")), 0);
    }

    // The header's "Fechar" is one more way out: a changed form asks first,
    // and leaves with false once the user discards.
    void headerCloseAsksFirst() {
        // A typed name is enough to make the header's close button ask before it leaves.
        auto opened = showProductEditSidebar(page(), storedProduct());
        type(field(top(), QStringLiteral("productNameField")), QStringLiteral("Outro"));
        click(QStringLiteral("stockPanelCloseButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        QCOMPARE(in<QLabel>(QStringLiteral("alertDialogTitle"))->text(),
                 QStringLiteral("Descartar alterações?"));
        click(QStringLiteral("alertDialogAction1"));
        // After the discard, the task finishes with false, not an empty optional.
        QCOMPARE(awaitTask(std::move(opened)), std::optional<bool>(false));
    }

    // Clears four stored values and removes the stored picture. Then it saves, and checks that the
    // cleared values go out as null while untouched stored values are sent as they were.
    void editSendsEmptiedFieldsAsAbsent() {
        backend().on("POST", QStringLiteral("edit_product.php"),
                     FakeReply::json(200, R"({"success":true})"));
        auto opened = showProductEditSidebar(page(), storedProduct());
        // Typing an empty string leaves each of these fields blank.
        for (const char* name :
             {"productMaxStockField", "productWeightField", "productDescriptionField"})
            type(field(top(), QString::fromLatin1(name)), QString());
        // Clears the stored date of 2031-03-07 through the field's clear button.
        click(QStringLiteral("productExpiryClearButton"));
        // Removing the stored picture asks the backend for nothing.
        click(QStringLiteral("productImageRemoveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        click(QStringLiteral("alertDialogAction1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Imagem removida com sucesso!"), kHangMs);
        // The stored picture is dropped locally with no DELETE. In
        // editUploadSendsProductAndOldPath, a picture uploaded during the edit is deleted on the
        // server.
        QCOMPARE(backend().count("DELETE", QStringLiteral("upload")), 0);
        click(QStringLiteral("productSaveButton"));
        QCOMPARE(awaitTask(std::move(opened)), std::optional<bool>(true));
        QCOMPARE(m_fx->lastMessage(), QStringLiteral("Produto atualizado com sucesso!"));
        // The body is read back as JSON, so the keys are checked by name rather than by byte
        // order.
        const QJsonObject sent =
            QJsonDocument::fromJson(lastBodyOf(QStringLiteral("edit_product.php"))).object();
        QCOMPARE(sent.value("id").toInt(), 42);
        QCOMPARE(sent.value("sku").toString(), QStringLiteral("PRD42"));
        QCOMPARE(sent.value("supplier_id").toInt(), 3);
        QCOMPARE(sent.value("category_id").toInt(), 9);  // not among the categories held: kept
        for (const char* key : {"max_stock", "weight", "description", "expiry_date", "photo_path"})
            QVERIFY2(sent.value(QLatin1String(key)).isNull(), key);
        // The location was not touched, so the stored "A1" is sent. The sale price stays at the
        // stored 15.
        QCOMPARE(sent.value("endereco_estoque").toString(), QStringLiteral("A1"));
        QCOMPARE(sent.value("sale_price").toDouble(), 15.0);
    }

    // The save's outcome reads at a glance: a check on green, an error symbol on red.
    void editSaveMessageCarriesItsSymbol_data() {
        // Each row gives the server's reply, whether the panel should close, the snack bar's
        // colour, and the icon name it must carry.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("icon");
        QTest::newRow("saved") << QByteArray(R"({"success":true})") << true
                               << QColor(AppTheme::primary) << QStringLiteral("check_circle");
        QTest::newRow("refused") << QByteArray(R"({"success":false,"message":"Produto bloqueado"})")
                                 << false << QColor(AppTheme::danger) << QStringLiteral("error");
    }
    // Both rows change the location so that save is enabled. Then the snack bar shown after the
    // save is checked for its colour, its text when refused, and a drawn icon with the expected
    // name.
    void editSaveMessageCarriesItsSymbol() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, closes);
        QFETCH(QColor, colour);
        QFETCH(QString, icon);
        backend().on("POST", QStringLiteral("edit_product.php"), FakeReply::json(200, reply));
        auto opened = showProductEditSidebar(page(), storedProduct());
        type(field(top(), QStringLiteral("productLocationField")), QStringLiteral("B2"));
        click(QStringLiteral("productSaveButton"));
        // The messenger belongs to the window. Its current snack bar is polled, because the
        // message appears only after the reply comes in.
        SnackBarMessenger* messenger = SnackBarMessenger::of(m_fx->window.get());
        QTRY_VERIFY_WITH_TIMEOUT(messenger->currentSnackBar(), kHangMs);
        QCOMPARE(messenger->currentColour(), colour);
        if (!closes) QCOMPARE(messenger->currentText(), QStringLiteral("Produto bloqueado"));
        auto* symbol =
            messenger->currentSnackBar()->findChild<QLabel*>(QStringLiteral("snackBarIcon"));
        QVERIFY(symbol);
        // The icon label exposes its name through the "iconName" property. Its pixmap must also be
        // drawn, not left empty.
        QCOMPARE(symbol->property("iconName").toString(), icon);
        QVERIFY(!symbol->pixmap().isNull());
        snapshot(m_fx->window.get(),
                 QStringLiteral("product_edit_message_%1").arg(QTest::currentDataTag()));
        if (closes) {
            QCOMPARE(awaitTask(std::move(opened)), std::optional<bool>(true));
        } else {
            // After a refusal the panel is still open, so its task has not finished.
            QVERIFY(!opened.isReady());
            // Still changed after the refusal: leaving asks.
            click(QStringLiteral("stockPanelCloseButton"));
            QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
            click(QStringLiteral("alertDialogAction1"));
            awaitTask(std::move(opened));
        }
    }

    void editHeaderAndTitleSaveWhileSaving() {
        // A 300 ms delay keeps the save running, so the spinner and the disabled buttons can be
        // checked.
        FakeReply slow = FakeReply::json(200, R"({"success":true})");
        slow.delayMs = 300;  // holds the save open long enough to look at it
        backend().on("POST", QStringLiteral("edit_product.php"), slow);
        Product product = storedProduct();
        // The phrase is repeated twelve times, and trimmed to drop the trailing space. That is far
        // more than two header lines can hold.
        product.name = QStringLiteral("Arroz integral tipo um ").repeated(12).trimmed();
        auto opened = showProductEditSidebar(page(), product);
        // A long stored name: at most two lines in the card header, the second cut with an
        // ellipsis.
        auto* header =
            dynamic_cast<ElidedText*>(in<QWidget>(QStringLiteral("productFormHeaderTitle")));
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("Editar ") + product.name);
        // The line split depends on the laid-out width, so the test waits until the header has
        // one.
        QTRY_VERIFY_WITH_TIMEOUT(header->width() > 0, kHangMs);
        // The header wraps the long title to the current width. The second line must end with the
        // ellipsis character.
        const QStringList lines = header->lines(header->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        // The centred title bar cuts it on one line, keeping its start.
        auto* title = in<QLabel>(QStringLiteral("productFormTitle"));
        // The title bar keeps the start of the text, "Editar Arroz", ends with an ellipsis, and
        // shows the full title in its tooltip.
        QVERIFY2(title->text().startsWith(QStringLiteral("Editar Arroz")),
                 qPrintable(title->text()));
        QVERIFY2(title->text().endsWith(QChar(0x2026)), qPrintable(title->text()));
        QCOMPARE(title->toolTip(), QStringLiteral("Editar ") + product.name);
        snapshot(m_fx->window.get(), QStringLiteral("product_edit_long_name"));
        // The title-bar save button turns into a spinner, disabled, while the save runs.
        type(field(top(), QStringLiteral("productLocationField")), QStringLiteral("B2"));
        auto* save = in<QAbstractButton>(QStringLiteral("productTitleSaveButton"));
        auto* spinner = in<QWidget>(QStringLiteral("productTitleSaveSpinner"));
        QVERIFY(save->isEnabled());
        QVERIFY(!save->icon().isNull());
        QVERIFY(!spinner->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        // While the request is held open, the save button is disabled with its icon removed, the
        // spinner shows, and cancel is disabled too.
        QTRY_VERIFY_WITH_TIMEOUT(spinner->isVisible(), kHangMs);
        QVERIFY(!save->isEnabled());
        QVERIFY(save->icon().isNull());
        QVERIFY(!in<QAbstractButton>(QStringLiteral("productCancelButton"))->isEnabled());
        QCOMPARE(awaitTask(std::move(opened)), std::optional<bool>(true));
    }

    // Blank numbers that the new form sends as 0 are refused by the edit form, each with its own
    // message. A zero sale price reads "Preço obrigatório". Unlike the new form, no snack bar
    // message is posted and nothing is sent.
    void editRefusesWhatTheNewFormAllows() {
        auto opened = showProductEditSidebar(page(), storedProduct());
        for (const char* name :
             {"productPurchasePriceField", "productStockField", "productMinStockField"})
            type(field(top(), QString::fromLatin1(name)), QString());
        type(field(top(), QStringLiteral("productSalePriceField")), QStringLiteral("0.00"));
        click(QStringLiteral("productSaveButton"));
        QCOMPARE(errorOf(top(), QStringLiteral("productPurchasePriceField")),
                 QStringLiteral("Preço inválido"));
        QCOMPARE(errorOf(top(), QStringLiteral("productStockField")),
                 QStringLiteral("Quantidade inválida"));
        QCOMPARE(errorOf(top(), QStringLiteral("productMinStockField")),
                 QStringLiteral("Valor inválido"));
        QCOMPARE(errorOf(top(), QStringLiteral("productSalePriceField")),
                 QStringLiteral("Preço obrigatório"));
        QVERIFY(m_fx->messages.isEmpty());
        QCOMPARE(backend().count("POST", QStringLiteral("edit_product.php")), 0);
        // The emptied fields leave the form changed, so closing asks first and the discard action
        // leaves.
        click(QStringLiteral("stockPanelCloseButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        click(QStringLiteral("alertDialogAction1"));
        awaitTask(std::move(opened));
    }

    // An upload made while editing names the product id and the stored picture's old path. It also
    // marks the form as changed.
    void editUploadSendsProductAndOldPath() {
        backend().on(
            "POST", QStringLiteral("upload"),
            FakeReply::json(200, R"({"success":true,"data":{"path":"products/new.png"}})"));
        backend().on("DELETE", QStringLiteral("upload"),
                     FakeReply::json(200, R"({"success":true})"));
        auto opened = showProductEditSidebar(page(), storedProduct());
        // Kept, because the source sheet and the removal dialog each take the top of the stack
        // during the test.
        QWidget* form = top();
        click(QStringLiteral("productImageAddButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("imageSourceSheetRoute"),
                                  kHangMs);
        click(QStringLiteral("imageSourceGallery"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Imagem enviada com sucesso!"), kHangMs);
        // The last request whose path ends with "/upload" is the upload POST, since the DELETE
        // comes later.
        const QByteArray body = lastBodyOf(QStringLiteral("/upload"));
        QVERIFY(body.contains("name=\"product_id\"\r\n\r\n42"));
        QVERIFY(body.contains("name=\"old_image_path\"\r\n\r\nproducts/old.png"));
        QVERIFY(child<QWidget>(form, QStringLiteral("productChangedBanner"))->isVisible());
        // A picture uploaded during this edit is deleted at once when removed.
        QTRY_VERIFY_WITH_TIMEOUT(top() == form, kHangMs);
        // The picture came from this edit, so removing it sends exactly one DELETE. Removing the
        // stored one in editSendsEmptiedFieldsAsAbsent sent none.
        click(QStringLiteral("productImageRemoveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        click(QStringLiteral("alertDialogAction1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Imagem removida com sucesso!"), kHangMs);
        QCOMPARE(backend().count("DELETE", QStringLiteral("upload")), 1);
        // The form is changed: its "Fechar" asks, and "Descartar" leaves.
        click(QStringLiteral("stockPanelCloseButton"));
        QTRY_COMPARE_WITH_TIMEOUT(top()->objectName(), QStringLiteral("dialog"), kHangMs);
        click(QStringLiteral("alertDialogAction1"));
        awaitTask(std::move(opened));
    }

    // Builds image widgets on their own, with no form. An empty or absent source, a missing
    // bundled asset, or a bare file name shows the placeholder at the given size without any
    // request. A server path that answers 404 loads first and then falls back.
    void pictureDisplay() {
        // With no border radius given, the radius defaults to 8. The widget takes exactly the
        // width and height given.
        ProductImage none(std::nullopt, 60, 40);
        QVERIFY(none.showsPlaceholder());
        QCOMPARE(none.size(), QSize(60, 40));
        QCOMPARE(none.borderRadius(), 8.0);
        ProductImage empty(QString(), 60, 60, 12);
        QVERIFY(empty.showsPlaceholder());
        QCOMPARE(empty.borderRadius(), 12.0);
        // One of the program's own pictures, found by its name; a missing one
        // draws the placeholder and asks no server.
        ProductImage asset(QStringLiteral("assets/images/store_fallback.svg"), 60, 60);
        QCOMPARE(asset.source().kind, ProductImageSource::Kind::Asset);
        ProductImage missing(QStringLiteral("assets/images/nada.png"), 60, 60);
        QVERIFY(missing.showsPlaceholder());
        // The list image is square, with its one size used for both sides.
        ProductListImage bare(QStringLiteral("a.jpg"), 70);
        QVERIFY(bare.showsPlaceholder());
        QCOMPARE(bare.size(), QSize(70, 70));
        // None of the widgets above reached the fake backend.
        QCOMPARE(backend().requests().size(), 0);
        // A picture the server lacks ends as the placeholder of the same size.
        backend().on("GET", QStringLiteral("/backend/uploads/products/x.png"),
                     FakeReply::json(404, R"({"success":false})"));
        // A path under products/ is fetched from the server, so the widget starts out loading.
        ProductImage gone(QStringLiteral("products/x.png"), 200, 200, 10);
        QVERIFY(gone.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!gone.isLoading(), kHangMs);
        QVERIFY(gone.showsPlaceholder());
        // The placeholder keeps the requested 200x200 size.
        QCOMPARE(gone.size(), QSize(200, 200));
    }

    // Pushes the add screen as a navigator page, not through the sidebar. A successful save pops
    // that page, and the push task gives true as a QVariant.
    void routeWithoutCallbackClosesItsPage() {
        backend().on("POST", QStringLiteral("create_product.php"),
                     FakeReply::json(200, R"({"success":true,"data":{"id":5}})"));
        // The returned task finishes when the page is popped, carrying the page's result.
        auto pushed = m_fx->navigator()->push(new ProductAddScreen());
        QWidget* form = m_fx->navigator()->currentPage();
        type(field(form, QStringLiteral("productNameField")), QStringLiteral("Sal"));
        type(field(form, QStringLiteral("productSalePriceField")), QStringLiteral("3"));
        QTest::mouseClick(child<QAbstractButton>(form, QStringLiteral("productSaveButton")),
                          Qt::LeftButton);
        // The page's result arrives as a QVariant here, whereas the sidebar helpers return an
        // optional bool.
        QCOMPARE(awaitTask(std::move(pushed)), QVariant(true));
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot with init and cleanup around it.
// The class is declared in this .cpp, so its moc output is included at the end.
QTEST_MAIN(TestProductForms)
#include "tst_product_forms.moc"
