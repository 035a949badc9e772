/*
 * Defines CredentialStore's destructor in this file, as the compiler's default.
 */
#include "platform/credential_store.h"

CredentialStore::~CredentialStore() = default;
