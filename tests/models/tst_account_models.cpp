/*
 * Checks how User, Company and CompanyStats are read from parsed JSON maps, and how User's role
 * checks compare its type. The view overloads turn each parsed struct back into an OrderedJson
 * object under the API key names, so the readsUsers and readsCompanies rows can name only the keys
 * they are about and COMPARE_SUBSET checks each one by value and kind. Failure rows carry a
 * Failure tag that picks whether a JsonTypeError or a FormatException must be thrown. main fixes
 * the time zone before any test runs, since local timestamps are read and printed in it.
 */
#include <QCoreApplication>
#include <QTest>

#include "model_json.h"
#include "models/company.h"
#include "models/company_stats.h"
#include "models/user.h"
#include "utils/format_exception.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

namespace {

// Users and companies are never written back; the tests view their fields
// as JSON so that rows can name just the fields they are about.
OrderedJson view(const std::optional<qint64>& v) {
    // An empty optional becomes a default OrderedJson, which the expected rows write as null; a
    // present value keeps its integer kind, so a row expecting 7 does not match 7.0.
    return v ? OrderedJson(*v) : OrderedJson();
}
OrderedJson view(const std::optional<QString>& v) {
    return v ? OrderedJson(*v) : OrderedJson();
}
OrderedJson view(const std::optional<DateTime>& v) {
    // Timestamps are compared as ISO 8601 text: in the rows a space-separated input comes back
    // with a T, .000 milliseconds and no zone, while an input ending in Z keeps the Z.
    return v ? OrderedJson(v->toIso8601String()) : OrderedJson();
}

// name, email, user_type and is_active are inserted as they stand and the optional fields through
// view, so an absent optional field shows as null instead of being left out.
OrderedJson view(const User& u) {
    OrderedJson o = OrderedJson::object();
    o.insert("id", view(u.id));
    o.insert("name", u.name);
    o.insert("email", u.email);
    o.insert("user_type", u.userType);
    o.insert("photo_path", view(u.photoPath));
    o.insert("is_active", u.isActive);
    o.insert("company_id", view(u.companyId));
    o.insert("company_name", view(u.companyName));
    o.insert("company_trade_name", view(u.companyTradeName));
    o.insert("subdomain", view(u.subdomain));
    o.insert("plan_type", view(u.planType));
    o.insert("created_at", view(u.createdAt));
    o.insert("updated_at", view(u.updatedAt));
    return o;
}

// The rows expect the counts as integers and revenue_today as a real, so a count read as a real or
// a revenue kept as an integer fails the subset check.
OrderedJson view(const CompanyStats& s) {
    OrderedJson o = OrderedJson::object();
    o.insert("total_users", s.totalUsers);
    o.insert("total_products", s.totalProducts);
    o.insert("total_customers", s.totalCustomers);
    o.insert("sales_today", s.salesToday);
    o.insert("revenue_today", s.revenueToday);
    return o;
}

OrderedJson view(const Company& c) {
    OrderedJson o = OrderedJson::object();
    o.insert("id", c.id);
    o.insert("name", c.name);
    o.insert("trade_name", view(c.tradeName));
    o.insert("subdomain", view(c.subdomain));
    o.insert("cnpj", view(c.cnpj));
    o.insert("zip_code", view(c.zipCode));
    o.insert("logo_path", view(c.logoPath));
    o.insert("plan_type", c.planType);
    o.insert("max_users", c.maxUsers);
    o.insert("max_products", c.maxProducts);
    o.insert("is_active", c.isActive);
    o.insert("created_at", view(c.createdAt));
    // A company without stats shows stats as null, which the empty-object row expects.
    o.insert("stats", c.stats ? view(*c.stats) : OrderedJson());
    return o;
}

// Which exception a failure row expects: Type for JsonTypeError, Format for FormatException.
enum class Failure { Type, Format };

}  // namespace

// Registers Failure with Qt's meta-type system so addColumn<Failure> and QFETCH can carry it in
// test rows.
Q_DECLARE_METATYPE(Failure)

