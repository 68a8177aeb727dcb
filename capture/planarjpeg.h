#pragma once
// JPEG straight from a decoder's 4:2:0 picture: the planes are scaled to the
// display width and brought to JPEG's full range on the way, then handed to
// libjpeg as they are. A DVD's picture is what a JPEG stores (Y, Cb and Cr
// at half the resolution each way), so the colour conversion to RGB and
// back, and the chroma interpolation and its averaging again, are left out;
// the image is the one the RGB path makes, within rounding.
#include "capture/imagemetadata.h"
#include "disc/avpointers.h"

#include <QByteArray>
#include <QSize>

namespace framelift {

// Whether the picture's layout is one EncodeJpegPlanesInto takes: 4:2:0 at
// video or full range, the display size at its own height.
bool TakesJpegPlanes(const AVFrame* picture, QSize displaySize);

// The image at displaySize (an invalid one keeps the coded size) into out,
// whose memory is kept from one picture to the next; false, with out empty,
// when the picture's layout is another (TakesJpegPlanes) or on failure.
bool EncodeJpegPlanesInto(QByteArray& out, const AVFrame* picture, QSize displaySize,
                          const ImageMetadata& metadata = {}, int quality = 90);

} // namespace framelift
