// Categories and grids (variant attributes with their values).
#include <QJsonArray>
#include <algorithm>

#include "json_input.h"
#include "record_json.h"
#include "route_helpers.h"

namespace devbackend::catalog_routes {

namespace {

// Every write handler of this file calls this first and needs the "produtos" permission, while the
// list handlers and gridValues skip it, so any signed-in user of the company can read categories
// and grids.
void requireStockSection(Backend& backend, const ApiRequest& request) {
    requirePermission(backend, request, QStringLiteral("produtos"));
}

// Collects pointers to the records of one company, ordered by the sortKey of their names with ties
// broken by ascending id, so equal keys still come out in a fixed order; the pointers refer into
// the map and each caller uses them right away.
template <typename Map>
QList<const typename Map::mapped_type*> ofCompany(const Map& map, qint64 companyId) {
    QList<const typename Map::mapped_type*> out;
    for (const auto& record : map)
        if (record.companyId == companyId) out.append(&record);
    std::sort(out.begin(), out.end(), [](const auto* a, const auto* b) {
        const int byName = sortKey(a->name).compare(sortKey(b->name));
        return byName != 0 ? byName < 0 : a->id < b->id;
    });
    return out;
}

// Compares names case-insensitively within one company only, so "Camisetas" is taken when
// "CAMISETAS" exists; exceptId lets an update skip its own record, and creation passes 0 because
// the new record has no id yet.
template <typename Map>
bool nameTaken(const Map& map, qint64 companyId, const QString& name, qint64 exceptId) {
    return std::any_of(map.begin(), map.end(), [&](const auto& record) {
        return record.companyId == companyId && record.id != exceptId &&
               record.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Name, description and active flag, common to categories and grids.
void readCommon(const BodyReader& r, Category& record, bool creating) {
    // A create must send a name, and text() enforces that; an update that leaves the name out
    // keeps the stored one. Both are limited to 100 characters.
    record.name = creating ? r.text(QStringLiteral("name"), 100)
                           : r.optionalText(QStringLiteral("name"), 100).value_or(record.name);
    // When creating, the description is always read; when updating, it is replaced only if the key
    // is present, so leaving it out keeps the old text.
    if (creating || r.object().contains(QStringLiteral("description")))
        record.description = r.optionalText(QStringLiteral("description"), 1000);
    // The active flag defaults to true for a new record and to the stored value for an update.
    record.active = r.flag(QStringLiteral("is_active"), creating ? true : record.active);
}

// Each entry must be a string that is not blank after trimming and has at most 100 characters, or
// the whole request fails with 422. Case-insensitive repeats are dropped and the first spelling is
// kept, so ["P", " p ", "M"] gives ["P", "M"].
QStringList readValues(const BodyReader& r) {
    QStringList values;
    for (const QJsonValue& v : r.list(QStringLiteral("values"))) {
        const QString text = v.isString() ? v.toString().trimmed() : QString();
        if (text.isEmpty() || text.size() > 100)
            throw HttpError{422, BodyReader::invalid(QStringLiteral("values"))};
        if (!values.contains(text, Qt::CaseInsensitive)) values.append(text);
    }
    // The cap of 200 is checked after repeats are dropped, so 250 entries with only 60 distinct
    // values pass.
    if (values.size() > 200) throw HttpError{422, BodyReader::invalid(QStringLiteral("values"))};
    return values;
}

ApiReply listCategories(Backend& backend, ApiRequest& request) {
    QJsonArray out;
    for (const Category* c : ofCompany(backend.state.categories, request.signedIn().companyId))
        out.append(categoryJson(*c));
    return ApiReply::ok(out);
}

// The name is checked before an id is assigned, so a refused create leaves the map unchanged.
ApiReply createCategory(Backend& backend, ApiRequest& request) {
    requireStockSection(backend, request);
    BackendState& s = backend.state;
    Category c;
    c.companyId = request.signedIn().companyId;
    readCommon(BodyReader(request.jsonBody()), c, true);
    if (nameTaken(s.categories, c.companyId, c.name, 0))
        return ApiReply::refused(QStringLiteral("Já existe uma categoria com este nome"));
    c.id = BackendState::nextId(s.categories);
    c.createdAt = c.updatedAt = s.now();
    s.categories.insert(c.id, c);
    return ApiReply::ok(categoryJson(c), QStringLiteral("Categoria criada com sucesso"));
}

ApiReply updateCategory(Backend& backend, ApiRequest& request) {
    requireStockSection(backend, request);
    BackendState& s = backend.state;
    Category* stored = s.category(request.signedIn().companyId, request.argId(0));
    if (!stored) throw HttpError{404, QStringLiteral("Categoria não encontrada")};
    // The handler edits a copy and writes it back only after every check has passed, so a refusal
    // or a throw leaves the stored category as it was.
    Category c = *stored;
    readCommon(BodyReader(request.jsonBody()), c, false);
    if (nameTaken(s.categories, c.companyId, c.name, c.id))
        return ApiReply::refused(QStringLiteral("Já existe uma categoria com este nome"));
    c.updatedAt = s.now();
    *stored = c;
    return ApiReply::ok(categoryJson(c), QStringLiteral("Categoria atualizada com sucesso"));
}

ApiReply listGrids(Backend& backend, ApiRequest& request) {
    QJsonArray out;
    for (const Grid* g : ofCompany(backend.state.grids, request.signedIn().companyId))
        out.append(gridJson(*g));
    return ApiReply::ok(out);
}

// Here the values are read before the name conflict is checked, so malformed values give 422 even
// when the name is also taken.
ApiReply createGrid(Backend& backend, ApiRequest& request) {
    requireStockSection(backend, request);
    BackendState& s = backend.state;
    const BodyReader r(request.jsonBody());
    Grid g;
    g.companyId = request.signedIn().companyId;
    readCommon(r, g, true);
    // Without a "values" key the grid starts with no values.
    const QStringList values = r.has(QStringLiteral("values")) ? readValues(r) : QStringList();
    if (nameTaken(s.grids, g.companyId, g.name, 0))
        return ApiReply::refused(QStringLiteral("Já existe uma grade com este nome"));
    // The values get consecutive ids from one starting point: if nextGridValueId gives 40, then
    // ["P","M","G"] get 40, 41 and 42.
    qint64 valueId = s.nextGridValueId();
    for (const QString& v : values) g.values.append(GridValue{valueId++, v, true});
    g.id = BackendState::nextId(s.grids);
    g.createdAt = g.updatedAt = s.now();
    s.grids.insert(g.id, g);
    return ApiReply::ok(gridJson(g), QStringLiteral("Grade criada com sucesso"));
}

ApiReply updateGrid(Backend& backend, ApiRequest& request) {
    requireStockSection(backend, request);
    BackendState& s = backend.state;
    Grid* stored = s.grid(request.signedIn().companyId, request.argId(0));
    if (!stored) throw HttpError{404, QStringLiteral("Grade não encontrada")};
    const BodyReader r(request.jsonBody());
    Grid g = *stored;
    readCommon(r, g, false);
    // In updates the name conflict is checked before the values are read, which is the reverse of
    // createGrid.
    if (nameTaken(s.grids, g.companyId, g.name, g.id))
        return ApiReply::refused(QStringLiteral("Já existe uma grade com este nome"));
    // A list of values, when sent, becomes the grid's active values; values
    // that leave the list are kept inactive for the products that used them.
    if (r.has(QStringLiteral("values"))) {
        const QStringList wanted = readValues(r);
        qint64 valueId = s.nextGridValueId();
        // Stored values are never removed; each one becomes active exactly when it appears in the
        // new list, ignoring case, and keeps its stored spelling.
        for (GridValue& v : g.values) v.active = wanted.contains(v.value, Qt::CaseInsensitive);
        // Worked case: stored P, M, G and a wanted list ["m","GG"] leave P inactive, M active, G
        // inactive, and append GG as a new active value.
        for (const QString& text : wanted) {
            const bool known =
                std::any_of(g.values.begin(), g.values.end(), [&](const GridValue& v) {
                    return v.value.compare(text, Qt::CaseInsensitive) == 0;
                });
            if (!known) g.values.append(GridValue{valueId++, text, true});
        }
    }
    g.updatedAt = s.now();
    *stored = g;
    return ApiReply::ok(gridJson(g), QStringLiteral("Grade atualizada com sucesso"));
}

// This returns every value, including inactive ones, so products that use a retired value can
// still show it.
ApiReply gridValues(Backend& backend, ApiRequest& request) {
    const Grid* g = backend.state.grid(request.signedIn().companyId, request.argId(0));
    if (!g) throw HttpError{404, QStringLiteral("Grade não encontrada")};
    QJsonArray out;
    for (const GridValue& v : g->values) out.append(gridValueJson(v, g->id));
    return ApiReply::ok(out);
}

}  // namespace

// The lambdas hold a raw pointer, so the Backend must outlive the route table. Each route needs
// only a signed-in session; the write permission is checked inside the handlers.
void registerRoutes(RouteTable& routes, Backend& backend) {
    Backend* b = &backend;
    routes.add("GET", QStringLiteral("categories.php"), Access::SignedIn,
               [b](ApiRequest& r) { return listCategories(*b, r); });
    routes.add("POST", QStringLiteral("categories.php"), Access::SignedIn,
               [b](ApiRequest& r) { return createCategory(*b, r); });
    routes.add("PUT", QStringLiteral("categories/{}"), Access::SignedIn,
               [b](ApiRequest& r) { return updateCategory(*b, r); });
    routes.add("GET", QStringLiteral("grids.php"), Access::SignedIn,
               [b](ApiRequest& r) { return listGrids(*b, r); });
    routes.add("POST", QStringLiteral("grids.php"), Access::SignedIn,
               [b](ApiRequest& r) { return createGrid(*b, r); });
    routes.add("PUT", QStringLiteral("grids/{}"), Access::SignedIn,
               [b](ApiRequest& r) { return updateGrid(*b, r); });
    routes.add("GET", QStringLiteral("grids/{}/values"), Access::SignedIn,
               [b](ApiRequest& r) { return gridValues(*b, r); });
}

}  // namespace devbackend::catalog_routes
