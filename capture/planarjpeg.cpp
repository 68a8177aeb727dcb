#include "capture/planarjpeg.h"

#include "capture/lineartaps.h"

#include "capture/jpegsink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace framelift {

namespace {

using Levels = std::array<uchar, 256>;

// Video range (Y 16-235, Cb and Cr 16-240) to JPEG's full range, rounded
// to the nearest level; full-range pictures keep theirs.
Levels MakeLevels(int low, int high, int centre)
{
    Levels l{};
    const double span = high - low;
    for (int v = 0; v < 256; ++v) {
        const double full = centre ? (v - centre) * 255.0 / span + 128.0 : (v - low) * 255.0 / span;
        l[size_t(v)] = uchar(std::clamp<long>(std::lround(full), 0, 255));
    }
    return l;
}

const Levels& LumaLevels()
{
    static const Levels l = MakeLevels(16, 235, 0);
    return l;
}

const Levels& ChromaLevels()
{
    static const Levels l = MakeLevels(16, 240, 128);
    return l;
}

const Levels& SameLevels()
{
    static const Levels l = [] {
        Levels s{};
        for (int v = 0; v < 256; ++v)
            s[size_t(v)] = uchar(v);
        return s;
    }();
    return l;
}

bool FullRange(const AVFrame* picture)
{
    return picture->format == AV_PIX_FMT_YUVJ420P || picture->color_range == AVCOL_RANGE_JPEG;
}

// One plane's rows from one width to another by linear interpolation, the
// weights in 8-bit fixed point as the RGB encoder's, pixel centres lined up;
// the rows are padded to `padded` samples by repeating the last one.
class PlaneScaler {
public:
    PlaneScaler(int from, int to, int padded, const Levels& levels)
        : from_(from), to_(to), padded_(padded), levels_(levels), taps_(from, to)
    {
    }

    void Row(const uchar* in, uchar* out) const
    {
        const uchar* l = levels_.data();
        if (taps_.identity()) {
            const int n = std::min(from_, to_);
            for (int x = 0; x < n; ++x)
                out[x] = l[in[x]];
            for (int x = n; x < to_; ++x)
                out[x] = out[n - 1];
        } else {
            for (int x = 0; x < to_; ++x) {
                const int i = taps_.index[size_t(x)], w = taps_.weight[size_t(x)];
                out[x] = l[(in[i] * (256 - w) + in[i + 1] * w + 128) >> 8];
            }
        }
        for (int x = to_; x < padded_; ++x)
            out[x] = out[to_ - 1];
    }

private:
    int from_, to_, padded_;
    const Levels& levels_;
    LinearTaps taps_;
};

// The scaled planes of one picture, kept on the writer's thread for the next.
struct Planes {
    std::vector<uchar> memory;
    uchar* plane[3] = {};
    int stride[3] = {};
    int rows[3] = {};
};

int RoundUp(int v, int to)
{
    return (v + to - 1) / to * to;
}

struct PlanesRun {
    jpeg_compress_struct info;
    jpeg::Error error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const Planes* planes = nullptr;
    const QByteArray* comment = nullptr;
};

// Kept apart so nothing with a destructor lives across setjmp.
bool RunPlanes(PlanesRun& run, int width, int height, int quality)
{
    jpeg::Attach(run.info, run.error);
    if (setjmp(run.error.jump)) {
        jpeg_destroy_compress(&run.info);
        return false;
    }
    jpeg::Start(run.info, &run.buffer, &run.size, width, height, 3, JCS_YCbCr, true, quality, *run.comment);
    // One row of MCUs a call: 16 luma rows and 8 of each chroma plane;
    // rows past a plane's end repeat its last one.
    JSAMPROW y[16], cb[8], cr[8];
    JSAMPARRAY data[3] = {y, cb, cr};
    const Planes& p = *run.planes;
    for (int top = 0; run.info.next_scanline < run.info.image_height; top += 16) {
        for (int r = 0; r < 16; ++r)
            y[r] = p.plane[0] + size_t(std::min(top + r, p.rows[0] - 1)) * size_t(p.stride[0]);
        for (int r = 0; r < 8; ++r) {
            const size_t row = size_t(std::min(top / 2 + r, p.rows[1] - 1));
            cb[r] = p.plane[1] + row * size_t(p.stride[1]);
            cr[r] = p.plane[2] + row * size_t(p.stride[2]);
        }
        if (jpeg_write_raw_data(&run.info, data, 16) == 0)
            break; // cannot happen with the memory destination
    }
    jpeg::Finish(run.info);
    return true;
}

} // namespace

bool TakesJpegPlanes(const AVFrame* picture, QSize displaySize)
{
    // At least two chroma samples a row, which the interpolation needs.
    return picture && IsPlanar420(picture) && picture->width >= 4 && picture->height >= 2
        && (!displaySize.isValid() || (displaySize.height() == picture->height && displaySize.width() >= 4));
}

bool EncodeJpegPlanesInto(QByteArray& out, const AVFrame* picture, QSize displaySize, const ImageMetadata& metadata,
                          int quality)
{
    out.resize(0);
    if (!TakesJpegPlanes(picture, displaySize))
        return false;
    const int width = displaySize.isValid() ? displaySize.width() : picture->width;
    const int height = picture->height;
    const int chromaFrom = (picture->width + 1) / 2, chromaTo = (width + 1) / 2;
    const int chromaRows = (height + 1) / 2;

    thread_local Planes planes;
    planes.stride[0] = RoundUp(width, 16);
    planes.stride[1] = planes.stride[2] = RoundUp(chromaTo, 8);
    planes.rows[0] = height;
    planes.rows[1] = planes.rows[2] = chromaRows;
    const size_t lumaBytes = size_t(planes.stride[0]) * size_t(height);
    const size_t chromaBytes = size_t(planes.stride[1]) * size_t(chromaRows);
    try {
        // Every byte is written below: growing is the only clearing it gets.
        if (planes.memory.size() < lumaBytes + 2 * chromaBytes)
            planes.memory.resize(lumaBytes + 2 * chromaBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    planes.plane[0] = planes.memory.data();
    planes.plane[1] = planes.plane[0] + lumaBytes;
    planes.plane[2] = planes.plane[1] + chromaBytes;

    const bool full = FullRange(picture);
    const PlaneScaler luma(picture->width, width, planes.stride[0], full ? SameLevels() : LumaLevels());
    const PlaneScaler chroma(chromaFrom, chromaTo, planes.stride[1], full ? SameLevels() : ChromaLevels());
    for (int y = 0; y < height; ++y)
        luma.Row(picture->data[0] + size_t(y) * size_t(picture->linesize[0]),
                 planes.plane[0] + size_t(y) * size_t(planes.stride[0]));
    for (int c = 1; c <= 2; ++c)
        for (int y = 0; y < chromaRows; ++y)
            chroma.Row(picture->data[c] + size_t(y) * size_t(picture->linesize[c]),
                       planes.plane[c] + size_t(y) * size_t(planes.stride[c]));

    const QByteArray comment = JpegCommentText(metadata);
    jpeg::Scratch& scratch = jpeg::Scratch::OfThread();
    PlanesRun run;
    if (!scratch.Lend(run.buffer, run.size))
        return false;
    run.planes = &planes;
    run.comment = &comment;
    const bool ok = RunPlanes(run, width, height, std::clamp(quality, 1, 100));
    return scratch.Keep(ok, run.buffer, run.size, out);
}

} // namespace framelift
