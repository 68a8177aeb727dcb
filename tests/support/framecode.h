#pragma once
// Reads the frame number that tests/fixtures/make-discs paints into every
// frame of the test discs: two rows of ten blocks, the number (least
// significant bit on the left) and its complement below.
#include <QImage>

namespace framelift::test {

// The frame number shown by a picture of a test disc, at any size (the coded
// 720x576 frame or a square-pixel 768x576 / 1024x576 image); -1 when the
// picture holds no readable code.
int DecodeFrameNumber(const QImage& image);

} // namespace framelift::test
