/*
 * Reduces a picture to a grid of mean brightness per 16x16 block, sampled at every other pixel of
 * every other line, and compares two grids by their mean absolute difference per cell.
 * MatchPicture first leaves out the blocks that no candidate comes near, when there are at least
 * three candidates. It then ranks the candidates by distance over the remaining blocks, keeping
 * the best and the runner-up, and judges certainty from the header's thresholds.
 */
#include "playback/framematch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace framelift {

namespace {
// Block side in pixels. cols and rows truncate, so partial blocks at the right and bottom edges
// are left out: 720/16 gives 45.
constexpr int kCell = 16;
// Far above any real distance, which is at most 255.
constexpr double kFar = 1e9;
} // namespace

namespace {

// Reads the grey bytes directly. Each block takes 8x8 = 64 samples, so a sum reaches at most
// 16320.
Thumbnail GreyThumbnail(const QImage& image)
{
    Thumbnail t;
    t.cols = image.width() / kCell;
    t.rows = image.height() / kCell;
    if (!t.valid())
        return {};
    t.cells.assign(size_t(t.cols) * size_t(t.rows), 0);
    std::vector<int> sums(size_t(t.cols), 0);
    for (int r = 0; r < t.rows; ++r) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = r * kCell; y < (r + 1) * kCell; y += 2) {
            const uchar* line = image.constScanLine(y);
            for (int c = 0; c < t.cols; ++c) {
                const uchar* p = line + c * kCell;
                int sum = 0;
                for (int x = 0; x < kCell; x += 2)
                    sum += p[x];
                sums[size_t(c)] += sum;
            }
        }
        for (int c = 0; c < t.cols; ++c)
            t.cells[size_t(r) * size_t(t.cols) + size_t(c)] = quint8(sums[size_t(c)] / (kCell * kCell / 4));
    }
    return t;
}

} // namespace

Thumbnail MakeThumbnail(const QImage& source)
{
    if (source.format() == QImage::Format_Grayscale8)
        return GreyThumbnail(source);
    // Other formats are converted first, so each pixel is a 32-bit word with red in bits 16-23,
    // green in bits 8-15 and blue in bits 0-7. Alpha is ignored.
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
    // still 64 samples a block. Each block's red and blue are summed side by
    // side in one word (64 samples of 255 fit in 16 bits) and green beside
    // them, and weighted once a block: the player's decoder makes a grid of
    // every picture it shows.
    constexpr quint32 kRedBlue = 0x00ff00ff;
    std::vector<quint32> redBlue(size_t(t.cols)), green(size_t(t.cols));
    for (int r = 0; r < t.rows; ++r) {
        std::fill(redBlue.begin(), redBlue.end(), 0);
        std::fill(green.begin(), green.end(), 0);
        for (int y = r * kCell; y < (r + 1) * kCell; y += 2) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int c = 0; c < t.cols; ++c) {
                const quint32* p = line + c * kCell;
                quint32 rb = 0, g = 0;
                for (int x = 0; x < kCell; x += 2) {
                    // The mask keeps red and blue in separate 16-bit halves. 64 samples of 255 sum
                    // to 16320 < 65536, so neither half spills into the other.
                    rb += p[x] & kRedBlue;
                    g += (p[x] >> 8) & 0xff;
                }
                redBlue[size_t(c)] += rb;
                green[size_t(c)] += g;
            }
        }
        for (int c = 0; c < t.cols; ++c) {
            const quint32 rb = redBlue[size_t(c)];
            // The weights sum to 256. A white block, with every sum 16320, gives 16320*256 / 16384
            // = 255.
            const quint32 weighted = (rb >> 16) * 77 + green[size_t(c)] * 150 + (rb & 0xffff) * 29;
            t.cells[size_t(r) * size_t(t.cols) + size_t(c)] = quint8(weighted / (256 * kCell * kCell / 4));
        }
    }
    return t;
}

double ThumbnailDistance(const Thumbnail& a, const Thumbnail& b)
{
    // Only a is checked for validity; a b of the same size is valid too.
    if (!a.valid() || a.cols != b.cols || a.rows != b.rows)
        return kFar;
    long sum = 0;
    for (size_t i = 0; i < a.cells.size(); ++i)
        sum += std::abs(int(a.cells[i]) - int(b.cells[i]));
    // For example, two 45x36 grids whose cells differ by 3240 in all are 2.0 apart.
    return double(sum) / double(a.cells.size());
}

FrameMatch MatchPicture(const Thumbnail& picture, const std::vector<FrameThumbnail>& candidates)
{
    FrameMatch m;
    m.distance = kFar;
    m.runnerUp = kFar;
    const size_t cells = picture.cells.size();
    bool comparable = picture.valid() && !candidates.empty();
    for (const FrameThumbnail& c : candidates)
        comparable = comparable && c.thumb.cols == picture.cols && c.thumb.rows == picture.rows;
    // Without a common size, the plain distance picks the nearest candidate. runnerUp stays far,
    // and certain and whole stay false.
    if (!comparable) {
        for (const FrameThumbnail& c : candidates)
            if (const double d = ThumbnailDistance(picture, c.thumb); d < m.distance) {
                m.distance = d;
                m.frame = c.frame;
            }
        return m;
    }
    // Blocks the picture shows that no candidate frame has (a subtitle or
    // other overlay the player drew) tell nothing about which frame it is:
    // they are left out of every comparison.
    std::vector<bool> counted(cells, true);
    size_t covered = 0;
    if (candidates.size() >= 3) {
        for (size_t i = 0; i < cells; ++i) {
            int nearest = 255;
            for (const FrameThumbnail& c : candidates)
                nearest = std::min(nearest, std::abs(int(picture.cells[i]) - int(c.thumb.cells[i])));
            // A block is left out when even the nearest candidate differs by more than 32 levels.
            if (nearest > kOverlayLevels) {
                counted[i] = false;
                ++covered;
            }
        }
    }
    const size_t kept = cells - covered;
    for (const FrameThumbnail& c : candidates) {
        long sum = 0;
        for (size_t i = 0; i < cells; ++i)
            if (counted[i])
                sum += std::abs(int(picture.cells[i]) - int(c.thumb.cells[i]));
        // If every block is left out, every distance is far, frame stays -1 and the match is not
        // certain.
        const double d = kept ? double(sum) / double(kept) : kFar;
        // On a tie the earlier candidate stays best, and the equal one becomes the runner-up, so
        // the margin check fails.
        if (d < m.distance) {
            m.runnerUp = m.distance;
            m.distance = d;
            m.frame = c.frame;
        } else if (d < m.runnerUp) {
            m.runnerUp = d;
        }
    }
    // Most of the picture must be something a candidate shows.
    m.certain = m.frame >= 0 && covered * kMaxCoveredShare <= cells && m.distance <= kSameFrameDistance
                && m.runnerUp >= m.distance + kOtherFrameMargin;
    // Also true with fewer than three candidates, where no block is ever left out.
    m.whole = covered == 0;
    return m;
}

} // namespace framelift
