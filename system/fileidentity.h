#pragma once
// The one way the program tells whether a path still names the same file or
// folder, and whether a file's contents may have changed since it was read.
#include <QString>
#include <QtGlobal>

namespace framelift {

struct FileIdentity {
    bool known = false;   // false when the path could not be examined
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornNs = 0;    // birth time where the file system keeps one, else 0
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The same entry: a file or folder removed and made again under the same
    // name is another one. It gets another inode or, where the file system
    // hands the freed inode straight back (ext4 nearly always does), another
    // birth time.
    bool sameEntry(const FileIdentity& o) const
    {
        return known && o.known && device == o.device && inode == o.inode && bornNs == o.bornNs;
    }
    // The same entry with, as far as the file system tells, the same contents.
    bool sameContents(const FileIdentity& o) const
    {
        return sameEntry(o) && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
};

// What the path names now (links followed); known is false when it cannot be examined.
FileIdentity IdentityOf(const QString& path);
// What an open file descriptor names.
FileIdentity IdentityOfFd(int fd);

} // namespace framelift
