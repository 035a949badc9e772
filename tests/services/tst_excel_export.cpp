// The stock spreadsheet: exports against the fake backend, read back from
// the written file with a real .xlsx reader (openpyxl), the file names from a
// fixed clock and the Downloads folder rules.
#include <sys/time.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>

#include "hang_wait.h"
#include "services/excel_export_service.h"
#include "services/stock_workbook.h"
#include "test_support.h"
#include "utils/date_time.h"

// Registering FakeReply and the problem kind with the meta-type system lets them be columns in
// QTest data tables, as nothingToExportWritesNothing_data uses both.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(ExcelExportService::Problem::Kind)

using namespace std::chrono_literals;

namespace {

// Prints the workbook as JSON: sheet names, every row as [type, value]
// pairs, and whether any sheet holds a formula element.
const char* kReader = R"PY(
import json, sys, zipfile, openpyxl
path = sys.argv[1]
book = openpyxl.load_workbook(path)
sheet = book.worksheets[0]
rows = []
for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=21):
    rows.append([[c.data_type, c.value] for c in row])
with zipfile.ZipFile(path) as z:
    formulas = any(b"<f>" in z.read(n) or b"<f " in z.read(n)
                   for n in z.namelist() if n.startswith("xl/worksheets/"))
print(json.dumps({"sheets": book.sheetnames, "rows": rows, "formulas": formulas}))
)PY";

// Prefers the absolute interpreter path when that file exists and otherwise falls back to whatever
// python3 the PATH finds. Only the program is returned; startPython supplies the arguments.
QString python() {
    // Debian's interpreter, where python3-openpyxl installs.
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs the interpreter with `arguments`. A leak checker preloaded into this
// test (CI's leak pass) stays out of it: the interpreter is not ours, and the
// checker's report of what it keeps at exit would fail the reading.
void startPython(QProcess& process, const QStringList& arguments) {
    // The rest of the environment is copied unchanged, so HOME, TMPDIR and the search paths still
    // reach the interpreter. Only LD_PRELOAD is dropped.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LD_PRELOAD"));
    process.setProcessEnvironment(env);
    // start() returns at once, so each caller must waitForFinished before reading the exit code or
    // the output.
    process.start(python(), arguments);
}

// Parsed form of kReader's JSON output. rows is indexed from 0 and row 0 holds the titles. Each
// cell is a two-element array of openpyxl's data-type letter and the value. error is filled only
// when the reader process failed, and then the other fields stay at their defaults.
struct Workbook {
    QStringList sheets;
    QJsonArray rows;
    bool formulas = false;
    QString error;

    // Both indexes count from 0. For example, cell(1, 5) is the sixth column of the first product
    // row, which matches the position in StockWorkbook::columnTitles().
    QJsonArray cell(int row, int column) const { return rows[row].toArray()[column].toArray(); }
    // The tests compare against "s" for text cells and "n" for numeric cells.
    QString type(int row, int column) const { return cell(row, column)[0].toString(); }
    // A blank cell is written by the reader as JSON null, so the tests check emptiness with
    // isNull().
    QJsonValue value(int row, int column) const { return cell(row, column)[1]; }
};

// Runs kReader on the file and waits up to 30 seconds. On a timeout, a failed start or a non-zero
// exit, it stores stderr plus QProcess's error text in error and returns at once. Callers
// therefore check error before they look at rows.
Workbook readBack(const QString& path) {
    Workbook book;
    QProcess reader;
    startPython(reader, {QStringLiteral("-c"), QString::fromLatin1(kReader), path});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        book.error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString();
        return book;
    }
    // Parse errors are not checked. Unreadable output gives an empty object, so sheets and rows
    // come back empty and the row-count comparisons then fail.
    const QJsonObject out = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (const QJsonValue& name : out.value(QStringLiteral("sheets")).toArray())
        book.sheets.append(name.toString());
    book.rows = out.value(QStringLiteral("rows")).toArray();
    book.formulas = out.value(QStringLiteral("formulas")).toBool();
    return book;
}

// Builds one product object by string substitution. name is inserted without JSON escaping, and
// extra must begin with a comma because it follows is_active. Example: productJson(2, "Baixo", 3,
// 5, 7.5, 10) gives stock_quantity 3, min_stock 5, purchase_price 7.5 and sale_price 10.
QByteArray productJson(qint64 id, const QString& name, qint64 stock, qint64 min, double purchase,
                       double sale, const QString& extra = {}) {
    return QStringLiteral(R"({"id":%1,"name":"%2","stock_quantity":%3,"min_stock":%4,)"
                          R"("purchase_price":%5,"sale_price":%6,"is_active":1%7})")
        .arg(id)
        .arg(name)
        .arg(stock)
        .arg(min)
        .arg(purchase)
        .arg(sale)
        .arg(extra)
        .toUtf8();
}

