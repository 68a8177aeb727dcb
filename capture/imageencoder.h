#pragma once
// Square pixels and the two image encoders. Both encoders scale while they
// encode, one row at a time, so a frame is read once and never copied whole;
// a frame already at its display size is not scaled at all.
#include "capture/imagemetadata.h"
#include "system/imageformat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace framelift {

// Square pixels at the display aspect, keeping the height: 720x576 with a
// sample aspect of 16:15 is 768x576. An unknown aspect (0 or negative)
// keeps the coded size.
QSize DisplaySize(QSize coded, int sarNum, int sarDen);

// The frame resampled to the display size, as RGB32: the same pixels the
// encoders write. Widths change by linear interpolation along each row
// (all a DVD frame needs); another height goes through Qt's smooth scaling.
QImage ScaleToDisplay(const QImage& frame, QSize displaySize);

// How the PNG encoder filters rows and how hard it compresses; the defaults
// are what bench/capture_bench measured best for video frames.
enum class PngFilter { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };
struct PngOptions {
    PngFilter filter = PngFilter::Up;
    int level = 1; // libdeflate's level, 1 (fastest) to 12
    // Level 1 goes to level 2 for a flat picture, where nearly every
    // filtered byte is zero (title cards, animation, the test discs):
    // libdeflate's level 2 compresses those a quarter faster than level 1,
    // while level 1 stays faster on everything with grain (bench/range_bench,
    // bench/capture_bench).
    bool flatToLevel2 = true;
};

// True when at least FlatShare of a sample of the filtered bytes are zero.
inline constexpr double FlatShare = 0.95;
bool LooksFlat(const uchar* filtered, size_t size);

// Encoded image file contents with the metadata; empty on failure. An
// invalid displaySize keeps the image's own size.
QByteArray EncodePng(const QImage& image, QSize displaySize, const ImageMetadata& metadata = {},
                     PngOptions options = {});
QByteArray EncodeJpeg(const QImage& image, QSize displaySize, const ImageMetadata& metadata = {},
                      int quality = 90);
// The encoder of the format, with its default options.
QByteArray EncodeImage(ImageFormat format, const QImage& image, QSize displaySize, const ImageMetadata& metadata = {});

// The same into out, whose memory is kept from one picture to the next (a
// writer thread encodes picture after picture into one buffer); false, with
// out empty, on failure.
bool EncodePngInto(QByteArray& out, const QImage& image, QSize displaySize, const ImageMetadata& metadata = {},
                   PngOptions options = {});
bool EncodeJpegInto(QByteArray& out, const QImage& image, QSize displaySize, const ImageMetadata& metadata = {},
                    int quality = 90);
bool EncodeImageInto(QByteArray& out, ImageFormat format, const QImage& image, QSize displaySize,
                     const ImageMetadata& metadata = {});

} // namespace framelift
