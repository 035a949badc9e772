#include <QTest>
#include <functional>
#include <stdexcept>

#include "await_task.h"
#include "services/api_exception.h"
#include "utils/app_exception.h"
#include "utils/format_exception.h"
#include "utils/json_type_error.h"
#include "utils/outcome.h"

namespace {

using Thrower = std::function<void()>;

QCoro::Task<int> failingTask(Thrower fail) {
    fail();
    co_return 1;
}

QCoro::Task<> voidTask(bool fail) {
    if (fail) throw AppException(QStringLiteral("sem rede"));
    co_return;
}

}  // namespace

Q_DECLARE_METATYPE(Thrower)

class TestOutcome : public QObject {
    Q_OBJECT
private slots:
    // The text the "Erro ao <ação>: <detalhe>" messages embed, whichever way
    // the work ran.
    void failureKeepsItsTextForm_data() {
        QTest::addColumn<Thrower>("fail");
        QTest::addColumn<QString>("text");
        QTest::newRow("backend") << Thrower([] {
            throw ApiException(QStringLiteral("Token inválido"), 401);
        }) << "ApiException: Token inválido";
        QTest::newRow("plain") << Thrower([] { throw AppException(QStringLiteral("sem id")); })
                               << "Exception: sem id";
        QTest::newRow("format") << Thrower([] { throw FormatException(QStringLiteral("data")); })
                                << "FormatException: data";
        QTest::newRow("json kind") << Thrower([] {
            throw JsonTypeError(QStringLiteral("id"), QStringLiteral("String"),
                                QStringLiteral("int"));
        }) << "TypeError: \"id\" holds String, expected int";
        QTest::newRow("standard") << Thrower([] { throw std::runtime_error("falhou"); })
                                  << "falhou";
        QTest::newRow("anything else") << Thrower([] { throw 42; }) << "Erro desconhecido";
    }
    void failureKeepsItsTextForm() {
        QFETCH(Thrower, fail);
        QFETCH(QString, text);
        const Outcome<int> now = attemptNow([&] {
            fail();
            return 1;
        });
        QVERIFY(!now.ok());
        QCOMPARE(now.error(), text);
        const Outcome<int> awaited = awaitTask(attempt(failingTask(fail)));
        QVERIFY(!awaited.ok());
        QCOMPARE(awaited.error(), text);
    }

    void successHandsBackTheValue() {
        const Outcome<int> now = attemptNow([] { return 7; });
        QVERIFY(now.ok());
        QCOMPARE(now.value(), 7);
        QVERIFY(now.error().isEmpty());
        const Outcome<int> awaited = awaitTask(attempt(failingTask([] {})));
        QVERIFY(awaited.ok());
        QCOMPARE(awaited.value(), 1);
    }

    void taskWithoutValue() {
        QVERIFY(awaitTask(attempt(voidTask(false))).ok());
        const Outcome<void> failed = awaitTask(attempt(voidTask(true)));
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error(), QStringLiteral("Exception: sem rede"));
    }
};

QTEST_GUILESS_MAIN(TestOutcome)
#include "tst_outcome.moc"
