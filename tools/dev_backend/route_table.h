#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace devbackend {

// A refusal raised anywhere inside a handler; the server turns it into an
// envelope with this status and message.
struct HttpError {
    int status;
    QString message;
};

// Who is calling, from a verified login token.
struct Session {
    qint64 userId = 0;
    qint64 companyId = 0;
};

struct ApiRequest {
    QByteArray method;
    QString path;      // below the API root, or the absolute path for site routes
    QString origin;    // "http://host:port" as the client addressed the server
    QStringList args;  // the segments captured by "{}" in the route pattern
    QList<QPair<QString, QString>> query;
    QByteArray body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<Session> session;

    // A request header's value (name compared without case); empty when absent.
    QByteArray header(const QByteArray& name) const;

    bool hasQuery(const QString& key) const;
    QString queryValue(const QString& key) const;  // empty when absent
    // The body as a JSON object; malformed bodies raise HttpError 400.
    QJsonObject jsonBody() const;
    // Captured segment `index` as a record id; anything else raises HttpError 400.
    qint64 argId(int index) const;
    const Session& signedIn() const { return *session; }
};

struct ApiReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";

    // {"success": true, "data": data, "message": message}
    static ApiReply ok(const QJsonValue& data, const QString& message = QString());
    // An envelope with further top-level keys after the three standard ones.
    static ApiReply envelope(bool success, const QJsonValue& data, const QString& message,
                             const QJsonObject& extra);
    // A refusal the user should read: status 200 with "success" false, because the
    // client surfaces the message of a 2xx reply and hides that of an error status.
    static ApiReply refused(const QString& message);
    static ApiReply error(int status, const QString& message);
    static ApiReply raw(QByteArray body, QByteArray contentType);
};

enum class Access { Public, SignedIn };

using Handler = std::function<ApiReply(ApiRequest&)>;

// Method + path pattern to handler. Patterns are relative to the API root
// ("grids/{}/values") unless they begin with "/" (site paths such as pictures);
// "{}" matches one non-empty segment.
class RouteTable {
public:
    void add(const QByteArray& method, const QString& pattern, Access access, Handler handler);

    struct Route {
        QByteArray method;
        QStringList segments;
        bool absolute = false;
        Access access = Access::SignedIn;
        Handler handler;
    };
    struct Match {
        const Route* route = nullptr;
        QStringList args;
        bool pathKnown = false;  // some route has this path under another method
    };
    // `apiPath` is the path below the API root (or empty when outside it);
    // `absolutePath` the request's whole path.
    Match find(const QByteArray& method, const QString& apiPath, bool underApi,
               const QString& absolutePath) const;

private:
    std::vector<Route> m_routes;
};

}  // namespace devbackend
