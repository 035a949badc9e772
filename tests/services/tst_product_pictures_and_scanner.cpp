// Where a stored picture path leads, network pictures fetched once, and the
// camera scanner's outcomes and messages.
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "hang_wait.h"
#include "services/barcode_scanner_service.h"
#include "services/product_image_cache.h"
#include "services/product_image_source.h"
#include "test_support.h"
#include "utils/app_exception.h"

using Kind = ProductImageSource::Kind;
// Registering both enums as metatypes lets QTest::addColumn and QFETCH carry them as data-table
// columns.
Q_DECLARE_METATYPE(ProductImageSource::Kind)
Q_DECLARE_METATYPE(CameraPermissionStatus)

namespace {

// A permission service whose answers each test sets by hand. status() reports current, or throws a
// std::runtime_error when failing is set. request() counts each call in asked before returning
// answer.
class ScriptedPermissions : public CameraPermissionService {
public:
    CameraPermissionStatus current = CameraPermissionStatus::Granted;
    // An empty optional means the request brought back no status at all; scanOutcomes picks it
    // with the -1 answer column.
    std::optional<CameraPermissionStatus> answer = CameraPermissionStatus::Granted;
    bool failing = false;
    // scanOutcomes compares this count with its asked column to tell whether the service prompted
    // for permission.
    int asked = 0;
    QCoro::Task<CameraPermissionStatus> status() override {
        if (failing) throw std::runtime_error("sem serviço de permissões");
        co_return current;
    }
    QCoro::Task<std::optional<CameraPermissionStatus>> request() override {
        ++asked;
        co_return answer;
    }
};

// Records the options the service passed in received, then either throws the preset
// BarcodeScannerError or returns result, so one object steers every scan branch.
class ScriptedScanner : public BarcodeScannerComponent {
public:
    // By default the scan returns a Barcode with empty text.
    BarcodeScanResult result{BarcodeScanResult::Type::Barcode, QString()};
    std::optional<BarcodeScannerError> error;
    std::optional<BarcodeScanOptions> received;
    QCoro::Task<BarcodeScanResult> scan(BarcodeScanOptions options) override {
        received = options;
        // The options are stored before the throw, so received is filled in error cases too.
        if (error) throw *error;
        co_return result;
    }
};

// The scan's text, or "failed: <text form>".
QString outcomeOf(QCoro::Task<std::optional<QString>>&& task) {
    // Only AppException is turned into text; any other exception leaves this function and fails
    // the test, which is what lets failingPermissionServiceIsUnexpected show the service wrapped
    // the runtime_error.
    try {
        const std::optional<QString> code = awaitTask(std::move(task));
        // An empty optional maps to "none", the outcome that scanOutcomes expects for
        // cancellations and component-side errors.
        return code ? QStringLiteral("code: ") + *code : QStringLiteral("none");
    } catch (const AppException& e) {
        return QStringLiteral("failed: ") + e.toString();
    }
}

// Encodes a 4×3 red image as PNG in memory, so the backend serves real image bytes and the cache
// test can check the decoded size.
QByteArray pngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

class TestProductPicturesAndScanner : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, clearing the scripted services from the singleton so the
    // next test starts without them.
    void cleanup() { BarcodeScannerService::instance().setPlatform(nullptr, nullptr); }

