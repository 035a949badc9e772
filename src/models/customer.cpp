/*
 * Converts a Customer to and from JSON and formats its fields for display. Reading uses
 * TextFormReader and falls back to defaults instead of throwing. The full map, the create body and
 * the update body all go through insertEditable, so the editable fields keep the same order in all
 * three. Display masks apply only at exact lengths, and anything else is returned as stored.
 */
#include "models/customer.h"

#include "utils/format_utils.h"
#include "utils/json_readers.h"
#include "utils/json_write.h"
#include "utils/ordered_json.h"

Customer Customer::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    Customer c;
    c.id = in.integer("id").value_or(0);
    c.companyId = in.integer("company_id").value_or(0);
    c.name = in.text("name").value_or(QString());
    c.email = in.text("email");
    c.phone = in.text("phone");
    c.document = in.text("document");
    c.documentType = in.text("document_type").value_or(QStringLiteral("cpf"));
    c.address = in.text("address");
    c.city = in.text("city");
    c.state = in.text("state");
    c.zipCode = in.text("zip_code");
    c.birthDate = in.dateTime("birth_date");
    // A missing or unreadable credit limit or debt becomes a zero Money.
    c.creditLimit = in.money("credit_limit").value_or(Money());
    c.pendingDebt = in.money("pending_debt").value_or(Money());
    c.pendingSalesCount = in.integer("pending_sales_count").value_or(0);
    c.isActive = in.flag("is_active");
    // createdAt and updatedAt are not optional, so they are read with dateTimeOrNow rather than
    // with dateTime, which birth_date uses and which may leave it absent.
    c.createdAt = in.dateTimeOrNow("created_at");
    c.updatedAt = in.dateTimeOrNow("updated_at");
    return c;
}

namespace {

// The fields a form edits, in the order both bodies and the full map share.
void insertEditable(OrderedJson& out, const Customer& c) {
    using json_write::orNull;
    out.insert(QStringLiteral("name"), c.name);
    out.insert(QStringLiteral("email"), orNull(c.email));
    out.insert(QStringLiteral("phone"), orNull(c.phone));
    out.insert(QStringLiteral("document"), orNull(c.document));
    out.insert(QStringLiteral("document_type"), c.documentType);
    out.insert(QStringLiteral("address"), orNull(c.address));
    out.insert(QStringLiteral("city"), orNull(c.city));
    out.insert(QStringLiteral("state"), orNull(c.state));
    out.insert(QStringLiteral("zip_code"), orNull(c.zipCode));
    // The birth date is written as a date only, or as null when absent.
    out.insert(QStringLiteral("birth_date"), json_write::dateOrNull(c.birthDate));
}

}  // namespace

OrderedJson Customer::toJson() const {
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("company_id"), companyId);
    insertEditable(out, *this);
    out.insert(QStringLiteral("credit_limit"), creditLimit.toJson());
    out.insert(QStringLiteral("pending_debt"), pendingDebt.toJson());
    out.insert(QStringLiteral("pending_sales_count"), pendingSalesCount);
    // is_active is written as 1 or 0, not as a JSON boolean.
    out.insert(QStringLiteral("is_active"), isActive ? 1 : 0);
    out.insert(QStringLiteral("created_at"), createdAt.toIso8601String());
    out.insert(QStringLiteral("updated_at"), updatedAt.toIso8601String());
    return out;
}

// The create body leaves out id, company_id, pending debt, sales count, the active flag and the
// timestamps; credit_limit follows the editable fields.
OrderedJson Customer::toCreateJson() const {
    OrderedJson out = OrderedJson::object();
    insertEditable(out, *this);
    out.insert(QStringLiteral("credit_limit"), creditLimit.toJson());
    return out;
}

OrderedJson Customer::toUpdateJson() const {
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    insertEditable(out, *this);
    out.insert(QStringLiteral("credit_limit"), creditLimit.toJson());
    return out;
}

QString Customer::creditStatus() const {
    // The limit is checked first because a debt over the limit is also positive. With a limit of
    // 100, a debt of 150 gives "LIMITE EXCEDIDO", 50 gives "COM DÉBITO" and 0 gives "EM DIA". With
    // a zero limit, any positive debt counts as exceeded.
    if (pendingDebt > creditLimit) return QStringLiteral("LIMITE EXCEDIDO");
    if (pendingDebt.isPositive()) return QStringLiteral("COM DÉBITO");
    return QStringLiteral("EM DIA");
}

QString Customer::formattedDocument() const {
    if (!document || document->isEmpty()) return QString();
    const QString& d = *document;
    // The document is not stripped of punctuation, so only bare digits are masked. For example,
    // cpf "12345678901" becomes "123.456.789-01", and cnpj "12345678000195" becomes
    // "12.345.678/0001-95". A text already masked as cpf has 14 characters and is returned
    // unchanged.
    if (documentType == u"cpf" && d.size() == 11)
        return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    if (documentType == u"cnpj" && d.size() == 14)
        return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' +
               d.mid(12, 2);
    return d;
}

QString Customer::formattedPhone() const {
    if (!phone || phone->isEmpty()) return QString();
    // Unlike the document, the phone is reduced to digits first. "11987654321" becomes "(11)
    // 98765-4321" and "1133334444" becomes "(11) 3333-4444". Any other length returns the original
    // text, not the digits.
    const QString digits = FormatUtils::getDigitsOnly(*phone);
    if (digits.size() == 11)
        return u'(' + digits.mid(0, 2) + QStringLiteral(") ") + digits.mid(2, 5) + u'-' +
               digits.mid(7, 4);
    if (digits.size() == 10)
        return u'(' + digits.mid(0, 2) + QStringLiteral(") ") + digits.mid(2, 4) + u'-' +
               digits.mid(6, 4);
    return *phone;
}

QString Customer::formattedCreditLimit() const {
    return creditLimit.format();
}

QString Customer::formattedPendingDebt() const {
    return pendingDebt.format();
}

// The formatted helpers are used here, so an absent document shows as empty text.
QString Customer::toString() const {
    return QStringLiteral(
               "Customer(id: %1, name: %2, document: %3, creditLimit: %4, pendingDebt: %5)")
        .arg(QString::number(id), name, formattedDocument(), formattedCreditLimit(),
             formattedPendingDebt());
}
