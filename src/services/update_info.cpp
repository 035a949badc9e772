/*
 * Turns the update check's "data" object into an UpdateInfo and back. fromJson reads each key
 * through a small helper: an absent or JSON-null key gives that field's default, and a value of
 * any other kind throws JsonTypeError naming the key, the type found and the type expected. toJson
 * writes every field in a fixed order. Each optional text is written as an empty OrderedJson, so
 * the key is still there. The requirement flag goes out under "is_required" only.
 */
#include "services/update_info.h"

#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

namespace {

// The member's value, or nullptr when absent or JSON null.
const OrderedJson* present(const OrderedJson& data, const char* key) {
    const OrderedJson* value = data.find(QLatin1String(key));
    return value && !value->isNull() ? value : nullptr;
}

// Always throws, so callers need no return after it. The error carries the key and both type
// names, never the value itself.
[[noreturn]] void wrongKind(const char* key, const OrderedJson& value, const char* expected) {
    throw JsonTypeError(QLatin1String(key), value.typeName(), QLatin1String(expected));
}

// Absent and null both give nullopt. An empty string is present, so it stays an empty QString, not
// nullopt.
std::optional<QString> optionalText(const OrderedJson& data, const char* key) {
    const OrderedJson* value = present(data, key);
    if (!value) return std::nullopt;
    if (!value->isString()) wrongKind(key, *value, "String");
    return value->toString();
}

// Absent, null and "" all come out as an empty QString, so a reader of the field cannot tell them
// apart.
QString text(const OrderedJson& data, const char* key) {
    return optionalText(data, key).value_or(QString());
}

// A fraction is not a whole number, even 45.0.
qint64 wholeNumber(const OrderedJson& data, const char* key) {
    // Absent or null gives 0. A quoted number such as "45" is a string, not an integer, and throws
    // just like 45.0.
    const OrderedJson* value = present(data, key);
    if (!value) return 0;
    if (!value->isInteger()) wrongKind(key, *value, "int");
    return value->toInteger();
}

std::optional<bool> optionalFlag(const OrderedJson& data, const char* key) {
    const OrderedJson* value = present(data, key);
    if (!value) return std::nullopt;
    if (!value->isBool()) wrongKind(key, *value, "bool");
    return value->toBool();
}

// Each element must be a string. A single number or null anywhere in the array throws, and nothing
// of the list is kept. The error names the array's key with the element's type.
QStringList textList(const OrderedJson& data, const char* key) {
    const OrderedJson* value = present(data, key);
    if (!value) return {};
    if (!value->isArray()) wrongKind(key, *value, "List<String>");
    QStringList lines;
    for (const OrderedJson& element : value->elements()) {
        if (!element.isString()) wrongKind(key, element, "String");
        lines.append(element.toString());
    }
    return lines;
}

OrderedJson orNull(const std::optional<QString>& value) {
    return value ? OrderedJson(*value) : OrderedJson();
}

}  // namespace

// Keys not listed here are ignored. The first key of the wrong kind throws, so no partly filled
// UpdateInfo is ever returned.
UpdateInfo UpdateInfo::fromJson(const OrderedJson& data) {
    UpdateInfo info;
    info.version = text(data, "version");
    info.versionCode = wholeNumber(data, "version_code");
    info.releaseDate = text(data, "release_date");
    info.platform = text(data, "platform");
    info.downloadUrl = text(data, "download_url");
    info.fileSize = wholeNumber(data, "file_size");
    info.fileSizeMb = wholeNumber(data, "file_size_mb");
    // "is_required" wins whenever it is there, false included; "required" is
    // read only in its absence.
    const std::optional<bool> required = optionalFlag(data, "is_required");
    // Example: {"is_required": false, "required": true} gives false, {"required": true} gives
    // true, and neither key gives false.
    info.isRequired = required ? *required : optionalFlag(data, "required").value_or(false);
    info.changelog = textList(data, "changelog");
    info.changelogHtml = optionalText(data, "changelog_html");
    info.releaseNotesUrl = optionalText(data, "release_notes_url");
    info.hasUpdate = optionalFlag(data, "has_update").value_or(false);
    info.currentVersion = optionalText(data, "current_version");
    info.message = optionalText(data, "message");
    info.title = optionalText(data, "title");
    return info;
}

// A reply that had only "required" comes back out as "is_required", which fromJson then prefers,
// so a round trip keeps the flag.
OrderedJson UpdateInfo::toJson() const {
    // The changelog array is built first and moved into the object whole.
    OrderedJson changes = OrderedJson::array();
    for (const QString& line : changelog) changes.append(line);
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("version"), version);
    json.insert(QStringLiteral("version_code"), versionCode);
    json.insert(QStringLiteral("release_date"), releaseDate);
    json.insert(QStringLiteral("platform"), platform);
    json.insert(QStringLiteral("download_url"), downloadUrl);
    json.insert(QStringLiteral("file_size"), fileSize);
    json.insert(QStringLiteral("file_size_mb"), fileSizeMb);
    json.insert(QStringLiteral("is_required"), isRequired);
    json.insert(QStringLiteral("changelog"), std::move(changes));
    json.insert(QStringLiteral("changelog_html"), orNull(changelogHtml));
    json.insert(QStringLiteral("release_notes_url"), orNull(releaseNotesUrl));
    json.insert(QStringLiteral("has_update"), hasUpdate);
    json.insert(QStringLiteral("current_version"), orNull(currentVersion));
    json.insert(QStringLiteral("message"), orNull(message));
    json.insert(QStringLiteral("title"), orNull(title));
    return json;
}
