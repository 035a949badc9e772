/*
 * Tests that attemptNow and attempt turn thrown values into an Outcome that holds either the value
 * or an error text and a FailureReason. attemptNow runs a callable at once. attempt wraps a QCoro
 * task that awaitTask then drives. Each data row throws the same thing both ways, and the two
 * outcomes must agree. Text rows fix how each exception kind prints. Reason rows fix the kind,
 * status, message and outcomeUnknown that callers choose their messages by.
 */
#include <QTest>
#include <functional>
#include <stdexcept>

#include "await_task.h"
#include "services/api_exception.h"
#include "services/customer_service.h"
#include "services/http_client.h"
#include "utils/app_exception.h"
#include "utils/format_exception.h"
#include "utils/json_type_error.h"
#include "utils/outcome.h"

namespace {

using Thrower = std::function<void()>;

// The thrower runs before co_return, so any exception leaves from inside the coroutine body. With
// a no-op thrower the task yields 1, which successHandsBackTheValue relies on.
QCoro::Task<int> failingTask(Thrower fail) {
    fail();
    co_return 1;
}

// The void counterpart, so the reason checks also cover Outcome<void>.
QCoro::Task<> failingVoidTask(Thrower fail) {
    fail();
    co_return;
}

// Throws a plain AppException only when asked, so taskWithoutValue gets both a success and the
// fixed text "Exception: sem rede".
QCoro::Task<> voidTask(bool fail) {
    if (fail) throw AppException(QStringLiteral("sem rede"));
    co_return;
}

}  // namespace

// Registering both types as metatypes lets QTest::addColumn and QFETCH carry them as row data.
Q_DECLARE_METATYPE(Thrower)
Q_DECLARE_METATYPE(FailureKind)

class TestOutcome : public QObject {
    Q_OBJECT
private slots:
    // The text the "Erro ao <ação>: <detalhe>" messages embed, whichever way
    // the work ran.
    void failureKeepsItsTextForm_data() {
        QTest::addColumn<Thrower>("fail");
        QTest::addColumn<QString>("text");
        // An ApiException prints with its class name, while a std exception gives only its what()
        // text, and a thrown int gives the fallback "Erro desconhecido".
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
        // The lambda must return an int for Outcome<int> to form, but in these rows return 1 is
        // never reached.
        const Outcome<int> now = attemptNow([&] {
            fail();
            return 1;
        });
        QVERIFY(!now.ok());
        QCOMPARE(now.error(), text);
        // The same thrower runs inside a coroutine, so the exception only surfaces when awaitTask
        // drives the task. The text must match the synchronous form.
        const Outcome<int> awaited = awaitTask(attempt(failingTask(fail)));
        QVERIFY(!awaited.ok());
        QCOMPARE(awaited.error(), text);
    }

    // What callers choose their messages by, for each kind of failure.
    void failureTellsItsKind_data() {
        QTest::addColumn<Thrower>("fail");
        QTest::addColumn<FailureKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("unknown");
        // A reason built by hand goes into ApiException, and its kind, status and message must
        // come back unchanged.
        QTest::newRow("backend refusal") << Thrower([] {
            FailureReason refusal;
            refusal.kind = FailureKind::Refused;
            refusal.status = 409;
            refusal.message = QStringLiteral("Cliente duplicado");
            throw ApiException(QStringLiteral("Cliente duplicado"), refusal);
        }) << FailureKind::Refused << 409 << "Cliente duplicado"
                                         << false;
        // asOutcomeUnknown keeps status 502 but reports kind Other, with outcomeUnknown set and an
        // empty message.
        QTest::newRow("backend status, outcome unknown")
            << Thrower([] { throw ApiException(QStringLiteral("x"), 502).asOutcomeUnknown(); })
            << FailureKind::Other << 502 << "" << true;
        QTest::newRow("plain") << Thrower([] { throw AppException(QStringLiteral("sem id")); })
                               << FailureKind::Other << 0 << "" << false;
        QTest::newRow("not signed in") << Thrower([] {
            throw AppException::notSignedIn(QStringLiteral("Token não encontrado"));
        }) << FailureKind::NotSignedIn << 0
                                       << "" << false;
        // The wrapper reports the inner reason's kind and status (HttpStatus, 500) rather than its
        // own, and adds outcomeUnknown.
        QTest::newRow("service's unknown outcome keeps the inner kind") << Thrower([] {
            FailureReason inner;
            inner.kind = FailureKind::HttpStatus;
            inner.status = 500;
            throw OutcomeUnknownException(QStringLiteral("Erro ao x: Exception: y"), inner);
        }) << FailureKind::HttpStatus << 500 << "" << true;
        // HttpFailure takes its kind from the HttpResult: TimedOut stays TimedOut and NotDelivered
        // becomes Transport. The errorText is not the reason's message.
        QTest::newRow("time-out") << Thrower([] {
            HttpResult result;
            result.kind = HttpResult::Kind::TimedOut;
            result.errorText = QStringLiteral("TimeoutException: sem resposta em 1 s");
            throw HttpFailure(result);
        }) << FailureKind::TimedOut
                                  << 0 << "" << false;
        QTest::newRow("transport") << Thrower([] {
            HttpResult result;
            result.kind = HttpResult::Kind::NotDelivered;
            result.errorText = QStringLiteral("SocketException: recusada");
            throw HttpFailure(result);
        }) << FailureKind::Transport
                                   << 0 << "" << false;
        QTest::newRow("format") << Thrower([] { throw FormatException(QStringLiteral("data")); })
                                << FailureKind::Format << 0 << "" << false;
        QTest::newRow("json kind") << Thrower([] {
            throw JsonTypeError(QStringLiteral("id"), QStringLiteral("String"),
                                QStringLiteral("int"));
        }) << FailureKind::Format << 0
                                   << "" << false;
        QTest::newRow("standard") << Thrower([] { throw std::runtime_error("falhou"); })
                                  << FailureKind::Other << 0 << "" << false;
        QTest::newRow("anything else")
            << Thrower([] { throw 42; }) << FailureKind::Other << 0 << "" << false;
    }
    void failureTellsItsKind() {
        QFETCH(Thrower, fail);
        QFETCH(FailureKind, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, unknown);
        const Outcome<int> now = attemptNow([&] {
            fail();
            return 1;
        });
        const Outcome<void> awaited = awaitTask(attempt(failingVoidTask(fail)));
        // Both reasons meet the same expectations, so the synchronous and coroutine paths agree
        // field by field.
        for (const FailureReason& reason : {now.reason(), awaited.reason()}) {
            QCOMPARE(reason.kind, kind);
            QCOMPARE(reason.status, status);
            QCOMPARE(reason.message, message);
            QCOMPARE(reason.outcomeUnknown, unknown);
        }
        QCOMPARE(awaited.error(), now.error());
        // Even rows whose reason has no message still produce a non-empty error text.
        QVERIFY(!now.error().isEmpty());
    }

    void successHandsBackTheValue() {
        const Outcome<int> now = attemptNow([] { return 7; });
        QVERIFY(now.ok());
        QCOMPARE(now.value(), 7);
        // A success carries an empty error text.
        QVERIFY(now.error().isEmpty());
        // A no-op thrower lets failingTask finish, so the awaited value is its co_return 1.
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
