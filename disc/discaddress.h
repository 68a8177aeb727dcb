#pragma once
// What a "dvd://" address names, and the address libVLC is given for a disc.
// Which paths can hold a DVD-Video at all is decided by the resolver in
// disc/discsource.h.
#include <QString>

namespace framelift {

// The drive name after "dvd://" (a device path, an image file or a folder);
// empty when the address is not a dvd:// address.
QString DiscPathFromAddress(const QString& address);

// The address libVLC is given for the path: the path percent-encoded, so a
// "#" or "%" in a file name stays part of the name.
QString DiscMrl(const QString& path);

} // namespace framelift
