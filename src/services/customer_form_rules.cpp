/*
 * Turns what the customer form's fields hold into masks, per-field error messages, the Customer
 * record a save sends and the message a failed save shows. Document and e-mail checks defer to
 * CustomerService's validators, and limit text goes through money::typedCents, so the limit checks
 * and creditLimitOf read an amount the same way. buildRecord reports nothing itself and reads an
 * unreadable limit as zero, so it relies on the checks having run first. A failure message is
 * picked by the failure's kind first, then by phrases recognised in its words.
 */
#include "services/customer_form_rules.h"

#include <QRegularExpression>

#include "services/customer_service.h"
#include "utils/failure_detail.h"
#include "utils/format_utils.h"
#include "utils/money.h"

namespace customer_form {

// Example: "11999998888" gives "(11) 99999-8888", "11999" gives "(11) 999", and "1133334444" gives
// "(11) 33334-444"; under three digits nothing is added.
QString phoneMask(const QString& d) {
    if (d.size() < 3) return d;
    const QString area = u'(' + d.left(2) + QStringLiteral(") ");
    if (d.size() <= 7) return area + d.mid(2);
    return area + d.mid(2, 5) + u'-' + d.mid(7);
}

// "01310100" becomes "01310-100"; five digits or fewer stay bare.
QString cepMask(const QString& d) {
    if (d.size() <= 5) return d;
    return d.left(5) + u'-' + d.mid(5);
}

// Any type but "cnpj", including an empty one, is masked as a CPF.
QString documentMask(const QString& digits, const QString& documentType) {
    return documentType == u"cnpj" ? CustomerService::formatCNPJ(digits)
                                   : CustomerService::formatCPF(digits);
}

int documentMaxDigits(const QString& documentType) {
    return documentType == u"cnpj" ? 14 : 11;
}

std::optional<QString> nameError(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Nome é obrigatório");
    return std::nullopt;
}

std::optional<QString> emailError(const QString& text) {
    const QString trimmed = text.trimmed();
    // An empty field passes because the e-mail is optional; only typed text is checked.
    if (!trimmed.isEmpty() && !CustomerService::isValidEmail(trimmed))
        return QStringLiteral("Email inválido");
    return std::nullopt;
}

std::optional<QString> documentError(const QString& text, const QString& documentType) {
    if (text.trimmed().isEmpty()) return std::nullopt;  // the document is optional
    const QString digits = FormatUtils::getDigitsOnly(text);
    if (documentType == u"cnpj") {
        // The length is tested first, so a short number gets the digit-count message instead of
        // "inválido".
        if (digits.size() != 14) return QStringLiteral("CNPJ deve ter 14 dígitos");
        if (!CustomerService::isValidCNPJ(digits)) return QStringLiteral("CNPJ inválido");
        return std::nullopt;
    }
    if (digits.size() != 11) return QStringLiteral("CPF deve ter 11 dígitos");
    if (!CustomerService::isValidCPF(digits)) return QStringLiteral("CPF inválido");
    return std::nullopt;
}

namespace {

// Read as the shop writes money: "1,5", "1.500,50". A sign, a word, "1e2"
// or a third decimal holds no limit, and neither does an amount past the
// ceiling: no shop gives that much credit.
std::optional<qint64> readLimit(const QString& text) {
    return money::typedCents(text);
}

std::optional<QString> limitValueError(const QString& text) {
    if (!readLimit(text)) return QStringLiteral("Valor inválido");
    return std::nullopt;
}

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace

std::optional<QString> optionalCreditLimitError(const QString& text) {
    // The page lets the limit stay blank; requiredCreditLimitError below is the panel's version
    // and refuses blank text.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return limitValueError(text);
}

std::optional<QString> requiredCreditLimitError(const QString& text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Limite de crédito é obrigatório");
    return limitValueError(text);
}

std::optional<QString> cepError(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    // Only the digit count matters: "01310-100" and "01310 100" both pass.
    if (FormatUtils::getDigitsOnly(text).size() != 8)
        return QStringLiteral("CEP deve ter 8 dígitos");
    return std::nullopt;
}

Money creditLimitOf(const QString& text) {
    // Text that holds no readable amount becomes zero here, so a limit the checks would reject is
    // saved as 0.
    return Money::fromCents(readLimit(text).value_or(0));
}

QString creditLimitText(Money limit) {
    return limit.formatDecimal();
}

Customer buildRecord(const std::optional<Customer>& editing, const Input& input) {
    Customer c;
    // A new customer goes out with id 0, companyId 0 and createdAt now; an edit keeps those three
    // from the edited record.
    c.id = editing ? editing->id : 0;
    c.companyId = editing ? editing->companyId : 0;
    c.name = input.name.trimmed();
    c.email = trimmedOrNone(input.email);
    c.phone = trimmedOrNone(input.phone);
    // A blank document leaves c.document at the Customer default; a typed one is stored as bare
    // digits, whatever its mask.
    if (!input.document.trimmed().isEmpty())
        c.document = FormatUtils::getDigitsOnly(input.document);
    c.documentType = input.documentType;
    c.address = trimmedOrNone(input.address);
    c.city = trimmedOrNone(input.city);
    c.state = trimmedOrNone(input.state);
    if (!input.cep.trimmed().isEmpty()) c.zipCode = FormatUtils::getDigitsOnly(input.cep);
    if (input.birthDate)
        c.birthDate = DateTime::local(input.birthDate->year(), input.birthDate->month(),
                                      input.birthDate->day());
    c.creditLimit = creditLimitOf(input.creditLimit);
    // Pending debt, its sale count and the active flag are set afresh on every save, edits
    // included.
    c.pendingDebt = Money();
    c.pendingSalesCount = 0;
    c.isActive = true;
    // One clock reading feeds both stamps, so a new record has createdAt equal to updatedAt.
    const DateTime now = DateTime::now();
    c.createdAt = editing ? editing->createdAt : now;
    c.updatedAt = now;
    return c;
}

namespace {

FailureMessage sessionExpired() {
    return {QStringLiteral("Sessão expirada. Faça login novamente"), false};
}

FailureMessage connectionLost() {
    return {QStringLiteral("Erro de conexão. Verifique sua internet"), false};
}

// The words the form recognises in what it was told, first match wins.
std::optional<FailureMessage> recognised(const QString& words) {
    // Lowercased once, so "CPF Inválido" matches the lowercase phrases below.
    const QString t = words.toLower();
    const auto has = [&t](const char16_t* part) { return t.contains(QStringView(part)); };
    // Order decides: a text that mentions both "email" and "cpf" with "inválido" reads as the
    // e-mail message. The field messages come back as warnings, and the session and connection
    // messages as errors.
    if (has(u"documento já cadastrado") || has(u"documento ja cadastrado"))
        return FailureMessage{QStringLiteral("Este CPF/CNPJ já está cadastrado no sistema"), true};
    if (has(u"nome") && has(u"obrigatório"))
        return FailureMessage{QStringLiteral("Nome é obrigatório"), true};
    if (has(u"email") && has(u"inválido"))
        return FailureMessage{QStringLiteral("Email inválido"), true};
    if (has(u"cpf") && has(u"inválido"))
        return FailureMessage{QStringLiteral("CPF inválido"), true};
    if (has(u"cnpj") && has(u"inválido"))
        return FailureMessage{QStringLiteral("CNPJ inválido"), true};
    if (has(u"token não encontrado")) return sessionExpired();
    if (has(u"conexão")) return connectionLost();
    return std::nullopt;
}

}  // namespace

FailureMessage messageForFailure(const FailureReason& failure) {
    // A missing sign-in wins over any words the failure carries.
    if (failure.kind == FailureKind::NotSignedIn) return sessionExpired();
    // The backend's words (or the service's stand-in for a refusal without
    // any) are shown as written when the form does not recognise them.
    if (!failure.message.isEmpty())
        return recognised(failure.message).value_or(FailureMessage{failure.message, false});
    // An HTTP status with no words from the backend reads as a lost connection.
    if (failure.kind == FailureKind::HttpStatus) return connectionLost();
    // No words of the backend: the failure's own, by its kind ("Erro ao
    // criar cliente: sem resposta do servidor em 60 s").
    if (failure.kind == FailureKind::Transport || failure.kind == FailureKind::TimedOut)
        return {failureDetail(failure), false};
    // Other kinds, such as an unreadable reply, are matched by their text form before falling back
    // to failureDetail.
    if (std::optional<FailureMessage> known = recognised(failure.text)) return *known;
    return {failureDetail(failure), false};
}

FailureMessage messageForFailure(const QString& failureText) {
    // Example: "Exception: Erro ao criar cliente: Exception: Timeout" loses both wrappers and
    // shows "Timeout".
    if (std::optional<FailureMessage> known = recognised(failureText)) return *known;
    QString shown = failureText;
    shown.remove(QStringLiteral("Exception: Erro ao criar cliente: Exception: "));
    shown.remove(QStringLiteral("Exception: Erro ao atualizar cliente: Exception: "));
    // Whole class names only: "SocketException: x" must not become "Socketx".
    static const QRegularExpression className(QStringLiteral("\\b[A-Za-z]*Exception: "));
    shown.remove(className);
    return {shown, false};
}

QDate earliestBirthDate() {
    return QDate(1900, 1, 1);
}

QDate initialPickerDate(const std::optional<QDate>& chosen, const QDate& today) {
    // 30 × 365 = 10950 days, about thirty years back and a few leap days short.
    return chosen ? *chosen : today.addDays(-30 * 365);
}

}  // namespace customer_form
