/*
 * Fills a FileIdentity from one statx call, either by path (links followed) or on an open
 * descriptor. Both routes share FromStatx, and any failure yields a default instance with known
 * false.
 */
#include "system/fileidentity.h"

#include "system/pathbytes.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace framelift {

namespace {

constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;

qint64 Ns(const statx_timestamp& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

FileIdentity FromStatx(const struct statx& st)
{
    FileIdentity id;
    id.known = true;
    // Major in the high 32 bits and minor in the low 32 bits, so each device pair gives one
    // number.
    id.device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    id.inode = st.stx_ino;
    id.bornNs = (st.stx_mask & STATX_BTIME) ? Ns(st.stx_btime) : 0;
    id.size = qint64(st.stx_size);
    id.modifiedNs = Ns(st.stx_mtime);
    id.changedNs = Ns(st.stx_ctime);
    return id;
}

} // namespace

FileIdentity IdentityOf(const QString& path)
{
    struct statx st {};
    if (path.isEmpty() || ::statx(AT_FDCWD, PathBytes(path).constData(), 0, kWanted, &st) != 0)
        return {};
    return FromStatx(st);
}

FileIdentity IdentityOfFd(int fd)
{
    struct statx st {};
    // An empty path with AT_EMPTY_PATH makes statx describe fd itself.
    if (fd < 0 || ::statx(fd, "", AT_EMPTY_PATH, kWanted, &st) != 0)
        return {};
    return FromStatx(st);
}

} // namespace framelift
