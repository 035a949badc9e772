// The update check: the record it reads and the question it sends.
#include <QtTest>

#include "await_task.h"
#include "fake_backend.h"
#include "hang_wait.h"
#include "services/app_config.h"
#include "services/update_service.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

namespace {

// Aborts the whole run on a fixture that does not parse, so a broken fixture cannot pass as a test
// of defaults or of type errors.
OrderedJson parse(const QByteArray& text) {
    QString error;
    OrderedJson json = OrderedJson::parse(text, &error);
    if (!error.isEmpty()) qFatal("bad fixture: %s", qPrintable(error));
    return json;
}

// Holds the same fifteen keys, in the same order, that toJson writes in
// defaultsForAbsentAndNullKeys, with no blanks. The round trip can therefore compare bytes
// exactly, and the text can also serve as the data of the fake check reply.
const QByteArray kFull = R"({"version":"2.1.0","version_code":58,"release_date":"2025-03-14",)"
                         R"("platform":"windows","download_url":"https://d.example/Q.exe?sig=1",)"
                         R"("file_size":47185920,"file_size_mb":45,"is_required":true,)"
                         R"("changelog":["Um","Dois"],"changelog_html":"<p>x</p>",)"
                         R"("release_notes_url":"https://d.example/n","has_update":true,)"
                         R"("current_version":"2.0.0","message":"Nova","title":"Versão 2.1"})";

}  // namespace

// Qt Test calls init before and cleanup after each test function, so every test gets its own
// FakeBackend, with its root set in AppConfig.
class TestUpdateInfo : public QObject {
    Q_OBJECT

private:
    // Owned by the fixture and replaced for each test function by init and cleanup.
    FakeBackend* m_backend = nullptr;

    // A check waits as long as a hang, but for one whose answer never comes.
    UpdateService service(const QString& build = QStringLiteral("57"),
                          std::chrono::milliseconds wait = kHangWait) {
        UpdateServiceOptions options;
        // Sent as current_version in the check query, and used as the running version the tests
        // expect.
        options.runningVersion = QStringLiteral("2.0.0");
        // Sent as current_version_code only if it reads as a whole number. Otherwise 0 is sent, as
        // the checkSendsVersionAndBuild rows show.
        options.buildNumber = build;
        options.checkTimeout = wait;
        return UpdateService(options);
    }

private slots:
    // The API root must point at the fake before a test makes a check, or the service's request
    // would not reach the recorded backend.
    void init() {
        m_backend = new FakeBackend;
        AppConfig::setApiRoot(m_backend->apiRoot());
    }
    void cleanup() { delete m_backend; }

    // Besides the typed fields, the last comparison shows that toJson keeps the key order read in
    // and writes compact text.
    void readsEveryKeyAndWritesThemBackInOrder() {
        const UpdateInfo info = UpdateInfo::fromJson(parse(kFull));
        QCOMPARE(info.version, QStringLiteral("2.1.0"));
        QCOMPARE(info.versionCode, 58);
        QCOMPARE(info.fileSize, 47185920);
        QCOMPARE(info.fileSizeMb, 45);
        QVERIFY(info.isRequired);
        QCOMPARE(info.changelog, (QStringList{QStringLiteral("Um"), QStringLiteral("Dois")}));
        QVERIFY(info.hasUpdate);
        // A title that is present gives an engaged optional; the null and absent cases are covered
        // below.
        QCOMPARE(info.title, std::optional<QString>(QStringLiteral("Versão 2.1")));
        QCOMPARE(info.toJson().toJson(), kFull);
    }

    // An absent key and an explicit null give the same defaults. On output, the plain fields come
    // back as "", 0, false or [], while changelog_html, release_notes_url, current_version,
    // message and title come back as null.
    void defaultsForAbsentAndNullKeys() {
        for (const QByteArray& text :
             {QByteArray("{}"), QByteArray(R"({"version":null,"version_code":null,)"
                                           R"("changelog":null,"title":null,)"
                                           R"("has_update":null})")}) {
            const UpdateInfo info = UpdateInfo::fromJson(parse(text));
            QCOMPARE(info.version, QString());
            QCOMPARE(info.versionCode, 0);
            QVERIFY(info.changelog.isEmpty());
            QVERIFY(!info.hasUpdate);
            QVERIFY(!info.isRequired);
            QCOMPARE(info.title, std::nullopt);
            QCOMPARE(info.toJson().toJson(),
                     QByteArray(R"({"version":"","version_code":0,"release_date":"","platform":"",)"
                                R"("download_url":"","file_size":0,"file_size_mb":0,)"
                                R"("is_required":false,"changelog":[],"changelog_html":null,)"
                                R"("release_notes_url":null,"has_update":false,)"
                                R"("current_version":null,"message":null,"title":null})"));
        }
    }

