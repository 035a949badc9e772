#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

// What the installed program says about itself: its version and build number.
struct PackageInfo {
    QString version;
    QString buildNumber;

    static QCoro::Task<PackageInfo> fromPlatform();
};
