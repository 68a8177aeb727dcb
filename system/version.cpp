/*
 * Builds the version from the compile-time FRAMELIFT_VERSION_* numbers; the printed line leaves
 * out the revision.
 */
#include "system/version.h"

namespace framelift {

VersionNumbers CurrentVersion()
{
    return {FRAMELIFT_VERSION_MAJOR, FRAMELIFT_VERSION_MINOR, FRAMELIFT_VERSION_PATCH};
}

QString VersionLine()
{
    const VersionNumbers v = CurrentVersion();
    return QStringLiteral("Framelift %1.%2").arg(v.major).arg(v.minor);
}

} // namespace framelift
