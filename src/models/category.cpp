/*
 * Category's JSON conversion is delegated to CategoryApiExtension, which uses
 * catalog_record_json's shared templates, so both entry points give identical results.
 */
#include "models/category.h"

#include "models/catalog_record_json.h"

Category Category::fromApiMap(const OrderedJson& map) {
    return CategoryApiExtension::fromApiMap(map);
}

OrderedJson Category::toApiMap() const {
    return CategoryApiExtension::toApiMap(*this);
}

Category CategoryApiExtension::fromApiMap(const OrderedJson& map) {
    return catalog_record_json::read<Category>(map);
}

OrderedJson CategoryApiExtension::toApiMap(const Category& category) {
    return catalog_record_json::write(category);
}
