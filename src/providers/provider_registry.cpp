/*
 * Keeps one entry per registered type in a vector searched in order; a lookup builds the model
 * through its stored factory on first use and records it in creation order, so clear() can destroy
 * models newest first before dropping every entry.
 */
#include "providers/provider_registry.h"

#include <QtGlobal>

ProviderRegistry& ProviderRegistry::instance() {
    static ProviderRegistry registry;
    return registry;
}

// Registering a type again only swaps its factory: a model already built stays and is still what
// lookups return.
void ProviderRegistry::add(std::type_index type, std::function<QObject*()> create) {
    for (auto& entry : m_entries) {
        if (entry.type == type) {
            entry.create = std::move(create);
            return;
        }
    }
    m_entries.push_back(Entry{type, std::move(create), nullptr});
}

QObject* ProviderRegistry::lookup(std::type_index type, const char* name) {
    for (auto& entry : m_entries) {
        if (entry.type == type) {
            if (!entry.instance) {
                entry.instance = entry.create();
                m_creationOrder.push_back(entry.instance);
            }
            return entry.instance;
        }
    }
    qFatal("Modelo observável não registrado: %s", name);
    return nullptr;
}

bool ProviderRegistry::created(std::type_index type) const {
    for (const auto& entry : m_entries)
        if (entry.type == type) return entry.instance != nullptr;
    return false;
}

void ProviderRegistry::clear() {
    for (auto it = m_creationOrder.rbegin(); it != m_creationOrder.rend(); ++it) delete *it;
    m_creationOrder.clear();
    m_entries.clear();
}
