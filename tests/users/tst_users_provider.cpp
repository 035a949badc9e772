// The user management list without a window: what the provider asks the
// backend, how it reads the records, its error texts, which answer counts
// when loads overlap, and the item model the screen draws from.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "models/user_record.h"
#include "providers/user_list_model.h"
#include "providers/users_provider.h"
#include "test_support.h"
#include "utils/ordered_json.h"

// Registered so FakeReply can be a QTest data column; addColumn<FakeReply> and QFETCH both need
// the metatype.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The GET route that every list load in these tests is answered on; deactivation appends the user
// id to it.
const QString kRoute = QStringLiteral("user_management");

// Wraps already comma-joined record JSON in the success envelope the provider reads, data.users. A
// non-zero delayMs lets one answer arrive after another; olderLoadIsDropped uses 200 for this.
FakeReply users(const QByteArray& records, int delayMs = 0) {
    FakeReply reply =
        FakeReply::json(200, "{\"success\":true,\"data\":{\"users\":[" + records + "]}}");
    reply.delayMs = delayMs;
    return reply;
}

// Builds one minimal record with a fixed type and level, e.g. named(2, "Nova") gives
// {"id":2,"name":"Nova","user_type":"seller","user_level":5}. Callers join several with ","
// themselves.
QByteArray named(qint64 id, const QByteArray& name) {
    return "{\"id\":" + QByteArray::number(id) + ",\"name\":\"" + name +
           "\",\"user_type\":\"seller\",\"user_level\":5}";
}

// Reads NameRole through model indexes row by row, so the checks see what a view would draw rather
// than the stored records.
QStringList namesIn(const UserListModel& model) {
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row).data(UserListModel::NameRole).toString());
    return names;
}

}  // namespace

// Each slot builds its own FakeBackend and provider, so no state carries over between data rows.
class TestUsersProvider : public QObject {
    Q_OBJECT
private slots:
    // Each record is read field by field: a value of another kind is absent,
    // and writing the record back gives the backend's keys in its order.
    void recordsReadTolerantly_data() {
        // json is the single record in the reply and written is the exact bytes toJson must give
        // back. In the QVariant columns an invalid QVariant means the role reports the value as
        // absent.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QVariant>("permissions");
        // Every key here is kept, and in the backend's order, so the written form equals the input
        // byte for byte.
        const QByteArray full =
            R"({"id":1,"name":"Ana","email":"ana@loja.com","user_type":"manager","user_level":3,)"
            R"("total_permissions":14,"created_at":"2024-03-05T14:20:00","last_login":"ontem"})";
        QTest::newRow("every key, kept as is")
            << full << full << QVariant(qint64(1)) << QVariant(QStringLiteral("Ana")) << "manager"
            << qint64(3) << QVariant(qint64(14));
        // is_active and phone are dropped. A missing type reads as "" and a missing level as 0,
        // while the permissions role stays invalid.
        QTest::newRow("keys the list does not show are dropped")
            << QByteArray(R"({"id":2,"is_active":1,"name":"Bia","phone":"1199"})")
            << QByteArray(R"({"id":2,"name":"Bia"})") << QVariant(qint64(2))
            << QVariant(QStringLiteral("Bia")) << "" << qint64(0) << QVariant();
        // Every value has the wrong JSON kind: a string id, a numeric name, a null email, an array
        // type, a level of 3.0 that is a double though integral, a string count and a numeric
        // date. Each one is read as absent, so the record writes back as {}.
        QTest::newRow("other kinds read as absent")
            << QByteArray(
                   R"({"id":"3","name":7,"email":null,"user_type":["owner"],"user_level":3.0,)"
                   R"("total_permissions":"12","created_at":20240305})")
            << QByteArray("{}") << QVariant() << QVariant() << "" << qint64(0) << QVariant();
        // The reply's key order is scrambled but the written form comes out as id, name,
        // user_type, user_level, so toJson follows a fixed order.
        QTest::newRow("order of the reply does not matter")
            << QByteArray(R"({"user_level":7,"user_type":"viewer","name":"Cai","id":4})")
            << QByteArray(R"({"id":4,"name":"Cai","user_type":"viewer","user_level":7})")
            << QVariant(qint64(4)) << QVariant(QStringLiteral("Cai")) << "viewer" << qint64(7)
            << QVariant();
    }
    void recordsReadTolerantly() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", kRoute, users(json));
        UsersProvider provider;
        // In QtTest mode the tester checks the model's invariants and signals on every change and
        // reports any breach as a test failure.
        QAbstractItemModelTester tester(provider.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        awaitTask(provider.load(QString()));

        QCOMPARE(provider.model()->rowCount(), 1);
        const UserRecord& record = provider.model()->recordAt(0);
        // Comparing the exact bytes and then re-parsing them to an equal record shows that reading
        // and writing lose nothing the record holds.
        QCOMPARE(record.toJson().toJson(), written);
        QCOMPARE(UserRecord::fromJson(record.toJson()), record);
        const QModelIndex row = provider.model()->index(0);
        QTEST(row.data(UserListModel::UserIdRole), "id");
        QTEST(row.data(UserListModel::NameRole), "name");
        // The default display text must be the same as the name role.
        QCOMPARE(row.data(Qt::DisplayRole), row.data(UserListModel::NameRole));
        QTEST(record.type(), "type");
        QTEST(record.level(), "level");
        QTEST(row.data(UserListModel::TotalPermissionsRole), "permissions");
    }

