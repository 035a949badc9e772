/*
 * Reads a Company from a JSON object through StrictReader: a key that is absent takes the struct's
 * default, but a key present with the wrong JSON kind throws rather than falling back. The nested
 * stats object is read only when present.
 */
#include "models/company.h"

#include "utils/json_readers.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

Company Company::fromMap(const OrderedJson& map) {
    StrictReader in(map);
    Company company;
    company.id = in.optionalInteger("id").value_or(0);
    company.name = in.optionalString("name").value_or(QString());
    company.tradeName = in.optionalString("trade_name");
    company.subdomain = in.optionalString("subdomain");
    company.cnpj = in.optionalString("cnpj");
    company.cpf = in.optionalString("cpf");
    company.email = in.optionalString("email");
    company.phone = in.optionalString("phone");
    company.address = in.optionalString("address");
    company.city = in.optionalString("city");
    company.state = in.optionalString("state");
    company.zipCode = in.optionalString("zip_code");
    company.logoPath = in.optionalString("logo_path");
    // These defaults ("basic", 5, 1000) equal the struct's initialisers, so an absent key gives
    // the same value as a default-constructed Company.
    company.planType = in.optionalString("plan_type").value_or(QStringLiteral("basic"));
    company.maxUsers = in.optionalInteger("max_users").value_or(5);
    company.maxProducts = in.optionalInteger("max_products").value_or(1000);
    // Active only for JSON true or a number equal to 1.0; the text "1", 0, another number or a
    // missing key all give false.
    const OrderedJson* active = in.find("is_active");
    company.isActive = active && ((active->isBool() && active->toBool()) ||
                                  (active->isNumber() && active->toDouble() == 1.0));
    company.createdAt = in.optionalDateTimeString("created_at");
    company.updatedAt = in.optionalDateTimeString("updated_at");
    if (const OrderedJson* stats = in.present("stats")) {
        // A stats value of another kind throws, naming the key, the type found and the type
        // expected. An object goes to CompanyStats, whose exceptions pass through unchanged.
        if (!stats->isObject())
            throw JsonTypeError(QStringLiteral("stats"), stats->typeName(),
                                QStringLiteral("Map<String, dynamic>?"));
        company.stats = CompanyStats::fromMap(*stats);
    }
    return company;
}
