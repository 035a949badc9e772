// The customer form's rules without a window.
#include <QTest>

#include "services/customer_form_rules.h"

class TestCustomerFormRules : public QObject {
    Q_OBJECT

private slots:
    // The failure's text form decides the message, first matching row wins.
    void failureTextToMessage_data() {
        // Each row pairs a raw failure text with the expected user-facing text and warning flag;
        // the rows are checked independently by failureTextToMessage below.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("warning");
        // The text holds both a document phrase and "nome obrigatório", yet the document message
        // is expected, so the document check runs before the name check; the upper-case accented
        // words still match, so matching ignores case.
        QTest::newRow("document, accented")
            << "Exception: Erro ao criar cliente: Exception: DOCUMENTO JÁ CADASTRADO e nome "
               "obrigatório"
            << "Este CPF/CNPJ já está cadastrado no sistema" << true;
        // The unaccented "ja" must match as well as "já".
        QTest::newRow("document, plain a") << "x documento ja cadastrado"
                                           << "Este CPF/CNPJ já está cadastrado no sistema" << true;
        // Both a name and an e-mail failure are present, and the name message is expected, so the
        // name check comes first.
        QTest::newRow("name before e-mail") << "Nome obrigatório; email inválido"
                                            << "Nome é obrigatório" << true;
        QTest::newRow("e-mail") << "Email inválido"
                                << "Email inválido" << true;
        QTest::newRow("cpf") << "CPF inválido"
                             << "CPF inválido" << true;
        QTest::newRow("cnpj") << "CNPJ inválido"
                              << "CNPJ inválido" << true;
        // "nome" without "obrigatório" is no name failure; only the leading "Exception: " is
        // removed, and the result is not a warning.
        QTest::newRow("nome without obrigatório falls through") << "Exception: nome curto"
                                                                << "nome curto" << false;
        QTest::newRow("token") << "Exception: Token não encontrado"
                               << "Sessão expirada. Faça login novamente" << false;
        QTest::newRow("connection")
            << "Exception: Erro ao criar cliente: Exception: Erro de conexão: 502"
            << "Erro de conexão. Verifique sua internet" << false;
        // Both the "Erro ao criar cliente" wrapper and the inner "Exception: " are removed,
        // leaving only the innermost text.
        QTest::newRow("create wrap removed")
            << "Exception: Erro ao criar cliente: Exception: Limite alto"
            << "Limite alto" << false;
        QTest::newRow("update wrap removed")
            << "Exception: Erro ao atualizar cliente: Exception: Limite alto"
            << "Limite alto" << false;
        // A class name goes whole: "SocketException: reset" never becomes
        // "Socketreset" (nor "Timeoutsem resposta").
        QTest::newRow("class names go whole, never glued")
            << "Exception: Erro ao criar cliente: SocketException: reset"
            << "Erro ao criar cliente: reset" << false;
        QTest::newRow("time-out, no glue")
            << "Exception: Erro ao criar cliente: TimeoutException: sem resposta em 60 s"
            << "Erro ao criar cliente: sem resposta em 60 s" << false;
    }
    // A row passes only if both the message text and the warning flag match.
    void failureTextToMessage() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, warning);
        const customer_form::FailureMessage m = customer_form::messageForFailure(failure);
        QCOMPARE(m.text, message);
        QCOMPARE(m.warning, warning);
    }
};

QTEST_GUILESS_MAIN(TestCustomerFormRules)
#include "tst_customer_form_rules.moc"
