#pragma once

#include <QObject>
#include <functional>
#include <typeindex>
#include <vector>

// Finds each app-wide observable model by its type. A model is created the
// first time it is looked up and lives until the registry is cleared; a model
// nothing looks up is never created.
class ProviderRegistry {
public:
    static ProviderRegistry& instance();

    template <typename T>
    void registerProvider(std::function<T*()> create = [] { return new T(); }) {
        add(std::type_index(typeid(T)), [create] { return static_cast<QObject*>(create()); });
    }

    template <typename T>
    T* get() {
        return static_cast<T*>(lookup(std::type_index(typeid(T)), typeid(T).name()));
    }

    template <typename T>
    bool isCreated() const {
        return created(std::type_index(typeid(T)));
    }

    // Destroys every created model (newest first) and forgets the registrations.
    void clear();

private:
    struct Entry {
        std::type_index type;
        std::function<QObject*()> create;
        QObject* instance = nullptr;
    };
    void add(std::type_index type, std::function<QObject*()> create);
    QObject* lookup(std::type_index type, const char* name);
    bool created(std::type_index type) const;

    std::vector<Entry> m_entries;
    std::vector<QObject*> m_creationOrder;
};

// Shorthand used by screens: provider<AuthProvider>().
template <typename T>
T* provider() {
    return ProviderRegistry::instance().get<T>();
}