class TestAccountModels : public QObject {
    Q_OBJECT
private slots:
    void readsUsers_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // The three keys a user must have; each row appends its own keys after them.
        const char* base = "'name': 'Ana', 'email': 'ana@loja.com', 'user_type': 'admin'";
        // extra is spliced between base and the closing brace, so it must already be double-quoted
        // and start with a comma, which is why callers pass it through jsonText themselves.
        auto row = [&](const char* name, const QByteArray& extra, const char* expected) {
            QTest::newRow(name) << "{" + jsonText(base) + extra + "}" << jsonText(expected);
        };
        // With only the required keys, every optional field reads as null and is_active as false.
        row("only the required keys", "",
            "{'id':null,'name':'Ana','email':'ana@loja.com','user_type':'admin','photo_path':null,"
            "'is_active':false,'company_id':null,'company_name':null,'company_trade_name':null,"
            "'subdomain':null,'plan_type':null,'created_at':null,'updated_at':null}");
        // The id is taken from an integer or from text holding an integer, but a real, a word or a
        // list leaves it absent instead of throwing.
        row("id as text", jsonText(", 'id': '7'"), "{'id': 7}");
        row("id as a real is no id", jsonText(", 'id': 7.0"), "{'id': null}");
        row("id as a word, a flag or a list is no id",
            jsonText(", 'id': 'sete', 'company_id': [1]"), "{'id': null, 'company_id': null}");
        row("company keys",
            jsonText(", 'company_id': '12', 'company_name': 'Loja', "
                     "'company_trade_name': 'Loja X', 'subdomain': 'lojax', "
                     "'plan_type': 'pro'"),
            "{'company_id': 12, 'company_name': 'Loja', 'company_trade_name': 'Loja X',"
            " 'subdomain': 'lojax', 'plan_type': 'pro'}");
        // In these rows is_active is true only for text '1', integer 1 or JSON true; the text
        // 'true' reads false.
        row("active as text 1", jsonText(", 'is_active': '1'"), "{'is_active': true}");
        row("active as number 1", jsonText(", 'is_active': 1"), "{'is_active': true}");
        row("active as JSON true", jsonText(", 'is_active': true"), "{'is_active': true}");
        row("text true is not active", jsonText(", 'is_active': 'true'"), "{'is_active': false}");
        // password is accepted but appears nowhere in the view, so only photo_path can be checked
        // here; userFails shows it is still type-checked.
        row("password read and dropped", jsonText(", 'password': 'segredo', 'photo_path': 'a.png'"),
            "{'photo_path': 'a.png'}");
        // A space-separated timestamp reads as local time and one ending in Z as UTC, as the
        // trailing Z kept in the expected updated_at shows.
        row("date and time separated by a space",
            jsonText(", 'created_at': '2025-03-05 10:20:30', 'updated_at': '2025-03-05T13:20:30Z'"),
            "{'created_at': '2025-03-05T10:20:30.000',"
            " 'updated_at': '2025-03-05T13:20:30.000Z'}");
        // An explicit null behaves like a missing key rather than a type error.
        row("null values read as absent", jsonText(", 'photo_path': null, 'created_at': null"),
            "{'photo_path': null, 'created_at': null}");
    }
    void readsUsers() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // json() aborts the run on malformed JSON, so a broken table row shows up as a fatal
        // error, not as a failed comparison.
        COMPARE_SUBSET(view(User::fromMap(json(input))), json(expected));
    }

    // Missing or wrongly kinded required keys, and wrongly kinded optional ones, throw
    // JsonTypeError; a string timestamp that cannot be read throws FormatException, so a number
    // timestamp fails on its kind before any parsing.
    void userFails_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("no user_type")
            << jsonText("{'name': 'Ana', 'email': 'a@b'}") << Failure::Type;
        QTest::newRow("name a number")
            << jsonText("{'name': 5, 'email': 'a@b', 'user_type': 'admin'}") << Failure::Type;
        QTest::newRow("email null")
            << jsonText("{'name': 'Ana', 'email': null, 'user_type': 'admin'}") << Failure::Type;
        QTest::newRow("photo_path a number")
            << jsonText("{'name': 'Ana', 'email': 'a@b', 'user_type': 'admin', 'photo_path': 5}")
            << Failure::Type;
        QTest::newRow("password a number")
            << jsonText("{'name': 'Ana', 'email': 'a@b', 'password': 123, 'user_type': 'admin'}")
            << Failure::Type;
        QTest::newRow("created_at a number")
            << jsonText(
                   "{'name': 'Ana', 'email': 'a@b', 'user_type': 'admin', 'created_at': 20250305}")
            << Failure::Type;
        QTest::newRow("created_at a word")
            << jsonText(
                   "{'name': 'Ana', 'email': 'a@b', 'user_type': 'admin', 'created_at': 'ontem'}")
            << Failure::Format;
    }
    void userFails() {
        QFETCH(QByteArray, input);
        QFETCH(Failure, failure);
        // QVERIFY_THROWS_EXCEPTION takes the exception type at compile time, hence one call per
        // Failure value.
        if (failure == Failure::Type)
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, User::fromMap(json(input)));
        else
            QVERIFY_THROWS_EXCEPTION(FormatException, User::fromMap(json(input)));
    }

    // The role checks compare user_type exactly: a capitalised 'Admin' matches none of them, and
    // super_admin answers only isSuperAdmin.
    void roleChecksAreExact_data() {
        QTest::addColumn<QString>("userType");
        QTest::addColumn<bool>("superAdmin");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("owner");
        QTest::newRow("admin") << "admin" << false << true << false;
        QTest::newRow("Admin in capitals") << "Admin" << false << false << false;
        QTest::newRow("super_admin is not admin") << "super_admin" << true << false << false;
        QTest::newRow("owner") << "owner" << false << false << true;
        QTest::newRow("seller") << "seller" << false << false << false;
    }
    void roleChecksAreExact() {
        QFETCH(QString, userType);
        QFETCH(bool, superAdmin);
        QFETCH(bool, admin);
        QFETCH(bool, owner);
        // Only userType is set; every other field keeps its default.
        const User user{.userType = userType};
        QCOMPARE(user.isSuperAdmin(), superAdmin);
        QCOMPARE(user.isAdmin(), admin);
        QCOMPARE(user.isOwner(), owner);
    }

    // The empty object shows Company's defaults: id 0, empty name, plan_type 'basic', max_users 5,
    // max_products 1000, inactive and no stats.
    void readsCompanies_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty object: defaults")
            << jsonText("{}")
            << jsonText(
                   "{'id':0,'name':'','trade_name':null,'subdomain':null,'cnpj':null,"
                   "'zip_code':null,'logo_path':null,'plan_type':'basic','max_users':5,"
                   "'max_products':1000,'is_active':false,'created_at':null,'stats':null}");
        QTest::newRow("full company")
            << jsonText(
                   "{'id': 3, 'name': 'Loja', 'trade_name': 'Loja X', 'subdomain': 'lojax',"
                   " 'cnpj': '12345678000199', 'zip_code': '01001000', 'logo_path': 'l.png',"
                   " 'plan_type': 'pro', 'max_users': 10, 'max_products': 5000, 'is_active': 1,"
                   " 'created_at': '2025-03-05 10:00:00'}")
            << jsonText(
                   "{'id':3,'name':'Loja','trade_name':'Loja X','subdomain':'lojax',"
                   "'cnpj':'12345678000199','zip_code':'01001000','logo_path':'l.png',"
                   "'plan_type':'pro','max_users':10,'max_products':5000,'is_active':true,"
                   "'created_at':'2025-03-05T10:00:00.000','stats':null}");
        // Unlike User, Company treats text '1' as inactive; integer 1 and JSON true are active.
        QTest::newRow("text 1 is not active")
            << jsonText("{'is_active': '1'}") << jsonText("{'is_active': false}");
        QTest::newRow("JSON true is active")
            << jsonText("{'is_active': true}") << jsonText("{'is_active': true}");
        // A null name or plan_type falls back to the default instead of throwing.
        QTest::newRow("null name and plan take defaults")
            << jsonText("{'name': null, 'plan_type': null}")
            << jsonText("{'name': '', 'plan_type': 'basic'}");
        // Missing stats counts read as 0, and a revenue given as numeric text is parsed into a
        // real.
        QTest::newRow("stats with only a revenue text")
            << jsonText("{'stats': {'revenue_today': '1234.56'}}")
            << jsonText(
                   "{'stats': {'total_users': 0, 'total_products': 0, 'total_customers': 0,"
                   " 'sales_today': 0, 'revenue_today': 1234.56}}");
        // An integer revenue must come out as the real 99.0, since containsSubset tells 99 and
        // 99.0 apart.
        QTest::newRow("stats with counts and a numeric revenue")
            << jsonText(
                   "{'stats': {'total_users': 2, 'total_products': 40, 'total_customers': 7,"
                   " 'sales_today': 3, 'revenue_today': 99}}")
            << jsonText(
                   "{'stats': {'total_users': 2, 'total_products': 40, 'total_customers': 7,"
                   " 'sales_today': 3, 'revenue_today': 99.0}}");
    }
    void readsCompanies() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        COMPARE_SUBSET(view(Company::fromMap(json(input))), json(expected));
    }

    // Company is strict where User is lenient: id, max_users and max_products must be JSON
    // integers, so text '3' or real 10.0 throw JsonTypeError. stats must be an object with integer
    // counts, and revenue text that is not a number is a FormatException.
    void companyFails_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("id as text") << jsonText("{'id': '3'}") << Failure::Type;
        QTest::newRow("max_users as a real") << jsonText("{'max_users': 10.0}") << Failure::Type;
        QTest::newRow("max_products as text")
            << jsonText("{'max_products': '10'}") << Failure::Type;
        QTest::newRow("name a number") << jsonText("{'name': 5}") << Failure::Type;
        QTest::newRow("trade_name a number") << jsonText("{'trade_name': 5}") << Failure::Type;
        QTest::newRow("stats a list") << jsonText("{'stats': []}") << Failure::Type;
        QTest::newRow("stats count as text")
            << jsonText("{'stats': {'total_users': '3'}}") << Failure::Type;
        QTest::newRow("stats revenue not a number")
            << jsonText("{'stats': {'revenue_today': 'muito'}}") << Failure::Format;
        QTest::newRow("created_at a word")
            << jsonText("{'created_at': 'ontem'}") << Failure::Format;
    }
    void companyFails() {
        QFETCH(QByteArray, input);
        QFETCH(Failure, failure);
        if (failure == Failure::Type)
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, Company::fromMap(json(input)));
        else
            QVERIFY_THROWS_EXCEPTION(FormatException, Company::fromMap(json(input)));
    }
};

// The time zone is set before QCoreApplication and before any test, so every local timestamp is
// read and printed in the same zone whatever the machine uses.
int main(int argc, char** argv) {
    useSaoPauloTime();
    QCoreApplication app(argc, argv);
    TestAccountModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_account_models.moc"
