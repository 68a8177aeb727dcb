#pragma once
// DriveEnumerator: lists the optical drives with the labels of their discs
// for the File menu, and reads the volume label of a device or image file
// (disc/discsource.h names any disc path's label).
// On Linux a drive is a block device whose SCSI peripheral type is 5 and its
// drive name is the device path ("/dev/sr0"). The sysfs root and the device
// folder are injectable so tests list ISO files as drives.
#include <QString>
#include <QStringList>

namespace framelift {

struct DriveSource {
    QString sysfsRoot = QStringLiteral("/sys/class/block");
    QString devRoot = QStringLiteral("/dev");
};

// The ISO 9660 or UDF volume label of the disc in a device or an image file.
// *ok is false when the device cannot be opened or holds no readable volume
// (no disc); a volume without a label is ok with "". The label is outside
// input: it comes back as read (UTF-8, invalid bytes replaced), unfiltered.
QString ReadVolumeLabel(const QString& devicePath, bool* ok = nullptr);

// Refills captions with one entry per optical drive, "label (drive name)" or
// noDiscText + " (drive name)" when the disc cannot be read, and returns the
// count. driveNames is resized to the count keeping its contents and written
// only for drives whose label could be read, so an empty drive keeps what its
// entry held. With no drive: captions empty, driveNames untouched, 0.
int ListOpticalDrives(QStringList& captions, QStringList& driveNames, const QString& noDiscText,
                      const DriveSource& source = {});

// The label part of a drive caption: the caption without its " (" + driveName + ")"
// suffix, that is without len(driveName) + 3 characters at the end.
QString DiscLabelFromCaption(const QString& caption, const QString& driveName);

// Natural order of device names: "sr2" before "sr10".
bool NaturalLess(const QString& a, const QString& b);

} // namespace framelift
