/*
 * ProductGrid's copy and its JSON mapping; the members forward to ProductGridApiExtension, which
 * hands reading and writing to the shared catalogue-record JSON code.
 */
#include "models/product_grid.h"

#include "models/catalog_record_json.h"

ProductGrid ProductGrid::copyWith(const ProductGridChanges& changes) const {
    // The copy starts from every field, so the timestamps, which the changes cannot name, carry
    // over unchanged.
    ProductGrid copy = *this;
    if (changes.id) copy.id = changes.id;
    if (changes.name) copy.name = *changes.name;
    if (changes.description) copy.description = changes.description;
    if (changes.isActive) copy.isActive = *changes.isActive;
    return copy;
}

ProductGrid ProductGrid::fromApiMap(const OrderedJson& map) {
    return ProductGridApiExtension::fromApiMap(map);
}

OrderedJson ProductGrid::toApiMap() const {
    return ProductGridApiExtension::toApiMap(*this);
}

ProductGrid ProductGridApiExtension::fromApiMap(const OrderedJson& map) {
    return catalog_record_json::read<ProductGrid>(map);
}

OrderedJson ProductGridApiExtension::toApiMap(const ProductGrid& grid) {
    return catalog_record_json::write(grid);
}
