// quorvel_dev_backend --port N --seed FILE [--token-key-file FILE] [--products N] [--customers N]
// Prints "PORT <n>" on its own line once it listens, so scripts can read the port.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>
#include <cstdio>
#include <memory>

#include "backend.h"
#include "backend_state.h"
#include "catalogue_generator.h"
#include "credentials.h"
#include "dev_backend_server.h"

namespace {

// The key lives in a file readable only by its owner; a missing file is created.
bool readOrCreateKey(const QString& path, QByteArray* key) {
    // Reads the key as hex text with surrounding whitespace trimmed and refuses it when it decodes
    // to fewer than 16 bytes. Otherwise it creates the file holding 32 random bytes written as hex
    // and a newline. A file that cannot be opened, or a write that stores nothing, gives false.
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) return false;
        *key = QByteArray::fromHex(file.readAll().trimmed());
        return key->size() >= 16;
    }
    *key = devbackend::randomBytes(32);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Limits the new file to owner read and write before the key is written into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(key->toHex() + '\n') > 0;
}

}  // namespace

// Validates every option before listening. Each bad value prints a message to stderr and returns
// 2, while failure to listen returns 1. The seed is loaded before products and customers are
// generated, so generation works on the seeded state.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel_dev_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Servidor local que substitui o backend em desenvolvimento e testes."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Porta em 127.0.0.1 (0: qualquer livre)."),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Arquivo JSON com os dados iniciais."),
                                        QStringLiteral("path"));
    const QCommandLineOption keyOption(
        QStringLiteral("token-key-file"),
        QStringLiteral("Chave dos tokens de login (criada se não existir); sem ela os tokens "
                       "valem só nesta execução."),
        QStringLiteral("path"));
    const QCommandLineOption productsOption(
        QStringLiteral("products"),
        QStringLiteral("Acrescenta N produtos gerados a cada empresa (testes de volume)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption paymentTokenOption(
        QStringLiteral("payment-token-file"),
        QStringLiteral("Arquivo com o token de acesso aceito pelo provedor de pagamento local "
                       "(/mercadopago); sem ele o provedor recusa todo pedido."),
        QStringLiteral("path"));
    const QCommandLineOption customersOption(
        QStringLiteral("customers"),
        QStringLiteral("Acrescenta N clientes gerados a cada empresa (testes de volume)."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral(
            "Falha simulada: CAMINHO=MODO[:N], o CAMINHO sendo o fim do caminho pedido "
            "(finish_sale.php, create_fiado_sale, customer_credit, v1/payments...) e o MODO "
            "refuse (recusa antes de tratar), reject (não trata e responde 422), drop (trata e "
            "derruba a conexão), silent (trata "
            "e não responde), 500 (trata e responde 500), cut (trata e corta a resposta) ou "
            "late (trata e responde depois do tempo limite do programa), held (segura o pedido "
            "sem responder e o executa depois do tempo limite e da releitura do programa; "
            "held@MS dá o atraso deste caminho, --held-ms o dos outros), held-cut (como held, mas "
            "derruba a conexão na hora) ou twice (executa o "
            "pedido duas vezes, como uma rede que o entrega em dobro, e responde o primeiro); "
            "N: só os N primeiros pedidos. Pode repetir."),
        QStringLiteral("regra"));
    const QCommandLineOption lateOption(
        QStringLiteral("late-ms"),
        QStringLiteral(
            "Atraso das respostas do modo late, em ms (65000: depois dos 60 s do programa)."),
        QStringLiteral("ms"), QStringLiteral("65000"));
    const QCommandLineOption heldOption(
        QStringLiteral("held-ms"),
        QStringLiteral("Atraso com que o modo held executa os pedidos segurados, em ms (65000)."),
        QStringLiteral("ms"), QStringLiteral("65000"));
    parser.addOptions({portOption, seedOption, keyOption, productsOption, customersOption,
                       paymentTokenOption, faultOption, lateOption, heldOption});
    // Handles --help and unknown options itself, exiting before anything below runs.
    parser.process(app);

    bool portOk = false;
    // 0 is accepted and leaves the choice of a free port to listenLocal; text that is not an
    // unsigned number, or anything above 65535, is refused.
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "Porta inválida\n");
        return 2;
    }

    devbackend::DevBackendServer server;
    if (parser.isSet(seedOption)) {
        QString error;
        if (!server.loadSeedFile(parser.value(seedOption), &error)) {
            std::fprintf(stderr, "Semente recusada: %s\n", qPrintable(error));
            return 2;
        }
    }
    bool countOk = false;
    // Both counts must lie between 0 and 1,000,000. Products are generated before the customer
    // count is checked, so a bad customer count exits after product generation has already run.
    const int generated = parser.value(productsOption).toInt(&countOk);
    if (!countOk || generated < 0 || generated > 1'000'000) {
        std::fprintf(stderr, "Quantidade de produtos inválida\n");
        return 2;
    }
    devbackend::generateProducts(server.state(), generated);
    const int customers = parser.value(customersOption).toInt(&countOk);
    if (!countOk || customers < 0 || customers > 1'000'000) {
        std::fprintf(stderr, "Quantidade de clientes inválida\n");
        return 2;
    }
    devbackend::generateCustomers(server.state(), customers);
    if (parser.isSet(keyOption)) {
        QByteArray key;
        if (!readOrCreateKey(parser.value(keyOption), &key)) {
            std::fprintf(stderr, "Chave de tokens ilegível: %s\n",
                         qPrintable(parser.value(keyOption)));
            return 2;
        }
        // Without this call, as the option's help text says, login tokens are valid only for this
        // run.
        server.setTokenKey(key);
    }
    if (parser.isSet(paymentTokenOption)) {
        QFile file(parser.value(paymentTokenOption));
        const QByteArray token =
            file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
        if (token.isEmpty()) {
            std::fprintf(stderr, "Token do provedor de pagamento ilegível: %s\n",
                         qPrintable(parser.value(paymentTokenOption)));
            return 2;
        }
        server.paymentProvider().accessToken = token;
    }
    // remaining counts down once per matching request; -1 never runs out, and 0 means the rule is
    // used up.
    struct FaultRule {
        QString pathEnd;
        devbackend::DevBackendServer::Fault fault;
        int remaining;  // -1: every request
    };
    // Held through a shared pointer so the lambda below, whose captures are const, can still
    // decrement the counters.
    auto rules = std::make_shared<QList<FaultRule>>();
    for (const QString& rule : parser.values(faultOption)) {
        // For "finish_sale.php=held@2000:3", eq is 15, mode is ["held@2000", "3"] and named is
        // ["held", "2000"], so the count is 3 and the delay is 2000 ms.
        const qsizetype eq = rule.indexOf(QLatin1Char('='));
        const QStringList mode = rule.mid(eq + 1).split(QLatin1Char(':'));
        // "held@2000": the held delay of this path.
        const QStringList named = mode.value(0).split(QLatin1Char('@'));
        const auto fault = devbackend::DevBackendServer::faultNamed(named.value(0));
        bool countOk = true;
        const int count = mode.size() > 1 ? mode.value(1).toInt(&countOk) : -1;
        bool delayOk = true;
        const int delay = named.size() > 1 ? named.value(1).toInt(&delayOk) : -1;
        // A delay suffix is allowed only with the HeldLate and HeldCut faults, must be a
        // non-negative integer, and may appear only once.
        const bool delayFits =
            named.size() == 1 || (named.size() == 2 && delayOk && delay >= 0 &&
                                  (fault == devbackend::DevBackendServer::Fault::HeldLate ||
                                   fault == devbackend::DevBackendServer::Fault::HeldCut));
        // Also refused: no '=' or an empty path (eq of -1 or 0), an unknown mode, a count that is
        // not a number or is zero, and more than one ':'.
        if (eq <= 0 || !fault || !countOk || count == 0 || mode.size() > 2 || !delayFits) {
            std::fprintf(stderr, "Regra de falha inválida: %s\n", qPrintable(rule));
            return 2;
        }
        // The delay is stored under this rule's own path end, separate from the general --held-ms
        // value.
        if (delay >= 0) server.setHeldDelay(rule.left(eq), delay);
        rules->append({rule.left(eq), *fault, count});
    }
    if (!rules->isEmpty()) {
        server.setFaultSwitch([rules](const QByteArray&, const QString& path) {
            // Rules are tried in command-line order, and the first matching rule with requests
            // left wins. Once a counted rule is used up, later rules for the same path take over:
            // with "a.php=drop:1" then "a.php=500", the first request is dropped and every later
            // one gets 500.
            for (FaultRule& r : *rules) {
                if (!path.endsWith(r.pathEnd) || r.remaining == 0) continue;
                if (r.remaining > 0) --r.remaining;
                return r.fault;
            }
            return devbackend::DevBackendServer::Fault::None;
        });
    }
    // countOk is reused from the count parsing; both delays must be non-negative integers.
    const int lateMs = parser.value(lateOption).toInt(&countOk);
    if (!countOk || lateMs < 0) {
        std::fprintf(stderr, "Atraso inválido\n");
        return 2;
    }
    server.setLateAnswerDelay(lateMs);
    const int heldMs = parser.value(heldOption).toInt(&countOk);
    if (!countOk || heldMs < 0) {
        std::fprintf(stderr, "Atraso inválido\n");
        return 2;
    }
    // The empty path sets the delay used by held paths that have no delay of their own.
    server.setHeldDelay(QString(), heldMs);
    // A return of 0 means failure. Otherwise it is the port actually bound, which differs from the
    // one asked for when 0 was given.
    const quint16 chosen = server.listenLocal(static_cast<quint16>(port));
    if (chosen == 0) {
        std::fprintf(stderr, "Não foi possível escutar em 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("PORT %u\n", unsigned(chosen));
    // Flushed at once because stdout is usually buffered when piped, and the event loop below
    // would otherwise hold back the PORT line a script is waiting for.
    std::fflush(stdout);
    return app.exec();
}
