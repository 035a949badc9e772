#pragma once

#include <QLibrary>
#include <QString>
#include <type_traits>

// Binds a library's entry points by name, for code that opens a library on
// first use rather than at start-up. The library stays loaded until unload()
// (going out of scope does not unload it), and its entry points stay valid
// as long. `failure` holds the first thing that went wrong: the library not
// found, or an entry it lacks.
class LibraryEntries {
public:
    explicit LibraryEntries(const QString& file) : m_library(file) {
        if (!m_library.load()) failure = m_library.errorString();
    }

    bool loaded() const { return m_library.isLoaded(); }
    // Unloads the library once no other holder of it has it loaded; its
    // entry points are then no longer to be called.
    void unload() {
        if (m_library.isLoaded()) m_library.unload();
    }

    template <typename Function>
    void bind(Function*& entry, const char* name) {
        entry = reinterpret_cast<Function*>(m_library.resolve(name));
        if (!entry && failure.isEmpty()) failure = m_library.errorString();
    }

    QString failure;

private:
    QLibrary m_library;
};