    // The request, the states the provider passes through, and the error
    // texts; a failure keeps the rows of the last load that succeeded.
    void loadOutcomes_data() {
        // query is the raw query string the backend must have seen on the second request; an empty
        // one means nothing was appended.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("names");
        // These are the rows from the first, successful load; every failing row expects them to
        // survive unchanged.
        const QStringList before{QStringLiteral("Antes")};
        QTest::newRow("everyone") << QString() << QByteArray() << users(named(1, "Nova"))
                                  << QString() << QStringList{QStringLiteral("Nova")};
        // The search goes out untrimmed, with its spaces percent-encoded as %20.
        QTest::newRow("search sent as typed")
            << QStringLiteral(" jo ") << QByteArray("search=%20jo%20") << users(QByteArray())
            << QString() << QStringList();
        // A success without a users key gives an empty list and no error.
        QTest::newRow("no users key")
            << QString() << QByteArray() << FakeReply::json(200, "{\"success\":true,\"data\":{}}")
            << QString() << QStringList();
        // When success is false, the server's message becomes the error text.
        QTest::newRow("refused with message")
            << QString() << QByteArray()
            << FakeReply::json(200, "{\"success\":false,\"message\":\"Sem acesso\"}")
            << QStringLiteral("Sem acesso") << before;
        // Without a message, the provider falls back to its own fixed text.
        QTest::newRow("refused without message")
            << QString() << QByteArray() << FakeReply::json(200, "{\"success\":false}")
            << QStringLiteral("Erro ao carregar usuários") << before;
        // A 500 yields an error that nests the request failure's text. That inner text reports 3
        // attempts and ends with the server's message.
        QTest::newRow("request failed")
            << QString() << QByteArray()
            << FakeReply::json(500, "{\"success\":false,\"message\":\"Falhou\"}")
            << QStringLiteral(
                   "Erro de conexão: ApiException: Erro de conexão após 3 tentativas: "
                   "ApiException: Falhou")
            << before;
    }
    void loadOutcomes() {
        QFETCH(QString, search);
        QFETCH(QByteArray, query);
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(QStringList, names);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The first GET gets the single "Antes" list and the second gets the row's reply, so every
        // row starts its checked load from the same model.
        backend.on("GET", kRoute, {users(named(9, "Antes")), reply});
        UsersProvider provider;
        QAbstractItemModelTester tester(provider.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(provider.isLoading());  // until the first load ends
        awaitTask(provider.load(QString()));
        QCOMPARE(namesIn(*provider.model()), QStringList{QStringLiteral("Antes")});

        // The counts below require exactly one change notification when a load starts and one more
        // when it ends.
        QSignalSpy changed(&provider, &ChangeNotifier::changed);
        auto loading = provider.load(search);
        // Starting a new load clears any earlier failure at once, before the answer arrives.
        QVERIFY(provider.isLoading() && !provider.hasFailed());
        QCOMPARE(changed.count(), 1);
        awaitTask(std::move(loading));
        QCOMPARE(changed.count(), 2);
        QVERIFY(!provider.isLoading());
        QCOMPARE(backend.last().rawQuery, query);
        QCOMPARE(provider.error().value_or(QString()), error);
        // hasFailed is true exactly when an error text is set.
        QCOMPARE(provider.hasFailed(), !error.isEmpty());
        QCOMPARE(namesIn(*provider.model()), names);
    }

    // Loads overlap: whichever answer arrives last, only the newest load's
    // answer is applied, and the older one neither resets the model nor ends
    // the busy state.
    void olderLoadIsDropped_data() {
        QTest::addColumn<bool>("olderArrivesLast");
        QTest::newRow("older answer arrives last") << true;
        QTest::newRow("older answer arrives first") << false;
    }
    void olderLoadIsDropped() {
        QFETCH(bool, olderArrivesLast);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Every request is answered here. The one carrying search= is the newer load. Its delay is
        // 0 when olderArrivesLast is true, so the older load waits 200 ms and lands last; when it
        // is false the delays swap.
        backend.setFallback([olderArrivesLast](const RecordedRequest& request) {
            const bool newer = request.rawQuery.contains("search=");
            return users(newer ? named(2, "Nova") : named(1, "Velha") + "," + named(3, "Outra"),
                         newer == olderArrivesLast ? 0 : 200);
        });
        UsersProvider provider;
        QAbstractItemModelTester tester(provider.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Across both answers only one reset is allowed, and that must be the newer load's.
        QSignalSpy resets(provider.model(), &QAbstractItemModel::modelReset);

        // Both loads start before either is awaited, so they overlap.
        auto older = provider.load(QString());
        auto newer = provider.load(QStringLiteral("nova"));
        if (olderArrivesLast) {
            awaitTask(std::move(newer));
            // The busy state ends with the newer answer, even though the older request is still
            // pending.
            QVERIFY(!provider.isLoading());
            awaitTask(std::move(older));
        } else {
            awaitTask(std::move(older));
            // The older answer has been dropped: the provider is still busy and the model is still
            // empty from construction.
            QVERIFY(provider.isLoading());
            QCOMPARE(provider.model()->rowCount(), 0);
            awaitTask(std::move(newer));
        }
        QVERIFY(!provider.isLoading());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(namesIn(*provider.model()), QStringList{QStringLiteral("Nova")});
        // Id 2 is found and id 1 is not, so none of the older list's records ever reached the
        // model.
        QVERIFY(provider.model()->find(2));
        QVERIFY(!provider.model()->find(1));
    }

    void deactivation_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("error");
        QTest::newRow("done") << FakeReply::json(200, "{\"success\":true}") << true << QString();
        QTest::newRow("refused") << FakeReply::json(200,
                                                    "{\"success\":false,\"message\":\"Não pode\"}")
                                 << false << QStringLiteral("Não pode");
        QTest::newRow("refused without message")
            << FakeReply::json(200, "{\"success\":false}") << false
            << QStringLiteral("Erro ao desativar usuário");
        // This text carries no attempts count, unlike the load failure's, and it has its own
        // prefix.
        QTest::newRow("failed")
            << FakeReply::json(500, "{\"message\":\"Quebrou\"}") << false
            << QStringLiteral("Erro: ApiException: Erro de conexão: ApiException: Quebrou");
    }
    void deactivation() {
        QFETCH(FakeReply, reply);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("DELETE", QStringLiteral("user_management/5"), reply);
        // deactivate is static and is called without any provider instance.
        const UsersProvider::Deactivation answer = awaitTask(UsersProvider::deactivate(5));
        // Exactly one DELETE is sent even for the 500 row, so a failure here is not retried.
        QCOMPARE(backend.count("DELETE", QStringLiteral("user_management/5")), 1);
        QTEST(answer.done, "done");
        QTEST(answer.error, "error");
    }
};

QTEST_GUILESS_MAIN(TestUsersProvider)
#include "tst_users_provider.moc"
