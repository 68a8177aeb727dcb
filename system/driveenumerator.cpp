#include "system/driveenumerator.h"

#include "system/pathbytes.h"

#include <QDir>
#include <QFile>

#include <blkid/blkid.h>
#include <fcntl.h>
#include <unistd.h>

namespace framelift {

namespace {

// SCSI peripheral device type of CD and DVD drives (sysfs device/type).
constexpr int kOpticalDeviceType = 5;

bool IsOpticalDrive(const QString& sysfsEntry)
{
    QFile type(sysfsEntry + QStringLiteral("/device/type"));
    if (!type.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const int value = type.read(16).trimmed().toInt(&ok);
    return ok && value == kOpticalDeviceType;
}

// Releases the probe and the device on every path out of ReadVolumeLabel.
struct ProbeGuard {
    int fd = -1;
    blkid_probe probe = nullptr;
    ~ProbeGuard()
    {
        if (probe)
            blkid_free_probe(probe);
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString ReadVolumeLabel(const QString& devicePath, bool* ok)
{
    if (ok)
        *ok = false;
    if (devicePath.isEmpty())
        return {};
    // One open and one probe: an empty drive or a missing device fails here
    // at once, which keeps the File menu quick to open. O_NONBLOCK keeps the
    // open of a CD device from waiting for a medium or closing an open tray.
    ProbeGuard guard;
    guard.fd = ::open(PathBytes(devicePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (guard.fd < 0)
        return {};
    guard.probe = blkid_new_probe();
    if (!guard.probe || blkid_probe_set_device(guard.probe, guard.fd, 0, 0) != 0)
        return {};
    blkid_probe_enable_superblocks(guard.probe, 1);
    blkid_probe_set_superblocks_flags(guard.probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    // Only disc file systems count; a stray signature of another kind must
    // not make a disc unreadable or lend it a label.
    char iso9660[] = "iso9660";
    char udf[] = "udf";
    char* discTypes[] = {iso9660, udf, nullptr};
    blkid_probe_filter_superblocks_type(guard.probe, BLKID_FLTR_ONLYIN, discTypes);
    if (blkid_do_safeprobe(guard.probe) != 0)
        return {};
    if (ok)
        *ok = true;
    const char* label = nullptr;
    size_t length = 0;
    if (blkid_probe_lookup_value(guard.probe, "LABEL", &label, &length) != 0 || !label)
        return {};
    // length counts the terminating NUL; stop at the first NUL either way.
    return QString::fromUtf8(label, qsizetype(qstrnlen(label, length)));
}

bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare the numbers by value: without leading zeros, the longer run is larger.
            qsizetype si = i;
            qsizetype sj = j;
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            const QStringView na = QStringView(a).mid(si, ei - si);
            const QStringView nb = QStringView(b).mid(sj, ej - sj);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (const int c = na.compare(nb); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // "sr01" and "sr1": any fixed order
}

int ListOpticalDrives(QStringList& captions, QStringList& driveNames, const QString& noDiscText,
                      const DriveSource& source)
{
    captions.clear();
    QStringList entries = QDir(source.sysfsRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(entries.begin(), entries.end(), NaturalLess);

    int count = 0;
    for (const QString& entry : entries) {
        if (!IsOpticalDrive(source.sysfsRoot + u'/' + entry))
            continue;
        ++count;
        const QString driveName = source.devRoot + u'/' + entry;
        // Names of drives counted earlier and of unreadable drives keep their contents.
        while (driveNames.size() < count)
            driveNames.append(QString());
        bool readable = false;
        const QString label = ReadVolumeLabel(driveName, &readable);
        if (readable)
            driveNames[count - 1] = driveName;
        captions.append((readable ? label : noDiscText) + QStringLiteral(" (") + driveName
                        + u')');
    }
    if (count > 0 && driveNames.size() > count)
        driveNames.resize(count);
    return count;
}

QString DiscLabelFromCaption(const QString& caption, const QString& driveName)
{
    return caption.left(qMax<qsizetype>(0, caption.size() - driveName.size() - 3));
}

} // namespace framelift
