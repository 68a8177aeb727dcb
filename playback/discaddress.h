#pragma once
// What a "dvd://" address names, and the cheap checks that tell at once
// whether it can hold a DVD-Video at all: a folder with VIDEO_TS/VIDEO_TS.IFO,
// a complete ISO 9660 image with a VIDEO_TS folder (or a UDF image), or a
// device. Anything deeper (a damaged title, a disc pulled out) shows only
// while playing.
#include <QString>

namespace framelift {

// The drive name after "dvd://" (a device path, an image file or a folder);
// empty when the address is not a dvd:// address.
QString DiscPathFromAddress(const QString& address);

// Why the path cannot be played as a DVD-Video; empty when it may be.
QString DiscPathProblem(const QString& path);

// The address libVLC is given for the path: the path percent-encoded, so a
// "#" or "%" in a file name stays part of the name.
QString DiscMrl(const QString& path);

} // namespace framelift
