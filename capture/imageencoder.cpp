#include "capture/imageencoder.h"

#include "capture/lineartaps.h"

#include "capture/jpegsink.h"
#include "disc/picturepool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <libdeflate.h>

namespace framelift {

QSize DisplaySize(QSize coded, int sarNum, int sarDen)
{
    if (sarNum <= 0 || sarDen <= 0 || coded.width() <= 0 || coded.height() <= 0)
        return coded;
    // Nearest pixel, halves up: 720 * 32 / 27 = 853.3 -> 853.
    const qint64 num = qint64(coded.width()) * sarNum;
    const qint64 width = (2 * num + sarDen) / (2 * qint64(sarDen));
    if (width < 1 || width > 65535)
        return coded; // no real frame has such an aspect; keep the coded picture
    return QSize(int(width), coded.height());
}

namespace {

// Linear interpolation along a row from one width to another, in 8-bit
// fixed point: the weights are worked out once per image.
class RowScaler {
public:
    RowScaler(int from, int to) : to_(to), taps_(from, to) {}
    bool identity() const { return taps_.identity(); }

    // A row of `to` pixels (0xffRRGGBB) from a row of `from` pixels.
    void scale(const quint32* in, quint32* out) const
    {
        if (identity()) {
            std::memcpy(out, in, size_t(to_) * 4);
            return;
        }
        for (int x = 0; x < to_; ++x) {
            const int i = taps_.index[size_t(x)];
            const quint32 a = in[i], b = in[i + 1], w = taps_.weight[size_t(x)];
            const quint32 rb = ((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8;
            const quint32 g = ((a & 0x00ff00) * (256 - w) + (b & 0x00ff00) * w) >> 8;
            out[x] = 0xff000000u | (rb & 0xff00ff) | (g & 0x00ff00);
        }
    }

private:
    int to_;
    LinearTaps taps_;
};

// The source as RGB32 at the target height; rows are then scaled in width.
// Returns a null image when there is nothing to encode.
QImage prepareSource(const QImage& image, QSize& size)
{
    QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (src.isNull())
        return {};
    if (!size.isValid() || size.isEmpty())
        size = src.size();
    if (size.height() != src.height() || src.width() < 2)
        src = src.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    return src;
}

} // namespace

QImage ScaleToDisplay(const QImage& frame, QSize displaySize)
{
    QSize size = displaySize;
    const QImage src = prepareSource(frame, size);
    if (src.isNull() || src.size() == size)
        return src;
    QImage out = PicturePool::Shared().Take(size, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const RowScaler scaler(src.width(), size.width());
    for (int y = 0; y < size.height(); ++y)
        scaler.scale(reinterpret_cast<const quint32*>(src.constScanLine(y)), reinterpret_cast<quint32*>(out.scanLine(y)));
    return out;
}

// ---- PNG ---------------------------------------------------------------------

namespace {

void putU32(uchar* p, quint32 v)
{
    p[0] = uchar(v >> 24);
    p[1] = uchar(v >> 16);
    p[2] = uchar(v >> 8);
    p[3] = uchar(v);
}

// The chunk whose data was just written at out[start + 8 ...]: its length
// and CRC are filled in around it.
void closeChunk(QByteArray& out, qsizetype start, quint32 length)
{
    uchar* p = reinterpret_cast<uchar*>(out.data()) + start;
    putU32(p, length);
    putU32(p + 8 + length, libdeflate_crc32(0, p + 4, size_t(length) + 4));
}

void appendChunk(QByteArray& out, const char type[4], const uchar* data, quint32 length)
{
    const qsizetype start = out.size();
    out.resize(start + 12 + qsizetype(length));
    std::memcpy(out.data() + start + 4, type, 4);
    if (length)
        std::memcpy(out.data() + start + 8, data, length);
    closeChunk(out, start, length);
}

// One compressor per thread and level: they are costly to make and not
// safe to share.
libdeflate_compressor* compressorFor(int level)
{
    struct Holder {
        int level = 0;
        libdeflate_compressor* c = nullptr;
        ~Holder() { libdeflate_free_compressor(c); }
    };
    thread_local Holder holder;
    if (!holder.c || holder.level != level) {
        libdeflate_free_compressor(holder.c);
        holder.c = libdeflate_alloc_compressor(level);
        holder.level = level;
    }
    return holder.c;
}

uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uchar(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Packs one RGB32 row into RGB and filters it against the row above.
void filterRow(PngFilter filter, const quint32* pixels, int width, uchar* rgb, const uchar* above, uchar* out)
{
    for (int x = 0; x < width; ++x) {
        const quint32 p = pixels[x];
        rgb[3 * x] = uchar(p >> 16);
        rgb[3 * x + 1] = uchar(p >> 8);
        rgb[3 * x + 2] = uchar(p);
    }
    const int n = 3 * width;
    *out++ = uchar(filter);
    switch (filter) {
    case PngFilter::None:
        std::memcpy(out, rgb, size_t(n));
        break;
    case PngFilter::Sub:
        for (int i = 0; i < 3; ++i)
            out[i] = rgb[i];
        for (int i = 3; i < n; ++i)
            out[i] = uchar(rgb[i] - rgb[i - 3]);
        break;
    case PngFilter::Up:
        for (int i = 0; i < n; ++i)
            out[i] = uchar(rgb[i] - above[i]);
        break;
    case PngFilter::Average:
        for (int i = 0; i < 3; ++i)
            out[i] = uchar(rgb[i] - (above[i] >> 1));
        for (int i = 3; i < n; ++i)
            out[i] = uchar(rgb[i] - ((rgb[i - 3] + above[i]) >> 1));
        break;
    case PngFilter::Paeth:
        for (int i = 0; i < 3; ++i)
            out[i] = uchar(rgb[i] - paeth(0, above[i], 0));
        for (int i = 3; i < n; ++i)
            out[i] = uchar(rgb[i] - paeth(rgb[i - 3], above[i], above[i - 3]));
        break;
    }
}

} // namespace

bool LooksFlat(const uchar* filtered, size_t size)
{
    // A sample spread over the whole picture: every 61st byte (a prime, so
    // the sample does not keep to one colour channel or column).
    constexpr size_t step = 61;
    size_t zeros = 0, taken = 0;
    for (size_t i = 0; i < size; i += step, ++taken)
        zeros += filtered[i] == 0;
    return taken > 0 && double(zeros) >= FlatShare * double(taken);
}

// Memory an encoder keeps for the next picture on its thread: a picture's
// buffers are over a megabyte, which malloc would serve by mmap, a page fault
// per page, and munmap, every time.
namespace {
thread_local std::vector<uchar> tlsFiltered;
} // namespace

bool EncodePngInto(QByteArray& out, const QImage& image, QSize displaySize, const ImageMetadata& metadata,
                   PngOptions options)
{
    out.resize(0);
    QSize size = displaySize;
    const QImage src = prepareSource(image, size);
    if (src.isNull())
        return false;
    const int width = size.width(), height = size.height();
    const RowScaler scaler(src.width(), width);
    const size_t stride = 1 + 3 * size_t(width);

    // The filtered rows, then deflated in one go: libdeflate works on whole
    // buffers, which is what makes it fast.
    std::vector<uchar>& raw = tlsFiltered;
    try {
        raw.resize(stride * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<uchar> rgb(3 * size_t(width)), above(3 * size_t(width), 0);
    std::vector<quint32> scaled(scaler.identity() ? 0 : size_t(width));
    for (int y = 0; y < height; ++y) {
        const quint32* row = reinterpret_cast<const quint32*>(src.constScanLine(y));
        if (!scaler.identity()) {
            scaler.scale(row, scaled.data());
            row = scaled.data();
        }
        filterRow(options.filter, row, width, rgb.data(), above.data(), raw.data() + stride * size_t(y));
        rgb.swap(above);
    }

    const size_t rawSize = stride * size_t(height);
    int level = std::clamp(options.level, 1, 12);
    if (level == 1 && options.flatToLevel2 && LooksFlat(raw.data(), rawSize))
        level = 2;
    libdeflate_compressor* compressor = compressorFor(level);
    if (!compressor)
        return false;
    const size_t bound = libdeflate_zlib_compress_bound(compressor, rawSize);

    static const uchar signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uchar ihdr[13];
    putU32(ihdr, quint32(width));
    putU32(ihdr + 4, quint32(height));
    ihdr[8] = 8;  // bits per sample
    ihdr[9] = 2;  // truecolour
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // adaptive filtering
    ihdr[12] = 0; // no interlace

    const QByteArray text = PngTextChunks(metadata);
    out.reserve(qsizetype(8 + 25 + text.size() + 12 + bound + 12));
    out.append(reinterpret_cast<const char*>(signature), 8);
    appendChunk(out, "IHDR", ihdr, 13);
    out.append(text);
    const qsizetype idat = out.size();
    out.resize(idat + 8 + qsizetype(bound) + 4);
    std::memcpy(out.data() + idat + 4, "IDAT", 4);
    const size_t packed = libdeflate_zlib_compress(compressor, raw.data(), rawSize, out.data() + idat + 8, bound);
    if (packed == 0) {
        out.resize(0);
        return false;
    }
    out.resize(idat + 12 + qsizetype(packed));
    closeChunk(out, idat, quint32(packed));
    appendChunk(out, "IEND", nullptr, 0);
    return true;
}

QByteArray EncodePng(const QImage& image, QSize displaySize, const ImageMetadata& metadata, PngOptions options)
{
    QByteArray out;
    EncodePngInto(out, image, displaySize, metadata, options);
    return out;
}

// ---- JPEG --------------------------------------------------------------------

namespace {

struct JpegRun {
    jpeg_compress_struct info;
    jpeg::Error error;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const QImage* src = nullptr;
    const RowScaler* scaler = nullptr;
    quint32* scaled = nullptr;
    const QByteArray* comment = nullptr;
};

// Kept apart from EncodeJpeg so nothing with a destructor lives across setjmp.
bool runJpeg(JpegRun& run, int width, int height, int quality)
{
    jpeg::Attach(run.info, run.error);
    if (setjmp(run.error.jump)) {
        jpeg_destroy_compress(&run.info);
        return false;
    }
    // RGB32 is one 0xffRRGGBB word per pixel, so the byte order decides.
    jpeg::Start(run.info, &run.buffer, &run.size, width, height, 4,
                Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB, false, quality, *run.comment);
    while (run.info.next_scanline < run.info.image_height) {
        const auto* row = reinterpret_cast<const quint32*>(run.src->constScanLine(int(run.info.next_scanline)));
        if (!run.scaler->identity()) {
            run.scaler->scale(row, run.scaled);
            row = run.scaled;
        }
        JSAMPROW line = reinterpret_cast<JSAMPROW>(const_cast<quint32*>(row));
        jpeg_write_scanlines(&run.info, &line, 1);
    }
    jpeg::Finish(run.info);
    return true;
}

} // namespace

bool EncodeJpegInto(QByteArray& out, const QImage& image, QSize displaySize, const ImageMetadata& metadata,
                    int quality)
{
    out.resize(0);
    QSize size = displaySize;
    const QImage src = prepareSource(image, size);
    if (src.isNull())
        return false;
    const RowScaler scaler(src.width(), size.width());
    std::vector<quint32> scaled(size_t(size.width()));
    const QByteArray comment = JpegCommentText(metadata);
    jpeg::Scratch& scratch = jpeg::Scratch::OfThread();
    JpegRun run;
    if (!scratch.Lend(run.buffer, run.size))
        return false;
    run.src = &src;
    run.scaler = &scaler;
    run.scaled = scaled.data();
    run.comment = &comment;
    const bool ok = runJpeg(run, size.width(), size.height(), std::clamp(quality, 1, 100));
    return scratch.Keep(ok, run.buffer, run.size, out);
}

QByteArray EncodeJpeg(const QImage& image, QSize displaySize, const ImageMetadata& metadata, int quality)
{
    QByteArray out;
    EncodeJpegInto(out, image, displaySize, metadata, quality);
    return out;
}

QByteArray EncodeImage(ImageFormat format, const QImage& image, QSize displaySize, const ImageMetadata& metadata)
{
    QByteArray out;
    EncodeImageInto(out, format, image, displaySize, metadata);
    return out;
}

bool EncodeImageInto(QByteArray& out, ImageFormat format, const QImage& image, QSize displaySize,
                     const ImageMetadata& metadata)
{
    return format == ImageFormat::Jpeg ? EncodeJpegInto(out, image, displaySize, metadata)
                                       : EncodePngInto(out, image, displaySize, metadata);
}

} // namespace framelift
