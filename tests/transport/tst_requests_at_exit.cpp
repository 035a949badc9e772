// Requests still waiting when the program closes end there: the waiter hears
// that the request was cancelled and a read does not try again. Before, the
// replies were deleted with the network manager and every coroutine waiting
// on one stayed suspended for ever (leaked frames at each exit with a request
// in flight). The checks run after the application object is gone, so this
// test has its own main and no test functions.
#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "fake_backend.h"
#include "services/api_exception.h"
#include "services/api_service.h"
#include "services/http_client.h"
#include "test_support.h"

namespace {

struct Ends {
    std::optional<HttpResult::Kind> sent;  // what the bare request ended with
    std::optional<QString> read;           // the read's failure, or "" when it succeeded
};

QCoro::Task<> sendOnce(QUrl url, Ends* ends) {
    const HttpResult result =
        co_await HttpClient::send("GET", url, {}, {}, std::chrono::seconds(60));
    ends->sent = result.kind;
}

QCoro::Task<> readOnce(Ends* ends) {
    try {
        co_await ApiService::_get(QStringLiteral("products.php"));
        ends->read = QString();
    } catch (const ApiException& e) {
        ends->read = e.message();
    }
}

int check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Ends ends;
    {
        QCoreApplication app(argc, argv);
        FakeBackend backend;
        backend.on("GET", "/never", FakeReply::neverAnswer());
        backend.on("GET", "products.php", FakeReply::neverAnswer());
        TransportUnderTest transport(backend, std::chrono::seconds(60));
        auto sending = sendOnce(QUrl(backend.baseUrl() + "/never"), &ends);
        auto reading = readOnce(&ends);
        // Both requests reach the backend before the program closes.
        QEventLoop loop;
        QObject::connect(&backend, &FakeBackend::requestReceived, &loop, [&] {
            if (backend.requests().size() == 2) loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (backend.requests().size() < 2) loop.exec();
        if (backend.requests().size() != 2) return check(false, "both requests were sent");
    }
    int failures = 0;
    failures += check(ends.sent == HttpResult::Kind::Cancelled,
                      "a request in flight at exit ends as cancelled");
    failures += check(ends.read.has_value() && !ends.read->isEmpty(),
                      "a read in flight at exit fails at once, without another attempt");
    return failures;
}