    // Each row gives a site root, a stored path (empty means no path at all), the expected kind
    // and the resolved location; every Placeholder row expects an empty location.
    void pictureSources_data() {
        QTest::addColumn<QString>("siteRoot");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("location");
        const QString root = QStringLiteral("https://loja.example");
        QTest::newRow("empty") << root << "" << Kind::Placeholder << "";
        QTest::newRow("full https URL") << root << "https://cdn.example/p/a.jpg" << Kind::Network
                                        << "https://cdn.example/p/a.jpg";
        QTest::newRow("full http URL")
            << root << "http://cdn.example/a.jpg" << Kind::Network << "http://cdn.example/a.jpg";
        QTest::newRow("from the site root")
            << root << "/backend/uploads/products/a.jpg" << Kind::Network
            << "https://loja.example/backend/uploads/products/a.jpg";
        QTest::newRow("root with trailing slash")
            << root + "/"
            << "/x/a.jpg" << Kind::Network << "https://loja.example/x/a.jpg";
        QTest::newRow("stored path") << root << "products/a.jpg" << Kind::Network
                                     << "https://loja.example/backend/uploads/products/a.jpg";
        // The prefix is added even when the path already starts with uploads, which gives uploads
        // twice.
        QTest::newRow("stored path under uploads")
            << root << "uploads/products/a.jpg" << Kind::Network
            << "https://loja.example/backend/uploads/uploads/products/a.jpg";
        // Relative paths such as assets/… or a bare file name get no address and fall back to the
        // placeholder.
        QTest::newRow("asset path, no such picture")
            << root << "assets/images/a.png" << Kind::Placeholder << "";
        QTest::newRow("bare name, no such picture") << root << "a.jpg" << Kind::Placeholder << "";
        // Never a local file, whatever the path says.
        QTest::newRow("file URL") << root << "file:///etc/passwd" << Kind::Placeholder << "";
        QTest::newRow("windows path") << root << "C:\\fotos\\a.jpg" << Kind::Placeholder << "";
        QTest::newRow("climbing path") << root << "../../etc/a.png" << Kind::Placeholder << "";
        QTest::newRow("resource path") << root << ":/images/logo.svg" << Kind::Placeholder << "";
        // Absolute addresses must be http(s) with a host.
        QTest::newRow("scheme in capitals")
            << root << "HTTPS://cdn.example/a.jpg" << Kind::Placeholder << "";
        QTest::newRow("http without host") << root << "http:///a.jpg" << Kind::Placeholder << "";
        // When the site root is not http(s), even a root-relative path cannot be resolved.
        QTest::newRow("site root not http") << "file:///var/www"
                                            << "/a.jpg" << Kind::Placeholder << "";
    }
    void pictureSources() {
        QFETCH(QString, siteRoot);
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(QString, location);
        // An empty path column is passed as std::nullopt rather than an empty string.
        const ProductImageSource source = ProductImageSource::resolve(
            path.isEmpty() ? std::nullopt : std::optional<QString>(path), siteRoot);
        QCOMPARE(source.kind, kind);
        QCOMPARE(source.location, location);
        // For every row's site root, also checks that a missing path always resolves to
        // Placeholder.
        QCOMPARE(ProductImageSource::resolve(std::nullopt, siteRoot).kind, Kind::Placeholder);
    }

