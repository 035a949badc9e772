/*
 * Picks the journal for this session: a pointer given through setSessionJournal wins, then the
 * signed-in user's company journal, and without a company one in-memory journal shared for the
 * whole process.
 */
#include "providers/session_journal.h"

#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/provider_registry.h"
#include "services/till_journal.h"

namespace {
TillJournal*& givenJournal() {
    static TillJournal* journal = nullptr;
    return journal;
}
}  // namespace

TillJournal& sessionJournal() {
    if (TillJournal* given = givenJournal()) return *given;
    const std::optional<User>& user = provider<AuthProvider>()->user();
    if (user && user->companyId) return TillJournal::forCompany(*user->companyId);
    static TillJournal inMemory;
    return inMemory;
}

void setSessionJournal(TillJournal* journal) {
    givenJournal() = journal;
}
