#pragma once
// Decoded pictures to RGB32 images with libswscale: at the coded size, or
// straight at the square-pixel display size in the same pass (so the image
// writer has no scaling left to do).
#include "disc/avpointers.h"

#include <QImage>
#include <QSize>

namespace framelift {

class PictureConverter {
public:
    // A null image when the picture cannot be converted.
    QImage Convert(const AVFrame* picture, QSize size);

private:
    SwsContext* sws_ = nullptr; // owned; sws_getCachedContext reuses it while nothing changes
    SwsPtr owner_;
};

} // namespace framelift
