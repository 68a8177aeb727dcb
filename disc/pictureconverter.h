#pragma once
// Decoded pictures to RGB32 images with libswscale: at the coded size, or
// straight at the square-pixel display size in the same pass (so the image
// writer has no scaling left to do).
//
// Chroma is interpolated to every pixel with a Lanczos filter and accurate
// rounding, as a still is best compared with its source picture
// (bench/fidelity_bench): swscale writes that into planar RGB, which it does
// with its vector code, and the planes are then packed into the image; its
// packed full-chroma output would cost about three times as much.
// A quick picture, for matching and grids only, takes each chroma sample for
// the pixels it covers, at about a tenth of the cost.
#include "disc/avpointers.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace framelift {

class PictureConverter {
public:
    // A null image when the picture cannot be converted.
    QImage Convert(const AVFrame* picture, QSize size, bool quick = false);

private:
    struct Context {
        SwsContext* sws = nullptr; // owned; sws_getCachedContext reuses it while nothing changes
        SwsPtr owner;
        bool Update(const AVFrame* picture, QSize size, AVPixelFormat format, int flags);
    };
    QImage Quick(const AVFrame* picture, QSize size);

    Context full_, quick_;
    std::vector<uint8_t> planes_; // the G, B and R planes, reused while the size stays
};

} // namespace framelift
