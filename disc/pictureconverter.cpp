#include "disc/pictureconverter.h"

#include "disc/picturepool.h"

namespace framelift {

QImage PictureConverter::Convert(const AVFrame* picture, QSize size)
{
    if (!picture || picture->width <= 0 || picture->height <= 0 || size.isEmpty())
        return {};
    const bool scaling = size != QSize(picture->width, picture->height);
    // Bicubic for the horizontal stretch to square pixels; the conversion
    // alone takes the cheapest path.
    const int flags = scaling ? SWS_BICUBIC : SWS_POINT;
    SwsContext* sws = sws_getCachedContext(sws_, picture->width, picture->height, AVPixelFormat(picture->format),
                                           size.width(), size.height(), AV_PIX_FMT_RGB32, flags, nullptr,
                                           nullptr, nullptr);
    if (sws != sws_) {
        owner_.release(); // sws_getCachedContext freed the old one
        owner_.reset(sws);
        sws_ = sws;
    }
    if (!sws_)
        return {};
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order, as QImage::Format_RGB32.
    // The memory of a picture let go of is taken again, not asked of the system.
    QImage image = PicturePool::Shared().Take(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws_, picture->data, picture->linesize, 0, picture->height, planes, strides) != size.height())
        return {};
    return image;
}

} // namespace framelift
