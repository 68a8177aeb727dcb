#include "playback/framematch.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace framelift {

namespace {
constexpr int kCell = 16;
constexpr double kFar = 1e9;
} // namespace

Thumbnail MakeThumbnail(const QImage& source)
{
    const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    Thumbnail t;
    t.cols = image.width() / kCell;
    t.rows = image.height() / kCell;
    if (!t.valid())
        return {};
    t.cells.assign(size_t(t.cols) * size_t(t.rows), 0);
    // Every other pixel of every other line: a quarter of the reads, and
    // still 64 samples a block.
    std::vector<int> sums(size_t(t.cols), 0);
    for (int r = 0; r < t.rows; ++r) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = r * kCell; y < (r + 1) * kCell; y += 2) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int c = 0; c < t.cols; ++c) {
                const QRgb* p = line + c * kCell;
                int sum = 0;
                for (int x = 0; x < kCell; x += 2)
                    sum += (qRed(p[x]) * 77 + qGreen(p[x]) * 150 + qBlue(p[x]) * 29) >> 8;
                sums[size_t(c)] += sum;
            }
        }
        for (int c = 0; c < t.cols; ++c)
            t.cells[size_t(r) * size_t(t.cols) + size_t(c)] = quint8(sums[size_t(c)] / (kCell * kCell / 4));
    }
    return t;
}

double ThumbnailDistance(const Thumbnail& a, const Thumbnail& b)
{
    if (!a.valid() || a.cols != b.cols || a.rows != b.rows)
        return kFar;
    long sum = 0;
    for (size_t i = 0; i < a.cells.size(); ++i)
        sum += std::abs(int(a.cells[i]) - int(b.cells[i]));
    return double(sum) / double(a.cells.size());
}

FrameMatch MatchPicture(const Thumbnail& picture, const std::vector<FrameThumbnail>& candidates)
{
    FrameMatch m;
    m.distance = kFar;
    m.runnerUp = kFar;
    for (const FrameThumbnail& c : candidates) {
        const double d = ThumbnailDistance(picture, c.thumb);
        if (d < m.distance) {
            m.runnerUp = m.distance;
            m.distance = d;
            m.frame = c.frame;
        } else if (d < m.runnerUp) {
            m.runnerUp = d;
        }
    }
    m.certain = m.frame >= 0 && m.distance <= kSameFrameDistance && m.runnerUp >= m.distance + kOtherFrameMargin;
    return m;
}

} // namespace framelift
