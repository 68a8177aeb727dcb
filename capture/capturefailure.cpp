/*
 * Turns each save problem into the string key the window looks up for its message.
 */
#include "capture/capturefailure.h"

namespace framelift {

QString SaveProblemKey(SaveProblem problem)
{
    switch (problem) {
    case SaveProblem::DiskFull: return QStringLiteral("112");
    case SaveProblem::NoPermission: return QStringLiteral("113");
    case SaveProblem::FolderMissing: return QStringLiteral("114");
    case SaveProblem::NotAFolder: return QStringLiteral("115");
    case SaveProblem::FolderMoved: return QStringLiteral("116");
    case SaveProblem::NumbersUsedUp: return QStringLiteral("117");
    case SaveProblem::BadName: return QStringLiteral("118");
    case SaveProblem::NoPicture: return QStringLiteral("119");
    case SaveProblem::Other: break;
    }
    // Reached by Other, and by any value outside the enumerators, because the switch has no
    // default.
    return QString();
}

} // namespace framelift
