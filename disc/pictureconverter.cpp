#include "disc/pictureconverter.h"

#include "disc/picturepool.h"

namespace framelift {

namespace {

constexpr int kFlags = SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;

// Rows of a plane start 64-byte aligned, as swscale's vector code likes them.
int PlaneStride(int width)
{
    return (width + 63) & ~63;
}

} // namespace

bool PictureConverter::Context::Update(const AVFrame* picture, QSize size, AVPixelFormat format, int flags)
{
    SwsContext* next = sws_getCachedContext(sws, picture->width, picture->height, AVPixelFormat(picture->format),
                                            size.width(), size.height(), format, flags, nullptr, nullptr, nullptr);
    if (next != sws) {
        owner.release(); // sws_getCachedContext freed the old one
        owner.reset(next);
        sws = next;
    }
    return sws != nullptr;
}

QImage PictureConverter::Quick(const AVFrame* picture, QSize size)
{
    const bool scaling = size != QSize(picture->width, picture->height);
    if (!quick_.Update(picture, size, AV_PIX_FMT_RGB32, scaling ? SWS_BICUBIC : SWS_POINT))
        return {};
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order, as QImage::Format_RGB32.
    // The memory of a picture let go of is taken again, not asked of the system.
    QImage image = PicturePool::Shared().Take(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t* const planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(quick_.sws, picture->data, picture->linesize, 0, picture->height, planes, strides) != size.height())
        return {};
    return image;
}

QImage PictureConverter::Convert(const AVFrame* picture, QSize size, bool quick)
{
    if (!picture || picture->width <= 0 || picture->height <= 0 || size.isEmpty())
        return {};
    if (quick)
        return Quick(picture, size);
    if (!full_.Update(picture, size, AV_PIX_FMT_GBRP, kFlags))
        return {};
    const int stride = PlaneStride(size.width());
    const size_t planeBytes = size_t(stride) * size_t(size.height());
    if (planes_.size() != 3 * planeBytes)
        planes_.assign(3 * planeBytes, 0);
    uint8_t* const g = planes_.data();
    uint8_t* const b = g + planeBytes;
    uint8_t* const r = b + planeBytes;
    uint8_t* const planes[4] = {g, b, r, nullptr};
    const int strides[4] = {stride, stride, stride, 0};
    if (sws_scale(full_.sws, picture->data, picture->linesize, 0, picture->height, planes, strides) != size.height())
        return {};
    // QImage::Format_RGB32 is 0xffRRGGBB in native order. Every pixel is
    // written below, so the pool's memory needs no clearing.
    QImage image = PicturePool::Shared().Take(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < size.height(); ++y) {
        const size_t row = size_t(y) * size_t(stride);
        const uint8_t* gs = g + row;
        const uint8_t* bs = b + row;
        const uint8_t* rs = r + row;
        quint32* out = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = 0xff000000u | quint32(rs[x]) << 16 | quint32(gs[x]) << 8 | quint32(bs[x]);
    }
    return image;
}

} // namespace framelift
