/*
 * Copies each file directly in a disc folder's VIDEO_TS into target's VIDEO_TS, replacing older
 * copies and making each copy owner read-write, then lets change alter it. The first failure
 * returns false and leaves a partial copy.
 */
#include "disccopy.h"

#include <QDir>
#include <QFile>

namespace framelift::test {

bool CopyDiscFolder(const QString& discFolder, const QString& target,
                    const std::function<bool(const QString& name, const QString& copy)>& change)
{
    const QDir source(discFolder + QStringLiteral("/VIDEO_TS"));
    if (!source.exists() || !QDir().mkpath(target + QStringLiteral("/VIDEO_TS")))
        return false;
    for (const QString& name : source.entryList(QDir::Files)) {
        const QString to = target + QStringLiteral("/VIDEO_TS/") + name;
        QFile::remove(to);
        if (!QFile::copy(source.filePath(name), to)
            || !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner) || !change(name, to))
            return false;
    }
    return true;
}

} // namespace framelift::test
