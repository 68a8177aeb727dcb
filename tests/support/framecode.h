#pragma once
// Reads the frame number that tests/fixtures/make-discs paints into every
// frame of the test discs: two rows of ten blocks, the number (least
// significant bit on the left) and its complement below.
#include "playback/framematch.h"

#include <QImage>

namespace framelift::test {

// The frame number shown by a picture of a test disc, at the coded size
// (720x576, 720x480) or a square-pixel size (768x576, 1024x576, 640x480,
// 853x480); -1 when the picture holds no readable code.
int DecodeFrameNumber(const QImage& image);

// The same, read from the brightness grid of a picture at its coded size
// (what the history keeps of the pictures the player showed).
int DecodeFrameNumber(const Thumbnail& grid);

} // namespace framelift::test
