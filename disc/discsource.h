#pragma once
// The one resolver from a path the user names to the disc it stands for: an
// ISO file, a folder holding VIDEO_TS, the VIDEO_TS folder itself, a file
// inside it (VIDEO_TS.IFO picked in a file dialog) or a drive's device. The
// checks are cheap and structural: a folder with VIDEO_TS/VIDEO_TS.IFO, a
// complete ISO 9660 image with a VIDEO_TS folder (or a UDF image), a block
// device. Anything deeper (a damaged title, a disc pulled out) shows only
// when the disc is played or read.
#include <QString>

namespace framelift {

enum class DiscKind { None, Image, Folder, Device };

struct DiscSource {
    DiscKind kind = DiscKind::None;
    // What libVLC and libdvdread open: the image file, the folder that holds
    // VIDEO_TS, or the device; absolute and clean. When the path holds no
    // disc, the path as given made absolute (empty for an empty path).
    QString path;
    // Why the path cannot hold a DVD-Video (English, for the error path);
    // empty when it may.
    QString problem;

    bool ok() const { return kind != DiscKind::None && problem.isEmpty(); }
};

DiscSource ResolveDisc(const QString& path);

// The disc's label: an image's or a device's volume label as read (outside
// input, unfiltered: "" when unreadable), a folder's name otherwise (the
// folder that holds VIDEO_TS). Empty for a path that is none of these.
QString DiscLabel(const DiscSource& source);

} // namespace framelift
