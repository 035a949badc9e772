#include "platform/package_info.h"

#include "build_config.h"

QCoro::Task<PackageInfo> PackageInfo::fromPlatform() {
    // Fixed at build time on this desktop; kept asynchronous like the
    // platforms that have to ask their package manager.
    co_return PackageInfo{QStringLiteral(QUORVEL_VERSION), QStringLiteral(QUORVEL_BUILD_NUMBER)};
}
