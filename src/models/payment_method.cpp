/*
 * Maps each payment method to the label the seller reads and the code the backend stores, and
 * reads stored codes back. Card and MercadoPago share their codes with CreditCard and Other, so
 * code() is not one-to-one and fromCode can only give back CreditCard and Other. storedMethod and
 * isStoreCredit accept any case, and storedLabel turns a stored code into a label only where the
 * code names one method for certain.
 */
#include "models/payment_method.h"

QString payment_method::label(PaymentMethod method) {
    switch (method) {
        case PaymentMethod::Cash:
            return QStringLiteral("Dinheiro");
        case PaymentMethod::Card:
            return QStringLiteral("Cartão");
        case PaymentMethod::Pix:
            return QStringLiteral("PIX");
        case PaymentMethod::MercadoPago:
            return QStringLiteral("Mercado Pago");
        case PaymentMethod::CreditCard:
            return QStringLiteral("Cartão de Crédito");
        case PaymentMethod::DebitCard:
            return QStringLiteral("Cartão de Débito");
        case PaymentMethod::Transfer:
            return QStringLiteral("Transferência");
        case PaymentMethod::StoreCredit:
            return QStringLiteral("Fiado");
        case PaymentMethod::Other:
            return QStringLiteral("Outro");
    }
    // Reached only for a value outside the enumerators, which gets an empty label.
    return {};
}

QString payment_method::code(PaymentMethod method) {
    switch (method) {
        case PaymentMethod::Cash:
            return QStringLiteral("dinheiro");
        case PaymentMethod::Card:
        // Card is recorded as a credit card whichever card the customer used, so code(Card) equals
        // code(CreditCard).
        case PaymentMethod::CreditCard:
            return QStringLiteral("cartao_credito");
        case PaymentMethod::Pix:
            return QStringLiteral("pix");
        case PaymentMethod::DebitCard:
            return QStringLiteral("cartao_debito");
        case PaymentMethod::Transfer:
            return QStringLiteral("transferencia");
        case PaymentMethod::StoreCredit:
            return QStringLiteral("fiado");
        case PaymentMethod::MercadoPago:
        // Both write "outro", so reading "outro" back gives Other.
        case PaymentMethod::Other:
            return QStringLiteral("outro");
    }
    return {};
}

std::optional<PaymentMethod> payment_method::fromCode(QStringView code) {
    // Card and MercadoPago share their codes with CreditCard and Other.
    for (const PaymentMethod method :
         {PaymentMethod::Cash, PaymentMethod::CreditCard, PaymentMethod::DebitCard,
          PaymentMethod::Pix, PaymentMethod::StoreCredit, PaymentMethod::Transfer,
          PaymentMethod::Other})
        if (code == payment_method::code(method)) return method;
    return std::nullopt;
}

std::optional<PaymentMethod> payment_method::storedMethod(QStringView code) {
    // Lower-cases first because fromCode compares exactly: "PIX" becomes "pix" and yields Pix.
    return fromCode(code.toString().toLower());
}

bool payment_method::isStoreCredit(QStringView code) {
    // Compares without case directly, so this check agrees with storedMethod for any spelling of
    // "fiado".
    return code.compare(u"fiado", Qt::CaseInsensitive) == 0;
}

QString payment_method::storedLabel(const QString& code, bool transferByLabel) {
    const std::optional<PaymentMethod> method = storedMethod(code);
    // A code that names no method, say "boleto", is shown as stored, in its original case.
    if (!method) return code;
    switch (*method) {
        case PaymentMethod::Cash:
        case PaymentMethod::CreditCard:
        case PaymentMethod::DebitCard:
        case PaymentMethod::Pix:
        case PaymentMethod::StoreCredit:
            return label(*method);
        case PaymentMethod::Transfer:
            // With transferByLabel false the stored text is kept, so "TRANSFERENCIA" is shown as
            // it was written.
            return transferByLabel ? label(*method) : code;
        case PaymentMethod::Card:
        case PaymentMethod::MercadoPago:
        case PaymentMethod::Other:
            // "outro" may have been a Mercado Pago share, so the stored text is shown instead of
            // the label "Outro".
            break;
    }
    return code;
}
