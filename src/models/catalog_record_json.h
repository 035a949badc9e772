#pragma once

#include "utils/json_readers.h"
#include "utils/json_write.h"
#include "utils/ordered_json.h"

// Categories and grids carry the same six fields under the same keys and are
// read by the same rules; only their types differ.
namespace catalog_record_json {

// A malformed timestamp throws FormatException: one bad record fails the
// whole list rather than showing a made-up date.
template <typename Record>
Record read(const OrderedJson& map) {
    KindReader byKind(map);
    TextFormReader byText(map);
    StrictReader strict(map);
    Record record;
    record.id = byKind.integer("id", KindReader::Blanks::Keep);
    record.name = byText.text("name").value_or(QString());
    record.description = byText.text("description");
    record.isActive = byText.flag("is_active");
    record.createdAt = strict.optionalDateTimeText("created_at");
    record.updatedAt = strict.optionalDateTimeText("updated_at");
    return record;
}

template <typename Record>
OrderedJson write(const Record& record) {
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), json_write::orNull(record.id));
    out.insert(QStringLiteral("name"), record.name);
    out.insert(QStringLiteral("description"), json_write::orNull(record.description));
    out.insert(QStringLiteral("is_active"), record.isActive);
    out.insert(QStringLiteral("created_at"), json_write::dateTimeOrNull(record.createdAt));
    out.insert(QStringLiteral("updated_at"), json_write::dateTimeOrNull(record.updatedAt));
    return out;
}

}  // namespace catalog_record_json
