#pragma once
// Makes a copy of a test disc look CSS-encrypted: every video pack of a VOB
// file or an ISO image gets the PES scrambling bits a scrambled sector has,
// as a disc reads without a decryption library. The pictures themselves are
// left as they are; only the marks say "scrambled".
#include <QString>

namespace framelift::test {

// Marks the video packs of a file (a VOB or an ISO image) in place and
// returns how many it marked; -1 when the file cannot be changed.
int ScrambleVideoPacks(const QString& path);

// Copies a disc folder (the one holding VIDEO_TS) to target and marks the
// video packs of its VOB files. False when anything fails.
bool CopyScrambled(const QString& discFolder, const QString& target);

} // namespace framelift::test
