#include "platform/installer_signature.h"

InstallerSignatureVerifier::~InstallerSignatureVerifier() = default;
