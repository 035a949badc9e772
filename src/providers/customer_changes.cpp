/*
 * A process-wide atomic counter: raise() adds one and generation() reads it, with relaxed
 * ordering, since only the count itself is compared.
 */
#include "providers/customer_changes.h"

#include <atomic>

namespace {
std::atomic<quint64> g_generation{0};
}  // namespace

namespace customer_changes {

quint64 generation() {
    return g_generation.load(std::memory_order_relaxed);
}

void raise() {
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace customer_changes