    // Requesting a URL again, either while it loads or after it ends, must not send another GET.
    // Both a loaded picture and a failed one stay cached.
    void networkPictureFetchedOnce() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/backend/uploads/products/a.png"),
                   FakeReply::raw(200, pngBytes(), "image/png"));
        backend.on("GET", QStringLiteral("/backend/uploads/products/gone.png"),
                   FakeReply::json(404, R"({"success":false})"));
        ProductImageCache& cache = ProductImageCache::instance();
        cache.clear();
        // The wait below is for two finished signals, one per distinct URL, not one per request.
        QSignalSpy finished(&cache, &ProductImageCache::finished);
        const QString good = backend.baseUrl() + QStringLiteral("/backend/uploads/products/a.png");
        const QString gone =
            backend.baseUrl() + QStringLiteral("/backend/uploads/products/gone.png");
        cache.request(good);
        cache.request(good);  // a second card showing the same picture
        cache.request(gone);
        // The state is Loading as soon as request() returns, before any reply has arrived.
        QCOMPARE(cache.state(good), ProductImageCache::State::Loading);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kHangMs);
        QCOMPARE(cache.state(good), ProductImageCache::State::Ready);
        QCOMPARE(cache.image(good)->size(), QSize(4, 3));
        // A 404 reply leaves the URL Failed, and the later request(gone) does not retry it, as the
        // count of 1 below shows.
        QCOMPARE(cache.state(gone), ProductImageCache::State::Failed);
        cache.request(good);
        cache.request(gone);
        QCOMPARE(backend.count("GET", QStringLiteral("/backend/uploads/products/a.png")), 1);
        QCOMPARE(backend.count("GET", QStringLiteral("/backend/uploads/products/gone.png")), 1);
        // The check looks at the last request the backend received and expects no Authorization
        // header on it.
        QVERIFY(!backend.last().hasHeader("Authorization"));
        cache.clear();
    }

    // No platform is set here, so the service has no camera component. Only the message prefix is
    // compared, because the rest is the underlying error's text.
    void desktopScanAlwaysFails() {
        const QString outcome = outcomeOf(BarcodeScannerService::instance().scanBarcode());
        QVERIFY2(
            outcome.startsWith(QStringLiteral("failed: Exception: Erro inesperado no scanner: ")),
            qPrintable(outcome));
    }

    void scanOptions() {
        auto permissions = std::make_shared<ScriptedPermissions>();
        auto scanner = std::make_shared<ScriptedScanner>();
        scanner->result = {BarcodeScanResult::Type::Barcode, QStringLiteral("789")};
        BarcodeScannerService::instance().setPlatform(permissions, scanner);
        QCOMPARE(outcomeOf(BarcodeScannerService::instance().scanBarcode()),
                 QStringLiteral("code: 789"));
        QVERIFY(scanner->received);
        const BarcodeScanOptions& o = *scanner->received;
        QCOMPARE(o.formats, (QStringList{"qr", "ean13", "ean8", "code128", "code39", "code93",
                                         "upce", "aztec", "dataMatrix", "pdf417"}));
        // The labels are an ordered list of key and text pairs, so each is checked at its
        // position.
        QCOMPARE(o.strings.size(), 3);
        QCOMPARE(o.strings.at(0), qMakePair(QStringLiteral("cancel"), QStringLiteral("Cancelar")));
        QCOMPARE(o.strings.at(1),
                 qMakePair(QStringLiteral("flash_on"), QStringLiteral("Flash Ligado")));
        QCOMPARE(o.strings.at(2),
                 qMakePair(QStringLiteral("flash_off"), QStringLiteral("Flash Desligado")));
        QCOMPARE(o.camera, -1);
        QVERIFY(!o.flashOnAtStart);
        QVERIFY(o.autoFocus);
    }

    void scanOutcomes_data() {
        QTest::addColumn<CameraPermissionStatus>("status");
        QTest::addColumn<int>("answer");  // -1: no status comes back
        QTest::addColumn<int>("resultType");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("errorCode");  // "-" for no error
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("asked");
        using S = CameraPermissionStatus;
        const int barcode = int(BarcodeScanResult::Type::Barcode);
        const int cancelled = int(BarcodeScanResult::Type::Cancelled);
        const int granted = int(S::Granted);
        const QString denied = QStringLiteral("failed: Exception: Permissão de câmera negada");
        // Blanks, newlines and tabs around the code are trimmed and inner blanks kept: " \n78 91\t
        // " becomes "78 91".
        QTest::newRow("code trimmed, inner blanks kept")
            << S::Granted << granted << barcode << " \n78 91\t "
            << "-"
            << "code: 78 91" << 0;
        QTest::newRow("cancelled screen") << S::Granted << granted << cancelled << ""
                                          << "-"
                                          << "none" << 0;
        // A result of type Error from the component ends in no code and no exception, the same as
        // a cancelled screen.
        QTest::newRow("failed inside the component")
            << S::Granted << granted << int(BarcodeScanResult::Type::Error) << "x"
            << "-"
            << "none" << 0;
        // The component's UserCancel error code counts as a cancellation, not as a failure.
        QTest::newRow("user cancel code") << S::Granted << granted << barcode << ""
                                          << "UserCancel"
                                          << "none" << 0;
        // PERMISSION_NOT_GRANTED from the component yields the same denied message as a refused
        // permission.
        QTest::newRow("component refused camera") << S::Granted << granted << barcode << ""
                                                  << "PERMISSION_NOT_GRANTED" << denied << 0;
        // Any other error code becomes "Erro no scanner: " followed by the error's message, which
        // scanOutcomes sets to "câmera ocupada".
        QTest::newRow("other component code")
            << S::Granted << granted << barcode << ""
            << "CAMERA_BUSY"
            << "failed: Exception: Erro no scanner: câmera ocupada" << 0;
        // A current status of Denied makes the service ask once. A Granted answer lets the scan go
        // ahead.
        QTest::newRow("undecided, user grants") << S::Denied << granted << barcode << "1"
                                                << "-"
                                                << "code: 1" << 1;
        // Both a refusal and a missing answer after asking end in the denied message.
        QTest::newRow("undecided, user refuses")
            << S::Denied << int(S::PermanentlyDenied) << barcode << "1"
            << "-" << denied << 1;
        QTest::newRow("undecided, no status back") << S::Denied << -1 << barcode << "1"
                                                   << "-" << denied << 1;
        // In these rows PermanentlyDenied, Restricted, Limited and Provisional are refused without
        // asking. Only Denied leads to a request, and only Granted scans at once.
        QTest::newRow("permanently denied, not asked")
            << S::PermanentlyDenied << granted << barcode << "1"
            << "-" << denied << 0;
        QTest::newRow("restricted") << S::Restricted << granted << barcode << "1"
                                    << "-" << denied << 0;
        QTest::newRow("limited") << S::Limited << granted << barcode << "1"
                                 << "-" << denied << 0;
        QTest::newRow("provisional") << S::Provisional << granted << barcode << "1"
                                     << "-" << denied << 0;
    }
    void scanOutcomes() {
        QFETCH(CameraPermissionStatus, status);
        QFETCH(int, answer);
        QFETCH(int, resultType);
        QFETCH(QString, content);
        QFETCH(QString, errorCode);
        QFETCH(QString, outcome);
        QFETCH(int, asked);
        auto permissions = std::make_shared<ScriptedPermissions>();
        permissions->current = status;
        // The int column casts back to the enum, and -1 encodes a request that returns no status.
        permissions->answer =
            answer < 0 ? std::nullopt : std::optional(CameraPermissionStatus(answer));
        auto scanner = std::make_shared<ScriptedScanner>();
        scanner->result = {BarcodeScanResult::Type(resultType), content};
        // "-" leaves error empty, so scan() returns result. Any other code makes scan() throw that
        // code with the message "câmera ocupada".
        if (errorCode != u"-")
            scanner->error = BarcodeScannerError(errorCode, QStringLiteral("câmera ocupada"));
        BarcodeScannerService::instance().setPlatform(permissions, scanner);
        QCOMPARE(outcomeOf(BarcodeScannerService::instance().scanBarcode()), outcome);
        QCOMPARE(permissions->asked, asked);
    }

    // When status() itself throws, the service must report its unexpected-error message as an
    // AppException instead of letting the std::runtime_error through.
    void failingPermissionServiceIsUnexpected() {
        auto permissions = std::make_shared<ScriptedPermissions>();
        permissions->failing = true;
        BarcodeScannerService::instance().setPlatform(permissions,
                                                      std::make_shared<ScriptedScanner>());
        const QString outcome = outcomeOf(BarcodeScannerService::instance().scanBarcode());
        QVERIFY2(
            outcome.startsWith(QStringLiteral("failed: Exception: Erro inesperado no scanner: ")),
            qPrintable(outcome));
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestProductPicturesAndScanner)
#include "tst_product_pictures_and_scanner.moc"
