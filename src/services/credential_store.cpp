/*
 * Gives the abstract credential store its defaulted virtual destructor, defined out of line.
 */
#include "services/credential_store.h"

CredentialStore::~CredentialStore() = default;
