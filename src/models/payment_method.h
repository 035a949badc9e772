#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// How a customer pays, with the label the seller reads and the code the
// backend stores. The point of sale's "Cartão" takes debit and credit alike
// and is recorded as a credit card; its "Mercado Pago" share is paid on the
// provider's page and recorded as "outro". Neither can be told apart once
// stored, so reading a code never gives them back.
enum class PaymentMethod {
    Cash,         // "Dinheiro", "dinheiro"
    Card,         // "Cartão", "cartao_credito"
    Pix,          // "PIX", "pix"
    MercadoPago,  // "Mercado Pago", "outro"
    CreditCard,   // "Cartão de Crédito", "cartao_credito"
    DebitCard,    // "Cartão de Débito", "cartao_debito"
    Transfer,     // "Transferência", "transferencia"
    StoreCredit,  // "Fiado", "fiado"
    Other,        // "Outro", "outro"
};

namespace payment_method {

QString label(PaymentMethod method);
QString code(PaymentMethod method);
// The method a stored code stands for, compared exactly as the backend
// writes codes (lower case); none for any other text.
std::optional<PaymentMethod> fromCode(QStringView code);
// The method a code read from a record stands for, in any case ("FIADO" as
// "fiado"): records show what older clients and hand edits stored.
std::optional<PaymentMethod> storedMethod(QStringView code);
// Whether a stored code is store credit ("fiado"), in any case: such an entry
// records a debt, never money received. The one rule for every record.
bool isStoreCredit(QStringView code);
// A stored code as records show it: the label of a code that names one
// method for certain (cash, either card, PIX, store credit and, where
// `transferByLabel`, a transfer), matched in any case; any other text as
// stored.
QString storedLabel(const QString& code, bool transferByLabel);

}  // namespace payment_method