    // is_required decides whenever it is present and not null; only then is required consulted,
    // and with neither the record is not mandatory.
    void mandatoryFlag_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("mandatory");
        QTest::newRow("is_required false wins")
            << QByteArray(R"({"is_required":false,"required":true})") << false;
        QTest::newRow("required alone") << QByteArray(R"({"required":true})") << true;
        QTest::newRow("neither") << QByteArray("{}") << false;
        QTest::newRow("null is_required falls back")
            << QByteArray(R"({"is_required":null,"required":true})") << true;
        // The value 1 would throw if read, as the "0 as required" row of the wrong-kind test
        // shows. Passing here proves that required is skipped entirely when is_required is given.
        QTest::newRow("required unread when is_required given")
            << QByteArray(R"({"is_required":true,"required":1})") << true;
    }
    void mandatoryFlag() {
        QFETCH(QByteArray, json);
        QFETCH(bool, mandatory);
        QCOMPARE(UpdateInfo::fromJson(parse(json)).isRequired, mandatory);
    }

    // Each row puts one value of the wrong JSON kind into one key. Nothing is coerced: 58.0 is
    // refused as an integer, 1 as a bool, a bare string as the changelog list, and each changelog
    // element is checked on its own.
    void wrongKindMakesTheReplyUnreadable_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("fraction size") << QByteArray(R"({"file_size_mb":45.5})");
        QTest::newRow("whole fraction") << QByteArray(R"({"version_code":58.0})");
        QTest::newRow("number as version") << QByteArray(R"({"version":2})");
        QTest::newRow("text as size") << QByteArray(R"({"file_size":"100"})");
        QTest::newRow("1 as flag") << QByteArray(R"({"has_update":1})");
        QTest::newRow("0 as required") << QByteArray(R"({"required":0})");
        QTest::newRow("number in changelog") << QByteArray(R"({"changelog":["a",2]})");
        QTest::newRow("changelog text") << QByteArray(R"({"changelog":"a"})");
        QTest::newRow("number as title") << QByteArray(R"({"title":5})");
    }
    void wrongKindMakesTheReplyUnreadable() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, UpdateInfo::fromJson(parse(json)));
    }

    // The build goes out as current_version_code only when it is a whole number. "57a" and a lone
    // blank both send 0, while the version text goes out unchanged.
    void checkSendsVersionAndBuild_data() {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("whole") << "57"
                               << QByteArray("current_version=2.0.0&current_version_code=57");
        QTest::newRow("not whole")
            << "57a" << QByteArray("current_version=2.0.0&current_version_code=0");
        QTest::newRow("empty") << " " << QByteArray("current_version=2.0.0&current_version_code=0");
    }
    void checkSendsVersionAndBuild() {
        QFETCH(QString, build);
        QFETCH(QByteArray, query);
        // The record sits under "data" in a {"success":true,...} envelope, reusing kFull verbatim.
        m_backend->on("GET", QStringLiteral("check_update.php"),
                      FakeReply::json(200, "{\"success\":true,\"data\":" + kFull + "}"));
        // awaitTask runs the task to completion, and the result is empty when the check fails.
        const auto info = awaitTask(service(build).checkForUpdates());
        QVERIFY(info);
        QCOMPARE(info->version, QStringLiteral("2.1.0"));
        const RecordedRequest request = m_backend->last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QStringLiteral("/backend/api/check_update.php"));
        QCOMPARE(request.rawQuery, query);
        // The check is an anonymous GET: the version travels only in the query, and no credentials
        // are attached.
        QVERIFY(!request.hasHeader("Authorization"));
    }

    // Every failure collapses into an empty result. This includes success false, any status other
    // than 200 (even 201), a record that fails the type check, data that is a list, a non-JSON
    // body, and success given as 1 rather than true.
    void checkYieldsNothingOnFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"data":{}})");
        QTest::newRow("status 500") << 500 << QByteArray(R"({"success":true,"data":{}})");
        QTest::newRow("status 201") << 201 << QByteArray(R"({"success":true,"data":{}})");
        QTest::newRow("fraction size")
            << 200 << QByteArray(R"({"success":true,"data":{"file_size_mb":45.5}})");
        QTest::newRow("data a list") << 200 << QByteArray(R"({"success":true,"data":[]})");
        QTest::newRow("not json") << 200 << QByteArray("<html></html>");
        QTest::newRow("success as 1") << 200 << QByteArray(R"({"success":1,"data":{}})");
    }
    void checkYieldsNothingOnFailure() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_backend->on("GET", QStringLiteral("check_update.php"), FakeReply::json(status, body));
        // If the expected warning is never logged, Qt Test reports a failure. This therefore also
        // asserts that each failure is logged with this prefix.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Erro ao verificar atualização: ")));
        QCOMPARE(awaitTask(service().checkForUpdates()), std::nullopt);
    }

    void checkGivesUpAfterItsTimeout() {
        // The fake never replies, so only the 300 ms checkTimeout given below can end the check;
        // it then yields nothing and logs the same warning.
        m_backend->on("GET", QStringLiteral("check_update.php"), FakeReply::neverAnswer());
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^Erro ao verificar atualização: ")));
        QCOMPARE(
            awaitTask(
                service(QStringLiteral("57"), std::chrono::milliseconds(300)).checkForUpdates()),
            std::nullopt);
    }

    // The backend decides that an update exists; the client refuses only an
    // offer plainly older than itself, read as the check request sends both.
    void plainlyOlder_data() {
        // Parts compare as numbers: 2.10.0 against 2.9.0 is 10 > 9, so it is not older. An extra
        // part counts as newer, and a leading v or V is dropped on either side. Only when the
        // versions are equal does the code decide against the build.
        QTest::addColumn<QString>("offered");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("build");
        QTest::addColumn<bool>("older");
        QTest::newRow("patch") << "2.0.1" << qint64(0) << "2.0.0"
                               << "57" << false;
        QTest::newRow("minor as number") << "2.10.0" << qint64(0) << "2.9.0"
                                         << "57" << false;
        // The version decides first: 2.9.0 is older than 2.10.0, and code 99 cannot rescue it.
        QTest::newRow("minor as number, older") << "2.9.0" << qint64(99) << "2.10.0"
                                                << "57" << true;
        QTest::newRow("longer") << "2.0.0.1" << qint64(0) << "2.0.0"
                                << "57" << false;
        QTest::newRow("older") << "1.99.0" << qint64(99) << "2.0.0"
                               << "57" << true;
        QTest::newRow("v prefix, newer") << "v2.1.0" << qint64(0) << "2.0.0"
                                         << "57" << false;
        QTest::newRow("v prefix, older") << "V1.9.0" << qint64(0) << "2.0.0"
                                         << "57" << true;
        QTest::newRow("running with v prefix") << "1.9.9" << qint64(0) << "v2.0.0"
                                               << "57" << true;
        // Same version, so the code is compared with the build: 58 > 57 is newer, 57 == 57 is not
        // older, and 56 < 57 is older.
        QTest::newRow("same, higher code") << "2.0.0" << qint64(58) << "2.0.0"
                                           << "57" << false;
        QTest::newRow("same, same code") << "2.0.0" << qint64(57) << "2.0.0"
                                         << "57" << false;
        QTest::newRow("same, lower code") << "2.0.0" << qint64(56) << "2.0.0"
                                          << "57" << true;
        // "2.0" equals "2.0.0" here, so the code decides, and 56 < 57 makes it older.
        QTest::newRow("same shorter, lower code") << "2.0" << qint64(56) << "2.0.0"
                                                  << "57" << true;
        // A code of 0 counts as no code, so equal versions are not refused.
        QTest::newRow("same, no code") << "2.0.0" << qint64(0) << "2.0.0"
                                       << "57" << false;
        // A build that is not a number cannot be compared, so the offer stands. " 57 " is read as
        // 57 despite its blanks, so 5 < 57 makes it older.
        QTest::newRow("same, build not a number") << "2.0.0" << qint64(5) << "2.0.0"
                                                  << "57a" << false;
        QTest::newRow("same, build with blanks") << "2.0.0" << qint64(5) << "2.0.0"
                                                 << " 57 " << true;
        // "0.0" is a readable version below 1.0.0. By contrast, unreadable text on either side
        // ("latest", "", "dev") is never refused.
        QTest::newRow("zero is a version") << "0.0" << qint64(0) << "1.0.0"
                                           << "57" << true;
        QTest::newRow("text") << "latest" << qint64(0) << "2.0.0"
                              << "57" << false;
        QTest::newRow("empty") << "" << qint64(0) << "2.0.0"
                               << "57" << false;
        QTest::newRow("running unreadable") << "1.0.0" << qint64(0) << "dev"
                                            << "57" << false;
    }
    void plainlyOlder() {
        QFETCH(QString, offered);
        QFETCH(qint64, code);
        QFETCH(QString, running);
        QFETCH(QString, build);
        QFETCH(bool, older);
        // isPlainlyOlder is static, so it is called without a service or backend.
        QCOMPARE(UpdateService::isPlainlyOlder(offered, code, running, build), older);
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestUpdateInfo)
#include "tst_update_info.moc"
