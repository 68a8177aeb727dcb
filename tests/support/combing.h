#pragma once
// How combed a picture is: the mean absolute difference between each line
// and the average of its two neighbours, in grey levels. High where the two
// fields of a woven frame show different moments, low once deinterlaced.
#include <QImage>

#include <cstdlib>

namespace framelift::test {

inline double Combing(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    long count = 0;
    for (int y = 1; y + 1 < grey.height(); ++y) {
        const uchar* above = grey.constScanLine(y - 1);
        const uchar* line = grey.constScanLine(y);
        const uchar* below = grey.constScanLine(y + 1);
        for (int x = 0; x < grey.width(); ++x) {
            sum += std::abs(2 * int(line[x]) - int(above[x]) - int(below[x])) / 2.0;
            ++count;
        }
    }
    return count ? sum / double(count) : 0;
}

} // namespace framelift::test
