#include "framecode.h"

#include <QColor>

namespace framelift::test {

namespace {

// The code's place in the coded 720x576 (PAL) or 720x480 (NTSC) frame;
// make-discs draws the same.
constexpr double kCodedWidth = 720;
constexpr int kLeft = 40, kTopRow = 160, kBottomRow = 256, kBlock = 64, kBits = 10;

// The coded height an image was made from: NTSC pictures are 480 lines high
// (at the coded or the display size), PAL pictures 576; an image scaled to
// any other height is taken for PAL.
double CodedHeight(const QImage& image)
{
    return image.height() == 480 ? 480.0 : 576.0;
}

// Mean brightness of the inner half of one block, scaled to the image, so
// compression ringing at the block's edges does not count.
int BlockLevel(const QImage& image, int bit, int rowTop)
{
    const double sx = image.width() / kCodedWidth, sy = image.height() / CodedHeight(image);
    const int x0 = int((kLeft + bit * kBlock + kBlock / 4) * sx);
    const int x1 = int((kLeft + bit * kBlock + 3 * kBlock / 4) * sx);
    const int y0 = int((rowTop + kBlock / 4) * sy);
    const int y1 = int((rowTop + 3 * kBlock / 4) * sy);
    long sum = 0, count = 0;
    for (int y = y0; y < y1; y += 2) {
        for (int x = x0; x < x1; x += 2) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count ? int(sum / count) : -1;
}

} // namespace

int DecodeFrameNumber(const QImage& image)
{
    if (image.isNull() || image.width() < 64 || image.height() < 64)
        return -1;
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int top = BlockLevel(image, bit, kTopRow);
        const int bottom = BlockLevel(image, bit, kBottomRow);
        // A real code has one clearly bright and one clearly dark block in
        // every column; the mid-grey background or a blank frame has neither.
        const bool topSet = top > 190 && bottom < 64;
        const bool topClear = top < 64 && bottom > 190;
        if (!topSet && !topClear)
            return -1;
        if (topSet)
            number |= 1 << bit;
    }
    return number;
}

int DecodeFrameNumber(const Thumbnail& grid)
{
    if (!grid.valid())
        return -1;
    // Each cell is the mean of a 16x16 block: drawn back at the coded size,
    // the code's blocks cover whole cells where they are read.
    constexpr int kCell = 16;
    QImage image(grid.cols * kCell, grid.rows * kCell, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = grid.cells[size_t(y / kCell) * size_t(grid.cols) + size_t(x / kCell)];
    }
    return DecodeFrameNumber(image);
}

} // namespace framelift::test
