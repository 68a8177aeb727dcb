#pragma once
// What tests/fixtures/make-subtitle-disc authored on subs.iso: which frames
// show which boxes of its subtitle stream, where and in which colour, and a
// check that a picture of a frame shows exactly those (and no box outside
// their display time).
#include <QImage>
#include <QString>

namespace framelift::test {

// "" when the picture of frame (at the coded size 720x576 or the
// square-pixel 768x576) carries the subtitle boxes the disc shows over that
// frame when burnt is true (none when false), and the plain grey picture
// where a box is not shown; otherwise what differs.
QString CheckSubtitleBoxes(const QImage& image, qint64 frame, bool burnt = true);

// Whether the disc shows a subtitle over frame.
bool SubtitleShownAt(qint64 frame);

inline constexpr qint64 kSubtitleDiscFrames = 300;

} // namespace framelift::test
