#pragma once
// Where each pixel of a row `to` wide takes its value from a row `from` wide
// by linear interpolation, pixel centres lined up (source position
// (x + 0.5) * from / to - 0.5), the weights in 8-bit fixed point: pixel x is
// in[index[x]] * (256 - weight[x]) + in[index[x] + 1] * weight[x], over 256.
// Empty (identity) when the widths are equal or there is a single pixel.
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace framelift {

struct LinearTaps {
    std::vector<int> index;
    std::vector<quint16> weight;

    LinearTaps(int from, int to)
    {
        if (from == to || from < 2)
            return;
        index.resize(size_t(to));
        weight.resize(size_t(to));
        for (int x = 0; x < to; ++x) {
            qint64 pos = ((2 * qint64(x) + 1) * from * 256) / (2 * qint64(to)) - 128;
            pos = std::clamp<qint64>(pos, 0, qint64(from - 1) * 256);
            int i = int(pos >> 8);
            int w = int(pos & 0xff);
            if (i >= from - 1) {
                i = from - 2;
                w = 256;
            }
            index[size_t(x)] = i;
            weight[size_t(x)] = quint16(w);
        }
    }
    bool identity() const { return index.empty(); }
};

} // namespace framelift
