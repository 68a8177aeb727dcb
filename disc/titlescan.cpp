#include "disc/titlescan.h"

namespace framelift {

namespace {
// A quarter of the coded size each way (180x144 for PAL): enough to see a
// cut, a fade and which frames are sharper, four times fewer pixels to decode.
constexpr int kScanLowres = 2;
constexpr qint64 kProgressEvery = 250;
} // namespace

TitleScan ScanTitle(FrameReader& reader, const std::atomic<bool>* cancel,
                    const std::function<void(qint64 read, qint64 total)>& progress)
{
    TitleScan scan;
    const TitleInfo* title = reader.Title();
    if (!title) {
        scan.error = DiscError::NoSuchTitle;
        scan.detail = QStringLiteral("no title is chosen");
        return scan;
    }
    const qint64 total = title->frameCount;
    const ReaderOptions before = reader.Options();
    ReaderOptions quick = before;
    quick.deinterlace = DeinterlaceMode::Off;
    quick.displaySize = false;
    quick.lowres = kScanLowres;
    reader.SetOptions(quick);
    scan.frames.reserve(size_t(std::max<qint64>(0, total)));

    FrameMeasurer measurer;
    if (reader.Seek(0)) {
        for (;;) {
            if (cancel && *cancel) {
                scan.cancelled = true;
                break;
            }
            FrameMeasure measure;
            const std::optional<FrameInfo> info
                = reader.ReadLuma([&](const LumaView& luma) { measure = measurer.Measure(luma, -1); });
            if (!info)
                break;
            if (reader.Lost() > 0) {
                // Not compared across the frames lost before it.
                measure.change = measure.histogramChange = 0;
                measure.follows = false;
            }
            measure.frame = info->frame;
            scan.frames.push_back(measure);
            if (progress && info->frame % kProgressEvery == 0)
                progress(info->frame, total);
        }
        if (reader.Error() != DiscError::None) {
            scan.error = reader.Error();
            scan.detail = reader.ErrorDetail();
        }
    } else {
        scan.error = reader.Error() != DiscError::None ? reader.Error() : DiscError::ReadFailed;
        scan.detail = reader.ErrorDetail();
    }
    reader.SetOptions(before);
    reader.Seek(0);
    return scan;
}

} // namespace framelift
