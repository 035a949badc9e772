#include "providers/sales_changes.h"

#include <atomic>

namespace {
// Atomic although only the interface thread raises today: cheap, and a later
// background completion would not make it a data race.
std::atomic<quint64> g_generation{0};
}  // namespace

namespace sales_changes {

quint64 generation() {
    return g_generation.load(std::memory_order_relaxed);
}

void raise() {
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace sales_changes