// Wraps the items in the success envelope and puts a comma before every item except the first.
// products({}) therefore gives an empty data array, which the empty-stock case uses.
FakeReply products(const QList<QByteArray>& items) {
    QByteArray body = R"({"success":true,"data":[)";
    for (qsizetype i = 0; i < items.size(); ++i) body += (i ? "," : "") + items[i];
    return FakeReply::json(200, body + "]}");
}

// Maps category id 1 to "Grãos", and that name shows up in Arroz's category column. Id 99, used by
// the second product in allProductsWorkbook, has no match here.
const FakeReply kCategories = FakeReply::json(
    200, R"({"success":true,"data":[{"id":1,"name":"Grãos"},{"id":2,"name":"Bebidas"}]})");

// One product per status and margin case, in the order of the table below.
const QList<QByteArray> kCases = {
    productJson(1, "Sem estoque", 0, 5, 5, 10), productJson(2, "Baixo", 3, 5, 7.5, 10),
    productJson(3, "No minimo", 5, 5, 12, 10),  productJson(4, "Acima", 6, 5, 10, 10),
    productJson(5, "Negativo", -2, 0, 3, 0),    productJson(6, "Venda negativa", 9, 0, 3, -4),
};

// Run as a child with QUORVEL_LOCK_AND_DIE=<lock file>, this binary takes
// the lock an export takes on its work folder and dies holding it, as a
// killed export does.
const bool kLockAndDie = [] {
    // The lambda runs during static initialization, before QTest starts, so a child started with
    // this variable never reaches any test. Without the variable it yields false and the run
    // continues normally.
    const QString lock = qEnvironmentVariable("QUORVEL_LOCK_AND_DIE");
    if (lock.isEmpty()) return false;
    QLockFile held(lock);
    held.setStaleLockTime(0);
    // std::_Exit ends the process without running destructors, so the QLockFile is never unlocked.
    // Its lock file stays on disk and names a process that no longer exists. Exit code 0 tells the
    // parent that the lock was taken.
    std::_Exit(held.tryLock(0) ? 0 : 1);
}();

// Dates a folder two hours back, as one left long ago.
void makeOld(const QString& folder) {
    // Sets both the access time and the modification time to two hours before now, at whole-second
    // resolution.
    const timeval old[2] = {{::time(nullptr) - 2 * 3600, 0}, {::time(nullptr) - 2 * 3600, 0}};
    QCOMPARE(::utimes(QFile::encodeName(folder).constData(), old), 0);
}

}  // namespace

