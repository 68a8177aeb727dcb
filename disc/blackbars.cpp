#include "disc/blackbars.h"

#include "disc/framereader.h"

#include <QImage>

#include <cmath>
#include <memory>

namespace framelift {

namespace {

// The area must keep this share of the coded width and of its height;
// a title darker than that at its edges is left whole.
constexpr int kKeepAtLeastOneIn = 4;

// Brightness (0-255) of an RGB32 pixel, with the luma weights of BT.601.
inline int Brightness(quint32 p)
{
    return int((77 * ((p >> 16) & 0xff) + 150 * ((p >> 8) & 0xff) + 29 * (p & 0xff)) >> 8);
}

// The leading run of true values.
int Leading(const QList<bool>& bar)
{
    int n = 0;
    while (n < bar.size() && bar[n])
        ++n;
    return n;
}

int Trailing(const QList<bool>& bar)
{
    int n = 0;
    while (n < bar.size() && bar[bar.size() - 1 - n])
        ++n;
    return n;
}

} // namespace

BarSearch::BarSearch(QSize coded)
    : coded_(coded)
    , barRows_(qMax(0, coded.height()), true)
    , barColumns_(qMax(0, coded.width()), true)
{
}

void BarSearch::Add(const QImage& picture)
{
    if (picture.size() != coded_ || coded_.isEmpty() || picture.format() != QImage::Format_RGB32)
        return;
    const int w = coded_.width(), h = coded_.height();
    std::vector<qint64> columnSums(size_t(w), 0);
    QList<bool> rows(h);
    bool anyLit = false;
    for (int y = 0; y < h; ++y) {
        const quint32* line = reinterpret_cast<const quint32*>(picture.constScanLine(y));
        qint64 sum = 0;
        for (int x = 0; x < w; ++x) {
            const int v = Brightness(line[x]);
            sum += v;
            columnSums[size_t(x)] += v;
        }
        rows[y] = sum <= qint64(kBarBlackLevel) * w;
        anyLit = anyLit || !rows[y];
    }
    if (!anyLit)
        return; // a black frame (a fade, a pause between scenes) tells nothing of the bars
    ++counted_;
    for (int y = 0; y < h; ++y)
        barRows_[y] = barRows_[y] && rows[y];
    for (int x = 0; x < w; ++x)
        barColumns_[x] = barColumns_[x] && columnSums[size_t(x)] <= qint64(kBarBlackLevel) * h;
}

QRect BarSearch::Area() const
{
    const QRect whole(QPoint(0, 0), coded_);
    if (counted_ == 0 || coded_.isEmpty())
        return whole;
    // Edges inward to even lines: no bar line is left, and the picture
    // starts on a chroma sample.
    const int left = (Leading(barColumns_) + 1) & ~1;
    const int top = (Leading(barRows_) + 1) & ~1;
    const int right = (coded_.width() - Trailing(barColumns_)) & ~1;
    const int bottom = (coded_.height() - Trailing(barRows_)) & ~1;
    const QRect area(left, top, right - left, bottom - top);
    if (area.width() * kKeepAtLeastOneIn < coded_.width() || area.height() * kKeepAtLeastOneIn < coded_.height())
        return whole;
    return area;
}

QRect FindPictureArea(FrameReader& reader)
{
    const TitleInfo* title = reader.Title();
    if (!title || title->frameCount <= 0)
        return {};
    BarSearch search(title->codedSize);
    const QuickPictures quick(reader);
    bool read = false;
    for (int i = 0; i < kBarSamples; ++i) {
        const qint64 frame = qMin(title->frameCount - 1, (2 * i + 1) * title->frameCount / (2 * kBarSamples));
        if (!reader.Seek(frame))
            continue;
        // A frame the disc cannot give is passed over: the others tell.
        if (const std::optional<DecodedFrame> f = reader.Read(); f && f->image) {
            read = true;
            search.Add(*f->image);
        }
    }
    return read ? search.Area() : QRect();
}

DecodedFrame CropFrame(const DecodedFrame& frame, QRect area)
{
    if (area.isNull() || !frame.image || frame.image->isNull())
        return frame;
    const QImage& full = *frame.image;
    DecodedFrame cropped = frame;
    const QRect whole = full.rect();
    area &= whole;
    cropped.crop = area.isEmpty() ? whole : area;
    if (area.isEmpty() || area == whole)
        return cropped;
    // The image views the frame's pixels and keeps them alive.
    auto* keep = new std::shared_ptr<const QImage>(frame.image);
    const uchar* first = full.constBits() + qsizetype(area.y()) * full.bytesPerLine() + qsizetype(area.x()) * 4;
    QImage view(
        first, area.width(), area.height(), full.bytesPerLine(), QImage::Format_RGB32,
        [](void* held) { delete static_cast<std::shared_ptr<const QImage>*>(held); }, keep);
    cropped.image = std::make_shared<const QImage>(std::move(view));
    const QSize display = frame.displaySize.isValid() ? frame.displaySize : full.size();
    const int width = int(std::lround(double(area.width()) * display.width() / full.width()));
    const int height = int(std::lround(double(area.height()) * display.height() / full.height()));
    cropped.displaySize = QSize(qMax(1, width), qMax(1, height));
    return cropped;
}

} // namespace framelift
