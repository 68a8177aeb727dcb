/*
 * Reduces one luma plane to brightness, contrast and sharpness and, against the picture measured
 * before, to mean pixel change and histogram change. Each call keeps a packed copy of the luma and
 * its histogram for the next; Forget or a new size makes the next call start without comparing.
 */
#include "disc/framemeasure.h"

#include <cmath>
#include <cstdlib>

namespace framelift {

FrameMeasure FrameMeasurer::Measure(const LumaView& luma, qint64 frame)
{
    FrameMeasure m;
    m.frame = frame;
    const int w = luma.width, h = luma.height;
    // Under three rows or columns leaves no inner pixel for the Laplacian, and the next picture is
    // not compared.
    if (!luma.data || w < 3 || h < 3) {
        Forget();
        return m;
    }
    const bool compare = hasPrevious_ && w == width_ && h == height_;
    // With nothing to compare, the copy is zeroed at this size; its differences are computed but
    // not reported.
    if (!compare)
        previous_.assign(size_t(w) * size_t(h), 0);

    std::array<quint32, kBins> counts{};
    quint64 sum = 0, squares = 0, difference = 0;
    double lapSum = 0, lapSquares = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = luma.data + qptrdiff(y) * luma.stride;
        unsigned char* before = previous_.data() + qptrdiff(y) * w;
        // The Laplacian of the rows inside the picture, on the pixels inside it.
        if (y > 0 && y < h - 1) {
            const unsigned char* up = row - luma.stride;
            const unsigned char* down = row + luma.stride;
            for (int x = 1; x < w - 1; ++x) {
                const int l = 4 * row[x] - row[x - 1] - row[x + 1] - up[x] - down[x];
                lapSum += l;
                lapSquares += double(l) * l;
            }
        }
        for (int x = 0; x < w; ++x) {
            const unsigned v = row[x];
            sum += v;
            squares += v * v;
            // 32 bins of 8 levels each: luma 200 lands in bin 25.
            ++counts[v * kBins / 256];
            difference += unsigned(std::abs(int(v) - int(before[x])));
            // Overwritten while read, so the copy holds this picture for the next call.
            before[x] = static_cast<unsigned char>(v);
        }
    }
    const double n = double(w) * h;
    const double mean = double(sum) / n;
    m.brightness = float(mean);
    // Clamped because rounding can make the variance slightly negative.
    m.contrast = float(std::sqrt(std::max(0.0, double(squares) / n - mean * mean)));
    const double inner = double(w - 2) * (h - 2);
    const double lapMean = lapSum / inner;
    m.sharpness = float(std::max(0.0, lapSquares / inner - lapMean * lapMean));

    std::array<float, kBins> histogram{};
    float distance = 0;
    for (int b = 0; b < kBins; ++b) {
        histogram[b] = float(counts[b] / n);
        distance += std::abs(histogram[b] - histogram_[b]);
    }
    if (compare) {
        m.change = float(double(difference) / n);
        // Each histogram sums to 1, so half the L1 distance stays within 0-1.
        m.histogramChange = distance / 2;
        m.follows = true;
    }
    histogram_ = histogram;
    width_ = w;
    height_ = h;
    hasPrevious_ = true;
    return m;
}

} // namespace framelift