// Before every slot, init points HOME at a fresh temporary home with an empty Downloads folder and
// fixes the clock at 2025-03-01 14:05:09. That time is the _2025-03-01_14-05-09 stamp in every
// expected file name.
class TestExcelExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // The Downloads folder under the temporary home. init deletes and recreates it before each
    // test.
    QString m_downloads;
    // qgetenv returns a null array for an unset variable. The isNull check in cleanupTestCase uses
    // this to tell "unset" apart from "set but empty" when it restores the variable.
    QByteArray m_savedHome;
    QByteArray m_savedProfile;
    // Sampled before any export has run, so writerIsOpenOnlyWhileExporting can show the library
    // was absent at startup.
    bool m_writerLoadedAtStart = false;

    // Looks for libxlsxwriter among the process's memory mappings. If the maps file cannot be
    // opened, the result is false.
    static bool writerLoaded() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libxlsxwriter");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        m_downloads = m_home.filePath(QStringLiteral("Downloads"));
        m_savedHome = qgetenv("HOME");
        m_savedProfile = qgetenv("USERPROFILE");
        // This must be sampled before any test calls an export, because exporting loads the
        // writer.
        m_writerLoadedAtStart = writerLoaded();
        // The reader is a declared test dependency (scripts/install-deps).
        QProcess probe;
        // Checks once that the reader library imports. A missing dependency then fails here,
        // rather than showing up as read-back errors in every test.
        startPython(probe, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        QVERIFY2(probe.waitForFinished(30000) && probe.exitCode() == 0,
                 "python3-openpyxl is needed to read the workbooks back");
    }
    void init() {
        // Removing and recreating the folder means the entryList comparisons in each test see only
        // that test's files.
        QDir(m_downloads).removeRecursively();
        QVERIFY(QDir().mkpath(m_downloads));
        // HOME is reset on every init because downloadsFolder unsets it.
        qputenv("HOME", m_home.path().toLocal8Bit());
        // With USERPROFILE unset, HOME is the only source for the Downloads folder unless a test
        // sets USERPROFILE itself.
        qunsetenv("USERPROFILE");
        clock_source::setNowForTesting(DateTime::local(2025, 3, 1, 14, 5, 9));
    }
    // Clears the fixed time so that code running after the test reads the real clock.
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }
    void cleanupTestCase() {
        // Puts back the environment captured in initTestCase.
        qputenv("HOME", m_savedHome);
        if (m_savedProfile.isNull())
            qunsetenv("USERPROFILE");
        else
            qputenv("USERPROFILE", m_savedProfile);
    }

    // The login page, a session that never exports and one whose exports
    // are done do not carry the writer: each export opens it, and it goes
    // with the export.
    void writerIsOpenOnlyWhileExporting() {
        // Loaded libraries can only be inspected where the /proc maps file exists.
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("no /proc/self/maps to read the loaded libraries from");
        QVERIFY(!m_writerLoadedAtStart);
        // Two rounds show that the writer is loaded again after being unloaded, and is not just
        // loaded once and kept.
        for (int round = 0; round < 2; ++round) {
            bool loadedWhileWriting = false;
            // Encodes empty product and category lists. The callback runs while the workbook is
            // being written; it ignores its two counts and records whether the library is mapped
            // at that moment.
            const QByteArray book = StockWorkbook::encode(
                {}, {}, [&](qsizetype, qsizetype) { loadedWhileWriting = writerLoaded(); });
            QVERIFY(!book.isEmpty());
            // If the callback never ran, the flag stays false and this check fails.
            QVERIFY(loadedWhileWriting);
            QVERIFY2(!writerLoaded(), "the writer stayed loaded after the export");
        }
    }

    void allProductsWorkbook() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Product 10 fills every optional field. Product 11 has a formula-like name, an unknown
        // category 99 and is_active 0.
        backend.on(
            "GET", QStringLiteral("products.php"),
            products(
                {productJson(
                     10, "Arroz", 12, 5, 7.5, 10,
                     R"(,"sku":"A-1","description":"Tipo 1","barcode":"789","category_id":1,)"
                     R"("max_stock":40,"endereco_estoque":"C2","expiry_date":"2025-03-20",)"
                     R"("batch_number":"L9","weight":1.5,"dimensions":"10x20","notes":"Frágil",)"
                     R"("created_at":"2025-01-02 08:30:00","updated_at":"2025-02-03 17:45:00")"),
                 productJson(11, "=1+1", 0, 0, 0, 0, R"(,"category_id":99,"is_active":0)")}));
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        // The spy is attached before the export starts, so no progress emission is missed.
        QSignalSpy progress(&ExcelExportService::instance(), &ExcelExportService::progress);

        const std::optional<QString> path =
            awaitTask(ExcelExportService::instance().exportProductsToExcel());
        const QString expected =
            m_downloads + QStringLiteral("/estoque_produtos_2025-03-01_14-05-09.xlsx");
        QCOMPARE(path, std::optional<QString>(expected));
        // The first request fetches the first page with limit 10000 and offset 0.
        QCOMPARE(QString::fromLatin1(backend.requests().first().rawQuery),
                 QStringLiteral("limit=10000&offset=0"));
        // Exactly one file is in Downloads, with the clock-derived name, so no scratch file is
        // left beside it.
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files), QStringList{expected.section(u'/', -1)});
        // The wait is repeated until kHangMs because the last progress emission may still be
        // queued. Its first argument must reach 2, the number of products.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() == 2,
                                 kHangMs);

        const Workbook book = readBack(*path);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.sheets, QStringList{QStringLiteral("Estoque")});
        // One title row plus the two products.
        QCOMPARE(book.rows.size(), 3);
        // All 21 columns hold their titles as text, in columnTitles order. The reader only reads
        // up to max_col=21.
        for (int c = 0; c < 21; ++c) {
            QCOMPARE(book.type(0, c), QStringLiteral("s"));
            QCOMPARE(book.value(0, c).toString(), StockWorkbook::columnTitles()[c]);
        }
        QCOMPARE(StockWorkbook::columnTitles().first(), QStringLiteral("SKU"));
        QCOMPARE(StockWorkbook::columnTitles().last(), QStringLiteral("Última Atualização"));

        // Columns 0 to 4 are SKU, name, description, barcode and the category name, which is
        // resolved through kCategories (id 1 gives Grãos).
        const QStringList texts{"A-1", "Arroz", "Tipo 1", "789", "Grãos"};
        for (int c = 0; c < texts.size(); ++c) {
            QCOMPARE(book.type(1, c), QStringLiteral("s"));
            QCOMPARE(book.value(1, c).toString(), texts[c]);
        }
        // Columns 5 to 9 are numeric cells: purchase 7.5, sale 10, stock 12, minimum 5 and maximum
        // 40.
        const QList<double> numbers{7.5, 10, 12, 5, 40};
        for (int c = 0; c < numbers.size(); ++c) {
            QCOMPARE(book.type(1, 5 + c), QStringLiteral("n"));
            QCOMPARE(book.value(1, 5 + c).toDouble(), numbers[c]);
        }
        // Columns 10 to 15 are text. The status is OK because stock 12 is above the minimum 5. The
        // margin is (10 − 7.5) / 10 × 100 = 25 with two decimals. The expiry date appears as
        // dd/MM/yyyy.
        const QStringList rest{"C2", "OK", "25.00", "Ativo", "20/03/2025", "L9"};
        for (int c = 0; c < rest.size(); ++c) {
            QCOMPARE(book.type(1, 10 + c), QStringLiteral("s"));
            QCOMPARE(book.value(1, 10 + c).toString(), rest[c]);
        }
        // Weight stays a numeric cell.
        QCOMPARE(book.type(1, 16), QStringLiteral("n"));
        QCOMPARE(book.value(1, 16).toDouble(), 1.5);
        QCOMPARE(book.value(1, 17).toString(), QStringLiteral("10x20"));
        QCOMPARE(book.value(1, 18).toString(), QStringLiteral("Frágil"));
        // The backend's yyyy-MM-dd HH:mm:ss timestamps come out as dd/MM/yyyy HH:mm, without
        // seconds.
        QCOMPARE(book.value(1, 19).toString(), QStringLiteral("02/01/2025 08:30"));
        QCOMPARE(book.value(1, 20).toString(), QStringLiteral("03/02/2025 17:45"));

        // Text from the backend stays text, never a formula.
        QCOMPARE(book.type(2, 1), QStringLiteral("s"));
        // The reader sees "=1+1" as a plain string. The check on the next line also scans the raw
        // sheet XML for any formula element.
        QCOMPARE(book.value(2, 1).toString(), QStringLiteral("=1+1"));
        QVERIFY(!book.formulas);
        // Unknown category, no maximum stock and no weight: no value and no number.
        for (int c : {4, 9, 16})
            QVERIFY2(book.value(2, c).isNull(), qPrintable(QString::number(c)));
        // Stock 0 with minimum 0 gives SEM ESTOQUE, sale price 0 gives a margin of 0.00, and
        // is_active 0 gives Inativo.
        QCOMPARE(book.value(2, 11).toString(), QStringLiteral("SEM ESTOQUE"));
        QCOMPARE(book.value(2, 12).toString(), QStringLiteral("0.00"));
        QCOMPARE(book.value(2, 13).toString(), QStringLiteral("Inativo"));
    }

    // row is the product's sheet row, which equals its id because kCases is listed in id order.
    // The expected margin is (sale − purchase) / sale × 100, written as text with two decimals.
    void statusAndMarginColumns_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("margin");
        // Stock 0 reads SEM ESTOQUE even though it is also below the minimum. Margin: (10 − 5) /
        // 10 gives 50.00.
        QTest::newRow("stock 0, minimum 5") << 1 << "SEM ESTOQUE"
                                            << "50.00";
        QTest::newRow("stock 3, minimum 5") << 2 << "ESTOQUE BAIXO"
                                            << "25.00";
        // Stock equal to the minimum already counts as low. A purchase price above the sale price
        // gives (10 − 12) / 10, which is −20.00.
        QTest::newRow("stock 5, minimum 5") << 3 << "ESTOQUE BAIXO"
                                            << "-20.00";
        QTest::newRow("stock 6, minimum 5") << 4 << "OK"
                                            << "0.00";
        // Negative stock is reported as low, not as SEM ESTOQUE. A zero sale price gives 0.00
        // instead of dividing by zero.
        QTest::newRow("stock -2, minimum 0, sale 0") << 5 << "ESTOQUE BAIXO"
                                                     << "0.00";
        // A negative sale price also gives a margin of 0.00.
        QTest::newRow("negative sale price") << 6 << "OK"
                                             << "0.00";
    }
    // Each data row repeats the whole export and read-back, then checks a single row.
    void statusAndMarginColumns() {
        QFETCH(int, row);
        QFETCH(QString, status);
        QFETCH(QString, margin);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), products(kCases));
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        const std::optional<QString> path =
            awaitTask(ExcelExportService::instance().exportProductsToExcel());
        QVERIFY(path);
        const Workbook book = readBack(*path);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.rows.size(), kCases.size() + 1);
        QCOMPARE(book.value(row, 11).toString(), status);
        // The margin is stored as text, not as a number.
        QCOMPARE(book.type(row, 12), QStringLiteral("s"));
        QCOMPARE(book.value(row, 12).toString(), margin);
    }

    // exported holds product ids in their expected row order. Low stock is 1 (0 ≤ 0), 2 (2 ≤ 5)
    // and 4 (−1 ≤ 0). Near expiry is only 2, whose expiry is 10 days ahead. Filtered keeps the
    // order it was given, 3 then 1, and uses the same default name as the full export.
    void kindsAndFileNames_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<qint64>>("exported");
        QTest::newRow("low stock")
            << "low_stock"
            << "produtos_estoque_baixo_2025-03-01_14-05-09.xlsx" << QList<qint64>{1, 2, 4};
        QTest::newRow("near expiry")
            << "expiring"
            << "produtos_vencimento_proximo_2025-03-01_14-05-09.xlsx" << QList<qint64>{2};
        QTest::newRow("filtered") << "filtered"
                                  << "estoque_produtos_2025-03-01_14-05-09.xlsx"
                                  << QList<qint64>{3, 1};
    }
    void kindsAndFileNames() {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        QFETCH(QList<qint64>, exported);
        // The fixed "now" is 2025-03-01 14:05:09.
        const auto expiry = [](int days) {
            return QStringLiteral(R"(,"expiry_date":"%1")")
                .arg(QDate(2025, 3, 1).addDays(days).toString(Qt::ISODate));
        };
        const QList<QByteArray> all = {
            productJson(1, "Zero", 0, 0, 1, 2, expiry(-1)),      // low (0 <= 0), expired
            productJson(2, "Baixo", 2, 5, 1, 2, expiry(10)),     // low, near expiry
            productJson(3, "Folgado", 50, 5, 1, 2, expiry(45)),  // neither
            productJson(4, "Negativo", -1, 0, 1, 2),             // low, no expiry
        };
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), products(all));
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        ExcelExportService& service = ExcelExportService::instance();
        std::optional<QString> path;
        // The low-stock and near-expiry exports fetch from products.php. The filtered export
        // writes only the products it is given.
        if (kind == u"low_stock") {
            path = awaitTask(service.exportLowStockProducts());
        } else if (kind == u"expiring") {
            path = awaitTask(service.exportExpiringProducts());
        } else {
            QList<Product> shown;
            for (qint64 id : exported)
                shown.append(Product{.id = id, .name = QStringLiteral("P%1").arg(id)});
            path = awaitTask(service.exportFilteredProducts(shown));
            // The filtered export must not request products.php at all.
            QCOMPARE(backend.count("GET", QStringLiteral("products.php")), 0);
        }
        QCOMPARE(path, std::optional<QString>(m_downloads + u'/' + fileName));
        const Workbook book = readBack(*path);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.rows.size(), exported.size() + 1);
        if (kind != u"filtered") {
            QStringList names;
            // Each expected name is recovered from the fixture JSON as the text between "name":"
            // and the next quote. all[id - 1] works because ids start at 1; for example, id 2
            // gives Baixo.
            for (qint64 id : exported)
                names << QString::fromUtf8(all[id - 1])
                             .section(QStringLiteral("\"name\":\""), 1)
                             .section(u'"', 0, 0);
            for (int r = 0; r < exported.size(); ++r)
                QCOMPARE(book.value(r + 1, 1).toString(), names[r]);
        } else {
            // The rows follow the order given, so 3 comes before 1.
            QCOMPARE(book.value(1, 1).toString(), QStringLiteral("P3"));
            QCOMPARE(book.value(2, 1).toString(), QStringLiteral("P1"));
        }
    }

    void nothingToExportWritesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<ExcelExportService::Problem::Kind>("problem");
        QTest::addColumn<QString>("because");
        using Kind = ExcelExportService::Problem::Kind;
        // The failure's own words, never a class name ("ApiException: ").
        QTest::newRow("all, request failed")
            << "all" << FakeReply::raw(500, "{}", "application/json") << Kind::Failed
            << "não foi possível carregar os produtos (Erro de conexão após 3 tentativas: Erro "
               "desconhecido)";
        QTest::newRow("all, refused with the backend's words")
            << "all" << FakeReply::json(500, R"({"success":false,"message":"Falha"})")
            << Kind::Failed
            << "não foi possível carregar os produtos (Erro de conexão após 3 tentativas: Falha)";
        QTest::newRow("low stock, request failed")
            << "low_stock" << FakeReply::json(503, R"({"success":false,"message":"Falha"})")
            << Kind::Failed
            << "não foi possível carregar os produtos (Erro de conexão após 3 tentativas: Falha)";
        // A successful empty list counts as NothingToExport, not as a failure.
        QTest::newRow("all, empty stock") << "all" << products({}) << Kind::NothingToExport
                                          << "Nenhum produto cadastrado para exportar";
        // Stock 9 is above the minimum 1, and the product has no expiry_date, so neither the
        // low-stock nor the near-expiry filter keeps it.
        QTest::newRow("low stock, none low")
            << "low_stock" << products({productJson(1, "A", 9, 1, 1, 2)}) << Kind::NothingToExport
            << "Nenhum produto com estoque baixo para exportar";
        QTest::newRow("near expiry, none")
            << "expiring" << products({productJson(1, "A", 9, 1, 1, 2)}) << Kind::NothingToExport
            << "Nenhum produto próximo do vencimento para exportar";
    }
    void nothingToExportWritesNothing() {
        QFETCH(QString, kind);
        QFETCH(FakeReply, reply);
        QFETCH(ExcelExportService::Problem::Kind, problem);
        QFETCH(QString, because);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), reply);
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        ExcelExportService& service = ExcelExportService::instance();
        std::optional<QString> path;
        if (kind == u"all")
            path = awaitTask(service.exportProductsToExcel());
        else if (kind == u"low_stock")
            path = awaitTask(service.exportLowStockProducts());
        else
            path = awaitTask(service.exportExpiringProducts());
        // No path on every row.
        QCOMPARE(path, std::optional<QString>());
        // Hidden is included so that a dot-named partial file would also be caught.
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Why, in words: a failed request is a failure, nothing to export is not.
        QVERIFY(service.lastProblem());
        QCOMPARE(service.lastProblem()->kind, problem);
        QCOMPARE(service.lastProblem()->text, because);
    }

    // Products are passed in directly, so only categories.php is requested. Its failure does not
    // fail the export; it only leaves the category column blank, even for categoryId 1.
    void failedCategoriesLeaveTheColumnEmpty() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("categories.php"),
                   FakeReply::raw(500, "{}", "application/json"));
        const std::optional<QString> path =
            awaitTask(ExcelExportService::instance().exportProductsToExcel(
                QList<Product>{Product{.name = QStringLiteral("Café"), .categoryId = 1}}));
        QVERIFY(path);
        const Workbook book = readBack(*path);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.value(1, 1).toString(), QStringLiteral("Café"));
        QVERIFY(book.value(1, 4).isNull());
    }

    // The file goes to HOME's (else USERPROFILE's) Downloads folder, made
    // when missing; where it cannot be made, to the home folder itself.
    // Without either variable nothing is written, and the reason is told.
    void downloadsFolder_data() {
        // Table columns: whether HOME is set, whether USERPROFILE is set, the state of the
        // Downloads path, and the folder the file should land in.
        QTest::addColumn<bool>("home");
        QTest::addColumn<bool>("profile");
        QTest::addColumn<QString>("downloads");  // "folder", "none" or "file"
        QTest::addColumn<QString>("writtenIn");  // "Downloads", "home" or none
        QTest::newRow("HOME with Downloads") << true << false << "folder"
                                             << "Downloads";
        QTest::newRow("USERPROFILE without HOME") << false << true << "folder"
                                                  << "Downloads";
        QTest::newRow("no Downloads folder: made") << true << false << "none"
                                                   << "Downloads";
        QTest::newRow("Downloads cannot be made: the home folder") << true << false << "file"
                                                                   << "home";
        QTest::newRow("neither HOME nor USERPROFILE") << false << false << "folder" << QString();
    }
    void downloadsFolder() {
        QFETCH(bool, home);
        QFETCH(bool, profile);
        QFETCH(QString, downloads);
        QFETCH(QString, writtenIn);
        // HOME is cleared first because init set it, and each row puts it back only if it asks for
        // it.
        qunsetenv("HOME");
        if (home) qputenv("HOME", m_home.path().toLocal8Bit());
        if (profile) qputenv("USERPROFILE", m_home.path().toLocal8Bit());
        // The "none" and "file" rows start without a Downloads folder.
        if (downloads != u"folder") QDir(m_downloads).removeRecursively();
        // For the "file" row, a plain file occupies the Downloads path, so the folder cannot be
        // created there.
        QFile inTheWay(m_downloads);
        if (downloads == u"file") QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        // The guard runs on every return, including the return made by a failing QCOMPARE. It
        // removes the blocking file and any export written into the home folder itself.
        const auto tidy = qScopeGuard([&] {
            inTheWay.remove();
            QFile::remove(
                m_home.filePath(QStringLiteral("estoque_produtos_2025-03-01_14-05-09.xlsx")));
        });
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        ExcelExportService& service = ExcelExportService::instance();
        const std::optional<QString> path = awaitTask(
            service.exportProductsToExcel(QList<Product>{Product{.name = QStringLiteral("Café")}}));
        // USERPROFILE is unset straight after the export, so a check that fails below cannot leave
        // it set for later tests.
        qunsetenv("USERPROFILE");
        if (writtenIn.isEmpty()) {
            QCOMPARE(path, std::optional<QString>());
            // Downloads is either missing or holds no files.
            QVERIFY(!QDir(m_downloads).exists() ||
                    QDir(m_downloads).isEmpty(QDir::Files | QDir::Hidden));
            QVERIFY(service.lastProblem());
            QCOMPARE(service.lastProblem()->kind, ExcelExportService::Problem::Kind::Failed);
            QCOMPARE(service.lastProblem()->text,
                     QStringLiteral("não foi possível determinar a pasta Downloads (HOME e "
                                    "USERPROFILE ausentes)"));
            return;
        }
        const QString folder = writtenIn == u"home" ? m_home.path() : m_downloads;
        QCOMPARE(path, std::optional<QString>(
                           folder + QStringLiteral("/estoque_produtos_2025-03-01_14-05-09.xlsx")));
        QVERIFY(QFile::exists(*path));
        // A successful export leaves no problem recorded.
        QVERIFY(!service.lastProblem());
        // Nothing but the file is left in the folder.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*estoque*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("estoque_produtos_2025-03-01_14-05-09.xlsx")});
    }

    // The name given stays inside the Downloads folder; the same name twice
    // keeps the first file and writes the second beside it.
    void fileNamesStayInsideTheFolder_data() {
        // A name is accepted only if it is non-empty and names a file directly inside Downloads:
        // no parent step, no separator of either kind.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "estoque.xlsx" << true;
        QTest::newRow("parent") << "../fora.xlsx" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("sub folder") << "sub/x.xlsx" << false;
        QTest::newRow("backslash") << "..\\fora.xlsx" << false;
        QTest::newRow("empty") << "" << false;
    }
    void fileNamesStayInsideTheFolder() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        ExcelExportService& service = ExcelExportService::instance();
        const QList<Product> one{Product{.name = QStringLiteral("Café")}};
        // The second argument is the requested file name.
        std::optional<QString> path = awaitTask(service.exportProductsToExcel(one, name));
        QCOMPARE(path.has_value(), accepted);
        // The home folder's top level holds no files. Downloads is a directory, so it is not
        // listed, but a name such as ../fora.xlsx that escaped Downloads would show up here.
        QCOMPARE(QDir(m_home.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (!accepted) return;
        const QList<Product> two{Product{.name = QStringLiteral("Chá")},
                                 Product{.name = QStringLiteral("Mate")}};
        path = awaitTask(service.exportProductsToExcel(two, name));
        // The repeated name gets " (2)" before its extension.
        QCOMPARE(path, std::optional<QString>(m_downloads + QStringLiteral("/estoque (2).xlsx")));
        // With name sorting, "estoque (2).xlsx" comes first because a space sorts before a dot.
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QStringLiteral("estoque (2).xlsx"), name}));
        // The second file holds two products and the first is unchanged with its one. Adding the
        // title row gives 3 and 2 rows.
        QCOMPARE(readBack(*path).rows.size(), 3);
        QCOMPARE(readBack(m_downloads + u'/' + name).rows.size(), 2);
    }

    // A file of the generated name, an earlier export in the same second or
    // one the user keeps, is never replaced: the next free name is taken.
    void aTakenNameIsKept() {
        // A user's file already has the generated name, and the " (2)" name is taken too.
        QFile kept(m_downloads + QStringLiteral("/estoque_produtos_2025-03-01_14-05-09.xlsx"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("planilha do usuário");
        kept.close();
        QFile second(m_downloads +
                     QStringLiteral("/estoque_produtos_2025-03-01_14-05-09 (2).xlsx"));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.close();
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        const std::optional<QString> path =
            awaitTask(ExcelExportService::instance().exportProductsToExcel(
                QList<Product>{Product{.name = QStringLiteral("Café")}}));
        // The numbering skips every taken name and settles on " (3)".
        QCOMPARE(path, std::optional<QString>(
                           m_downloads +
                           QStringLiteral("/estoque_produtos_2025-03-01_14-05-09 (3).xlsx")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("planilha do usuário"));
        QCOMPARE(readBack(*path).rows.size(), 2);
        // The two pre-made files plus the new export.
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // "Todo o estoque" pages through the whole list: it used to stop at the
    // first 10,000 and call that a success. A page that fails writes nothing,
    // since part of the stock would pass for all of it.
    void theWholeStockIsPaged_data() {
        QTest::addColumn<bool>("lastPageFails");
        QTest::newRow("20,001 products") << false;
        QTest::newRow("the last page fails") << true;
    }
    void theWholeStockIsPaged() {
        QFETCH(bool, lastPageFails);
        // The page size comes from the service itself. The check against 10000 keeps the expected
        // query strings below in step with it.
        constexpr int kPage = ExcelExportService::kAllProductsLimit;
        QCOMPARE(kPage, 10000);
        QList<FakeReply> pages;
        // Two full pages cover ids 1 to 10000 and 10001 to 20000. A full page means more may
        // follow. The third reply is either one product or a failure.
        for (int first : {1, kPage + 1}) {
            QList<QByteArray> page;
            for (int id = first; id < first + kPage; ++id)
                page.append(productJson(id, QStringLiteral("P%1").arg(id), 1, 0, 1, 2));
            pages.append(products(page));
        }
        pages.append(lastPageFails ? FakeReply::raw(500, "{}", "application/json")
                                   : products({productJson(20001, "Ultimo", 1, 0, 1, 2)}));
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), pages);
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        QSignalSpy progress(&ExcelExportService::instance(), &ExcelExportService::progress);
        const std::optional<QString> path =
            awaitTask(ExcelExportService::instance().exportProductsToExcel());
        QStringList queries;
        for (const RecordedRequest& request : backend.requests())
            if (request.path.endsWith(QStringLiteral("products.php")))
                queries.append(QString::fromLatin1(request.rawQuery));
        // The offsets advance by the page size: 0, 10000, 20000. Only the first three queries are
        // compared here; the exact total is checked in the success row.
        QCOMPARE(queries.mid(0, 3), (QStringList{"limit=10000&offset=0", "limit=10000&offset=10000",
                                                 "limit=10000&offset=20000"}));
        if (lastPageFails) {
            QCOMPARE(path, std::optional<QString>());
            QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        // In the success row, a short third page (1 product, below 10000) ends the paging.
        QCOMPARE(queries.size(), 3);
        QVERIFY(path);
        // Progress must finish at 20001 of 20001.
        QTRY_VERIFY_WITH_TIMEOUT(progress.last().at(0).toLongLong() == 20001, kHangMs);
        QCOMPARE(progress.last().at(1).toLongLong(), 20001);
        // Rows counted in the sheet itself: the titles and 20,001 products.
        QProcess counter;
        // Counts the row elements in the raw sheet XML instead of loading 20,002 rows through
        // openpyxl. 20002 is 1 title row plus 20001 products.
        startPython(counter,
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile; print(zipfile.ZipFile(sys.argv[1])"
                                    ".read('xl/worksheets/sheet1.xml').count(b'<row '))"),
                     *path});
        QVERIFY(counter.waitForFinished(30000));
        QCOMPARE(counter.readAllStandardOutput().trimmed(), QByteArray("20002"));
    }

    // The work folder of a killed export is removed at the next start; one
    // in use by a running export stays, and nothing else is touched.
    void abandonedWorkFoldersAreRemoved() {
        QTemporaryDir root;
        const QDir temp(root.path());
        // Each folder gets a partial file. Only folders with the work-folder prefix are
        // candidates; outra-pasta must never be touched.
        for (const char* name :
             {"quorvel-planilha-morta", "quorvel-planilha-viva", "outra-pasta"}) {
            QVERIFY(temp.mkpath(QString::fromLatin1(name)));
            QFile partial(
                temp.filePath(QString::fromLatin1(name) + QStringLiteral("/estoque.xlsx")));
            QVERIFY(partial.open(QIODevice::WriteOnly));
        }
        // A prefixed folder with no lock, aged two hours.
        QVERIFY(temp.mkpath(QStringLiteral("quorvel-planilha-sem-trava")));
        makeOld(temp.filePath(QStringLiteral("quorvel-planilha-sem-trava")));
        // This process holds the live folder's lock, as a running export would.
        QLockFile running(temp.filePath(QStringLiteral("quorvel-planilha-viva/em-uso.lock")));
        QVERIFY(running.tryLock(0));
        QProcess killed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUORVEL_LOCK_AND_DIE"),
                   temp.filePath(QStringLiteral("quorvel-planilha-morta/em-uso.lock")));
        killed.setProcessEnvironment(env);
        // Runs this same test binary as a child. kLockAndDie makes it take the dead folder's lock
        // and exit without releasing it.
        killed.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(killed.waitForFinished(30000));
        QCOMPARE(killed.exitCode(), 0);
        QVERIFY(QFile::exists(temp.filePath(QStringLiteral("quorvel-planilha-morta/em-uso.lock"))));

        // Two folders go: the dead one, whose lock names a process that has gone, and the old
        // folder that has no lock. The held lock and the foreign folder stay.
        QCOMPARE(StockWorkbook::removeAbandonedWorkFolders(root.path()), 2);
        QCOMPARE(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
                 (QStringList{"outra-pasta", "quorvel-planilha-viva"}));
        // unlock deletes the lock file, and with the folder aged as well it now counts as
        // abandoned.
        running.unlock();
        makeOld(temp.filePath(QStringLiteral("quorvel-planilha-viva")));
        QCOMPARE(StockWorkbook::removeAbandonedWorkFolders(root.path()), 1);

        // An export cleans up after itself.
        qputenv("TMPDIR", root.path().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("TMPDIR"); });
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("categories.php"), kCategories);
        QVERIFY(awaitTask(ExcelExportService::instance().exportProductsToExcel(
            QList<Product>{Product{.name = QStringLiteral("Café")}})));
        // Only outra-pasta remains, so the export removed its own work folder.
        QCOMPARE(temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"outra-pasta"});
    }

    // Another Quorvel starting while a workbook is written removes the
    // abandoned work folders: a folder just made (its lock not taken yet)
    // and the folder the finished file is read back from stay. Both went,
    // and the workbook failed to close or to be read.
    void workFoldersInUseSurviveAnotherStart() {
        QTemporaryDir root;
        qputenv("TMPDIR", root.path().toLocal8Bit());
        const auto restore = qScopeGuard([] { qunsetenv("TMPDIR"); });
        const QDir temp(root.path());
        // A folder just created, with a fresh time and no lock yet, survives a sweep.
        QVERIFY(temp.mkpath(QStringLiteral("quorvel-planilha-recem-feita")));
        QCOMPARE(StockWorkbook::removeAbandonedWorkFolders(), 0);
        QVERIFY(temp.exists(QStringLiteral("quorvel-planilha-recem-feita")));

        int sweeps = 0;
        // Runs a sweep from inside the progress callback, as another start would during writing.
        // The comparison is always true, so sweeps counts how many callbacks ran.
        const QByteArray book = StockWorkbook::encode(
            {Product{.name = QStringLiteral("Café")}}, {}, [&sweeps](qsizetype, qsizetype) {
                sweeps += StockWorkbook::removeAbandonedWorkFolders() >= 0;
            });
        QVERIFY(sweeps > 0);
        // The result starts with the zip signature, showing the workbook was closed and read back
        // despite the sweeps.
        QVERIFY(book.startsWith("PK"));
    }
};

// Creates a QCoreApplication without a GUI and runs the private slots in declaration order.
QTEST_GUILESS_MAIN(TestExcelExport)
#include "tst_excel_export.moc"
