#pragma once
// Spoils a copy of a test disc the way a scratched or badly copied disc is
// spoilt: sectors of an image overwritten with noise (from a fixed seed, so a
// run can be repeated), or a disc folder whose title video is all zeros.
#include <QString>

namespace framelift::test {

// Copies a disc image to target and overwrites count sectors from first
// (ISO sectors of 2048 bytes) with noise from seed. False on failure.
bool CopyWithNoise(const QString& image, const QString& target, qint64 first, qint64 count, quint32 seed);

// The movie disc with noise over its ISO sectors 600-999 (seed 7): a
// stretch of its second and third chapters, navigation packs and all, that
// costs frames between 100 and 420. False on failure.
bool CopyMovieWithNoise(const QString& target);

// Copies a disc image to target cut short after the given share of its
// bytes, as a copy that broke off. False on failure.
bool CopyCutShort(const QString& image, const QString& target, double share);

// Copies a disc folder (the one holding VIDEO_TS) to target with every byte
// of its title sets' VOB files zeroed. False on failure.
bool CopyWithVobsZeroed(const QString& discFolder, const QString& target);

} // namespace framelift::test
