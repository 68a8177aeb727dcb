#pragma once
// Paths are bytes on Linux, and need not be UTF-8: a name written on another
// system may hold a Latin-1 "é" (0xE9). Qt's own conversion turns such a
// byte into U+FFFD, so the path no longer names the file. These two keep it:
// valid UTF-8 becomes its characters, as Qt has it, and each byte that is
// not part of valid UTF-8 becomes one of the lone surrogates U+DC80 to
// U+DCFF, which valid UTF-8 never gives; back to bytes, those become the
// bytes again. Every path that comes from the system or goes to it passes
// through them (argv, the working folder, a folder listing, open, stat,
// libdvdread, libVLC's address).
#include <QByteArray>
#include <QString>

namespace framelift {

QString PathFromBytes(const QByteArray& bytes);
QByteArray PathBytes(const QString& path);

} // namespace framelift
