#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace devbackend {

class BackendState;
struct PaymentProviderState;
class TokenCodec;

// The stand-in backend: the backend's endpoints under "/backend/api" with the
// response envelope, stored pictures under "/backend/uploads", all state in
// memory. Listens on the loopback interface only. Every reply is written
// before the request handler returns.
class DevBackendServer : public QAbstractHttpServer {
public:
    explicit DevBackendServer(QObject* parent = nullptr);
    ~DevBackendServer() override;

    // Replaces the state with the records of a seed file; false with a reason
    // when the file cannot be read or holds an inconsistent record.
    bool loadSeedFile(const QString& path, QString* error);
    bool loadSeed(const QByteArray& json, QString* error);

    // Listens on 127.0.0.1 (port 0: any free port); the port, or 0 on failure.
    quint16 listenLocal(quint16 port = 0);
    quint16 port() const { return m_port; }

    // A fixed signing key keeps login tokens valid across runs.
    void setTokenKey(const QByteArray& key);

    BackendState& state();
    TokenCodec& tokens();
    PaymentProviderState& paymentProvider();

    // Faults a test injects into the exchange of one request. Refuse: the
    // connection closes before the request is handled. The others handle the
    // request first (its effects stay), then: DropAfterHandling closes
    // without an answer, NeverAnswer keeps the connection silent,
    // ServerError answers 500, CutBody sends half the answer and closes,
    // AnswerLate sends the whole answer after lateAnswerDelay (past the
    // client's time-out). HeldLate does nothing at once and never answers:
    // the request is carried out after its held delay (past the client's
    // time-out and read-back), as one still on its way would be.
    // HeldCut holds the request the same way but drops the connection at
    // once: the client sees a lost answer without waiting out its time-out.
    // DeliveredTwice carries the request out twice, as a network that
    // delivers it twice would, and answers the first.
    enum class Fault {
        None,
        Refuse,
        DropAfterHandling,
        NeverAnswer,
        ServerError,
        CutBody,
        AnswerLate,
        HeldLate,
        HeldCut,
        DeliveredTwice,
        // Not carried out, and answered so (422 with a message): a refusal
        // the client hears, unlike Refuse, whose connection is only cut.
        Rejected
    };
    // `path` is the request's whole path ("/backend/api/finish_sale.php").
    using FaultSwitch = std::function<Fault(const QByteArray& method, const QString& path)>;
    void setFaultSwitch(FaultSwitch faultSwitch);
    void setLateAnswerDelay(int ms) { m_lateMs = ms; }
    // How long a held request waits before it is carried out: for requests
    // whose path ends with `pathEnd`, or (empty) for every other one.
    void setHeldDelay(const QString& pathEnd, int ms);
    int heldDelayFor(const QString& path) const;
    // Held requests not carried out yet.
    int heldRequests() const;
    // Carries out every held request now, in the order they arrived.
    void carryOutHeldNow();
    // "drop" and the other names --fault takes; none for an unknown name.
    static std::optional<Fault> faultNamed(const QString& name);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    quint16 m_port = 0;
    int m_lateMs = 65'000;
    int m_heldMs = 65'000;
    QHash<QString, int> m_heldMsFor;
};

}  // namespace devbackend
